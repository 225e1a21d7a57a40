/*
 * Compiles the schemas inside a WSDL into one libxml2 schema and hands each thread its own
 * validation run on it. The constructor cuts every usable schema out into a text of its own,
 * stores it under a private location, and compiles a small driver that imports them all; libxml2
 * fetches the texts back through LoadEmbeddedOnly. RestrictXmlLoadingToEmbeddedSchemas must
 * therefore have been called before a validator is built. ThreadRun then creates runs on demand,
 * which the validator owns.
 */
#include "SchemaValidator.h"

#include "SoapNamespaces.h"
#include "XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace velt::server {
namespace {

// Schema texts by the private location their imports name. Filled while validators are
// built at start, read by the loader during schema compilation.
std::map<std::string, std::string>& EmbeddedSchemas() {
    static std::map<std::string, std::string> schemas;
    return schemas;
}
std::mutex& EmbeddedSchemasMutex() {
    static std::mutex mutex;
    return mutex;
}

// Returning null makes the load fail, so an import or entity naming a file or a URL is never
// opened. The stream may read the stored string in place after the lock is released, so an entry
// must not change while a schema importing it compiles; adding other entries does not move it.
xmlParserInputPtr LoadEmbeddedOnly(const char* url, const char*, xmlParserCtxtPtr ctxt) {
    if (url) {
        std::lock_guard<std::mutex> lock(EmbeddedSchemasMutex());
        auto found = EmbeddedSchemas().find(url);
        if (found != EmbeddedSchemas().end())
            return xmlNewStringInputStream(ctxt, reinterpret_cast<const xmlChar*>(found->second.c_str()));
    }
    return nullptr;
}

// The service name is included so that two services with the same target namespace keep separate
// texts.
std::string SchemaLocation(const std::string& serviceName, const std::string& targetNamespace) {
    return "urn:velt-embedded:" + serviceName + ":" + targetNamespace;
}

std::string Serialize(xmlDoc* doc) {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &text, &size);
    std::string result(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
    xmlFree(text);
    return result;
}

// A schema lifted out of the WSDL keeps the prefixes it inherited from wsdl:definitions,
// since type references such as "s:SOAPStruct" use them.
std::string StandaloneSchema(const xmlNode* schema, const std::string& serviceName) {
    XmlDocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    // A deep copy, so the WSDL's own tree stays untouched; the new document owns it once it is the
    // root.
    xmlNode* copy = xmlDocCopyNode(const_cast<xmlNode*>(schema), doc.get(), 1);
    xmlDocSetRootElement(doc.get(), copy);
    for (const xmlNode* ancestor = schema->parent; ancestor && ancestor->type == XML_ELEMENT_NODE;
         ancestor = ancestor->parent) {
        for (const xmlNs* ns = ancestor->nsDef; ns; ns = ns->next) {
            // Ancestors are visited from the inside out and a prefix already bound is skipped, so
            // the nearest declaration wins, as it did in the WSDL. Prefixes used inside attribute
            // values are plain text to libxml2, so copying the node does not carry them over.
            if (!xmlSearchNs(doc.get(), copy, ns->prefix)) xmlNewNs(copy, ns->href, ns->prefix);
        }
    }
    for (xmlNode* child = copy->children; child; child = child->next) {
        std::string importedNs;
        // In a WSDL, a schema may import a sibling by namespace alone. The import gets the
        // location under which the constructor stores that sibling; one that already has a
        // schemaLocation is left alone.
        if (IsElement(child, kSchemaNs, "import") && GetAttribute(child, nullptr, "namespace", importedNs) &&
            !xmlHasProp(child, reinterpret_cast<const xmlChar*>("schemaLocation"))) {
            xmlSetProp(child, reinterpret_cast<const xmlChar*>("schemaLocation"),
                       reinterpret_cast<const xmlChar*>(SchemaLocation(serviceName, importedNs).c_str()));
        }
    }
    return Serialize(doc.get());
}

void CollectErrors(void* sink, xmlErrorPtr error) {
    auto* first = static_cast<std::string*>(sink);
    // The string doubles as the flag for an error already seen, so only the first is kept.
    // Warnings are passed over.
    if (!error || error->level < XML_ERR_ERROR || !first->empty()) return;
    std::string message = error->message ? error->message : "invalid";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    *first = message;
}

}  // namespace

