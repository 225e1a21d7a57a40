// A libxml2 schema validation run kept open across many elements, each fed to it as SAX
// events walked from its tree. Every run libxml2 starts and ends frees and remakes a
// dictionary, which takes its one process-wide lock; threads answering at once queue on that
// lock and sleep, so a run is kept for many elements and ended only now and then.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <string>
#include <vector>

namespace velt::server {

class KeptValidationRun {
public:
    explicit KeptValidationRun(xmlSchema* schema);
    ~KeptValidationRun();
    KeptValidationRun(const KeptValidationRun&) = delete;
    KeptValidationRun& operator=(const KeptValidationRun&) = delete;

    // True when the element and its subtree are valid against the schema's global
    // declaration of it. False when they are not, or when the run could not judge them; the
    // caller then asks libxml2's tree validation, which also words the reason.
    bool Accepts(const xmlNode* element);

private:
    bool Begin();
    void End();
    bool Feed(const xmlNode* element, bool isRoot);
    void CollectNamespaces(const xmlNode* element, bool isRoot);

    xmlSchema* m_schema;
    xmlSchemaValidCtxt* m_context = nullptr;
    xmlSchemaSAXPlugPtr m_plug = nullptr;
    // The plug writes the handler and its data back through these on unplugging, so they
    // live as long as the run.
    xmlSAXHandler* m_sax = nullptr;
    void* m_userData = nullptr;
    int m_elements = 0;
    bool m_sawError = false;
    // Scratch for one element's start event, kept to spare an allocation per element.
    std::vector<const xmlChar*> m_namespaces;
    std::vector<const xmlChar*> m_attributes;
    std::vector<std::string> m_values;
};

}  // namespace velt::server
