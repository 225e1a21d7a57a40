#include "XmlTree.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "Namespaces.h"

namespace velt {

// Turns SAX2 events into the tree. Names come from the parser's dictionary, so a pair of
// name pointers identifies a name cheaply; the text key makes equal names one entry.
class XmlTreeBuilder {
public:
    explicit XmlTreeBuilder(XmlTree& tree) : m_tree(tree) {}

    bool Prescan(const char* data, size_t size);
    bool Run(const char* data, size_t size);

private:
    static void OnStart(void* self, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                        int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                        const xmlChar** attributes);
    static void OnEnd(void* self, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri);
    static void OnCharacters(void* self, const xmlChar* text, int length);
    static void OnDoctype(void* self, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId);
    static void OnEntityDeclaration(void* self, const xmlChar* name, int type, const xmlChar* publicId,
                                    const xmlChar* systemId, xmlChar* content);
    static xmlEntityPtr OnEntityReference(void* self, const xmlChar* name);
    static void OnError(void* self, xmlErrorPtr error);
    static void IgnoreMessage(void* context, const char* format, ...);

    void Start(const xmlChar* local, const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
               int attributeCount, const xmlChar** attributes);
    void End();
    void Characters(const char* text, size_t length);
    void Refuse();

    uint32_t Intern(const xmlChar* local, const xmlChar* uri);
    uint32_t InternText(std::string_view local, std::string_view ns);
    uint32_t ResolveType(std::string_view qname);
    void AppendAttributeValue(const char* begin, const char* end);