// The loader is set for the whole process and so applies to every libxml2 parse, not just to
// schemas. Call it at start, before other threads use libxml2.
void RestrictXmlLoadingToEmbeddedSchemas() {
    xmlInitParser();
    xmlSetExternalEntityLoader(LoadEmbeddedOnly);
}

namespace {
// A counter rather than the validator's address, since a later validator could be given the
// address of one that is gone.
std::uint64_t NextValidatorId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}
}  // namespace

SchemaValidator::SchemaValidator(std::string_view wsdlText, const std::string& serviceName, TextStandIns standIns)
    : m_standIns(std::move(standIns)), m_id(NextValidatorId()) {
    XmlDocPtr wsdl(
        xmlReadMemory(wsdlText.data(), static_cast<int>(wsdlText.size()), nullptr, nullptr, XML_PARSE_NONET));
    xmlNode* definitions = wsdl ? xmlDocGetRootElement(wsdl.get()) : nullptr;
    if (!IsElement(definitions, kWsdlNs, "definitions"))
        throw std::runtime_error(serviceName + ": not a WSDL document");

    // A driver schema imports every embedded schema, so that all their global elements count.
    std::string driver = std::string("<xsd:schema xmlns:xsd=\"") + kSchemaNs + "\">";
    for (xmlNode* types = definitions->children; types; types = types->next) {
        if (!IsElement(types, kWsdlNs, "types")) continue;
        for (xmlNode* schema = types->children; schema; schema = schema->next) {
            std::string targetNamespace;
            // The driver imports by namespace, so a schema without a target namespace is skipped
            // and its elements stay unknown to the validator.
            if (!IsElement(schema, kSchemaNs, "schema") ||
                !GetAttribute(schema, nullptr, "targetNamespace", targetNamespace))
                continue;
            const std::string location = SchemaLocation(serviceName, targetNamespace);
            {
                // The lock must be released before xmlSchemaParse below: the loader takes the same
                // mutex on this thread, and it is not recursive.
                std::lock_guard<std::mutex> lock(EmbeddedSchemasMutex());
                EmbeddedSchemas()[location] = StandaloneSchema(schema, serviceName);
            }
            driver += "<xsd:import namespace=\"" + targetNamespace + "\" schemaLocation=\"" + location + "\"/>";
        }
    }
    driver += "</xsd:schema>";

    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> parser(
        xmlSchemaNewMemParserCtxt(driver.data(), static_cast<int>(driver.size())), xmlSchemaFreeParserCtxt);
    std::string firstError;
    xmlSchemaSetParserStructuredErrors(parser.get(), CollectErrors, &firstError);
    // Every text has to be stored by now, as the schemas may import one another in any order.
    m_schema.reset(xmlSchemaParse(parser.get()));
    if (!m_schema) throw std::runtime_error(serviceName + ": schema does not compile: " + firstError);
}

// A thread's runs, by the id of their validator: an id is never reused, so a run of a
// validator that is gone is never found again.
KeptValidationRun& SchemaValidator::ThreadRun() const {
    struct Entry {
        std::uint64_t validator;
        KeptValidationRun* run;
    };
    // Holds plain pointers, found by a linear search that suits a handful of validators. Entries
    // of destroyed validators stay in the list, but their ids no longer match.
    thread_local std::vector<Entry> runs;
    for (const Entry& entry : runs) {
        if (entry.validator == m_id) return *entry.run;
    }
    auto run = std::make_unique<KeptValidationRun>(m_schema.get(), m_standIns);
    KeptValidationRun* found = run.get();
    {
        // Guards only the list, to which several threads may add. A run is used by the thread that
        // made it alone, so it needs no lock, and its address holds when the list grows because
        // the list stores owning pointers. Runs of finished threads stay until the validator goes.
        const std::lock_guard lock(m_runsMutex);
        m_runs.push_back(std::move(run));
    }
    runs.push_back({m_id, found});
    return *found;
}

}  // namespace velt::server
