#include "EncodedReader.h"

#include "Namespaces.h"
#include "RequestRejected.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace velt::server {
namespace {

struct QualifiedName {
    std::string ns;
    std::string local;
};

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string Collapsed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlankChar(text[begin])) ++begin;
    while (end > begin && IsBlankChar(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Resolves a QName written in an attribute value by the namespaces in scope at node.
QualifiedName ResolveQName(const xmlNode* node, const std::string& value, const std::string& what) {
    const std::string text = Collapsed(value);
    const std::size_t colon = text.find(':');
    const std::string prefix = colon == std::string::npos ? "" : text.substr(0, colon);
    QualifiedName name;
    name.local = colon == std::string::npos ? text : text.substr(colon + 1);
    const xmlNs* ns = xmlSearchNs(node->doc, const_cast<xmlNode*>(node),
                                  prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str()));
    if (!ns && !prefix.empty()) throw RequestRejected(what + " uses the undeclared prefix " + prefix);
    if (ns && ns->href) name.ns = reinterpret_cast<const char*>(ns->href);
    return name;
}

std::string Describe(const QualifiedName& name) {
    return "{" + name.ns + "}" + name.local;
}

QualifiedName DeclaredType(const xmlNode* value, const std::string& name) {
    std::string type;
    if (!GetAttribute(value, kSchemaInstanceNs, "type", type)) throw RequestRejected(name + " carries no xsi:type");
    return ResolveQName(value, type, "the xsi:type of " + name);
}

bool IsNil(const xmlNode* value) {
    std::string nil;
    return GetAttribute(value, kSchemaInstanceNs, "nil", nil) && (Collapsed(nil) == "true" || Collapsed(nil) == "1");
}

void ExpectType(const xmlNode* value, const std::string& name, const char* ns, const char* local) {
    const QualifiedName declared = DeclaredType(value, name);
    if (declared.ns != ns || declared.local != local)
        throw RequestRejected(name + " has xsi:type " + Describe(declared) + ", expected {" + ns + "}" + local);
}

bool IsInt(const std::string& text) {
    std::size_t at = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (at == text.size() || text.size() - at > 20) return false;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
}

bool IsFloat(const std::string& text) {
    if (text == "INF" || text == "-INF" || text == "NaN") return true;
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - start;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == text.size();
}

XmlElement Typed(const std::string& name, const char* type) {
    XmlElement element(name);
    element.attributes.emplace_back("xsi:type", type);
    return element;
}

}  // namespace

EncodedReader::EncodedReader(const SoapEnvelope& request) {
    std::vector<const xmlNode*> pending{request.body};
    while (!pending.empty()) {
        const xmlNode* node = pending.back();
        pending.pop_back();
        for (const xmlNode* child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) continue;
            std::string id;
            if (GetAttribute(child, nullptr, "id", id) && !identified_.emplace(id, child).second)
                throw RequestRejected("the id " + id + " is used twice");
            pending.push_back(child);
        }
    }
    for (const xmlNode* independent : request.independentElements) {
        std::string id;
        if (!GetAttribute(independent, nullptr, "id", id))
            throw RequestRejected("the Body holds an element " + LocalName(independent) +
                                  " that is neither the operation nor a referenced value");
    }
}

const xmlNode* EncodedReader::Target(const xmlNode* accessor) const {
    std::string href;
    if (!GetAttribute(accessor, nullptr, "href", href)) return accessor;
    if (href.size() < 2 || href[0] != '#')
        throw RequestRejected(LocalName(accessor) + " refers to \"" + href + "\", which is not in this message");
    auto found = identified_.find(href.substr(1));
    if (found == identified_.end()) throw RequestRejected(LocalName(accessor) + " refers to a missing id " + href);
    if (xmlHasProp(found->second, reinterpret_cast<const xmlChar*>("href")))
        throw RequestRejected("the value " + href + " is itself a reference");
    return found->second;
}

XmlElement EncodedReader::Read(const xmlNode* accessor, const ValueType& type) const {
    const std::string name = LocalName(accessor);
    if (!NamespaceOf(accessor).empty())
        throw RequestRejected(name + " must be unqualified, not in namespace " + NamespaceOf(accessor));
    const xmlNode* value = Target(accessor);
    if (IsNil(value)) {
        if (type.kind != ValueType::Kind::Simple || type.simple != SimpleType::String)
            throw RequestRejected(name + " must not be null");
        XmlElement nil(name);
        nil.attributes.emplace_back("xsi:nil", "true");
        return nil;
    }
    switch (type.kind) {
    case ValueType::Kind::Simple: return ReadSimple(value, name, type.simple);
    case ValueType::Kind::Record: return ReadRecord(value, name, *type.record);
    case ValueType::Kind::StringArray: break;
    }
    return ReadStringArray(value, name);
}

