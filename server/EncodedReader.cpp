/*
 * Reads SOAP-encoded values into reply elements, following the types the service describes rather
 * than those the request claims. The constructor first indexes the Body's elements by id; Read
 * then takes one accessor, follows its href if it has one, deals with null, and goes on by the
 * kind of type, coming back to itself for the members of a record. What the request says about
 * types is only compared with what is expected. The elements produced are charged to one running
 * total, and the first mismatch or excess throws RequestRejected.
 */
#include "EncodedReader.h"

#include "RequestDeadline.h"
#include "RequestRejected.h"
#include "RequestText.h"
#include "SoapNamespaces.h"

namespace velt::server {
namespace {

struct QualifiedName {
    std::string ns;
    std::string local;
};

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string Collapsed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlankChar(text[begin])) ++begin;
    while (end > begin && IsBlankChar(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Resolves a QName written in an attribute value by the namespaces in scope at node.
QualifiedName ResolveQName(const xmlNode* node, const std::string& value, const std::string& what) {
    const std::string text = Collapsed(value);
    // "xsd:string" splits into the prefix xsd and the local name string. Without a colon libxml2
    // is asked with a null prefix, which means the default namespace; if none is in scope, the
    // name simply has an empty ns.
    const std::size_t colon = text.find(':');
    const std::string prefix = colon == std::string::npos ? "" : text.substr(0, colon);
    QualifiedName name;
    name.local = colon == std::string::npos ? text : text.substr(colon + 1);
    const xmlNs* ns = xmlSearchNs(node->doc, const_cast<xmlNode*>(node),
                                  prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str()));
    if (!ns && !prefix.empty()) throw RequestRejected(what + " uses the undeclared prefix " + Quoted(prefix));
    if (ns && ns->href) name.ns = reinterpret_cast<const char*>(ns->href);
    return name;
}

std::string Describe(const QualifiedName& name) { return "{" + SafeText(name.ns) + "}" + SafeText(name.local); }

bool IsNil(const xmlNode* value) {
    std::string nil;
    return GetAttribute(value, kSchemaInstanceNs, "nil", nil) && (Collapsed(nil) == "true" || Collapsed(nil) == "1");
}

XmlElement Typed(const std::string& name, const std::string& type) {
    XmlElement element(name);
    element.attributes.emplace_back("xsi:type", type);
    return element;
}

}  // namespace

// The walk keeps its own stack instead of recursing, so deep nesting costs heap and not call
// stack. It covers the whole Body, since an href may point to an element at any depth, and it
// finishes before any value is read, so a value may be referred to before it appears.
EncodedReader::EncodedReader(const SoapEnvelope& request, RequestRules rules, std::size_t replyBudget)
    : m_rules(rules), m_replyBudget(replyBudget) {
    std::vector<const xmlNode*> pending{request.body};
    while (!pending.empty()) {
        const xmlNode* node = pending.back();
        pending.pop_back();
        for (const xmlNode* child = node->children; child; child = child->next) {
            CheckRequestTime();
            if (child->type != XML_ELEMENT_NODE) continue;
            std::string id;
            if (GetAttribute(child, nullptr, "id", id) && !m_identified.emplace(id, child).second)
                throw RequestRejected("the id " + Quoted(id) + " is used twice");
            pending.push_back(child);
        }
    }
    for (const xmlNode* independent : request.independentElements) {
        std::string id;
        if (!GetAttribute(independent, nullptr, "id", id))
            throw RequestRejected("the Body holds an element " + SafeText(LocalName(independent)) +
                                  " that is neither the operation nor a referenced value");
    }
}

// An accessor without href is its own value. With one, "#id1" is looked up as "id1"; an empty
// reference, a bare "#" or an address outside the message is refused.
const xmlNode* EncodedReader::Target(const xmlNode* accessor, const std::string& name) const {
    std::string href;
    if (!GetAttribute(accessor, nullptr, "href", href)) return accessor;
    if (href.size() < 2 || href[0] != '#')
        throw RequestRejected(name + " refers to " + Quoted(href) + ", which is not in this message");
    auto found = m_identified.find(href.substr(1));
    if (found == m_identified.end()) throw RequestRejected(name + " refers to a missing id " + Quoted(href));
    // References are followed for one step only, so a chain or a ring of hrefs ends here.
    if (xmlHasProp(found->second, reinterpret_cast<const xmlChar*>("href")))
        throw RequestRejected("the value " + Quoted(href) + " is itself a reference");
    return found->second;
}

// A value without xsi:type has the type the description gives it. One with an xsi:type must
// name that type; SOAP encoding's own simple types (SOAP-ENC:string) are the same values.
void EncodedReader::ExpectType(const xmlNode* value, const std::string& name, const char* ns, const char* local,
                               bool simple) const {
    std::string type;
    if (!GetAttribute(value, kSchemaInstanceNs, "type", type)) {
        if (m_rules == RequestRules::Strict) throw RequestRejected(name + " carries no xsi:type");
        return;
    }
    const QualifiedName declared = ResolveQName(value, type, "the xsi:type of " + name);
    // SOAP-ENC:string therefore passes for xsd:string under Soap11, while a record, which is not
    // simple, has to name its type in exactly the namespace passed in.
    if (declared.local == local &&
        (declared.ns == ns || (simple && m_rules == RequestRules::Soap11 && declared.ns == kEncodingNs)))
        return;
    throw RequestRejected(name + " has xsi:type " + Describe(declared) + ", expected {" + ns + "}" + local);
}

void EncodedReader::Spend(const XmlElement& element) {
    // Every value read is spent: the one place that sees them all.
    CheckRequestTime();
    // Estimates the element's written size: the name stands in both tags, 5 is for their brackets
    // and slash, and 4 per attribute for a space, an equals sign and two quotes. An item holding
    // abc with the xsi:type xsd:string comes to 2*4+3+5 = 16, plus 8+10+4 = 22, so 38.
    std::size_t bytes = 2 * element.name.View().size() + element.text.size() + 5;
    for (const auto& [attribute, value] : element.attributes) bytes += attribute.size() + value.size() + 4;
    // The total runs over the whole reader, and a value is charged again on each reading, so a
    // small request whose many hrefs share one long string is stopped by the size of the reply it
    // would cause. Reaching the budget exactly is allowed.
    m_spent += bytes;
    if (m_spent > m_replyBudget)
        throw RequestRejected("the values this request refers to (href) would make a reply of more than " +
                              std::to_string(m_replyBudget) + " bytes");
}

// The accessor must be unqualified, but the element its href leads to may have another name and
// namespace. Null is judged on that element before its type is, so a null string needs no xsi:type
// even under Strict.
XmlElement EncodedReader::Read(const xmlNode* accessor, const std::string& name, const ValueType& type) {
    if (!NamespaceOf(accessor).empty())
        throw RequestRejected(name + " must be unqualified, not in namespace " + Quoted(NamespaceOf(accessor)));
    const xmlNode* value = Target(accessor, name);
    if (IsNil(value)) {
        if (type.kind != ValueType::Kind::Simple || type.simple != SimpleType::String)
            throw RequestRejected(name + " must not be null");
        XmlElement nil(name);
        nil.attributes.emplace_back("xsi:nil", "true");
        Spend(nil);
        return nil;
    }
    switch (type.kind) {
        case ValueType::Kind::Simple:
            return ReadSimple(value, name, type.simple);
        case ValueType::Kind::Record:
            return ReadRecord(value, name, *type.record);
        case ValueType::Kind::StringArray:
            break;
    }
    return ReadStringArray(value, name);
}

XmlElement EncodedReader::ReadSimple(const xmlNode* value, const std::string& name, SimpleType type) {
    if (HasElementChildren(value)) throw RequestRejected(name + " must hold a simple value, not elements");
    // Compared before the text is converted, so that a wrong xsi:type is reported as such and not
    // as a value that does not fit.
    ExpectType(value, name, kSchemaNs, SchemaTypeName(type), true);
    const std::string text = TextContent(value);
    XmlElement element = Typed(name, std::string("xsd:") + SchemaTypeName(type));
    std::optional<std::string> canonical = CanonicalText(type, text);
    if (!canonical) throw RequestRejected(name + ": " + Quoted(text) + " is not an xsd:" + SchemaTypeName(type));
    element.text = std::move(*canonical);
    Spend(element);
    return element;
}

// Works in two passes. The first refuses unknown and repeated members; the second goes by the
// description, so members sent as b, a come back as a, b when declared in that order, under either
// set of rules.
XmlElement EncodedReader::ReadRecord(const xmlNode* value, const std::string& name, const RecordType& type) {
    ExpectType(value, name, kTypesNs, type.name.c_str(), false);
    std::string members;
    for (const Member& declared : type.members) members += (members.empty() ? "" : ", ") + declared.name;
    std::map<std::string, const xmlNode*> present;
    for (const xmlNode* child : ElementChildren(value)) {
        const std::string member = LocalName(child);
        bool known = false;
        for (const Member& declared : type.members) known = known || declared.name == member;
        if (!known)
            throw RequestRejected(type.name + " " + name + " has no member named " + SafeText(member) +
                                  " (its members: " + members + ")");
        if (!present.emplace(member, child).second)
            throw RequestRejected(type.name + " " + name + " holds the member " + member + " twice");
    }
    XmlElement record = Typed(name, "ns2:" + type.name);
    // Charged before the members are read, so the budget already shrinks on the way down into
    // nested records.
    Spend(record);
    for (const Member& declared : type.members) {
        auto found = present.find(declared.name);
        if (found == present.end())
            throw RequestRejected(type.name + " " + name + " lacks the member " + declared.name);
        record.children.push_back(Read(found->second, declared.name, declared.type));
    }
    return record;
}

XmlElement EncodedReader::ReadStringArray(const xmlNode* value, const std::string& name) {
    std::string typeText;
    if (GetAttribute(value, kSchemaInstanceNs, "type", typeText)) {
        const QualifiedName declared = ResolveQName(value, typeText, "the xsi:type of " + name);
        const bool soapArray = declared.ns == kEncodingNs && declared.local == "Array";
        const bool namedArray = declared.ns == kTypesNs && declared.local == "ArrayOfstring";
        if (!soapArray && !namedArray)
            throw RequestRejected(name + " has xsi:type " + Describe(declared) + ", expected a SOAP array of strings");
    } else if (m_rules == RequestRules::Strict) {
        throw RequestRejected(name + " carries no xsi:type");
    }
    // The attribute's mere presence refuses the array, whatever offset it gives.
    if (xmlHasNsProp(value, reinterpret_cast<const xmlChar*>("offset"), reinterpret_cast<const xmlChar*>(kEncodingNs)))
        throw RequestRejected(name + ": partially transmitted arrays are not served");

    const std::vector<xmlNode*> items = ElementChildren(value);
    std::string arrayType;
    if (GetAttribute(value, kEncodingNs, "arrayType", arrayType)) {
        arrayType = Collapsed(arrayType);
        const std::size_t bracket = arrayType.find('[');
        // Finding a bracket also proves that the text is not empty, which back() needs.
        if (bracket == std::string::npos || arrayType.back() != ']')
            throw RequestRejected(name + ": malformed SOAP-ENC:arrayType " + Quoted(arrayType));
        const QualifiedName itemType = ResolveQName(value, arrayType.substr(0, bracket), "the arrayType of " + name);
        const bool strings =
            itemType.local == "string" &&
            (itemType.ns == kSchemaNs || (m_rules == RequestRules::Soap11 && itemType.ns == kEncodingNs));
        if (!strings) throw RequestRejected(name + " is an array of " + Describe(itemType) + ", expected xsd:string");
        // In "xsd:string[2]", 13 characters long, the bracket is at 10, so the size is the 13-10-2
        // = 1 character from 11 on, "2".
        const std::string size = arrayType.substr(bracket + 1, arrayType.size() - bracket - 2);
        // Compared as text, so only the plain decimal count matches: for two items "[]", "[02]"
        // and "[1,2]" are refused.
        if (size != std::to_string(items.size()))
            throw RequestRejected(name + " declares " + Quoted(arrayType) + " but holds " +
                                  std::to_string(items.size()) + " items");
    } else if (m_rules == RequestRules::Strict) {
        throw RequestRejected(name + " carries no SOAP-ENC:arrayType");
    }

    XmlElement array = Typed(name, "SOAP-ENC:Array");
    // The count written is that of the items found, also when the request gave no arrayType; an
    // empty array becomes "xsd:string[0]" with no children.
    array.attributes.emplace_back("SOAP-ENC:arrayType", "xsd:string[" + std::to_string(items.size()) + "]");
    Spend(array);
    std::size_t position = 0;
    for (const xmlNode* accessor : items) {
        // Named by its place, so that a Fault says which item is wrong.
        const std::string itemName = name + " item " + std::to_string(++position);
        // An item's own element name is not compared with anything, and the reply calls it item;
        // only its place counts.
        const xmlNode* item = Target(accessor, itemName);
        XmlElement echoed("item");
        if (IsNil(item)) {
            echoed.attributes.emplace_back("xsi:nil", "true");
        } else {
            // By default an item may leave its type to the array's, as .NET's clients write
            // them; the strict rules want xsi:type on every value, items included.
            ExpectType(item, itemName, kSchemaNs, "string", true);
            if (HasElementChildren(item)) throw RequestRejected(itemName + " must be a string");
            echoed.attributes.emplace_back("xsi:type", "xsd:string");
            echoed.text = TextContent(item);
        }
        Spend(echoed);
        array.children.push_back(std::move(echoed));
    }
    return array;
}

}  // namespace velt::server
