// The interop record SOAPArrayStruct, which holds an array of strings, and its callbacks.
#pragma once

#include <cstdint>

#include <velt/VeltTypes.h>

class SOAPArrayStruct {
public:
    SOAPArrayStruct();
    ~SOAPArrayStruct();
    SOAPArrayStruct(const SOAPArrayStruct&) = delete;
    SOAPArrayStruct& operator=(const SOAPArrayStruct&) = delete;

    char* varString;  // null or from the standard allocator; released with free
    int32_t varInt;
    float varFloat;
    // Elements are char*. The block is owned (null or made by new char*[]); the strings
    // it points to are not.
    Velt_Array varArray;
};

int32_t WriteSOAPArrayStruct(void* record, void* writer, bool arrayElement);
int32_t ReadSOAPArrayStruct(void* record, void* reader);
void* NewSOAPArrayStruct(void* existing, bool array, int32_t count);
void FreeSOAPArrayStruct(void* record, bool array, int32_t count);
