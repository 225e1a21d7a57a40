// The interop record SOAPStruct and the callbacks through which the runtime writes, reads,
// creates and frees it.
#pragma once

#include <cstdint>

class SOAPStruct {
public:
    SOAPStruct();
    ~SOAPStruct();
    SOAPStruct(const SOAPStruct&) = delete;
    SOAPStruct& operator=(const SOAPStruct&) = delete;

    char* varString;  // null or from the standard allocator; released with free
    int32_t varInt;
    float varFloat;
};

int32_t WriteSOAPStruct(void* record, void* writer, bool arrayElement);
int32_t ReadSOAPStruct(void* record, void* reader);
void* NewSOAPStruct(void* existing, bool array, int32_t count);
void FreeSOAPStruct(void* record, bool array, int32_t count);
