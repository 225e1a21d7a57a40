#include "XmlDocument.h"

#include "HttpLimits.h"
#include "NameIndex.h"
#include "RequestDeadline.h"
#include "RequestRejected.h"
#include "RequestText.h"

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <vector>

namespace velt::server {
namespace {

struct ParserCtxtFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

struct ParseState {
    bool sawDoctype = false;
    bool outOfTime = false;
    SubtreeClaim claim = nullptr;
    ElementEvents* events = nullptr;
    // Open elements of the claimed subtree, itself included; once it has ended, -1.
    int claimedDepth = 0;
    std::exception_ptr eventsFailed;
};

ParseState& StateOf(void* context) {
    return *static_cast<ParseState*>(static_cast<xmlParserCtxt*>(context)->_private);
}

// An exception must not cross libxml2's frames: it stops the parse and waits beside it.
template <typename Event>
void Handing(void* context, Event&& event) {
    ParseState& state = StateOf(context);
    try {
        event(*state.events);
    } catch (...) {
        state.eventsFailed = std::current_exception();
        state.claimedDepth = -1;
        xmlStopParser(static_cast<xmlParserCtxt*>(context));
    }
}

using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtFree>;

void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxt*>(context);
    static_cast<ParseState*>(ctxt->_private)->sawDoctype = true;
    xmlStopParser(ctxt);
}

// Every element start looks at the request's time, so that a parse stops soon after it ran out.
void StartElementInTime(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                        int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                        const xmlChar** attributes) {
    auto* ctxt = static_cast<xmlParserCtxt*>(context);
    ParseState& state = StateOf(context);
    if (RequestTimeRanOut()) {
        state.outOfTime = true;
        xmlStopParser(ctxt);
        return;
    }
    // Without a DTD no attribute is defaulted: every one the start holds was written.
    const ElementStart start{localName, prefix, uri, namespaceCount, namespaces, attributeCount, attributes};
    if (state.claimedDepth > 0) {
        ++state.claimedDepth;
        return Handing(context, [&](ElementEvents& events) { events.StartElement(nullptr, start); });
    }
    const xmlNode* parent = ctxt->node;
    xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount,
                          attributes);
    const xmlNode* made = ctxt->node;
    if (state.claimedDepth == 0 && state.claim && made && made != parent && state.claim(made)) {
        state.claimedDepth = 1;
        Handing(context, [&](ElementEvents& events) { events.StartElement(made, start); });
    }
}

void EndElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    ParseState& state = StateOf(context);
    if (state.claimedDepth > 0) {
        Handing(context, [&](ElementEvents& events) { events.EndElement(localName, prefix, uri); });
        if (state.claimedDepth < 0) return;
        if (--state.claimedDepth > 0) return;
        state.claimedDepth = -1;  // the claimed element itself ends in the tree too
    }
    xmlSAX2EndElementNs(context, localName, prefix, uri);
}

void Characters(void* context, const xmlChar* text, int length) {
    ParseState& state = StateOf(context);
    if (state.claimedDepth > 0)
        return Handing(context, [&](ElementEvents& events) { events.Characters(text, length); });
    xmlSAX2Characters(context, text, length);
}

// Comments and processing instructions are no part of a value: a claimed subtree skips them.
void Comment(void* context, const xmlChar* text) {
    if (StateOf(context).claimedDepth <= 0) xmlSAX2Comment(context, text);
}

void ProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data) {
    if (StateOf(context).claimedDepth <= 0) xmlSAX2ProcessingInstruction(context, target, data);
}

std::string LastErrorText(xmlParserCtxt* ctxt) {
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    if (!error || !error->message) return "not well-formed";
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message + " (line " + std::to_string(error->line) + ")";
}

bool IsBlank(const xmlChar* text) {
    for (; text && *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
    }
    return true;
}

// libxml2 would print what it finds wrong, request text included; the verdict is read from
// the parser context instead.
void Silently(void*, const char*, ...) {}
void SilentlyStructured(void*, xmlErrorPtr) {}

// What a request may hold, counted before libxml2 sees it: its checks of an element's
// attributes and namespaces grow with their square, and the names it keeps with their number.
// A namespace name is declared once and written again into every message about a name in
// it: its length would multiply the work of a request that puts many names in it.
constexpr std::size_t kMaxAttributesPerElement = 64;
constexpr std::size_t kMaxNamespaceNameBytes = 1024;
constexpr std::size_t kMaxNamespacesInScope = 128;
constexpr std::size_t kMaxDistinctNames = 10000;
constexpr std::size_t kMaxDepth = 256;

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters that end a name in the counts' reading of markup.
constexpr auto kEndsName = [] {
    std::array<bool, 256> ends{};
    for (const unsigned char c : {' ', '\t', '\n', '\r', '/', '>', '=', '<'}) ends[c] = true;
    return ends;
}();

