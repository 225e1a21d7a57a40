#include "EncodedMembers.h"

#include "Interop.h"

static_assert(offsetof(WriterFunctions, NameNextTypedStart) == 11 * sizeof(void*), "writer entry 11");

void OpenTypedRecord(const FlatWriter& writer, const char* typeName, bool arrayElement) {
    if (arrayElement) {
        writer.table->WriteTypedStart(writer.instance, typeName, nullptr, nullptr);
        return;
    }
    const char* prefix = writer.table->PrefixFor(writer.instance, INTEROP_TYPES_NS);
    writer.table->WriteTypedStart(writer.instance, typeName, INTEROP_TYPES_NS, prefix);
}

void CloseTypedRecord(const FlatWriter& writer, const char* typeName) {
    writer.table->WriteTypedEnd(writer.instance, typeName);
}

void WriteSimpleMembers(const FlatWriter& writer, char** varString, int32_t* varInt, float* varFloat) {
    writer.table->WriteElement(writer.instance, "varString", varString, SCHEMA_STRING);
    writer.table->WriteElement(writer.instance, "varInt", varInt, SCHEMA_INT);
    writer.table->WriteElement(writer.instance, "varFloat", varFloat, SCHEMA_FLOAT);
}

void ReadSimpleMembers(const FlatReader& reader, char** varString, int32_t* varInt, float* varFloat) {
    *varString = reader.table->ReadString(reader.instance, nullptr, nullptr);
    *varInt = reader.table->ReadInt(reader.instance, nullptr, nullptr);
    *varFloat = reader.table->ReadFloat(reader.instance, nullptr, nullptr);
}
