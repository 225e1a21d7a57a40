// What the callbacks of echonest's three records have in common: the members varString,
// varInt and varFloat that every record starts with, and how records are made and released.
#pragma once

#include <cstdint>
#include <new>

#include <velt/MessageReader.h>
#include <velt/MessageWriter.h>

// Raw markup; the writer takes a list of pieces that ends with a null.
inline void WriteRawText(MessageWriter& writer, const char* text) {
    writer.WriteText(text, static_cast<const char*>(nullptr));
}

// Closes the start tag of the enclosing element, then writes the three leading members.
template <typename Record>
void WriteLeadingMembers(Record& record, MessageWriter& writer) {
    WriteRawText(writer, ">");
    writer.WriteElement("varString", &record.varString, SCHEMA_STRING);
    writer.WriteElement("varInt", &record.varInt, SCHEMA_INT);
    writer.WriteElement("varFloat", &record.varFloat, SCHEMA_FLOAT);
}

// Stores each value as read: a failed read leaves its zero value and the next is still read.
template <typename Record>
void ReadLeadingMembers(Record& record, MessageReader& reader) {
    record.varString = reader.ReadString("varString", nullptr);
    record.varInt = reader.ReadInt("varInt", nullptr);
    record.varFloat = reader.ReadFloat("varFloat", nullptr);
}

// An array only for a positive count; otherwise one record. Null when memory runs out.
template <typename Record>
void* NewRecord(bool array, int32_t count) {
    if (array && count > 0) return new (std::nothrow) Record[count];
    return new (std::nothrow) Record;
}

// Releases a record, or an array made by NewRecord in array form; null does nothing.
template <typename Record>
void FreeRecord(void* record, bool array) {
    Record* typed = static_cast<Record*>(record);
    if (array) {
        delete[] typed;
    } else {
        delete typed;
    }
}
