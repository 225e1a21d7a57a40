#include <cstdlib>

#include "EncodedMembers.h"
#include "InteropRecords.h"
#include "RecordBlocks.h"

namespace {

constexpr const char* kTypeName = "SOAPStruct";

void ReleaseMembers(SOAPStruct& record) { std::free(record.varString); }

}  // namespace

int32_t WriteSOAPStruct(void* record, void* writer, bool arrayElement) {
    auto& soapStruct = *static_cast<SOAPStruct*>(record);
    const auto& flatWriter = *static_cast<const FlatWriter*>(writer);
    OpenTypedRecord(flatWriter, kTypeName, arrayElement);
    WriteSimpleMembers(flatWriter, &soapStruct.varString, &soapStruct.varInt, &soapStruct.varFloat);
    CloseTypedRecord(flatWriter, kTypeName);
    return 0;
}

int32_t ReadSOAPStruct(void* record, void* reader) {
    auto& soapStruct = *static_cast<SOAPStruct*>(record);
    const auto& flatReader = *static_cast<const FlatReader*>(reader);
    ReadSimpleMembers(flatReader, &soapStruct.varString, &soapStruct.varInt, &soapStruct.varFloat);
    return flatReader.table->ReadStatus(flatReader.instance);
}

void* NewSOAPStruct(void*, bool array, int32_t count) { return NewRecordBlock<SOAPStruct>(array, count); }

void FreeSOAPStruct(void* record, bool array, int32_t count) {
    FreeRecordBlock<SOAPStruct>(record, array, count, ReleaseMembers);
}