    XmlTree& m_tree;
    xmlParserCtxtPtr m_parser = nullptr;
    bool m_refused = false;
    std::vector<uint32_t> m_open;
    struct Binding {
        std::string prefix;
        uint32_t nsName;  // a Name whose ns is the bound URI
    };
    std::vector<Binding> m_bindings;
    std::vector<uint32_t> m_bindingMarks;  // m_bindings.size() before each open element
    struct PointerPair {
        const void* local;
        const void* uri;
        bool operator==(const PointerPair& other) const { return local == other.local && uri == other.uri; }
    };
    struct PointerPairHash {
        size_t operator()(const PointerPair& pair) const {
            return std::hash<const void*>()(pair.local) * 31 + std::hash<const void*>()(pair.uri);
        }
    };
    std::unordered_map<PointerPair, uint32_t, PointerPairHash> m_byPointers;
    std::unordered_map<std::string, uint32_t> m_byText;
    uint32_t m_xsiType = XmlTree::kNone;
};

namespace {

constexpr size_t kChunk = 256 * 1024;

std::string NameKey(std::string_view local, std::string_view ns) {
    std::string key(ns);
    key += '\x01';  // cannot occur in a name
    key += local;
    return key;
}

const char* Chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

uint32_t XmlTreeBuilder::InternText(std::string_view local, std::string_view ns) {
    auto [found, added] = m_byText.emplace(NameKey(local, ns), static_cast<uint32_t>(m_tree.m_names.size()));
    if (added) m_tree.m_names.push_back({std::string(local), std::string(ns)});
    return found->second;
}

uint32_t XmlTreeBuilder::Intern(const xmlChar* local, const xmlChar* uri) {
    auto found = m_byPointers.find({local, uri});
    if (found != m_byPointers.end()) return found->second;
    uint32_t name = InternText(Chars(local), uri ? Chars(uri) : "");
    m_byPointers.emplace(PointerPair{local, uri}, name);
    return name;
}

uint32_t XmlTreeBuilder::ResolveType(std::string_view qname) {
    size_t colon = qname.find(':');
    std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
    std::string_view local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
    std::string_view ns;
    bool bound = prefix.empty();  // an unprefixed type without a default namespace is unqualified
    for (auto binding = m_bindings.rbegin(); binding != m_bindings.rend(); ++binding) {
        if (binding->prefix == prefix) {
            ns = m_tree.m_names[binding->nsName].ns;
            bound = true;
            break;
        }
    }
    if (!bound || local.empty()) return XmlTree::kNone;
    return InternText(local, ns);
}

// Without entity substitution the parser hands over "&" of an attribute value as "&#38;".
void XmlTreeBuilder::AppendAttributeValue(const char* begin, const char* end) {
    std::string_view value(begin, static_cast<size_t>(end - begin));
    for (size_t amp; (amp = value.find("&#38;")) != std::string_view::npos;) {
        m_tree.m_text.append(value.data(), amp + 1);
        value.remove_prefix(amp + 5);
    }
    m_tree.m_text.append(value);
}

void XmlTreeBuilder::Start(const xmlChar* local, const xmlChar* uri, int namespaceCount,
                           const xmlChar** namespaces, int attributeCount, const xmlChar** attributes) {
    if (m_open.size() >= XmlTree::kMaxDepth || m_tree.m_elements.size() >= XmlTree::kNone - 1) return Refuse();
    if (!m_open.empty()) {
        // A parent's text around its children is formatting; drop what it collected.
        XmlTree::Element& parent = m_tree.m_elements[m_open.back()];
        if (parent.textLength > 0 && parent.textBegin + parent.textLength == m_tree.m_text.size())
            m_tree.m_text.resize(parent.textBegin);
        parent.textLength = 0;
    }
    m_bindingMarks.push_back(static_cast<uint32_t>(m_bindings.size()));
    for (int i = 0; i < namespaceCount; ++i) {
        const xmlChar* prefix = namespaces[2 * i];
        const xmlChar* boundUri = namespaces[2 * i + 1];
        m_bindings.push_back({prefix ? Chars(prefix) : "", InternText("", boundUri ? Chars(boundUri) : "")});
    }

    uint32_t index = static_cast<uint32_t>(m_tree.m_elements.size());
    m_tree.m_elements.push_back({Intern(local, uri), XmlTree::kNone, 0,
                                 static_cast<uint32_t>(m_tree.m_attributes.size()), 0, 0});
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** attribute = attributes + 5 * i;  // local, prefix, URI, value, value end
        uint32_t name = Intern(attribute[0], attribute[2]);
        uint32_t begin = static_cast<uint32_t>(m_tree.m_text.size());
        AppendAttributeValue(Chars(attribute[3]), Chars(attribute[4]));
        uint32_t length = static_cast<uint32_t>(m_tree.m_text.size()) - begin;
        m_tree.m_attributes.push_back({name, begin, length});
        if (name == m_xsiType || (m_xsiType == XmlTree::kNone && attribute[2] &&
                                  std::strcmp(Chars(attribute[2]), kSchemaInstanceNs) == 0 &&
                                  std::strcmp(Chars(attribute[0]), "type") == 0)) {
            m_xsiType = name;
            std::string_view value(m_tree.m_text.data() + begin, length);
            size_t first = value.find_first_not_of(" \t\r\n"), last = value.find_last_not_of(" \t\r\n");
            if (first != std::string_view::npos)
                m_tree.m_elements[index].type = ResolveType(value.substr(first, last - first + 1));
        }
    }
    m_open.push_back(index);
}

void XmlTreeBuilder::End() {
    if (m_open.empty()) return;
    m_tree.m_elements[m_open.back()].end = static_cast<uint32_t>(m_tree.m_elements.size());
    m_open.pop_back();
    m_bindings.resize(m_bindingMarks.back());
    m_bindingMarks.pop_back();
}

void XmlTreeBuilder::Characters(const char* text, size_t length) {
    if (m_open.empty()) return;
    uint32_t current = m_open.back();
    XmlTree::Element& element = m_tree.m_elements[current];
    if (m_tree.m_elements.size() - 1 > current) return;  // text beside child elements is formatting
    if (m_tree.m_text.size() + length >= std::numeric_limits<uint32_t>::max()) return Refuse();
    if (element.textLength == 0) element.textBegin = static_cast<uint32_t>(m_tree.m_text.size());
    m_tree.m_text.append(text, length);
    element.textLength += static_cast<uint32_t>(length);
}

void XmlTreeBuilder::Refuse() {
    m_refused = true;
    if (m_parser) xmlStopParser(m_parser);
}

void XmlTreeBuilder::OnStart(void* self, const xmlChar* local, const xmlChar*, const xmlChar* uri,
                             int namespaceCount, const xmlChar** namespaces, int attributeCount, int,
                             const xmlChar** attributes) {
    static_cast<XmlTreeBuilder*>(self)->Start(local, uri, namespaceCount, namespaces, attributeCount, attributes);
}

void XmlTreeBuilder::OnEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    static_cast<XmlTreeBuilder*>(self)->End();
}

void XmlTreeBuilder::OnCharacters(void* self, const xmlChar* text, int length) {
    if (length > 0) static_cast<XmlTreeBuilder*>(self)->Characters(Chars(text), static_cast<size_t>(length));
}

