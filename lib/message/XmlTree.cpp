#include "message/XmlTree.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include <expat.h>

#include "SoapNamespaces.h"
#include "NameIndex.h"
#include "message/ReasonText.h"

namespace velt {
namespace {

constexpr char kSeparator = '\x01';  // cannot occur in a name or a URI
// Events between two looks at the clock: few enough that even events of many attributes
// each keep the time past the deadline a small part of any VELT_TIMEOUT.
constexpr unsigned kEventsPerClockCheck = 64;

}  // namespace

// Turns expat's events into the tree. Expat hands a qualified name over as "uri\x01local"
// (an unqualified one as "local"), and that text is also the key of the name table.
class XmlTreeBuilder {
public:
    XmlTreeBuilder(XmlTree& tree, XmlTree::Deadline deadline) : m_tree(tree), m_deadline(deadline) {}
    ~XmlTreeBuilder();
    XmlTreeBuilder(const XmlTreeBuilder&) = delete;
    XmlTreeBuilder& operator=(const XmlTreeBuilder&) = delete;

    bool Run(const char* data, size_t size);

private:
    template <typename Handle>
    static void Guarded(void* self, Handle handle);
    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes);
    static void OnEnd(void* self, const XML_Char* name);
    static void OnCharacters(void* self, const XML_Char* text, int length);
    static void OnNamespaceStart(void* self, const XML_Char* prefix, const XML_Char* uri);
    static void OnNamespaceEnd(void* self, const XML_Char* prefix);
    static void OnDoctype(void* self, const XML_Char* name, const XML_Char* systemId, const XML_Char* publicId,
                          int hasInternalSubset);
    static void OnEntityDeclaration(void* self, const XML_Char* name, int isParameter, const XML_Char* value,
                                    int valueLength, const XML_Char* base, const XML_Char* systemId,
                                    const XML_Char* publicId, const XML_Char* notation);

    void Start(const char* name, const char** attributes);
    // False when the document was refused meanwhile.
    [[gnu::noinline]] bool StoreAttributes(uint32_t element, const char** attributes, size_t count);
    void End();
    void Characters(const char* text, size_t length);
    void DeclareNamespace(const char* prefix, const char* uri);
    void Refuse(const char* why);
    // Counts an event, and every kEventsPerClockCheck events looks at the clock.
    void CheckDeadline() {
        if (++m_events % kEventsPerClockCheck == 0) LookAtTheClock();
    }
    [[gnu::noinline]] void LookAtTheClock();

    // When the elements outgrow their room: room for the elements and the text the whole
    // document will hold at the rate seen so far, so that a large tree is copied over once
    // or twice instead of at every doubling. Never less than the doubling; beyond it, held
    // to the caps below.
    [[gnu::noinline]] void GrowAhead();
    uint32_t Intern(std::string_view key);
    // Whether `key` is the one interned last, told without measuring it first.
    bool IsLastKey(const char* key) const {
        return !m_lastKey.empty() && std::strncmp(key, m_lastKey.data(), m_lastKey.size()) == 0 &&
               key[m_lastKey.size()] == '\0';
    }
    uint32_t ResolveType(std::string_view qname);

    XmlTree& m_tree;
    XmlTree::Deadline m_deadline;
    XML_Parser m_parser = nullptr;
    size_t m_size = 0;
    const char* m_refusal = nullptr;
    unsigned m_events = 0;
    std::vector<uint32_t> m_open;
    struct Binding {
        std::string prefix;
        uint32_t nsName;  // a Name whose ns is the bound URI
    };
    std::vector<Binding> m_bindings;
    size_t m_declarationsOfNext = 0;  // declarations seen for the element about to start
    NameIndex m_byKey;
    std::string m_key;  // scratch
    std::string_view m_lastKey;
    uint32_t m_lastName = 0;
    char* m_nameCursor = nullptr;
    size_t m_nameTextLeft = 0;
    uint32_t m_xsiType = XmlTree::kNone;
};

namespace {

constexpr size_t kNameBlock = 64 * 1024;
// Growing ahead starts once the rate is worth extrapolating, and is held to an element per
// kBytesPerElementReserved bytes of the document (24 bytes each) and a byte of text per
// kTextBytesReserved: a document whose start is dense and whose rest is not wastes at most
// that much.
constexpr size_t kGrowAheadAfter = 1024;
constexpr size_t kBytesPerElementReserved = 32;
constexpr size_t kTextBytesReserved = 2;
// Documents up to kWholeDocument are parsed in one call, larger ones kChunk at a time,
// refusing any token longer than kMaxToken.
constexpr size_t kWholeDocument = 8 << 20;
constexpr size_t kChunk = 1 << 20;
constexpr size_t kMaxToken = 4 << 20;

const std::string kXsiTypeKey = std::string(kSchemaInstanceNs) + '\x01' + "type";

}  // namespace

