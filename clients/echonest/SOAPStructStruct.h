// The interop record SOAPStructStruct, which holds a nested SOAPStruct, and its callbacks.
#pragma once

#include <cstdint>

#include "SOAPStruct.h"

class SOAPStructStruct {
public:
    SOAPStructStruct();
    ~SOAPStructStruct();
    SOAPStructStruct(const SOAPStructStruct&) = delete;
    SOAPStructStruct& operator=(const SOAPStructStruct&) = delete;

    char* varString;  // null or from the standard allocator; released with free
    int32_t varInt;
    float varFloat;
    SOAPStruct* varStruct;  // null or made by new; released with delete
};

int32_t WriteSOAPStructStruct(void* record, void* writer, bool arrayElement);
int32_t ReadSOAPStructStruct(void* record, void* reader);
void* NewSOAPStructStruct(void* existing, bool array, int32_t count);
void FreeSOAPStructStruct(void* record, bool array, int32_t count);
