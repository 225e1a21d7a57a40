// The three group B records of echoflat as plain structs, and the callbacks through which
// the runtime writes, reads, creates and frees them in the encoded style. The write and
// read callbacks receive a FlatWriter* / FlatReader* as `writer` / `reader`. Every pointer
// a record owns comes from the standard library heap and is released with free.
#pragma once

#include <cstdint>

#include <velt/VeltTypes.h>

struct SOAPStruct {
    char* varString;
    int32_t varInt;
    float varFloat;
};

struct SOAPStructStruct {
    char* varString;
    int32_t varInt;
    float varFloat;
    SOAPStruct* varStruct;
};

// varArray holds string pointers; the record owns the block of pointers, not the strings.
struct SOAPArrayStruct {
    char* varString;
    int32_t varInt;
    float varFloat;
    Velt_Array varArray;
};

// Write callbacks give 0 whatever the writer did.
int32_t WriteSOAPStruct(void* record, void* writer, bool arrayElement);
int32_t WriteSOAPStructStruct(void* record, void* writer, bool arrayElement);
int32_t WriteSOAPArrayStruct(void* record, void* writer, bool arrayElement);

// Read callbacks fill every member and give the reader's status (0 when all went well).
int32_t ReadSOAPStruct(void* record, void* reader);
int32_t ReadSOAPStructStruct(void* record, void* reader);
int32_t ReadSOAPArrayStruct(void* record, void* reader);

// Create callbacks give one zero-filled block: `count` records for an array with a positive
// count, else one record; null when memory is short.
void* NewSOAPStruct(void* existing, bool array, int32_t count);
void* NewSOAPStructStruct(void* existing, bool array, int32_t count);
void* NewSOAPArrayStruct(void* existing, bool array, int32_t count);

// Free callbacks release the members of the one record, or of `count` records of a block,
// then the record or block itself. A null address is ignored.
void FreeSOAPStruct(void* record, bool array, int32_t count);
void FreeSOAPStructStruct(void* record, bool array, int32_t count);
void FreeSOAPArrayStruct(void* record, bool array, int32_t count);
