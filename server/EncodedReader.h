// Reads the values of an rpc/encoded request (typed by xsi:type or by the service's
// description) into reply elements in their canonical form.
#pragma once

#include "CanonicalForms.h"
#include "EchoService.h"
#include "SoapEnvelope.h"
#include "XmlElement.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace velt::server {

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
// xsi:type it carries (required under RequestRules::Strict; otherwise the expected type is
// taken when there is none), the lexical form of simple values, the members of records (each
// exactly once, found by name) and the items of arrays. Values are returned as reply elements
// in their canonical form, typed with the prefixes of the encoded reply envelope (xsd, ns2,
// SOAP-ENC).
class EncodedReader {
public:
    // The most reply bytes the values of a request of requestSize bytes may make. Without
    // references a reply is a few times its request; many references to one large value
    // would multiply it.
    static std::size_t ReplyBudget(std::size_t requestSize) { return 8 * requestSize + 64 * 1024; }

    // Indexes the elements that multi-reference accessors (href="#id") may point to.
    EncodedReader(const SoapEnvelope& request, RequestRules rules, std::size_t replyBudget);

    // Reads the value of the accessor (already known to be named name) as the reply element
    // name. Throws RequestRejected when it does not have the type, or when the values read so
    // far exceed the reply budget.
    XmlElement Read(const xmlNode* accessor, const std::string& name, const ValueType& type);

private:
    const xmlNode* Target(const xmlNode* accessor, const std::string& name) const;
    void ExpectType(const xmlNode* value, const std::string& name, const char* ns, const char* local,
                    bool simple) const;
    void Spend(const XmlElement& element);
    XmlElement ReadSimple(const xmlNode* value, const std::string& name, SimpleType type);
    XmlElement ReadRecord(const xmlNode* value, const std::string& name, const RecordType& type);
    XmlElement ReadStringArray(const xmlNode* value, const std::string& name);

    RequestRules m_rules;
    std::size_t m_replyBudget;
    std::size_t m_spent = 0;
    std::map<std::string, const xmlNode*> m_identified;
};

}  // namespace velt::server
