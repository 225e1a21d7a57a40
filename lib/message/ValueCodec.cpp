/*
 * Converts simple values between memory and XML text, with the type code alone deciding which C++
 * type an untyped pointer stands for. AppendValue and ParseValue switch on the code and pass the
 * work to typed helpers or to the lexical readers and writers. ValueSize tells ParseValue how many
 * bytes to clear, so its sizes must match the types those switches cast to. Strings and binary
 * data own heap memory, which ReleaseValue frees when given the same code.
 */
#include "message/ValueCodec.h"

#include <cstdlib>
#include <limits>

#include "BinaryCoding.h"
#include "XmlText.h"
#include "message/LexicalForms.h"

namespace velt {
namespace {

// Works for both binary structs, which share the members `size` and `data`; `hex` picks the
// encoding.
template <class Binary>
bool AppendBinary(const void* value, bool hex, std::string& out) {
    const Binary& binary = *static_cast<const Binary*>(value);
    // Checked before the casts to size_t, where a negative size would become a huge length. A null
    // `data` is accepted only with size 0, the empty value.
    if (binary.size < 0 || (binary.size > 0 && !binary.data)) return false;
    if (hex)
        AppendHex(binary.data, static_cast<size_t>(binary.size), out);
    else
        AppendBase64(binary.data, static_cast<size_t>(binary.size), out);
    return true;
}

// On success the buffer from ReadBinary passes to the struct at `value`; on failure `value` is
// left untouched and no buffer remains.
template <class Binary>
bool ParseBinary(std::string_view text, bool hex, void* value) {
    unsigned char* data = nullptr;
    size_t size = 0;
    if (!ReadBinary(text, hex, data, size)) return false;
    // The struct keeps its size as int32_t: 2147483647 bytes still fit, one more would turn
    // negative in the cast below. The buffer is already allocated here, so it has to be freed
    // before refusing.
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        std::free(data);
        return false;
    }
    *static_cast<Binary*>(value) = Binary{data, static_cast<int32_t>(size)};
    return true;
}

// Always true, so that AppendValue can return it directly. `Integer` must be the type actually
// stored, as it sets how many bytes are read.
template <class Integer>
bool AppendIntegerAt(const void* value, std::string& out) {
    WriteInteger(*static_cast<const Integer*>(value), out);
    return true;
}

template <class Integer>
bool ParseIntegerAt(std::string_view text, void* value) {
    return ReadInteger(text, *static_cast<Integer*>(value));
}

}  // namespace

// The schema's long, integer and unsignedLong are held in 32 bits here, like int, and a boolean or
// duration takes a whole int32_t. A size larger than the real type would make ParseValue clear
// bytes of the neighbouring array item.
size_t ValueSize(XSDTYPETag type) {
    switch (type) {
        case SCHEMA_BYTE:
        case SCHEMA_UNSIGNEDBYTE:
            return 1;
        case SCHEMA_SHORT:
        case SCHEMA_UNSIGNEDSHORT:
            return 2;
        case SCHEMA_INT:
        case SCHEMA_LONG:
        case SCHEMA_INTEGER:
        case SCHEMA_UNSIGNEDINT:
        case SCHEMA_UNSIGNEDLONG:
        case SCHEMA_BOOLEAN:
        case SCHEMA_DURATION:
            return 4;
        case SCHEMA_FLOAT:
            return sizeof(float);
        case SCHEMA_DOUBLE:
        case SCHEMA_DECIMAL:
            return sizeof(double);
        case SCHEMA_STRING:
        case SCHEMA_ANYURI:
        case SCHEMA_QNAME:
            return sizeof(char*);
        case SCHEMA_HEXBINARY:
            return sizeof(xsd__hexBinary);
        case SCHEMA_BASE64BINARY:
            return sizeof(xsd__base64Binary);
        case SCHEMA_DATETIME:
        case SCHEMA_DATE:
        case SCHEMA_TIME:
            return sizeof(tm);
    }
    // Reached only by a code that matches no case; ParseValue takes the 0 as a refusal.
    return 0;
}