XmlElement EncodedReader::ReadSimple(const xmlNode* value, const std::string& name, SimpleType type) const {
    if (HasElementChildren(value)) throw RequestRejected(name + " must hold a simple value, not elements");
    const std::string text = TextContent(value);
    switch (type) {
    case SimpleType::String: {
        ExpectType(value, name, kSchemaNs, "string");
        XmlElement element = Typed(name, "xsd:string");
        element.text = text;
        return element;
    }
    case SimpleType::Int: {
        ExpectType(value, name, kSchemaNs, "int");
        XmlElement element = Typed(name, "xsd:int");
        element.text = Collapsed(text);
        if (!IsInt(element.text)) throw RequestRejected(name + ": \"" + text + "\" is not an xsd:int");
        return element;
    }
    case SimpleType::Float: break;
    }
    ExpectType(value, name, kSchemaNs, "float");
    XmlElement element = Typed(name, "xsd:float");
    element.text = Collapsed(text);
    if (!IsFloat(element.text)) throw RequestRejected(name + ": \"" + text + "\" is not an xsd:float");
    return element;
}

XmlElement EncodedReader::ReadRecord(const xmlNode* value, const std::string& name, const RecordType& type) const {
    ExpectType(value, name, kTypesNs, type.name.c_str());
    std::map<std::string, const xmlNode*> present;
    for (const xmlNode* child : ElementChildren(value)) {
        const std::string member = LocalName(child);
        bool known = false;
        std::string members;
        for (const Member& declared : type.members) {
            known = known || declared.name == member;
            members += (members.empty() ? "" : ", ") + declared.name;
        }
        if (!known)
            throw RequestRejected(type.name + " " + name + " has no member named " + member + " (its members: " + members + ")");
        if (!present.emplace(member, child).second)
            throw RequestRejected(type.name + " " + name + " holds the member " + member + " twice");
    }
    XmlElement record = Typed(name, ("ns2:" + type.name).c_str());
    for (const Member& declared : type.members) {
        auto found = present.find(declared.name);
        if (found == present.end()) throw RequestRejected(type.name + " " + name + " lacks the member " + declared.name);
        record.children.push_back(Read(found->second, declared.type));
    }
    return record;
}

XmlElement EncodedReader::ReadStringArray(const xmlNode* value, const std::string& name) const {
    const QualifiedName declared = DeclaredType(value, name);
    const bool soapArray = declared.ns == kEncodingNs && declared.local == "Array";
    const bool namedArray = declared.ns == kTypesNs && declared.local == "ArrayOfstring";
    if (!soapArray && !namedArray)
        throw RequestRejected(name + " has xsi:type " + Describe(declared) + ", expected a SOAP array of strings");
    if (xmlHasNsProp(value, reinterpret_cast<const xmlChar*>("offset"), reinterpret_cast<const xmlChar*>(kEncodingNs)))
        throw RequestRejected(name + ": partially transmitted arrays are not served");

    std::string arrayType;
    if (!GetAttribute(value, kEncodingNs, "arrayType", arrayType))
        throw RequestRejected(name + " carries no SOAP-ENC:arrayType");
    arrayType = Collapsed(arrayType);
    const std::size_t bracket = arrayType.find('[');
    if (bracket == std::string::npos || arrayType.back() != ']')
        throw RequestRejected(name + ": malformed SOAP-ENC:arrayType \"" + arrayType + "\"");
    const QualifiedName itemType = ResolveQName(value, arrayType.substr(0, bracket), "the arrayType of " + name);
    if (itemType.ns != kSchemaNs || itemType.local != "string")
        throw RequestRejected(name + " is an array of " + Describe(itemType) + ", expected xsd:string");

    const std::vector<xmlNode*> items = ElementChildren(value);
    const std::string size = arrayType.substr(bracket + 1, arrayType.size() - bracket - 2);
    if (size != std::to_string(items.size()))
        throw RequestRejected(name + " declares " + arrayType + " but holds " + std::to_string(items.size()) + " items");

    XmlElement array = Typed(name, "SOAP-ENC:Array");
    array.attributes.emplace_back("SOAP-ENC:arrayType", "xsd:string[" + std::to_string(items.size()) + "]");
    for (const xmlNode* accessor : items) {
        const xmlNode* item = Target(accessor);
        XmlElement echoed("item");
        if (IsNil(item)) {
            echoed.attributes.emplace_back("xsi:nil", "true");
        } else {
            // Items may leave their type to the array's arrayType.
            if (xmlHasNsProp(item, reinterpret_cast<const xmlChar*>("type"), reinterpret_cast<const xmlChar*>(kSchemaInstanceNs)))
                ExpectType(item, name + " item", kSchemaNs, "string");
            if (HasElementChildren(item)) throw RequestRejected(name + " items must be strings");
            echoed.attributes.emplace_back("xsi:type", "xsd:string");
            echoed.text = TextContent(item);
        }
        array.children.push_back(std::move(echoed));
    }
    return array;
}

}  // namespace velt::server
