// A document/literal request's operation element read as it is parsed: judged against the
// service's schema and made into the tree of its canonical values in the same pass, so that
// no tree of the request's values is built and walked again.
#pragma once

#include "CanonicalForms.h"
#include "KeptValidationRun.h"
#include "XmlDocument.h"
#include "XmlElement.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velt::server {

class DocLitReading : public ElementEvents {
public:
    // The type of every element that holds a simple value, by its local name.
    using SimpleTypes = std::unordered_map<std::string_view, SimpleType>;

    // Both must outlive the reading; the run is the reading thread's.
    DocLitReading(KeptValidationRun& validation, const SimpleTypes& simpleTypes);
    // Ends the run's judgement when nobody asked for it, so that the run lets go of the text.
    ~DocLitReading() override;
    DocLitReading(const DocLitReading&) = delete;
    DocLitReading& operator=(const DocLitReading&) = delete;

    void StartElement(const xmlNode* claimed, const ElementStart& start) override;
    void Characters(const xmlChar* text, int length) override;
    void EndElement(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) override;

    // The first error against the schema, or nothing when the element is valid.
    std::optional<std::string> ValidationError();
    // The element as a tree of unqualified elements, each simple value in its canonical form,
    // its names borrowed from the reading; throws RequestRejected for a value that has no
    // canonical form, or text beside an element's children.
    XmlElement TakeTree();

private:
    struct Name {
        std::string_view text;
        const SimpleType* type;  // null for names of elements with children, and strings
    };
    const Name& NameOf(const xmlChar* localName);
    void Reject(std::string reason);
    bool Abandoned();

    KeptValidationRun& m_validation;
    const SimpleTypes& m_simpleTypes;
    // The parser hands each name over as the same pointer all through a parse: names are
    // copied once, the first time they are seen, and the last one seen at each slot is found
    // without hashing.
    std::unordered_map<const xmlChar*, Name> m_names;
    std::deque<std::string> m_nameTexts;
    static constexpr std::size_t kRecentNames = 16;
    std::pair<const xmlChar*, const Name*> m_recentNames[kRecentNames] = {};
    // The open elements, outermost first: each is the last child of the one before, and
    // only the innermost gains children, so none of them moves while it is open.
    std::vector<XmlElement*> m_open;
    std::optional<std::string> m_firstProblem;
    std::optional<XmlElement> m_tree;
    bool m_complete = false;
    bool m_judged = false;
    // An invalid element's tree would never be written: once the validation has failed, what
    // was made of it is let go and nothing more is.
    bool m_abandoned = false;
};

}  // namespace velt::server
