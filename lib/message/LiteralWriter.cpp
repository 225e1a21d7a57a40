/*
 * Writes records and arrays as plain elements straight into the body, checking each name before
 * anything is appended for it. A record's start tag is left open after its name, so the callback
 * can add attributes and has to finish the tag itself before the end tag can follow. Null records
 * become nil elements.
 */
#include "message/LiteralWriter.h"

#include "message/ValueCodec.h"

namespace velt {

// CloseLatest fails the message if the callback never finished the start tag; CallWrite fails it
// if the callback closed the element itself.
void LiteralWriter::WriteRecord(void* record, void* writeFn, const std::string& name, bool arrayElement) {
    if (!Writable()) return;
    OpenTag(name);
    CallWrite(writeFn, record, static_cast<MessageWriter*>(this), arrayElement);
    CloseLatest();
}

void LiteralWriter::WriteCmplxObject(void* record, void* writeFn, const char* name, const char* ns) {
    std::string qualified;
    if (!QualifiedName(name, ns, qualified)) return Fail();
    if (!Writable()) return;
    if (!record) return AppendNil(qualified, "");
    WriteRecord(record, writeFn, qualified, false);
}

void LiteralWriter::WriteCmplxArray(Velt_Array* array, void* writeFn, void* sizeFn, const char* name, const char* ns) {
    std::string qualified;
    if (!QualifiedName(name, ns, qualified)) return Fail();
    ForEachRecord(array, sizeFn, [&](void* record) { WriteRecord(record, writeFn, qualified, true); });
}

void LiteralWriter::WriteBasicArray(Velt_Array* array, XSDTYPETag type, const char* name) {
    std::string qualified;
    if (!QualifiedName(name, nullptr, qualified)) return Fail();
    if (!CheckBasicArray(array, type) || !Writable()) return;
    AppendItems(qualified, *array, type);
}

void LiteralWriter::WriteTypedStart(const char* typeName, const char*, const char*) {
    std::string name = TakeTypedStartName(typeName), checked;
    if (!QualifiedName(name.c_str(), nullptr, checked)) return Fail();
    if (!Writable()) return;
    Out() += '<';
    Out() += name;
    Out() += '>';
    Open(name);
}

}  // namespace velt
