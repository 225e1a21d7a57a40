#include "message/EncodedWriter.h"

#include "SoapNamespaces.h"
#include "message/ValueCodec.h"
#include "message/WriterTable.h"

namespace velt {

EncodedWriter::EncodedWriter(std::string& body, NamespaceTable& namespaces)
    : MarkupWriter(body, namespaces), m_flat{static_cast<MessageWriter*>(this), &FlatWriterFunctions()} {}

// Accessors are unqualified in this style, so a record's ns does not name its element.
void EncodedWriter::WriteCmplxObject(void* record, void* writeFn, const char* name, const char*) {
    std::string checked;
    if (!QualifiedName(name, nullptr, checked)) return Fail();
    if (!Writable()) return;
    if (!record) return AppendNil(checked, "");
    NameNextTypedStart(name);
    CallWrite(writeFn, record, &m_flat, false);
    // A callback that opened no typed start wrote no element for the record.
    if (HasPendingName()) {
        TakeTypedStartName(nullptr);
        Fail();
    }
}

void EncodedWriter::OpenArray(const std::string& name, const std::string& itemType, int32_t count) {
    if (!Writable()) return;
    Out() += '<';
    Out() += name;
    AppendAttribute(kSchemaInstanceNs, "type", std::string(PrefixFor(kEncodingNs)) + ":Array");
    AppendAttribute(kEncodingNs, "arrayType", itemType + '[' + std::to_string(count) + ']');
    Out() += '>';
    Open(name);
}

// The items' element type is theirs to choose, so the array declares them as anyType.
void EncodedWriter::WriteCmplxArray(Velt_Array* array, void* writeFn, void* sizeFn, const char* name, const char*) {
    std::string checked;
    if (!QualifiedName(name, nullptr, checked)) return Fail();
    if (!array) return Fail();
    OpenArray(checked, std::string(PrefixFor(kSchemaNs)) + ":anyType", array->count);
    ForEachRecord(array, sizeFn, [&](void* record) { CallWrite(writeFn, record, &m_flat, true); });
    CloseLatest();
}

void EncodedWriter::WriteBasicArray(Velt_Array* array, XSDTYPETag type, const char* name) {
    std::string checked;
    if (!QualifiedName(name, nullptr, checked)) return Fail();
    if (!CheckBasicArray(array, type)) return;
    OpenArray(checked, SchemaType(type), array->count);
    AppendItems("item", *array, type);
    CloseLatest();
}

// The prefix is this writer's own for `ns`: one it declared, whatever the caller passed.
void EncodedWriter::WriteTypedStart(const char* typeName, const char* ns, const char*) {
    std::string name = TakeTypedStartName(typeName), checked, type;
    if (!QualifiedName(name.c_str(), nullptr, checked) || !QualifiedName(typeName, ns, type)) return Fail();
    if (!Writable()) return;
    Out() += '<';
    Out() += name;
    if (ns && *ns) AppendAttribute(kSchemaInstanceNs, "type", type);
    Out() += '>';
    Open(name);
}

}  // namespace velt
