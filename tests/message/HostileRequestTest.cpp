// Hostile text through every way a request is written: what leaves is well-formed XML with
// namespaces, as libxml2 reads it, and carries the text unchanged; or nothing leaves.
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <velt/FlatBinding.h>
#include "message/Request.h"

namespace velt {
namespace {

// Crosses each way of writing with each hostile text. A Path joins a function that sends the text
// through WriteRequest, as a value, a name, a namespace or raw markup, with one that finds it
// again in libxml2's tree; Paths() lists them and kHostile lists the texts. Paths through a record
// put the text in a Probe, which the record's callback gets together with the writer. Parsed is
// the judge of what was written, and the main test compares the two sides. Two further tests feed
// raw markup in pieces, first from a table with known answers and then at random.
const char* const kOps = "http://soapinterop.org/";

// The texts, each with whether XML can carry it as text, as an NCName and as a namespace
// name (a URI reference, which is ASCII).
struct Hostile {
    const char* what;
    std::string text;
    // True in this and the next two flags demands that the text is written. False demands nothing
    // by itself: the path may refuse the text or write it, but what it writes must still be
    // well-formed and, where there is a readBack, come back unchanged.
    bool isText;
    bool isName;
    bool isUri;
};
// A few rows turn on fine rules. XML parsers turn a carriage return into a line feed, so one
// survives only as a character reference. The text 1a is a valid relative URI but no name, because
// a name cannot start with a digit, and a:b is a URI but no NCName, which excludes the colon.
// Surrogates and overlong forms are byte sequences that UTF-8 forbids, even though they follow its
// bit pattern.
const Hostile kHostile[] = {
    {"plain", "varString", true, true, true},
    {"URI", "http://soapinterop.org/x?a=%20&b=1", true, false, true},
    {"non-ASCII name", "na\xc3\xafve\xe2\x82\xac", true, true, false},
    {"astral plane", "x\xf0\x9f\x98\x80", true, true, false},
    {"markup characters", "<a>&amp;</a>", true, false, false},
    {"CDATA end", "]]>", true, false, false},
    {"quotes", "say \"hi\" 'x'", true, false, false},
    {"white space kinds", "a\r\nb\tc\rd", true, false, false},
    {"DEL is a character", "a\x7f", true, false, false},
    {"empty", "", true, false, false},
    {"leading digit", "1a", true, false, true},
    {"colon", "a:b", true, false, true},
    {"NUL-free control", "bell\x07", false, false, false},
    {"escape character", "\x1b[0m", false, false, false},
    {"form feed", "a\x0c", false, false, false},
    {"lone high surrogate", "a\xed\xa0\x80", false, false, false},
    {"lone low surrogate", "\xed\xbf\xbf", false, false, false},
    {"overlong slash", "\xc0\xaf", false, false, false},
    {"overlong three bytes", "\xe0\x80\xaf", false, false, false},
    {"overlong four bytes", "\xf0\x80\x80\xaf", false, false, false},
    {"U+FFFE", "a\xef\xbf\xbe", false, false, false},
    {"U+FFFF", "\xef\xbf\xbf", false, false, false},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80", false, false, false},
    {"truncated sequence", "ab\xe2\x82", false, false, false},
    {"stray continuation", "\x80z", false, false, false},
    {"Latin-1 byte", "caf\xe9", false, false, false},
};

// What a path gives libxml2's reading of the request, to compare with the text.
using ReadBack = std::function<std::string(xmlNodePtr operation)>;

// Accepts null and returns null when there is no element, so calls can be nested to go down
// several levels without a check at each. Text and comment nodes are passed over.
xmlNodePtr FirstElement(xmlNodePtr node) {
    for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) return child;
    return nullptr;
}

std::string Content(xmlNodePtr node) {
    // A missing element gives a marker that equals none of the texts, so it cannot pass for an
    // element with empty content.
    if (!node) return "<none>";
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}
std::string Name(xmlNodePtr node) { return node ? reinterpret_cast<const char*>(node->name) : "<none>"; }
std::string Namespace(xmlNodePtr node) {
    if (!node) return "<none>";
    return node->ns ? reinterpret_cast<const char*>(node->ns->href) : "";  // "" asks for no namespace
}

struct Path {
    const char* what;
    // Selects which flag of Hostile applies to the path. Markup selects none of them, since
    // whether raw text is acceptable depends on the markup around it.
    enum Carries { Text, NCName, Uri, Markup } carries;
    std::function<bool(const std::string& text, std::string& envelope)> write;
    // Null for the Markup paths: raw text may become elements or references, so there is no single
    // node to compare with it.
    ReadBack readBack;
};

// The text travels to the record callbacks in the record itself.
struct Probe {
    // Borrowed from the caller's string, which must live until WriteRequest has run the callback.
    const char* text;
};
const char* TextOf(void* record) { return static_cast<Probe*>(record)->text; }
// The writer comes as an untyped pointer, a MessageWriter for the literal style and a FlatWriter
// for the encoded one. A callback must therefore be paired with the style it was written for, or
// the cast gives the wrong type.
MessageWriter* Literal(void* writer) { return static_cast<MessageWriter*>(writer); }
FlatWriter* Encoded(void* writer) { return static_cast<FlatWriter*>(writer); }

// The one gate to WriteRequest for the paths and the raw markup tests. Each use therefore also
// checks that a problem is reported exactly when nothing is written. The defaults are a valid
// operation name and namespace, so a path can vary one and leave the other sound.
bool Write(PROVIDERTYPE style, std::vector<Parameter> params, std::string& envelope, const char* operation = "echo",
           const char* ns = kOps) {
    std::string problem;
    const bool written = WriteRequest({style, operation, ns, std::move(params)}, envelope, problem);
    // A request that is not written always says what could not be.
    EXPECT_EQ(written, problem.empty()) << problem;
    return written;
}
// Takes the address of the value, which for a string is the address of the char pointer. That is
// how NamedNil can pass a null string, while the address itself is not null.
Parameter Value(const char* name, void* value, XSDTYPETag type) {
    return {Parameter::Kind::Value, value, type, nullptr, nullptr, name, ""};
}
Parameter Array(const char* name, Velt_Array* array, XSDTYPETag type) {
    return {Parameter::Kind::BasicArray, array, type, nullptr, nullptr, name, ""};
}
Parameter Record(const char* name, Probe* probe, WriteCallback write, const char* ns = "") {
    return {Parameter::Kind::Record, probe, SCHEMA_STRING, write, nullptr, name, ns};
}

template <PROVIDERTYPE style, XSDTYPETag type = SCHEMA_STRING>
bool ValueOf(const std::string& text, std::string& envelope) {
    const char* value = text.c_str();
    return Write(style, {Value("p", &value, type)}, envelope);
}
template <PROVIDERTYPE style>
bool ArrayOf(const std::string& text, std::string& envelope) {
    // The array and its items are locals, which is enough because the request is complete when
    // Write returns.
    const char* items[] = {text.c_str()};
    Velt_Array array{items, 1};
    return Write(style, {Array("p", &array, SCHEMA_STRING)}, envelope);
}
template <PROVIDERTYPE style>
bool NamedValue(const std::string& text, std::string& envelope) {
    // The value is a fixed, harmless 1, so only the parameter's name can cause a refusal.
    int32_t value = 1;
    return Write(style, {Value(text.c_str(), &value, SCHEMA_INT)}, envelope);
}
template <PROVIDERTYPE style>
bool NamedNil(const std::string& text, std::string& envelope) {
    // A null string is written as nil, so the name goes through the writer's code for an element
    // without content.
    const char* none = nullptr;
    return Write(style, {Value(text.c_str(), &none, SCHEMA_STRING)}, envelope);
}
template <PROVIDERTYPE style>
bool NamedArray(const std::string& text, std::string& envelope) {
    const char* items[] = {"x"};
    Velt_Array array{items, 1};
    return Write(style, {Array(text.c_str(), &array, SCHEMA_STRING)}, envelope);
}

int32_t LiteralCharacters(void* record, void* writer, bool) {
    // A literal record's callback starts inside the still open start tag of its element, so it
    // must close the tag before it writes content. WriteText takes a list of pieces that ends with
    // nullptr.
    Literal(writer)->WriteText(">", nullptr);
    Literal(writer)->WriteCharacters(TextOf(record));
    return 0;
}
int32_t LiteralStartElement(void* record, void* writer, bool) {
    Literal(writer)->WriteText(">", nullptr);
    Literal(writer)->WriteStartElement(TextOf(record), nullptr);
    Literal(writer)->WriteEndElement();
    return 0;
}
int32_t LiteralElementInNamespace(void* record, void* writer, bool) {
    Literal(writer)->WriteText(">", nullptr);
    // The element name is a plain q, so the text is tested as a namespace alone.
    Literal(writer)->WriteStartElement("q", TextOf(record));
    Literal(writer)->WriteEndElement();
    return 0;
}
int32_t LiteralNestedValue(void* record, void* writer, bool) {
    Literal(writer)->WriteText(">", nullptr);
    const char* text = TextOf(record);
    Literal(writer)->WriteElement("q", &text, SCHEMA_STRING);
    return 0;
}
// Sends the text as content without escaping, so its own markup counts: the row with the a element
// adds a real element, while the CDATA end must be refused.
int32_t LiteralRawText(void* record, void* writer, bool) {
    Literal(writer)->WriteText(">", TextOf(record), nullptr);
    return 0;
}
int32_t LiteralRawAttribute(void* record, void* writer, bool) {
    // The text sits between double quotes. A double quote in it ends the value early and leaves
    // the rest as broken attributes.
    Literal(writer)->WriteText(" a=\"", TextOf(record), "\">", nullptr);
    return 0;
}
int32_t LiteralRawElement(void* record, void* writer, bool) {
    // The text stands where an element name belongs. An empty one leaves an end tag without a
    // name, 1a is no name, and a:b uses a prefix that nobody declared.
    Literal(writer)->WriteText("><", TextOf(record), "/>", nullptr);
    return 0;
}
int32_t EncodedCharacters(void* record, void* writer, bool) {
    FlatWriter* w = Encoded(writer);
    w->table->WriteTypedStart(w->instance, "T", nullptr, nullptr);
    w->table->WriteCharacters(w->instance, TextOf(record));
    w->table->WriteTypedEnd(w->instance, "T");
    return 0;
}
int32_t EncodedTypeName(void* record, void* writer, bool) {
    FlatWriter* w = Encoded(writer);
    // The text is the type name in namespace urn:t, so it ends up in the value of the type
    // attribute and not in an element name. The same text is passed to WriteTypedEnd to match the
    // start.
    w->table->WriteTypedStart(w->instance, TextOf(record), "urn:t", w->table->PrefixFor(w->instance, "urn:t"));
    w->table->WriteTypedEnd(w->instance, TextOf(record));
    return 0;
}
int32_t EncodedNextName(void* record, void* writer, bool) {
    FlatWriter* w = Encoded(writer);
    w->table->WriteTypedStart(w->instance, "T", nullptr, nullptr);
    // Must come after the start of T and directly before that of U, because the name goes to the
    // next typed start. U is only the type name, and the test reads the nested element's name
    // back.
    w->table->NameNextTypedStart(w->instance, TextOf(record));
    w->table->WriteTypedStart(w->instance, "U", nullptr, nullptr);
    w->table->WriteTypedEnd(w->instance, "U");
    w->table->WriteTypedEnd(w->instance, "T");
    return 0;
}
int32_t EncodedRawText(void* record, void* writer, bool) {
    FlatWriter* w = Encoded(writer);
    w->table->WriteTypedStart(w->instance, "T", nullptr, nullptr);
    // The text goes in twice, in an attribute between apostrophes and as element content, so it
    // has to be acceptable in both places for the request to be written.
    w->table->WriteText(w->instance, "<r a='", TextOf(record), "'>", TextOf(record), "</r>", nullptr);
    w->table->WriteTypedEnd(w->instance, "T");
    return 0;
}

// Taking the callback as a template argument turns each pairing into a plain function with the
// signature of Path::write. The style defaults to literal, so an encoded callback must be listed
// with kEncoded to get the writer it casts to.
template <WriteCallback callback, PROVIDERTYPE style = PROVIDER_OBJECT_LITERAL>
bool Callback(const std::string& text, std::string& envelope) {
    Probe probe{text.c_str()};
    return Write(style, {Record("p", &probe, callback)}, envelope);
}

// The operation's first element is the parameter p. The nested variants below go one level
// further, to the element that the callback wrote inside p.
std::string ContentOfFirst(xmlNodePtr operation) { return Content(FirstElement(operation)); }
std::string NameOfFirst(xmlNodePtr operation) { return Name(FirstElement(operation)); }
std::string NameOfNested(xmlNodePtr operation) { return Name(FirstElement(FirstElement(operation))); }
std::string NamespaceOfNested(xmlNodePtr operation) { return Namespace(FirstElement(FirstElement(operation))); }

constexpr PROVIDERTYPE kLiteral = PROVIDER_OBJECT_LITERAL;
constexpr PROVIDERTYPE kEncoded = PROVIDER_FLAT_ENCODED;

const std::vector<Path>& Paths() {
    // Built on the first call and kept, so later calls return the same list.
    static const std::vector<Path> paths = {
        {"literal string value", Path::Text, ValueOf<kLiteral>, ContentOfFirst},
        {"encoded string value", Path::Text, ValueOf<kEncoded>, ContentOfFirst},
        {"literal anyURI value", Path::Text, ValueOf<kLiteral, SCHEMA_ANYURI>, ContentOfFirst},
        {"encoded QName value", Path::Text, ValueOf<kEncoded, SCHEMA_QNAME>, ContentOfFirst},
        {"literal string array", Path::Text, ArrayOf<kLiteral>, ContentOfFirst},
        {"encoded string array", Path::Text, ArrayOf<kEncoded>, ContentOfFirst},
        {"literal WriteCharacters", Path::Text, Callback<LiteralCharacters>, ContentOfFirst},
        {"literal value in a record", Path::Text, Callback<LiteralNestedValue>, ContentOfFirst},
        {"encoded WriteCharacters", Path::Text, Callback<EncodedCharacters, kEncoded>, ContentOfFirst},
        {"literal parameter name", Path::NCName, NamedValue<kLiteral>, NameOfFirst},
        {"encoded parameter name", Path::NCName, NamedValue<kEncoded>, NameOfFirst},
        {"literal nil name", Path::NCName, NamedNil<kLiteral>, NameOfFirst},
        {"encoded array name", Path::NCName, NamedArray<kEncoded>, NameOfFirst},
        {"literal record name", Path::NCName,
         [](const std::string& text, std::string& envelope) {
             Probe probe{"x"};
             return Write(kLiteral, {Record(text.c_str(), &probe, LiteralCharacters)}, envelope);
         },
         NameOfFirst},
        {"literal WriteStartElement name", Path::NCName, Callback<LiteralStartElement>, NameOfNested},
        {"encoded NameNextTypedStart", Path::NCName, Callback<EncodedNextName, kEncoded>, NameOfNested},
        {"encoded typed start type name", Path::NCName, Callback<EncodedTypeName, kEncoded>,
         [](xmlNodePtr operation) -> std::string {
             // xmlGetProp looks up the local name whatever the namespace, so it finds xsi:type
             // without the prefix.
             xmlChar* type = xmlGetProp(FirstElement(operation), reinterpret_cast<const xmlChar*>("type"));
             std::string qname = type ? reinterpret_cast<const char*>(type) : "<none>";
             xmlFree(type);
             // The writer chooses the prefix, so only the part after the first colon is compared.
             // Without a colon find gives npos, and adding 1 wraps to 0, which keeps the whole
             // string.
             return qname.substr(qname.find(':') + 1);
         }},
        {"operation name", Path::NCName,
         [](const std::string& text, std::string& envelope) { return Write(kLiteral, {}, envelope, text.c_str()); },
         [](xmlNodePtr operation) { return Name(operation); }},
        {"operation namespace", Path::Uri,
         [](const std::string& text, std::string& envelope) {
             return Write(kEncoded, {}, envelope, "echo", text.c_str());
         },
         [](xmlNodePtr operation) { return Namespace(operation); }},
        {"literal element namespace", Path::Uri, Callback<LiteralElementInNamespace>, NamespaceOfNested},
        {"literal raw text", Path::Markup, Callback<LiteralRawText>, nullptr},
        {"literal raw attribute", Path::Markup, Callback<LiteralRawAttribute>, nullptr},
        {"literal raw element", Path::Markup, Callback<LiteralRawElement>, nullptr},
        {"encoded raw markup", Path::Markup, Callback<EncodedRawText, kEncoded>, nullptr},
    };
    return paths;
}

// The operation element of a request that libxml2 found well-formed, namespaces included.
struct Parsed {
    xmlDocPtr document = nullptr;
    bool wellFormed = false;
    explicit Parsed(const std::string& envelope) {
        xmlParserCtxtPtr parser = xmlCreateMemoryParserCtxt(envelope.data(), static_cast<int>(envelope.size()));
        // Without a parser, as for an empty envelope, the result stays not well-formed with a null
        // document.
        if (!parser) return;
        // References resolved, so that a namespace name reads back as text.
        xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        xmlParseDocument(parser);
        // libxml2 records namespace errors apart from syntax errors: an undeclared prefix clears
        // only nsWellFormed, so both flags are needed.
        wellFormed = parser->wellFormed && parser->nsWellFormed;
        // Freeing the parser context does not free the document, so it is taken over here and
        // released by the destructor.
        document = parser->myDoc;
        xmlFreeParserCtxt(parser);
    }
    ~Parsed() { xmlFreeDoc(document); }
    // Goes from the envelope to its first element and from there to that one's first element. This
    // relies on the request having its Body first, with no Header before it.
    xmlNodePtr Operation() const { return FirstElement(FirstElement(xmlDocGetRootElement(document))); }
};

TEST(HostileRequest, EveryPathWritesWellFormedXmlCarryingTheTextOrNothing) {
    for (const Path& path : Paths()) {
        for (const Hostile& hostile : kHostile) {
            SCOPED_TRACE(std::string(path.what) + " / " + hostile.what);
            std::string envelope;
            bool written = path.write(hostile.text, envelope);
            if (!written) {
                // A refusal must leave no partial request behind for a caller to send.
                EXPECT_TRUE(envelope.empty());
            } else {
                Parsed parsed(envelope);
                // Stops the test at the first malformed request, since the tree that would be
                // compared next means nothing then.
                ASSERT_TRUE(parsed.wellFormed) << envelope;
                if (path.readBack) {
                    EXPECT_EQ(path.readBack(parsed.Operation()), hostile.text) << envelope;
                }
            }
            // What XML can carry is carried, whatever it holds.
            bool carriable = path.carries == Path::Text     ? hostile.isText
                             : path.carries == Path::NCName ? hostile.isName
                             : path.carries == Path::Uri    ? hostile.isUri
                                                            : false;
            // Guards against a writer that passes the checks above simply by refusing everything.
            if (carriable) {
                EXPECT_TRUE(written);
            }
        }
    }
}

// Raw markup in pieces: whatever the split, a well-formed whole is accepted, and a whole
// that is not is refused.
int32_t RawPieces(void* record, void* writer, bool) {
    // The record here is the list of pieces and not a Probe, so this callback may be used only
    // with a parameter whose value points to such a vector.
    const std::vector<std::string>& pieces = *static_cast<const std::vector<std::string>*>(record);
    // Each piece goes out in a call of its own, so the writer sees the boundaries between them.
    for (const std::string& piece : pieces) Literal(writer)->WriteText(piece.c_str(), nullptr);
    return 0;
}

TEST(HostileRequest, RawMarkupIsCheckedAsAWholeAcrossPieces) {
    struct Case {
        const char* markup;  // what follows the record's open start tag `<p`
        bool wellFormed;
    };
    // The writer adds the end tag of p after the markup, and the verdict is about the whole. The
    // first row thus gives two complete p elements, while x followed by a closing bracket opens an
    // element px that the end tag of p does not match. The second row fails only because of its
    // end tag q2, which nothing opened; the third is the same markup without it.
    const Case cases[] = {
        {">text</p><p>", true},  // closes the record and opens another of the same depth
        {" a='1' b=\"2\"><q/>x&lt;&#x20AC;&#65;<![CDATA[<]]>]]<!-- c -->\xc3\xa9</q2></p><p>", false},
        {" a='1' b=\"2\"><q/>x&lt;&#x20AC;&#65;<![CDATA[<]]>]]<!-- c -->\xc3\xa9", true},
        {" xmlns:z='urn:z' z:a='1'><z:q z:b='2'/>", true},
        {"><SOAP-ENV:q SOAP-ENV:a='1'/>", true},                       // a prefix the envelope declares
        {"><z:q/>", false},                                            // one nobody declares
        {" xmlns:z='urn:z'></p><p><z:q/>", false},                     // out of scope
        {" xmlns:z='urn:z' xmlns:y='urn:z' z:a='1' y:a='2'>", false},  // the same attribute twice
        {" a='1' a='2'>", false},
        {" xmlns:z=''>", false},
        {" xmlns:z='caf\xc3\xa9'>", false},  // a namespace name is a URI reference
        {" xmlns:xmlns='urn:z'>", false},
        {" a='1'b='2'>", false},
        {"x>", false},  // would lengthen the name the writer opened
        {">]]>", false},
        {">&nbsp;", false},
        {">&#0;", false},
        {">&#xD800;", false},
        {">&#1114112;", false},
        {"><!DOCTYPE p>", false},
        {"><?pi x?>", false},
        {"><!-- a -- b -->", false},
        {" a='<'>", false},
        {"><a></b>", false},
        {"></p>", false},  // closes what the writer opened for the record, and leaves
        {">\xc3", false},
        {">\xed\xa0\x80", false},
    };
    for (const Case& c : cases) {
        const std::string markup = c.markup;
        // Whole, then split before every byte.
        for (size_t split = 0; split <= markup.size(); ++split) {
            // At split 0 and at the full size one piece is empty, which must change nothing. The
            // splits between cut through references, the CDATA start and the two bytes of a
            // character, so the check has to carry its state from one WriteText call to the next.
            std::vector<std::string> pieces{markup.substr(0, split), markup.substr(split)};
            std::string envelope;
            bool written = Write(
                kLiteral, {{Parameter::Kind::Record, &pieces, SCHEMA_STRING, RawPieces, nullptr, "p", ""}}, envelope);
            // The answer must be the same at each split, for refusals as well as for accepted
            // markup.
            EXPECT_EQ(written, c.wellFormed) << c.markup << " split at " << split;
            if (written) {
                EXPECT_TRUE(Parsed(envelope).wellFormed) << envelope;
            } else {
                EXPECT_TRUE(envelope.empty());
            }
        }
    }
}

// Random raw markup from pieces that make and break structure: whatever the writer lets
// through, libxml2 must find well-formed. (It may refuse more than libxml2 would.)
TEST(HostileRequest, RandomRawMarkupThatPassesIsWellFormed) {
    // The pieces are fragments of syntax and not whole constructs, so quotes, comments and CDATA
    // sections are opened and closed only by chance.
    const char* const pieces[] = {"<",   ">",     "/",         "a",     "b:",  "q",         "xmlns:b", "xmlns",
                                  "=",   "'",     "\"",        "&amp;", "&",   ";",         "#",       "x41",
                                  "]]>", "]",     "<!--",      "--",    "-->", "<![CDATA[", " ",       "\xc3\xa9",
                                  "1",   "urn:x", "SOAP-ENV:", "xml:",  "?",   "!"};
    // A fixed seed repeats the same markup on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<size_t> length(1, 12), piece(0, std::size(pieces) - 1);
    int written = 0;
    for (int run = 0; run < 20000; ++run) {
        // Closes the start tag that the writer left open, so the 1 to 12 random pieces after it
        // are content of p.
        std::vector<std::string> markup{">"};
        for (size_t n = length(random); n > 0; --n) markup.push_back(pieces[piece(random)]);
        std::string envelope;
        // Refused markup is skipped without a verdict, because only one direction is tested here:
        // what passes must parse.
        if (!Write(kLiteral, {{Parameter::Kind::Record, &markup, SCHEMA_STRING, RawPieces, nullptr, "p", ""}},
                   envelope))
            continue;
        ++written;
        ASSERT_TRUE(Parsed(envelope).wellFormed) << envelope;
    }
    EXPECT_GT(written, 1000);  // the pieces make enough well-formed markup to test the check
}

}  // namespace
}  // namespace velt
