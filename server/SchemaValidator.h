// Validation of request elements against the schemas of a service's WSDL, and the loader
// that keeps libxml2 from reading anything but those schemas.
#pragma once

#include "KeptValidationRun.h"

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velt::server {

// Validates elements against the XML Schemas embedded in a WSDL's wsdl:types. The compiled
// schema is read-only and shared by all request threads; each thread validates on a run of
// its own, kept across its requests.
class SchemaValidator {
public:
    // Throws std::runtime_error when the WSDL or its schemas do not compile.
    SchemaValidator(std::string_view wsdlText, const std::string& serviceName, TextStandIns standIns = {});

    // The calling thread's run, which judges elements as they are parsed.
    KeptValidationRun& ThreadRun() const;

private:

    struct SchemaFree {
        void operator()(xmlSchema* schema) const { xmlSchemaFree(schema); }
    };
    std::unique_ptr<xmlSchema, SchemaFree> m_schema;
    const TextStandIns m_standIns;
    // One run per thread that validates, owned here; threads find theirs by m_id.
    const std::uint64_t m_id;
    mutable std::mutex m_runsMutex;
    mutable std::vector<std::unique_ptr<KeptValidationRun>> m_runs;
};

// Makes libxml2 load external resources only from the schemas the validators embed: nothing
// from the network or the file system, for schemas and requests alike. Call once at start.
void RestrictXmlLoadingToEmbeddedSchemas();

}  // namespace velt::server
