#include "SOAPStruct.h"

#include <cstdlib>
#include <new>

#include <velt/MessageReader.h>
#include <velt/MessageWriter.h>

SOAPStruct::~SOAPStruct() { std::free(varString); }

int32_t WriteSOAPStruct(void* record, void* writer, bool) {
    auto* soapStruct = static_cast<SOAPStruct*>(record);
    auto* out = static_cast<MessageWriter*>(writer);
    out->WriteText(">", static_cast<const char*>(nullptr));
    out->WriteElement("varString", &soapStruct->varString, SCHEMA_STRING);
    out->WriteElement("varInt", &soapStruct->varInt, SCHEMA_INT);
    out->WriteElement("varFloat", &soapStruct->varFloat, SCHEMA_FLOAT);
    return 0;
}

int32_t ReadSOAPStruct(void* record, void* reader) {
    auto* soapStruct = static_cast<SOAPStruct*>(record);
    auto* in = static_cast<MessageReader*>(reader);
    // All three are read even after a failure; the status tells the runtime.
    soapStruct->varString = in->ReadString("varString", nullptr);
    soapStruct->varInt = in->ReadInt("varInt", nullptr);
    soapStruct->varFloat = in->ReadFloat("varFloat", nullptr);
    return in->ReadStatus();
}

void* NewSOAPStruct(void* existing, bool array, int32_t count) {
    if (!array || count <= 0) return new (std::nothrow) SOAPStruct;
    SOAPStruct* records = new (std::nothrow) SOAPStruct[count];
    if (!records || !existing) return records;

    // Growing a doubled array: the first half moves over, and the old records give up
    // their strings before the old array goes.
    auto* old = static_cast<SOAPStruct*>(existing);
    for (int32_t i = 0; i < count / 2; ++i) {
        records[i].varString = old[i].varString;
        records[i].varInt = old[i].varInt;
        records[i].varFloat = old[i].varFloat;
        old[i].varString = nullptr;
    }
    delete[] old;
    return records;
}

void FreeSOAPStruct(void* record, bool array, int32_t) {
    auto* soapStruct = static_cast<SOAPStruct*>(record);
    if (array)
        delete[] soapStruct;
    else
        delete soapStruct;
}

int32_t SizeofSOAPStruct() { return static_cast<int32_t>(sizeof(SOAPStruct)); }
