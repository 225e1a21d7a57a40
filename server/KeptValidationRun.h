// A libxml2 schema validation run kept open across many elements, each fed to it as SAX
// events while it is parsed. Every run libxml2 starts and ends frees and remakes a
// dictionary, which takes its one process-wide lock; threads answering at once queue on that
// lock and sleep, so a run is kept for many elements and ended only now and then.
#pragma once

#include "XmlDocument.h"

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velt::server {

// Texts libxml2 is shown in place of the text of an element without element children, by the
// element's local name: for values whose lexical form the caller checks itself, at least as
// strictly, so that a long binary value is not looked at twice. A stand-in is valid for the
// element's type and not empty, so that every other rule (xsi:type, xsi:nil) is judged as it was.
using TextStandIns = std::vector<std::pair<std::string, std::string>>;

class KeptValidationRun : public ElementEvents {
public:
    explicit KeptValidationRun(xmlSchema* schema, TextStandIns standIns = {});
    ~KeptValidationRun() override;
    KeptValidationRun(const KeptValidationRun&) = delete;
    KeptValidationRun& operator=(const KeptValidationRun&) = delete;

    // An element and its subtree are fed as they are parsed (ParseUntrustedXml's events), from
    // the element's start, which begins its judgement, to its end; then Verdict() gives the
    // first error against the schema's global declaration of it, or nothing when they are
    // valid. The text of simple values is judged without the white space around it, which XML
    // Schema collapses for numbers, dates and the like and libxml2 does not; no string is made
    // invalid by that, as the schemas put no facets on strings. Past the first error nothing
    // more is looked at.
    void StartElement(const xmlNode* claimed, const ElementStart& start) override;
    void Characters(const xmlChar* text, int length) override;
    void EndElement(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) override;
    // A subtree that was not fed to its end is invalid.
    std::optional<std::string> Verdict();
    // Whether the element being fed has been found invalid already.
    bool Failed() const { return m_feeding && !m_firstError.empty(); }
    // While nothing has failed: the text of the innermost open element since its start or its
    // last child, which its next event feeds, and whether it has had an element child.
    std::string_view PendingText() const { return m_text; }
    bool PendingHadChild() const { return m_hadChild; }

private:
    bool Begin();
    void End();
    void FeedText();
    void FeedSimpleValue(const xmlChar* elementName);
    void CollectNamespaces(const xmlNode* element);

    const std::string* StandInFor(const xmlChar* elementName) const;

    xmlSchema* m_schema;
    const TextStandIns m_standIns;
    xmlSchemaValidCtxt* m_context = nullptr;
    xmlSchemaSAXPlugPtr m_plug = nullptr;
    // The plug writes the handler and its data back through these on unplugging, so they
    // live as long as the run.
    xmlSAXHandler* m_sax = nullptr;
    void* m_userData = nullptr;
    int m_elements = 0;
    // The element being fed: whether the run took its start, how deep the feed is, and whether
    // its end was seen.
    bool m_feeding = false;
    int m_depth = 0;
    bool m_complete = false;
    // The first error of the element being fed, worded; empty while there is none.
    std::string m_firstError;
    // The text of the innermost open element since its start or its last child, and whether
    // it has had an element child.
    std::string m_text;
    bool m_hadChild = false;
    // Scratch for the root's start event, kept to spare an allocation per element.
    std::vector<const xmlChar*> m_namespaces;
};

}  // namespace velt::server