// One linear pass over the markup of a document in UTF-8 (or any encoding that keeps ASCII
// as it is). Stops quietly at anything malformed: the parser then says what is wrong.
void CheckMarkupCounts(std::string_view text) {
    // The few names of a record repeat at each item: found among the first ones without
    // hashing, and past those on the keyed hash, so that names made to collide cost no more.
    NameIndex names;
    std::vector<std::size_t> declaredAt;  // namespace declarations of each open element
    std::size_t inScope = 0;
    const auto note = [&names](std::string_view name) {
        NameIndex::Entry found;
        if (names.Find(name, found)) return;
        if (names.Size() == kMaxDistinctNames)
            throw RequestRejected("the request uses more than " + std::to_string(kMaxDistinctNames) +
                                  " distinct names");
        names.Add(name);
    };
    const auto skipPast = [&text](std::size_t from, std::string_view end) {
        const std::size_t at = text.find(end, from);
        return at == std::string_view::npos ? text.size() : at + end.size();
    };
    const auto nameEnd = [&text](std::size_t from) {
        while (from < text.size() && !kEndsName[static_cast<unsigned char>(text[from])]) ++from;
        return from;
    };
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        CheckRequestTime();
        const std::string_view rest = text.substr(at);
        // Most markup is element tags: the character after '<' tells them from the rest.
        const char kind = rest.size() > 1 ? rest[1] : '\0';
        if (kind == '!' && rest.rfind("<!--", 0) == 0) {
            at = skipPast(at + 4, "-->");
        } else if (kind == '!' && rest.rfind("<![CDATA[", 0) == 0) {
            at = skipPast(at + 9, "]]>");
        } else if (kind == '?') {
            at = skipPast(at + 2, "?>");
        } else if (kind == '!') {
            return;  // a DOCTYPE: refused by the parse
        } else if (kind == '/') {
            if (declaredAt.empty()) return;
            inScope -= declaredAt.back();
            declaredAt.pop_back();
            at = skipPast(at + 2, ">");
        } else {
            std::size_t end = nameEnd(at + 1);
            if (end == at + 1) return;
            note(text.substr(at + 1, end - at - 1));
            std::size_t attributes = 0;
            std::size_t declarations = 0;
            at = end;
            for (;;) {
                while (at < text.size() && IsXmlSpace(text[at])) ++at;
                if (at >= text.size()) return;
                if (text[at] == '>') {
                    if (declaredAt.size() == kMaxDepth) throw RequestRejected("elements are nested too deeply");
                    declaredAt.push_back(declarations);
                    ++at;
                    break;
                }
                if (text.compare(at, 2, "/>") == 0) {
                    inScope -= declarations;
                    at += 2;
                    break;
                }
                end = nameEnd(at);
                if (end == at) return;
                const std::string_view name = text.substr(at, end - at);
                const bool declaration = name == "xmlns" || name.rfind("xmlns:", 0) == 0;
                if (declaration) {
                    if (++inScope > kMaxNamespacesInScope)
                        throw RequestRejected("more than " + std::to_string(kMaxNamespacesInScope) +
                                              " namespace declarations are in scope");
                    ++declarations;
                } else {
                    note(name);
                    if (++attributes > kMaxAttributesPerElement)
                        throw RequestRejected("an element has more than " + std::to_string(kMaxAttributesPerElement) +
                                              " attributes");
                }
                at = end;
                while (at < text.size() && IsXmlSpace(text[at])) ++at;
                if (at >= text.size() || text[at] != '=') return;
                ++at;
                while (at < text.size() && IsXmlSpace(text[at])) ++at;
                if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return;
                const std::size_t close = text.find(text[at], at + 1);
                if (close == std::string_view::npos) return;
                if (declaration && close - at - 1 > kMaxNamespaceNameBytes)
                    throw RequestRejected("a namespace name is longer than " + std::to_string(kMaxNamespaceNameBytes) +
                                          " bytes");
                at = close + 1;
            }
        }
    }
}