// The names are string literals: they stay valid for the whole run and must not be freed.
const char* SchemaTypeName(XSDTYPETag type) {
    switch (type) {
        case SCHEMA_INT:
            return "int";
        case SCHEMA_FLOAT:
            return "float";
        case SCHEMA_STRING:
            return "string";
        case SCHEMA_LONG:
            return "long";
        case SCHEMA_SHORT:
            return "short";
        case SCHEMA_BYTE:
            return "byte";
        case SCHEMA_UNSIGNEDLONG:
            return "unsignedLong";
        case SCHEMA_BOOLEAN:
            return "boolean";
        case SCHEMA_UNSIGNEDINT:
            return "unsignedInt";
        case SCHEMA_UNSIGNEDSHORT:
            return "unsignedShort";
        case SCHEMA_UNSIGNEDBYTE:
            return "unsignedByte";
        case SCHEMA_DOUBLE:
            return "double";
        case SCHEMA_DECIMAL:
            return "decimal";
        case SCHEMA_DURATION:
            return "duration";
        case SCHEMA_DATETIME:
            return "dateTime";
        case SCHEMA_TIME:
            return "time";
        case SCHEMA_DATE:
            return "date";
        case SCHEMA_INTEGER:
            return "integer";
        case SCHEMA_ANYURI:
            return "anyURI";
        case SCHEMA_QNAME:
            return "QName";
        case SCHEMA_HEXBINARY:
            return "hexBinary";
        case SCHEMA_BASE64BINARY:
            return "base64Binary";
    }
    return nullptr;
}

// `value` points to the value itself, so for a text type it is the address of the char*, not of
// the characters.
bool AppendValue(XSDTYPETag type, const void* value, std::string& out) {
    if (!value) return false;
    switch (type) {
        case SCHEMA_INT:
        case SCHEMA_LONG:
        case SCHEMA_INTEGER:
            return AppendIntegerAt<int32_t>(value, out);
        case SCHEMA_DURATION:
            // WriteDuration's own result is not used: the comma operator runs it and then yields
            // true. Writers that can refuse a value, such as WriteDecimal, have their result
            // returned instead.
            return WriteDuration(*static_cast<const int32_t*>(value), out), true;
        case SCHEMA_UNSIGNEDINT:
        case SCHEMA_UNSIGNEDLONG:
            return AppendIntegerAt<uint32_t>(value, out);
        case SCHEMA_SHORT:
            return AppendIntegerAt<int16_t>(value, out);
        case SCHEMA_UNSIGNEDSHORT:
            return AppendIntegerAt<uint16_t>(value, out);
        case SCHEMA_BYTE:
            return AppendIntegerAt<int8_t>(value, out);
        case SCHEMA_UNSIGNEDBYTE:
            return AppendIntegerAt<uint8_t>(value, out);
        case SCHEMA_BOOLEAN:
            return WriteBoolean(*static_cast<const int32_t*>(value), out), true;
        case SCHEMA_FLOAT:
            return WriteFloat(*static_cast<const float*>(value), out), true;
        case SCHEMA_DOUBLE:
            return WriteDouble(*static_cast<const double*>(value), out), true;
        case SCHEMA_DECIMAL:
            return WriteDecimal(*static_cast<const double*>(value), out);
        case SCHEMA_DATETIME:
            return WriteDateTime(*static_cast<const tm*>(value), out);
        case SCHEMA_DATE:
            return WriteDate(*static_cast<const tm*>(value), out);
        case SCHEMA_TIME:
            return WriteTime(*static_cast<const tm*>(value), out);
        case SCHEMA_HEXBINARY:
            return AppendBinary<xsd__hexBinary>(value, true, out);
        case SCHEMA_BASE64BINARY:
            return AppendBinary<xsd__base64Binary>(value, false, out);
        case SCHEMA_STRING:
        case SCHEMA_ANYURI:
        case SCHEMA_QNAME: {
            const char* text = *static_cast<char* const*>(value);
            // A null string stops here with false, before the escaper could read from it.
            return text && AppendXmlEscaped(out, text, false);
        }
    }
    return false;
}

