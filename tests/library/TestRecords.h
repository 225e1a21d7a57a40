// The interop records with record callbacks in both styles, for tests that send and read
// records through Call. Records made by the create callbacks come from calloc; what their
// pointers hold was handed out by the runtime's readers.
#pragma once

#include <cstdint>

#include <velt/VeltTypes.h>

namespace velt::test {

struct TestStruct {
    char* varString;
    int32_t varInt;
    float varFloat;
};

struct TestStructStruct {
    char* varString;
    int32_t varInt;
    float varFloat;
    TestStruct* varStruct;
};

struct TestArrayStruct {
    char* varString;
    int32_t varInt;
    float varFloat;
    Velt_Array varArray;  // of char*
};

// The callbacks of one record type in one style, as the untyped pointers Call takes.
struct RecordCallbacks {
    void* write;
    void* read;
    void* create;
    void* release;
    void* size;
};

RecordCallbacks LiteralStruct();
RecordCallbacks LiteralStructStruct();
RecordCallbacks LiteralArrayStruct();
RecordCallbacks EncodedStruct();
RecordCallbacks EncodedStructStruct();
RecordCallbacks EncodedArrayStruct();

// Releases a single record or an array of `count` records through its callbacks.
void Release(const RecordCallbacks& callbacks, void* record, bool array = false, int32_t count = 0);

}  // namespace velt::test