// A document in UTF-16, turned into UTF-8 so that its markup is counted and parsed as such.
std::string Utf16ToUtf8(std::string_view text, const char* encoding) {
    iconv_t converter = iconv_open("UTF-8", encoding);
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no UTF-16 converter");
    std::string out(text.size() / 2 * 3 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(converter, &in, &inLeft, &next, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) throw RequestRejected("the request is not valid UTF-16");
    out.resize(out.size() - outLeft);
    if (out.rfind("\xEF\xBB\xBF", 0) == 0) out.erase(0, 3);
    return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A document read byte for byte may declare only an encoding that keeps ASCII as it is, the
// only kind the markup counts above are right for: with any other (UTF-7 writes "<" as
// "+ADw-") the parser would see markup the counts never saw. The declaration ends before the
// first '>', so an encoding the parser could switch to is named there.
void CheckDeclaredEncoding(std::string_view text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);
    if (text.rfind("<?xml", 0) != 0) return;
    const std::string_view declaration = text.substr(0, text.find('>'));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return;
    at += std::strlen("encoding");
    const auto skipSpace = [&] {
        while (at < declaration.size() && IsXmlSpace(declaration[at])) ++at;
    };
    skipSpace();
    std::string_view encoding;
    if (at < declaration.size() && declaration[at] == '=') {
        ++at;
        skipSpace();
        if (at < declaration.size() && (declaration[at] == '"' || declaration[at] == '\'')) {
            const std::size_t close = declaration.find(declaration[at], at + 1);
            if (close != std::string_view::npos) encoding = declaration.substr(at + 1, close - at - 1);
        }
    }
    for (const char* readable : {"UTF-8", "US-ASCII", "ISO-8859-1"}) {
        if (EqualsIgnoringCase(encoding, readable)) return;
    }
    throw RequestRejected("the request declares the encoding " + Quoted(encoding) +
                          "; a SOAP message must be in UTF-8, UTF-16, ISO-8859-1 or US-ASCII");
}

}  // namespace

namespace {

ParserCtxtPtr NewParser() {
    ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt) throw std::runtime_error("out of memory");
    ctxt->sax->internalSubset = RefuseDoctype;
    ctxt->sax->externalSubset = RefuseDoctype;
    ctxt->sax->startElementNs = StartElementInTime;
    ctxt->sax->endElementNs = EndElement;
    ctxt->sax->characters = Characters;
    ctxt->sax->ignorableWhitespace = Characters;
    ctxt->sax->comment = Comment;
    ctxt->sax->processingInstruction = ProcessingInstruction;
    ctxt->sax->serror = SilentlyStructured;
    ctxt->vctxt.error = Silently;
    ctxt->vctxt.warning = Silently;
    return ctxt;
}

// Each parse resets the thread's parser instead of making one: making and freeing one takes
// libxml2's process-wide locks (its dictionary's and its random seed's), which threads
// answering at once contend for. Options stick to a parser, so one for other options than
// the usual is made for that parse alone; and a parser whose dictionary of names has grown
// past a bound is made afresh, so that the names of many requests do not pile up.
xmlParserCtxt* ThreadParser(int options, ParserCtxtPtr& uncached) {
    constexpr int kMaxKeptNames = 20000;
    thread_local ParserCtxtPtr kept;
    thread_local int keptOptions = 0;
    if (kept && keptOptions != options) {
        uncached = NewParser();
        return uncached.get();
    }
    if (kept && xmlDictSize(kept->dict) > kMaxKeptNames) kept.reset();
    if (!kept) {
        kept = NewParser();
        keptOptions = options;
    }
    return kept.get();
}

// A parser keeps its last input, a copy of the whole request, until its next parse. After a
// large request that input is let go at once, so that a burst of them leaves no copies held
// by every thread that parsed one.
class InputReleasedWhenLarge {
public:
    InputReleasedWhenLarge(xmlParserCtxt* ctxt, std::size_t size)
        : m_ctxt(size > kSmallRequestBytes ? ctxt : nullptr) {}
    ~InputReleasedWhenLarge() {
        if (m_ctxt) xmlCtxtReset(m_ctxt);
    }
    InputReleasedWhenLarge(const InputReleasedWhenLarge&) = delete;
    InputReleasedWhenLarge& operator=(const InputReleasedWhenLarge&) = delete;

private:
    xmlParserCtxt* m_ctxt;
};

}  // namespace

