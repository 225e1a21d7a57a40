/*
 * Casts the untyped record and stream pointers of each callback back to their real types and
 * leaves the transfer, creation and release to the shared record helpers.
 */
#include "SOAPStruct.h"

#include <cstdlib>

#include "RecordSupport.h"

// Must start null, because the destructor frees it even if nothing was ever read into the record.
SOAPStruct::SOAPStruct() : varString(nullptr) {}

SOAPStruct::~SOAPStruct() { std::free(varString); }

int32_t WriteSOAPStruct(void* record, void* writer, bool) {
    WriteLeadingMembers(*static_cast<SOAPStruct*>(record), *static_cast<MessageWriter*>(writer));
    return 0;
}

int32_t ReadSOAPStruct(void* record, void* reader) {
    ReadLeadingMembers(*static_cast<SOAPStruct*>(record), *static_cast<MessageReader*>(reader));
    return 0;
}

void* NewSOAPStruct(void*, bool array, int32_t count) { return NewRecord<SOAPStruct>(array, count); }

void FreeSOAPStruct(void* record, bool array, int32_t) { FreeRecord<SOAPStruct>(record, array); }
