// The interop record SOAPStruct and the callbacks through which the runtime writes, reads,
// creates and frees it in the document/literal style.
#pragma once

#include <cstdint>

class SOAPStruct {
public:
    SOAPStruct() = default;
    ~SOAPStruct();
    // A record owns its string, so a copy would free it twice.
    SOAPStruct(const SOAPStruct&) = delete;
    SOAPStruct& operator=(const SOAPStruct&) = delete;

    char* varString = nullptr;  // from malloc (strdup or the runtime's reader); freed with the record
    int32_t varInt = 0;
    float varFloat = 0.0f;
};

// `writer` is a MessageWriter* whose runtime has opened the record's start tag; this
// closes the tag and writes the three members, unqualified. Always 0.
int32_t WriteSOAPStruct(void* record, void* writer, bool arrayElement);

// Fills the record from a MessageReader and gives the reader's status (0: all three read).
int32_t ReadSOAPStruct(void* record, void* reader);

// One record, or with `array` and a positive `count` an array of `count` records. Given an
// `existing` array of count / 2 records, the new array takes them over (strings included)
// and the old one is released; null when the allocation fails, the old array then kept.
void* NewSOAPStruct(void* existing, bool array, int32_t count);

// Releases a record or, with `array`, a record array made by NewSOAPStruct; null is ignored.
void FreeSOAPStruct(void* record, bool array, int32_t count);

// The stride between the records of a record array.
int32_t SizeofSOAPStruct();
