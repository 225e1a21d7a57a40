/*
 * Turns an operation and its parameters into a complete SOAP envelope. The body is written first,
 * into its own string, because the Envelope tag must declare every prefix and these are known only
 * once the body is done. The same NamespaceTable serves both parts, and envelope stays empty when
 * the request fails.
 */
#include "Request.h"

#include <memory>

#include "EncodedWriter.h"
#include "LiteralWriter.h"
#include "Namespaces.h"

namespace velt {
namespace {

// The callbacks travel as void* because the writer takes them that way; CallWrite casts the write
// function back before calling it.
void WriteParameter(MarkupWriter& writer, const Parameter& parameter) {
    const char* name = parameter.name.c_str();
    const char* ns = parameter.ns.c_str();
    void* writeFn = reinterpret_cast<void*>(parameter.write);
    switch (parameter.kind) {
        case Parameter::Kind::Value: return writer.WriteElement(name, parameter.value, parameter.type);
        case Parameter::Kind::BasicArray:
            return writer.WriteBasicArray(static_cast<Velt_Array*>(parameter.value), parameter.type, name);
        case Parameter::Kind::Record: return writer.WriteCmplxObject(parameter.value, writeFn, name, ns);
        case Parameter::Kind::RecordArray:
            return writer.WriteCmplxArray(static_cast<Velt_Array*>(parameter.value), writeFn,
                                          reinterpret_cast<void*>(parameter.size), name, ns);
    }
}

}  // namespace

bool WriteRequest(const OperationRequest& request, std::string& envelope) {
    envelope.clear();
    bool encoded = request.style == PROVIDER_FLAT_ENCODED;
    if (!encoded && request.style != PROVIDER_OBJECT_LITERAL) return false;

    NamespaceTable namespaces;
    const char* envelopePrefix = namespaces.PrefixFor(kEnvelopeNs);
    // Bound up front, so an encoded envelope declares them even if the body uses none, always in
    // the order SOAP-ENV, SOAP-ENC, xsd, xsi.
    if (encoded)
        for (const char* ns : {kEncodingNs, kSchemaNs, kSchemaInstanceNs}) namespaces.PrefixFor(ns);

    // Must outlive the writer, which appends to it.
    std::string body;
    body.reserve(1024);  // most requests fit, whole
    std::unique_ptr<MarkupWriter> writer;
    if (encoded)
        writer = std::make_unique<EncodedWriter>(body, namespaces);
    else
        writer = std::make_unique<LiteralWriter>(body, namespaces);
    // The operation element wraps all parameters. Errors in between are not tested here, since the
    // writer remembers them until Complete().
    writer->WriteStartElement(request.operation.c_str(), request.ns.c_str());
    for (const Parameter& parameter : request.params) WriteParameter(*writer, parameter);
    writer->WriteEndElement();
    // Every piece was checked as it was written, raw markup included: a complete body is
    // well-formed, and nothing else is sent.
    if (!writer->Complete()) return false;

    const std::string_view prefix = envelopePrefix;
    envelope.reserve(body.size() + 512);
    envelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<";
    envelope.append(prefix).append(":Envelope");
    namespaces.AppendDeclarations(envelope);
    if (encoded) envelope.append(" ").append(prefix).append(":encodingStyle=\"").append(kEncodingNs).append("\"");
    envelope.append("><").append(prefix).append(":Body>");
    envelope += body;
    envelope.append("</").append(prefix).append(":Body></").append(prefix).append(":Envelope>\n");
    return true;
}

}  // namespace velt
