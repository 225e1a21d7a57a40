/*
 * Builds the text of a SOAP request from an operation and its parameters. The body comes first, in
 * a string of its own, through a writer chosen by the request's style. That writer shares one
 * namespace table with the envelope, so the envelope's start tag, which declares the namespaces,
 * is put together only after the body is finished. Writing stops at the first part that leaves the
 * writer with a nonzero status, and that part is named as the problem.
 */
#include "message/Request.h"

#include <memory>

#include "SoapNamespaces.h"
#include "message/EncodedWriter.h"
#include "message/LiteralWriter.h"
#include "message/ReasonText.h"

namespace velt {
namespace {

// Gives no result of its own: a failure shows only in the writer's status, which the caller has to
// check after each parameter.
void WriteParameter(MarkupWriter& writer, const Parameter& parameter) {
    const char* name = parameter.name.c_str();
    const char* ns = parameter.ns.c_str();
    void* writeFn = reinterpret_cast<void*>(parameter.write);
    switch (parameter.kind) {
        case Parameter::Kind::Value:
            return writer.WriteElement(name, parameter.value, parameter.type);
        case Parameter::Kind::BasicArray:
            return writer.WriteBasicArray(static_cast<Velt_Array*>(parameter.value), parameter.type, name);
        case Parameter::Kind::Record:
            return writer.WriteCmplxObject(parameter.value, writeFn, name, ns);
        case Parameter::Kind::RecordArray:
            return writer.WriteCmplxArray(static_cast<Velt_Array*>(parameter.value), writeFn,
                                          reinterpret_cast<void*>(parameter.size), name, ns);
    }
}

// What could not be written of `parameter`, for a failure reason.
std::string ParameterProblem(const Parameter& parameter) {
    const std::string name = "\"" + ReasonText(parameter.name) + "\"";
    switch (parameter.kind) {
        case Parameter::Kind::Value:
            return "parameter " + name + " is not a value XML 1.0 can carry as its type";
        case Parameter::Kind::BasicArray:
            return "array parameter " + name + " holds an item XML 1.0 cannot carry";
        case Parameter::Kind::Record:
        case Parameter::Kind::RecordArray:
            return "record parameter " + name + ": its write callback failed or wrote what XML 1.0 cannot carry";
    }
    // Reached only when `kind` holds none of the enumerators.
    return name;
}

}  // namespace

// `envelope` is emptied at once and filled only after the body is complete, so a failure leaves it
// empty. `problem` is set on failure only; success leaves its old text.
bool WriteRequest(const OperationRequest& request, std::string& envelope, std::string& problem) {
    envelope.clear();
    bool encoded = request.style == PROVIDER_FLAT_ENCODED;
    if (!encoded && request.style != PROVIDER_OBJECT_LITERAL) {
        problem = "unknown provider";
        return false;
    }

    NamespaceTable namespaces;
    // Used again after the body is written, so the pointer must stay valid while the table takes
    // in more namespaces.
    const char* envelopePrefix = namespaces.PrefixFor(kEnvelopeNs);
    if (encoded)
        for (const char* ns : {kEncodingNs, kSchemaNs, kSchemaInstanceNs}) namespaces.PrefixFor(ns);

    std::string body;
    body.reserve(1024);  // most requests fit, whole
    std::unique_ptr<MarkupWriter> writer;
    if (encoded)
        writer = std::make_unique<EncodedWriter>(body, namespaces);
    else
        writer = std::make_unique<LiteralWriter>(body, namespaces);
    writer->WriteStartElement(request.operation.c_str(), request.ns.c_str());
    // Checked before any parameter is written, so that a bad operation name is not blamed on the
    // first parameter.
    if (writer->WriteStatus() != 0) {
        problem = "operation \"" + ReasonText(request.operation) + "\" in namespace \"" + ReasonText(request.ns) +
                  "\" is not an XML name";
        return false;
    }
    for (const Parameter& parameter : request.params) {
        WriteParameter(*writer, parameter);
        if (writer->WriteStatus() != 0) {
            problem = ParameterProblem(parameter);
            return false;
        }
    }
    writer->WriteEndElement();
    // Every piece was checked as it was written, raw markup included: a complete body is
    // well-formed, and nothing else is sent.
    if (!writer->Complete()) {
        problem = "the body is not complete: a record left an element open";
        return false;
    }

    const std::string_view prefix = envelopePrefix;
    envelope.reserve(body.size() + 512);
    envelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<";
    envelope.append(prefix).append(":Envelope");
    // Must come after the body: a namespace entered in the table later than this would go
    // undeclared.
    namespaces.AppendDeclarations(envelope);
    if (encoded) envelope.append(" ").append(prefix).append(":encodingStyle=\"").append(kEncodingNs).append("\"");
    envelope.append("><").append(prefix).append(":Body>");
    envelope += body;
    envelope.append("</").append(prefix).append(":Body></").append(prefix).append(":Envelope>\n");
    return true;
}

}  // namespace velt
