// A libxml2 schema validation run kept open across many elements, each fed to it as SAX
// events walked from its tree. Every run libxml2 starts and ends frees and remakes a
// dictionary, which takes its one process-wide lock; threads answering at once queue on that
// lock and sleep, so a run is kept for many elements and ended only now and then.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velt::server {

// Texts libxml2 is shown in place of the text of an element without element children, by the
// element's local name: for values whose lexical form the caller checks itself, at least as
// strictly, so that a long binary value is not looked at twice. A stand-in is valid for the
// element's type and not empty, so that every other rule (xsi:type, xsi:nil) is judged as it was.
using TextStandIns = std::vector<std::pair<std::string, std::string>>;

class KeptValidationRun {
public:
    explicit KeptValidationRun(xmlSchema* schema, TextStandIns standIns = {});
    ~KeptValidationRun();
    KeptValidationRun(const KeptValidationRun&) = delete;
    KeptValidationRun& operator=(const KeptValidationRun&) = delete;

    // The first error of the element and its subtree against the schema's global declaration
    // of it, or nothing when they are valid. The text of simple values is judged without the
    // white space around it, which XML Schema collapses for numbers, dates and the like and
    // libxml2 does not; no string is made invalid by that, as the schemas put no facets on
    // strings. Feeding stops at the first error and looks at the request's time as it goes
    // (CheckRequestTime may throw).
    std::optional<std::string> FirstError(const xmlNode* element);

private:
    bool Begin();
    void End();
    bool Feed(const xmlNode* element, bool isRoot);
    void FeedTrimmedText(const xmlNode* element);
    void CollectNamespaces(const xmlNode* element, bool isRoot);

    const std::string* StandInFor(const xmlNode* element) const;

    xmlSchema* m_schema;
    const TextStandIns m_standIns;
    xmlSchemaValidCtxt* m_context = nullptr;
    xmlSchemaSAXPlugPtr m_plug = nullptr;
    // The plug writes the handler and its data back through these on unplugging, so they
    // live as long as the run.
    xmlSAXHandler* m_sax = nullptr;
    void* m_userData = nullptr;
    int m_elements = 0;
    // The first error of the element being fed, worded; empty while there is none.
    std::string m_firstError;
    // Scratch for one element's start event, kept to spare an allocation per element.
    std::vector<const xmlChar*> m_namespaces;
    std::vector<const xmlChar*> m_attributes;
    std::vector<std::string> m_values;
    std::string m_text;
};

}  // namespace velt::server