XmlDocPtr ParseUntrustedXml(std::string_view text, SubtreeClaim claim, ElementEvents* events) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX) / 2) throw RequestRejected("request too large");
    // NODICT: a document sharing its parser's dictionary takes libxml2's process-wide lock
    // twice more (when made and when freed), which threads answering at once contend for.
    int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE |
                  XML_PARSE_NODICT;
    const char* encoding = nullptr;
    std::string decoded;
    if (text.size() >= 4) {
        switch (xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(text.data()), 4)) {
            case XML_CHAR_ENCODING_UTF16LE:
                decoded = Utf16ToUtf8(text, text.compare(0, 2, "\xFF\xFE") == 0 ? "UTF-16" : "UTF-16LE");
                break;
            case XML_CHAR_ENCODING_UTF16BE:
                decoded = Utf16ToUtf8(text, text.compare(0, 2, "\xFE\xFF") == 0 ? "UTF-16" : "UTF-16BE");
                break;
            case XML_CHAR_ENCODING_UTF8:
            case XML_CHAR_ENCODING_NONE:
                break;
            default:
                throw RequestRejected("a SOAP message must be in UTF-8 or UTF-16");
        }
    }
    if (!decoded.empty()) {
        text = decoded;
        encoding = "UTF-8";
        options |= XML_PARSE_IGNORE_ENC;
    } else {
        CheckDeclaredEncoding(text);
    }
    // Counted on the document as the parser will read it.
    CheckMarkupCounts(text);

    xmlSetGenericErrorFunc(nullptr, Silently);
    xmlSetStructuredErrorFunc(nullptr, SilentlyStructured);
    ParserCtxtPtr uncached;
    xmlParserCtxt* ctxt = ThreadParser(options, uncached);
    const InputReleasedWhenLarge release(ctxt, text.size());
    ParseState state;
    if (events) state.claim = claim;
    state.events = events;
    ctxt->_private = &state;
    // Text nodes may be as long as the request cap allows; with HUGE they are read whole.
    XmlDocPtr doc(xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, encoding, options));
    ctxt->_private = nullptr;
    if (state.eventsFailed) std::rethrow_exception(state.eventsFailed);
    if (state.outOfTime) CheckRequestTime();
    if (state.sawDoctype || (doc && (doc->intSubset || doc->extSubset)))
        throw RequestRejected("a DOCTYPE is not allowed in a SOAP message");
    // wellFormed alone is not the verdict: some limits stop the parser without clearing it.
    if (!doc || !ctxt->wellFormed || ctxt->errNo != XML_ERR_OK || ctxt->disableSAX)
        throw RequestRejected("request is not well-formed XML: " + LastErrorText(ctxt));
    return doc;
}

bool IsElement(const xmlNode* node, const char* namespaceUri, const char* localName) {
    if (!node || node->type != XML_ELEMENT_NODE) return false;
    if (std::strcmp(reinterpret_cast<const char*>(node->name), localName) != 0) return false;
    return NamespaceOf(node) == (namespaceUri ? namespaceUri : "");
}

std::string LocalName(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

std::string NamespaceOf(const xmlNode* node) {
    return node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
}

std::string TextContent(const xmlNode* node) {
    // The usual case, one text node, read in place rather than gathered into a copy.
    if (node->type == XML_ELEMENT_NODE) {
        const xmlNode* only = node->children;
        if (!only) return {};
        if (!only->next && only->type == XML_TEXT_NODE)
            return only->content ? reinterpret_cast<const char*>(only->content) : "";
    }
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

bool HasElementChildren(const xmlNode* node) {
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) return true;
    }
    return false;
}

std::vector<xmlNode*> ElementChildren(const xmlNode* node) {
    std::vector<xmlNode*> elements;
    std::size_t count = 0;
    for (const xmlNode* child = node->children; child; child = child->next) count += child->type == XML_ELEMENT_NODE;
    elements.reserve(count);
    for (xmlNode* child = node->children; child; child = child->next) {
        CheckRequestTime();
        if (child->type == XML_ELEMENT_NODE) {
            elements.push_back(child);
        } else if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
                   !IsBlank(child->content)) {
            throw RequestRejected("unexpected text inside element " + LocalName(node));
        }
    }
    return elements;
}

bool GetAttribute(const xmlNode* node, const char* namespaceUri, const char* localName, std::string& value) {
    xmlChar* raw = namespaceUri ? xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(localName),
                                               reinterpret_cast<const xmlChar*>(namespaceUri))
                                : xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(localName));
    if (!raw) return false;
    value = reinterpret_cast<const char*>(raw);
    xmlFree(raw);
    return true;
}

}  // namespace velt::server
