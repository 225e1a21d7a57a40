/*
 * Moves a record with a nested SOAPStruct to and from a message. Both directions handle the
 * leading members first and varStruct last, so the two orders must change together. The nested
 * part is delegated to SOAPStruct's own callbacks, called directly when writing and handed to the
 * reader as untyped pointers when reading.
 */
#include "SOAPStructStruct.h"

#include <cstdlib>

#include "Interop.h"
#include "RecordSupport.h"
#include "UntypedCallback.h"

SOAPStructStruct::SOAPStructStruct() : varString(nullptr), varStruct(nullptr) {}

SOAPStructStruct::~SOAPStructStruct() {
    std::free(varString);
    // Runs the nested destructor too, which frees the inner varString; a null varStruct is
    // harmless here.
    delete varStruct;
}

int32_t WriteSOAPStructStruct(void* record, void* writer, bool) {
    SOAPStructStruct& outer = *static_cast<SOAPStructStruct*>(record);
    MessageWriter& messageWriter = *static_cast<MessageWriter*>(writer);
    WriteLeadingMembers(outer, messageWriter);
    // A missing nested record is left out rather than sent as an empty varStruct element.
    if (outer.varStruct != nullptr) {
        // Left open: the nested record's callback closes the start tag itself.
        WriteRawText(messageWriter, "<varStruct");
        WriteSOAPStruct(outer.varStruct, writer, false);
        WriteRawText(messageWriter, "</varStruct>");
    }
    return 0;
}

int32_t ReadSOAPStructStruct(void* record, void* reader) {
    SOAPStructStruct& outer = *static_cast<SOAPStructStruct*>(record);
    MessageReader& messageReader = *static_cast<MessageReader*>(reader);
    ReadLeadingMembers(outer, messageReader);
    // The destructor later releases this result with delete, so NewSOAPStruct has to yield a
    // single object made by plain new.
    outer.varStruct = static_cast<SOAPStruct*>(
        messageReader.ReadObject(UntypedCallback(&ReadSOAPStruct), UntypedCallback(&NewSOAPStruct),
                                 UntypedCallback(&FreeSOAPStruct), "varStruct", INTEROP_TYPES_NS));
    return 0;
}

void* NewSOAPStructStruct(void*, bool array, int32_t count) { return NewRecord<SOAPStructStruct>(array, count); }

void FreeSOAPStructStruct(void* record, bool array, int32_t) { FreeRecord<SOAPStructStruct>(record, array); }