// Replies never need a DTD, and a DTD is where entity expansion attacks and external
// loads live: any DOCTYPE refuses the document.
void XmlTreeBuilder::OnDoctype(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    static_cast<XmlTreeBuilder*>(self)->Refuse();
}

void XmlTreeBuilder::OnEntityDeclaration(void* self, const xmlChar*, int, const xmlChar*, const xmlChar*,
                                         xmlChar*) {
    static_cast<XmlTreeBuilder*>(self)->Refuse();
}

// Predefined entities are resolved by the parser before it asks; any other is refused.
xmlEntityPtr XmlTreeBuilder::OnEntityReference(void* self, const xmlChar* name) {
    xmlEntityPtr predefined = xmlGetPredefinedEntity(name);
    if (!predefined) static_cast<XmlTreeBuilder*>(self)->Refuse();
    return predefined;
}

// Errors are also raised from inside the encoding converter, where stopping the parser would
// pull its input away mid-switch: an error is only remembered, and the parse ends after the
// chunk (a fatal error already silences the SAX events).
void XmlTreeBuilder::OnError(void* self, xmlErrorPtr error) {
    if (error && error->level >= XML_ERR_ERROR) static_cast<XmlTreeBuilder*>(self)->m_refused = true;
}

void XmlTreeBuilder::IgnoreMessage(void*, const char*, ...) {}

