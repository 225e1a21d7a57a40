#include "SOAPArrayStruct.h"

#include <cstdlib>

#include "RecordSupport.h"

SOAPArrayStruct::SOAPArrayStruct() : varString(nullptr), varArray{nullptr, 0} {}

SOAPArrayStruct::~SOAPArrayStruct() {
    std::free(varString);
    delete[] static_cast<char**>(varArray.elements);
}

int32_t WriteSOAPArrayStruct(void* record, void* writer, bool) {
    SOAPArrayStruct& arrayStruct = *static_cast<SOAPArrayStruct*>(record);
    MessageWriter& messageWriter = *static_cast<MessageWriter*>(writer);
    WriteLeadingMembers(arrayStruct, messageWriter);
    messageWriter.WriteBasicArray(&arrayStruct.varArray, SCHEMA_STRING, "varArray");
    return 0;
}

int32_t ReadSOAPArrayStruct(void* record, void* reader) {
    SOAPArrayStruct& arrayStruct = *static_cast<SOAPArrayStruct*>(record);
    MessageReader& messageReader = *static_cast<MessageReader*>(reader);
    ReadLeadingMembers(arrayStruct, messageReader);
    arrayStruct.varArray = messageReader.ReadBasicArray(SCHEMA_STRING, "varArray", nullptr);
    return 0;
}

void* NewSOAPArrayStruct(void*, bool array, int32_t count) { return NewRecord<SOAPArrayStruct>(array, count); }

void FreeSOAPArrayStruct(void* record, bool array, int32_t) { FreeRecord<SOAPArrayStruct>(record, array); }
