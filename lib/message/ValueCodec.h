// Simple values by their type code: size in memory, schema type name, text to write and
// text read back into memory.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <velt/VeltTypes.h>
#include "message/CopyBytes.h"

namespace velt {

// Bytes one value of `type` takes in memory, the stride of a basic array; 0 for an unknown code.
size_t ValueSize(XSDTYPETag type);

// The XML Schema name of `type` ("int", "dateTime"), or null for an unknown code.
const char* SchemaTypeName(XSDTYPETag type);

// SCHEMA_STRING, SCHEMA_ANYURI and SCHEMA_QNAME: values held as char*, which may be null.
inline bool IsTextType(XSDTYPETag type) {
    return type == SCHEMA_STRING || type == SCHEMA_ANYURI || type == SCHEMA_QNAME;
}

// Appends the value at `value` as element content, escaped. False for an unknown code and
// for a value that has no XML form (bad text, NaN as a decimal, a negative binary size).
// A null string is the caller's to write, as nil.
bool AppendValue(XSDTYPETag type, const void* value, std::string& out);

// Reads `text` into the ValueSize(type) bytes at `value`; strings and binary data are
// allocated with malloc. False, with the bytes zeroed, when the text is no form of the type.
bool ParseValue(XSDTYPETag type, std::string_view text, void* value);

// ParseValue for a text type: a malloc'd copy (so that callers can free() it) of `text`,
// trimmed of XML white space but for a string; null when memory runs out. Inline: it is on
// the path of every item of a string array.
char* ParseTrimmedText(std::string_view text);
inline char* ParseText(XSDTYPETag type, std::string_view text) {
    if (type != SCHEMA_STRING) return ParseTrimmedText(text);
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return nullptr;
    CopyBytes(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// Frees what ParseValue allocated for the value at `value`.
void ReleaseValue(XSDTYPETag type, void* value);

}  // namespace velt
