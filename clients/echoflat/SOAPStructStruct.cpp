#include <cstdlib>

#include "EncodedMembers.h"
#include "Interop.h"
#include "InteropRecords.h"
#include "RecordBlocks.h"

namespace {

constexpr const char* kTypeName = "SOAPStructStruct";

void ReleaseMembers(SOAPStructStruct& record) {
    std::free(record.varString);
    FreeSOAPStruct(record.varStruct, false, 0);
}

}  // namespace

int32_t WriteSOAPStructStruct(void* record, void* writer, bool arrayElement) {
    auto& structStruct = *static_cast<SOAPStructStruct*>(record);
    const auto& flatWriter = *static_cast<const FlatWriter*>(writer);
    OpenTypedRecord(flatWriter, kTypeName, arrayElement);
    WriteSimpleMembers(flatWriter, &structStruct.varString, &structStruct.varInt, &structStruct.varFloat);
    if (structStruct.varStruct != nullptr) {
        // Peers look the nested record up by its member name; without it they drop the record.
        flatWriter.table->NameNextTypedStart(flatWriter.instance, "varStruct");
        WriteSOAPStruct(structStruct.varStruct, writer, false);
    }
    CloseTypedRecord(flatWriter, kTypeName);
    return 0;
}

int32_t ReadSOAPStructStruct(void* record, void* reader) {
    auto& structStruct = *static_cast<SOAPStructStruct*>(record);
    const auto& flatReader = *static_cast<const FlatReader*>(reader);
    ReadSimpleMembers(flatReader, &structStruct.varString, &structStruct.varInt, &structStruct.varFloat);
    structStruct.varStruct = static_cast<SOAPStruct*>(flatReader.table->ReadObject(
        flatReader.instance, reinterpret_cast<void*>(&ReadSOAPStruct), reinterpret_cast<void*>(&NewSOAPStruct),
        reinterpret_cast<void*>(&FreeSOAPStruct), "SOAPStruct", INTEROP_TYPES_NS));
    return flatReader.table->ReadStatus(flatReader.instance);
}

void* NewSOAPStructStruct(void*, bool array, int32_t count) { return NewRecordBlock<SOAPStructStruct>(array, count); }

void FreeSOAPStructStruct(void* record, bool array, int32_t count) {
    FreeRecordBlock<SOAPStructStruct>(record, array, count, ReleaseMembers);
}
