#include <cstdlib>

#include "EncodedMembers.h"
#include "InteropRecords.h"
#include "RecordBlocks.h"

namespace {

constexpr const char* kTypeName = "SOAPArrayStruct";

// The strings the elements point to are not the record's.
void ReleaseMembers(SOAPArrayStruct& record) {
    std::free(record.varString);
    std::free(record.varArray.elements);
}

}  // namespace

int32_t WriteSOAPArrayStruct(void* record, void* writer, bool arrayElement) {
    auto& arrayStruct = *static_cast<SOAPArrayStruct*>(record);
    const auto& flatWriter = *static_cast<const FlatWriter*>(writer);
    OpenTypedRecord(flatWriter, kTypeName, arrayElement);
    WriteSimpleMembers(flatWriter, &arrayStruct.varString, &arrayStruct.varInt, &arrayStruct.varFloat);
    flatWriter.table->WriteBasicArray(flatWriter.instance, &arrayStruct.varArray, SCHEMA_STRING, "varArray");
    CloseTypedRecord(flatWriter, kTypeName);
    return 0;
}

int32_t ReadSOAPArrayStruct(void* record, void* reader) {
    auto& arrayStruct = *static_cast<SOAPArrayStruct*>(record);
    const auto& flatReader = *static_cast<const FlatReader*>(reader);
    ReadSimpleMembers(flatReader, &arrayStruct.varString, &arrayStruct.varInt, &arrayStruct.varFloat);
    arrayStruct.varArray = flatReader.table->ReadBasicArray(flatReader.instance, SCHEMA_STRING, nullptr, nullptr);
    return flatReader.table->ReadStatus(flatReader.instance);
}

void* NewSOAPArrayStruct(void*, bool array, int32_t count) { return NewRecordBlock<SOAPArrayStruct>(array, count); }

void FreeSOAPArrayStruct(void* record, bool array, int32_t count) {
    FreeRecordBlock<SOAPArrayStruct>(record, array, count, ReleaseMembers);
}