namespace {

// The converter of a declared encoding and the input buffer report their errors without the
// parser context, so the SAX handler's serror never hears of them: libxml2 hands them to the
// thread's structured error function, and prints a few messages straight through its generic
// one; both default to stderr. While a parse runs, this thread's functions are ours; the
// caller's are put back after. libxml2 keeps these per thread, so no other thread's parse or
// handlers are touched.
class ThreadErrorRouting {
public:
    ThreadErrorRouting(void* builder, xmlStructuredErrorFunc structured, xmlGenericErrorFunc generic)
        : m_structured(xmlStructuredError), m_structuredContext(xmlStructuredErrorContext),
          m_generic(xmlGenericError), m_genericContext(xmlGenericErrorContext) {
        xmlSetStructuredErrorFunc(builder, structured);
        xmlSetGenericErrorFunc(nullptr, generic);
    }
    ~ThreadErrorRouting() {
        xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
        xmlSetGenericErrorFunc(m_genericContext, m_generic);
    }
    ThreadErrorRouting(const ThreadErrorRouting&) = delete;
    ThreadErrorRouting& operator=(const ThreadErrorRouting&) = delete;

private:
    xmlStructuredErrorFunc m_structured;
    void* m_structuredContext;
    xmlGenericErrorFunc m_generic;
    void* m_genericContext;
};

// Just past the first `marker` at or after `from`, or `end`.
const char* SkipPast(const char* from, const char* end, std::string_view marker) {
    size_t found = std::string_view(from, static_cast<size_t>(end - from)).find(marker);
    return found == std::string_view::npos ? end : from + found + marker.size();
}

bool StartsWith(const char* at, const char* end, std::string_view prefix) {
    return static_cast<size_t>(end - at) >= prefix.size() && std::memcmp(at, prefix.data(), prefix.size()) == 0;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What a start tag holds, scanned from just after its '<' to just past its '>'.
struct StartTag {
    size_t attributes = 0;
    size_t declarations = 0;  // namespace declarations among the attributes
    bool empty = false;       // <name/>
};

StartTag ScanStartTag(const char*& cursor, const char* end) {
    StartTag tag;
    const char* name = cursor;
    bool inName = true;
    char quote = 0, last = 0;
    for (; cursor < end && (quote || *cursor != '>'); ++cursor) {
        char c = *cursor;
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        last = c;
        if (c == '"' || c == '\'') {
            quote = c;
            inName = false;
        } else if (c == '=') {
            ++tag.attributes;
            bool xmlns = StartsWith(name, end, "xmlns") && name + 5 < end &&
                         (name[5] == ':' || name[5] == '=' || IsSpace(name[5]));
            if (xmlns) ++tag.declarations;
            inName = false;
        } else if (IsSpace(c)) {
            inName = false;
        } else if (!inName) {
            name = cursor;
            inName = true;
        }
    }
    tag.empty = last == '/';
    if (cursor < end) ++cursor;
    return tag;
}

}  // namespace

// One pass over the bytes before parsing, for what the parser itself does slowly: it checks
// an element's attributes for duplicates pairwise and looks each prefix up through every
// namespace declaration in scope, so a tag with 10^5 attributes, or 10^5 declarations in
// scope, would take minutes. It also sizes the buffers: start tags are the elements, and
// text nearly all that lies outside tags, so they need not double past need.
bool XmlTreeBuilder::Prescan(const char* data, size_t size) {
    size_t starts = 0, outside = 0, inScope = 0;
    std::vector<size_t> scopes;  // namespace declarations of each open element
    const char* end = data + size;
    const char* cursor = data;
    while (cursor < end) {
        const char* open = static_cast<const char*>(std::memchr(cursor, '<', static_cast<size_t>(end - cursor)));
        if (!open) {
            outside += static_cast<size_t>(end - cursor);
            break;
        }
        outside += static_cast<size_t>(open - cursor);
        cursor = open + 1;
        if (StartsWith(cursor, end, "/")) {
            cursor = SkipPast(cursor, end, ">");
            if (!scopes.empty()) inScope -= scopes.back(), scopes.pop_back();
            continue;
        }
        if (StartsWith(cursor, end, "?")) {
            cursor = SkipPast(cursor, end, "?>");
            continue;
        }
        if (StartsWith(cursor, end, "!")) {
            cursor = SkipPast(cursor, end, StartsWith(cursor, end, "!--")         ? "-->"
                                           : StartsWith(cursor, end, "![CDATA[") ? "]]>"
                                                                                 : ">");
            continue;
        }
        ++starts;
        StartTag tag = ScanStartTag(cursor, end);
        inScope += tag.declarations;
        if (tag.attributes > XmlTree::kMaxAttributes || inScope > XmlTree::kMaxNamespacesInScope) return false;
        if (tag.empty)
            inScope -= tag.declarations;
        else
            scopes.push_back(tag.declarations);
    }
    m_tree.m_elements.reserve(starts);
    m_tree.m_text.reserve(outside);
    return true;
}

bool XmlTreeBuilder::Run(const char* data, size_t size) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &OnStart;
    sax.endElementNs = &OnEnd;
    sax.characters = &OnCharacters;
    sax.cdataBlock = &OnCharacters;
    sax.internalSubset = &OnDoctype;
    sax.externalSubset = &OnDoctype;
    sax.entityDecl = &OnEntityDeclaration;
    sax.getEntity = &OnEntityReference;
    sax.serror = &OnError;
    // libxml2's global set-up is not safe to race; the first parse of the process does it.
    static std::once_flag libxml2Ready;
    std::call_once(libxml2Ready, &xmlInitParser);
    ThreadErrorRouting routing(this, &OnError, &IgnoreMessage);

    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(
        xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr), &xmlFreeParserCtxt);
    if (!parser) return false;
    m_parser = parser.get();
    // No network, no DTD loading, no entity substitution; the defaults, stated.
    xmlCtxtUseOptions(m_parser, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    size_t offset = 0;
    do {
        size_t chunk = std::min(kChunk, size - offset);
        bool last = offset + chunk == size;
        if (xmlParseChunk(m_parser, data + offset, static_cast<int>(chunk), last ? 1 : 0) != 0) m_refused = true;
        offset += chunk;
    } while (offset < size && !m_refused);
    bool wellFormed = m_parser->wellFormed && m_parser->nsWellFormed;
    m_parser = nullptr;
    return wellFormed && !m_refused && m_open.empty() && !m_tree.m_elements.empty();
}

bool XmlTree::Parse(const char* data, size_t size) {
    *this = XmlTree();
    if (!data || size == 0 || size >= std::numeric_limits<uint32_t>::max() / 2) return false;
    XmlTreeBuilder builder(*this);
    bool parsed = builder.Prescan(data, size) && builder.Run(data, size);
    if (!parsed) *this = XmlTree();
    return parsed;
}

std::string_view XmlTree::TypeLocalName(uint32_t element) const {
    uint32_t type = m_elements[element].type;
    return type == kNone ? std::string_view() : m_names[type].local;
}

std::string_view XmlTree::TypeNamespace(uint32_t element) const {
    uint32_t type = m_elements[element].type;
    return type == kNone ? std::string_view() : m_names[type].ns;
}

bool XmlTree::FindAttribute(uint32_t element, std::string_view local, const char* ns, std::string_view& value) const {
    for (uint32_t a = m_elements[element].firstAttribute; a < AttributeEnd(element); ++a) {
        const Name& name = m_names[m_attributes[a].name];
        if (name.local != local || (ns && name.ns != ns)) continue;
        value = std::string_view(m_text).substr(m_attributes[a].valueBegin, m_attributes[a].valueLength);
        return true;
    }
    return false;
}

}  // namespace velt