// Passing SCHEMA_STRING makes ParseText take its copying branch; any other text type would send it
// straight back here without end. The text " a:b " gives the copy "a:b".
char* ParseTrimmedText(std::string_view text) { return ParseText(SCHEMA_STRING, TrimXmlSpace(text)); }

// Text types are settled first, the others go through clear, read, and clear again on failure.
// Whatever `value` held before is overwritten without being freed, so an owned value must be
// released beforehand.
bool ParseValue(XSDTYPETag type, std::string_view text, void* value) {
    if (!value) return false;
    // A failed allocation stores null in the slot, which also leaves its bytes zeroed as for the
    // other types.
    if (IsTextType(type)) return (*static_cast<char**>(value) = ParseText(type, text)) != nullptr;
    size_t size = ValueSize(type);
    if (size == 0) return false;
    // Readers start from zeroed bytes, so a part that one does not set, such as a field of a tm,
    // is 0 rather than leftover memory.
    std::memset(value, 0, size);
    bool read = false;
    switch (type) {
        case SCHEMA_INT:
        case SCHEMA_LONG:
        case SCHEMA_INTEGER:
            read = ParseIntegerAt<int32_t>(text, value);
            break;
        case SCHEMA_UNSIGNEDINT:
        case SCHEMA_UNSIGNEDLONG:
            read = ParseIntegerAt<uint32_t>(text, value);
            break;
        case SCHEMA_SHORT:
            read = ParseIntegerAt<int16_t>(text, value);
            break;
        case SCHEMA_UNSIGNEDSHORT:
            read = ParseIntegerAt<uint16_t>(text, value);
            break;
        case SCHEMA_BYTE:
            read = ParseIntegerAt<int8_t>(text, value);
            break;
        case SCHEMA_UNSIGNEDBYTE:
            read = ParseIntegerAt<uint8_t>(text, value);
            break;
        case SCHEMA_DURATION:
            read = ReadDuration(text, *static_cast<int32_t*>(value));
            break;
        case SCHEMA_BOOLEAN:
            read = ReadBoolean(text, *static_cast<int32_t*>(value));
            break;
        case SCHEMA_FLOAT:
            read = ReadFloat(text, *static_cast<float*>(value));
            break;
        case SCHEMA_DOUBLE:
            read = ReadDouble(text, *static_cast<double*>(value));
            break;
        case SCHEMA_DECIMAL:
            read = ReadDecimal(text, *static_cast<double*>(value));
            break;
        case SCHEMA_DATETIME:
            read = ReadDateTime(text, *static_cast<tm*>(value));
            break;
        case SCHEMA_DATE:
            read = ReadDate(text, *static_cast<tm*>(value));
            break;
        case SCHEMA_TIME:
            read = ReadTime(text, *static_cast<tm*>(value));
            break;
        case SCHEMA_HEXBINARY:
            read = ParseBinary<xsd__hexBinary>(text, true, value);
            break;
        case SCHEMA_BASE64BINARY:
            read = ParseBinary<xsd__base64Binary>(text, false, value);
            break;
        case SCHEMA_STRING:
        case SCHEMA_ANYURI:
        case SCHEMA_QNAME:
            break;  // above
    }
    // A reader may have stored part of a value before it failed. No buffer is lost by clearing,
    // since ParseBinary fills in the struct only when it succeeds.
    if (!read) std::memset(value, 0, size);
    return read;
}

// `type` must be the one the value was parsed with, as it decides where the owned pointer lies.
// Types that own no memory return early and keep their bytes.
void ReleaseValue(XSDTYPETag type, void* value) {
    if (IsTextType(type))
        std::free(*static_cast<char**>(value));
    else if (type == SCHEMA_HEXBINARY)
        std::free(static_cast<xsd__hexBinary*>(value)->data);
    else if (type == SCHEMA_BASE64BINARY)
        std::free(static_cast<xsd__base64Binary*>(value)->data);
    else
        return;
    // Clears the freed pointer, and the size of binary data with it, so that releasing the same
    // value twice only frees null.
    std::memset(value, 0, ValueSize(type));
}

}  // namespace velt
