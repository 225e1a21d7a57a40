#pragma once

#include "SoapEnvelope.h"
#include "XmlElement.h"

#include <map>
#include <string>
#include <vector>

namespace velt::server {

enum class SimpleType { String, Int, Float };

struct RecordType;

// The type of an encoded value: a simple value, a record of the types namespace, or a
// SOAP array of strings.
struct ValueType {
    enum class Kind { Simple, Record, StringArray };
    Kind kind = Kind::Simple;
    SimpleType simple = SimpleType::String;
    const RecordType* record = nullptr;
};

struct Member {
    std::string name;
    ValueType type;
};

struct RecordType {
    std::string name;  // local name in the types namespace
    std::vector<Member> members;
};

// Reads the values of an rpc/encoded request, checking each against its expected type: the
// xsi:type it must carry, the lexical form of simple values, the members of records (each
// exactly once, found by name) and the items of arrays. Values are returned as reply
// elements typed with the prefixes of the encoded reply envelope (xsd, ns2, SOAP-ENC).
class EncodedReader {
public:
    // Indexes the elements that multi-reference accessors (href="#id") may point to.
    explicit EncodedReader(const SoapEnvelope& request);

    // Throws RequestRejected when the accessor's value does not have the type.
    XmlElement Read(const xmlNode* accessor, const ValueType& type) const;

private:
    const xmlNode* Target(const xmlNode* accessor) const;
    XmlElement ReadSimple(const xmlNode* value, const std::string& name, SimpleType type) const;
    XmlElement ReadRecord(const xmlNode* value, const std::string& name, const RecordType& type) const;
    XmlElement ReadStringArray(const xmlNode* value, const std::string& name) const;

    std::map<std::string, const xmlNode*> identified_;
};

}  // namespace velt::server