uint32_t XmlTreeBuilder::Intern(std::string_view key) {
    // Siblings of an array share one name: the last one is looked at first.
    if (!m_lastKey.empty() && key == m_lastKey) return m_lastName;
    NameIndex::Entry found;
    if (m_byKey.Find(key, found)) {
        m_lastKey = found.key;
        return m_lastName = found.number;
    }
    if (m_tree.m_names.size() >= XmlTree::kMaxNames) {
        Refuse("too many distinct names");
        return XmlTree::kNone;
    }
    if (key.size() > m_nameTextLeft) {
        // Small at first: most replies use a handful of names. Doubling stops at kNameBlock
        // (512 << 7), before the shift could pass the width of size_t.
        const size_t doublings = std::min<size_t>(m_tree.m_nameText.size(), 7);
        size_t block = std::max(std::min(kNameBlock, size_t{512} << doublings), key.size());
        m_tree.m_nameText.push_back(std::make_unique<char[]>(block));
        m_nameCursor = m_tree.m_nameText.back().get();
        m_nameTextLeft = block;
    }
    char* stored = m_nameCursor;
    std::memcpy(stored, key.data(), key.size());
    m_nameCursor += key.size();
    m_nameTextLeft -= key.size();
    std::string_view text(stored, key.size());
    size_t separator = text.find(kSeparator);
    XmlTree::Name name = separator == std::string_view::npos
                             ? XmlTree::Name{text, std::string_view()}
                             : XmlTree::Name{text.substr(separator + 1), text.substr(0, separator)};
    uint32_t index = static_cast<uint32_t>(m_tree.m_names.size());
    m_tree.m_names.push_back(name);
    m_byKey.Add(text);
    m_lastKey = text;
    return m_lastName = index;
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
    if (!bound || local.empty() || local.find(kSeparator) != std::string_view::npos) return XmlTree::kNone;
    m_key.assign(ns);
    if (!ns.empty()) m_key += kSeparator;
    m_key += local;
    return Intern(m_key);
}

void XmlTreeBuilder::LookAtTheClock() {
    if (m_deadline != XmlTree::Deadline::max() && std::chrono::steady_clock::now() > m_deadline) Refuse(kTimeRanOut);
}

void XmlTreeBuilder::DeclareNamespace(const char* prefix, const char* uri) {
    if (m_refusal) return;
    if (++m_declarationsOfNext > XmlTree::kMaxAttributes) return Refuse("too many attributes on one element");
    if (m_bindings.size() >= XmlTree::kMaxNamespacesInScope) return Refuse("too many namespace declarations in scope");
    // Kept with a separator, so that the URI is the ns of its name whatever it holds.
    m_key.assign(uri ? uri : "");
    m_key += kSeparator;
    m_bindings.push_back({prefix ? prefix : "", Intern(m_key)});
}

void XmlTreeBuilder::GrowAhead() {
    std::vector<XmlTree::Element>& elements = m_tree.m_elements;
    XmlTree::TextBuffer& text = m_tree.m_text;
    size_t elementRoom = 2 * std::max<size_t>(elements.size(), 1), textRoom = text.capacity();
    const auto parsed = XML_GetCurrentByteIndex(m_parser);
    if (elements.size() >= kGrowAheadAfter && parsed > 0 && static_cast<size_t>(parsed) < m_size) {
        // Below 2^32 times below 2^31: no overflow.
        auto atTheEnd = [&](size_t sofar) { return sofar * m_size / static_cast<size_t>(parsed) * 17 / 16; };
        elementRoom = std::max(elementRoom, std::min(atTheEnd(elements.size()), m_size / kBytesPerElementReserved));
        textRoom = std::max(textRoom, std::min(atTheEnd(text.size()), m_size / kTextBytesReserved));
    }
    elements.reserve(elementRoom);
    text.reserve(textRoom);
}

void XmlTreeBuilder::Start(const char* name, const char** attributes) {
    if (m_refusal) return;
    CheckDeadline();
    size_t declarations = m_declarationsOfNext;
    m_declarationsOfNext = 0;
    if (m_open.size() >= XmlTree::kMaxDepth) return Refuse("elements nested too deep");
    if (m_tree.m_elements.size() >= XmlTree::kNone - 1) return Refuse("too many elements");
    size_t attributeCount = 0;
    while (attributes[2 * attributeCount]) ++attributeCount;
    if (attributeCount + declarations > XmlTree::kMaxAttributes) return Refuse("too many attributes on one element");
    if (!m_open.empty()) {
        // A parent's text around its children is formatting; drop what it collected.
        XmlTree::Element& parent = m_tree.m_elements[m_open.back()];
        if (parent.textLength > 0) {
            if (parent.textBegin + parent.textLength == m_tree.m_text.size()) m_tree.m_text.shrink(parent.textBegin);
            parent.textLength = 0;
        }
    }

    uint32_t elementName = m_lastName;
    if (!IsLastKey(name)) {
        elementName = Intern(name);
        if (m_refusal) return;
    }
    uint32_t index = static_cast<uint32_t>(m_tree.m_elements.size());
    if (m_tree.m_elements.size() == m_tree.m_elements.capacity()) GrowAhead();
    m_tree.m_elements.push_back(
        {elementName, XmlTree::kNone, 0, static_cast<uint32_t>(m_tree.m_attributes.size()), 0, 0});
    if (attributeCount > 0 && !StoreAttributes(index, attributes, attributeCount)) return;
    m_open.push_back(index);
}

// Apart from Start, so that the many elements without attributes do not pay for the loop.
bool XmlTreeBuilder::StoreAttributes(uint32_t index, const char** attributes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const char* attributeName = attributes[2 * i];
        const char* value = attributes[2 * i + 1];
        size_t length = std::strlen(value);
        if (m_tree.m_text.size() + length >= std::numeric_limits<uint32_t>::max()) {
            Refuse("too much text");
            return false;
        }
        uint32_t nameIndex = Intern(attributeName);
        if (m_refusal) return false;
        uint32_t begin = static_cast<uint32_t>(m_tree.m_text.size());
        m_tree.m_text.append(value, length);
        m_tree.m_attributes.push_back({nameIndex, begin, static_cast<uint32_t>(length)});
        if (nameIndex == m_xsiType || (m_xsiType == XmlTree::kNone && attributeName == kXsiTypeKey)) {
            m_xsiType = nameIndex;
            std::string_view text(value, length);
            size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
            if (first != std::string_view::npos)
                m_tree.m_elements[index].type = ResolveType(text.substr(first, last - first + 1));
        }
    }
    return true;
}

void XmlTreeBuilder::End() {
    if (m_refusal || m_open.empty()) return;
    m_tree.m_elements[m_open.back()].end = static_cast<uint32_t>(m_tree.m_elements.size());
    m_open.pop_back();
}

void XmlTreeBuilder::Characters(const char* text, size_t length) {
    if (m_refusal || m_open.empty()) return;
    CheckDeadline();
    uint32_t current = m_open.back();
    XmlTree::Element& element = m_tree.m_elements[current];
    // Text beside child elements is formatting.
    if (m_tree.m_elements.begin() + current + 1 != m_tree.m_elements.end()) return;
    if (m_tree.m_text.size() + length >= std::numeric_limits<uint32_t>::max()) return Refuse("too much text");
    if (element.textLength == 0) element.textBegin = static_cast<uint32_t>(m_tree.m_text.size());
    m_tree.m_text.append(text, length);
    element.textLength += static_cast<uint32_t>(length);
}

void XmlTreeBuilder::Refuse(const char* why) {
    if (m_refusal) return;
    m_refusal = why;
    XML_StopParser(m_parser, XML_FALSE);
}

// The handlers are called from C: no exception may cross the parser. Memory running out
// in one refuses the document.
template <typename Handle>
void XmlTreeBuilder::Guarded(void* self, Handle handle) {
    auto& builder = *static_cast<XmlTreeBuilder*>(self);
    try {
        handle(builder);
    } catch (const std::bad_alloc&) {
        builder.Refuse("out of memory");
    }
}

void XmlTreeBuilder::OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    Guarded(self, [&](XmlTreeBuilder& builder) { builder.Start(name, attributes); });
}

void XmlTreeBuilder::OnEnd(void* self, const XML_Char*) { static_cast<XmlTreeBuilder*>(self)->End(); }

void XmlTreeBuilder::OnCharacters(void* self, const XML_Char* text, int length) {
    if (length > 0)
        Guarded(self, [&](XmlTreeBuilder& builder) { builder.Characters(text, static_cast<size_t>(length)); });
}

void XmlTreeBuilder::OnNamespaceStart(void* self, const XML_Char* prefix, const XML_Char* uri) {
    Guarded(self, [&](XmlTreeBuilder& builder) { builder.DeclareNamespace(prefix, uri); });
}

// Called after the end of the element that declared it, in the reverse order of declaration.
void XmlTreeBuilder::OnNamespaceEnd(void* self, const XML_Char*) {
    auto* builder = static_cast<XmlTreeBuilder*>(self);
    if (!builder->m_bindings.empty()) builder->m_bindings.pop_back();
}

// Replies never need a DTD, and a DTD is where entity expansion attacks and external loads
// live: any DOCTYPE refuses the document before its internal subset is read.
void XmlTreeBuilder::OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<XmlTreeBuilder*>(self)->Refuse("a DOCTYPE is not allowed");
}

void XmlTreeBuilder::OnEntityDeclaration(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                         const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<XmlTreeBuilder*>(self)->Refuse("an entity declaration is not allowed");
}

namespace {

// Making and freeing an expat parser costs about as much as parsing a small reply, so each
// thread keeps one after a small document and resets it for the next (a reset clears the
// handlers and draws a new hash salt). After a large one it goes, with the buffers it grew.
struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
thread_local std::unique_ptr<XML_ParserStruct, ParserFree> t_spareParser;
constexpr size_t kKeptParserDocument = 64 * 1024;

XML_Parser TakeParser() {
    XML_Parser parser = t_spareParser.release();
    if (parser && XML_ParserReset(parser, nullptr)) return parser;
    if (parser) XML_ParserFree(parser);
    return XML_ParserCreateNS(nullptr, kSeparator);
}

}  // namespace

XmlTreeBuilder::~XmlTreeBuilder() {
    if (m_parser && m_size <= kKeptParserDocument && !t_spareParser)
        t_spareParser.reset(m_parser);
    else if (m_parser)
        XML_ParserFree(m_parser);
}

bool XmlTreeBuilder::Run(const char* data, size_t size) {
    m_size = size;
    // Room for the names and elements of a small reply, so that it grows nothing.
    m_tree.m_names.reserve(32);
    m_tree.m_elements.reserve(32);
    m_parser = TakeParser();
    if (!m_parser) {
        m_tree.m_error = "out of memory";
        return false;
    }
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(m_parser, &OnCharacters);
    XML_SetNamespaceDeclHandler(m_parser, &OnNamespaceStart, &OnNamespaceEnd);
    XML_SetStartDoctypeDeclHandler(m_parser, &OnDoctype);
    XML_SetEntityDeclHandler(m_parser, &OnEntityDeclaration);
    // No external entity handler: nothing outside the document is ever read.
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // A large document goes in chunks, so that the clock is looked at and an overlong piece
    // of markup refused while the bytes come: expat reads a start tag whole before reporting
    // it, and a tag of many attributes costs a while. It puts a token that spans chunks
    // aside and, deferring its retries until enough has come, scans it only a few times
    // over. A smaller document goes in one call, which spares expat a pass over the bytes
    // for line numbers.
    const size_t chunkSize = size > kWholeDocument ? kChunk : size;
    bool parsed = true;
    for (size_t offset = 0; parsed && !m_refusal;) {
        size_t chunk = std::min(chunkSize, size - offset);
        bool last = offset + chunk == size;
        parsed = XML_Parse(m_parser, data + offset, static_cast<int>(chunk), last) == XML_STATUS_OK;
        offset += chunk;
        if (last) break;
        if (parsed && offset - static_cast<size_t>(XML_GetCurrentByteIndex(m_parser)) > kMaxToken)
            Refuse("a tag, comment or instruction longer than 4 MiB");
        if (parsed && m_deadline != XmlTree::Deadline::max() && std::chrono::steady_clock::now() > m_deadline)
            Refuse(kTimeRanOut);
    }
    if (parsed && !m_refusal && m_open.empty() && !m_tree.m_elements.empty()) return true;
    std::string what = m_refusal ? m_refusal : !parsed ? XML_ErrorString(XML_GetErrorCode(m_parser)) : "no element";
    m_tree.m_error = what + " at line " + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ", column " +
                     std::to_string(XML_GetCurrentColumnNumber(m_parser) + 1);
    return false;
}

bool XmlTree::Parse(const char* data, size_t size, Deadline deadline) {
    *this = XmlTree();
    if (!data || size == 0) {
        m_error = "empty document";
        return false;
    }
    if (size >= static_cast<size_t>(std::numeric_limits<int>::max())) {
        m_error = "document too large";
        return false;
    }
    XmlTreeBuilder builder(*this, deadline);
    if (builder.Run(data, size)) return true;
    std::string error = std::move(m_error);
    *this = XmlTree();
    m_error = std::move(error);
    return false;
}

void XmlTree::TextBuffer::reserve(size_t capacity) {
    if (capacity <= m_capacity) return;
    std::unique_ptr<char[]> data(new char[capacity]);
    if (m_size > 0) std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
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
        value = m_text.View(m_attributes[a].valueBegin, m_attributes[a].valueLength);
        return true;
    }
    return false;
}

}  // namespace velt
