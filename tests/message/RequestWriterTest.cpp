// Request envelopes of both styles, compared as XML with what the wire contract shows.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <velt/FlatBinding.h>
#include "Times.h"
#include "XmlEquivalent.h"
#include "message/Request.h"

namespace velt {
namespace {

using test::UtcTime;
using test::XmlEquivalent;

// Namespace of the operation element. Write passes it in every request, and the expected envelopes
// bind it to prefix m on echo.
const char* const kOps = "http://soapinterop.org/";
// Namespace of the record types, bound to prefix t in kEncodedOpen. The encoded callbacks look the
// prefix up with PrefixFor instead of writing t themselves.
const char* const kTypes = "http://soapinterop.org/xsd";

// Ends inside the open echo element, so a test adds its parameters and then kClose. The xsi
// namespace is declared here because literal requests still need it for xsi:nil.
const char* const kLiteralOpen =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'"
    " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
    "<SOAP-ENV:Body><m:echo xmlns:m='http://soapinterop.org/'>";
const char* const kEncodedOpen =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'"
    " xmlns:SOAP-ENC='http://schemas.xmlsoap.org/soap/encoding/'"
    " xmlns:xsd='http://www.w3.org/2001/XMLSchema' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
    " xmlns:t='http://soapinterop.org/xsd'"
    " SOAP-ENV:encodingStyle='http://schemas.xmlsoap.org/soap/encoding/'>"
    "<SOAP-ENV:Body><m:echo xmlns:m='http://soapinterop.org/'>";
const char* const kClose = "</m:echo></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The value argument is the address of the variable. For strings that means the address of the
// char*, not the char* itself, so a null string can be told apart from a missing variable.
Parameter Value(const char* name, void* value, XSDTYPETag type) {
    return {Parameter::Kind::Value, value, type, nullptr, nullptr, name, ""};
}
Parameter Array(const char* name, Velt_Array* array, XSDTYPETag type) {
    return {Parameter::Kind::BasicArray, array, type, nullptr, nullptr, name, ""};
}
// A record carries no type of its own here: the type slot merely holds SCHEMA_STRING, and whatever
// xsi:type the envelope shows comes from the write callback.
Parameter Record(const char* name, void* record, WriteCallback write) {
    return {Parameter::Kind::Record, record, SCHEMA_STRING, write, nullptr, name, ""};
}
Parameter Records(const char* name, Velt_Array* array, WriteCallback write, SizeCallback size) {
    return {Parameter::Kind::RecordArray, array, SCHEMA_STRING, write, size, name, ""};
}

// Without a written pointer a refused request fails the test at once. With one, the outcome is
// handed back instead, so tests that expect a refusal must pass it and check it themselves.
std::string Write(PROVIDERTYPE style, std::vector<Parameter> params, bool* written = nullptr) {
    OperationRequest request{style, "echo", kOps, std::move(params)};
    std::string envelope;
    std::string problem;
    bool ok = WriteRequest(request, envelope, problem);
    if (written)
        *written = ok;
    else
        EXPECT_TRUE(ok) << "request not written";
    return envelope;
}

// One value of every type code, with what each style sends for it.
struct AllValues {
    // The duration is a count of seconds: 3661 = 3600 + 60 + 1, which is sent as PT1H1M1S.
    int32_t i = -5, l = 7, integer = 8, duration = 3661;
    // 4000000000 is above the int32_t maximum of 2147483647, so formatting it as signed would give
    // -294967296 and fail the comparison.
    uint32_t ui = 4000000000u, ul = 9;
    int16_t s = -300;
    // Above the int16_t maximum of 32767: read as signed, these bits would come out as -5536.
    uint16_t us = 60000;
    int8_t b = -100;
    // Read as signed, 200 would come out as -56. Together with b it also shows that 8-bit values
    // are sent as numbers, not as characters.
    uint8_t ub = 200;
    xsd__boolean flag = 1;
    float f = 12345.679f;
    // 0.1 has no exact binary form, and printing it with 17 digits gives 0.10000000000000001. The
    // expected text is the short 0.1.
    double d = 0.1, decimal = 1234.56789;
    char* text;
    char* uri;
    char* qname;
    // The first byte checks that hex keeps its leading zero (0A). In base64 the 24 bits split into
    // the values 2, 43, 51 and 63, giving Crz/, which needs no padding and includes the slash.
    unsigned char bytes[3] = {0x0A, 0xBC, 0xFF};
    // Both binary values point into the bytes member above, so they are valid only while this
    // object lives.
    xsd__hexBinary hex{bytes, 3};
    xsd__base64Binary base64{bytes, 3};
    tm when = UtcTime(2026, 12, 20, 6, 27, 14);

    // The string members are non-const char*, so they get heap copies, which the destructor
    // releases with free to match strdup.
    AllValues() {
        text = strdup("a<b & c>");
        uri = strdup("http://soapinterop.org/");
        qname = strdup("xsd:int");
    }
    ~AllValues() {
        free(text);
        free(uri);
        free(qname);
    }
    // The parameters hold addresses of this object's members, so the object must outlive the call
    // to Write. Names and order must match kAllValues, and the same tm is sent three times: as
    // dateTime, date and time.
    std::vector<Parameter> Params() {
        return {Value("vInt", &i, SCHEMA_INT),
                Value("vLong", &l, SCHEMA_LONG),
                Value("vInteger", &integer, SCHEMA_INTEGER),
                Value("vDuration", &duration, SCHEMA_DURATION),
                Value("vUnsignedInt", &ui, SCHEMA_UNSIGNEDINT),
                Value("vUnsignedLong", &ul, SCHEMA_UNSIGNEDLONG),
                Value("vShort", &s, SCHEMA_SHORT),
                Value("vUnsignedShort", &us, SCHEMA_UNSIGNEDSHORT),
                Value("vByte", &b, SCHEMA_BYTE),
                Value("vUnsignedByte", &ub, SCHEMA_UNSIGNEDBYTE),
                Value("vBoolean", &flag, SCHEMA_BOOLEAN),
                Value("vFloat", &f, SCHEMA_FLOAT),
                Value("vDouble", &d, SCHEMA_DOUBLE),
                Value("vDecimal", &decimal, SCHEMA_DECIMAL),
                Value("vString", &text, SCHEMA_STRING),
                Value("vAnyURI", &uri, SCHEMA_ANYURI),
                Value("vQName", &qname, SCHEMA_QNAME),
                Value("vHexBinary", &hex, SCHEMA_HEXBINARY),
                Value("vBase64Binary", &base64, SCHEMA_BASE64BINARY),
                Value("vDateTime", &when, SCHEMA_DATETIME),
                Value("vDate", &when, SCHEMA_DATE),
                Value("vTime", &when, SCHEMA_TIME)};
    }
};

// The text is pasted into the expected XML as it stands, so it must already be escaped. The type
// is the local name without the xsd prefix, and only the encoded test uses it.
struct Expected {
    const char* name;
    const char* type;
    const char* text;
};
// One row per entry of AllValues::Params, in the same order. A new type code needs a row here and
// an entry there, or both tests that walk this table fail.
const Expected kAllValues[] = {{"vInt", "int", "-5"},
                               {"vLong", "long", "7"},
                               {"vInteger", "integer", "8"},
                               {"vDuration", "duration", "PT1H1M1S"},
                               {"vUnsignedInt", "unsignedInt", "4000000000"},
                               {"vUnsignedLong", "unsignedLong", "9"},
                               {"vShort", "short", "-300"},
                               {"vUnsignedShort", "unsignedShort", "60000"},
                               {"vByte", "byte", "-100"},
                               {"vUnsignedByte", "unsignedByte", "200"},
                               {"vBoolean", "boolean", "true"},
                               {"vFloat", "float", "12345.679"},
                               {"vDouble", "double", "0.1"},
                               {"vDecimal", "decimal", "1234.56789"},
                               {"vString", "string", "a&lt;b &amp; c&gt;"},
                               {"vAnyURI", "anyURI", "http://soapinterop.org/"},
                               {"vQName", "QName", "xsd:int"},
                               {"vHexBinary", "hexBinary", "0ABCFF"},
                               {"vBase64Binary", "base64Binary", "Crz/"},
                               {"vDateTime", "dateTime", "2026-12-20T06:27:14Z"},
                               {"vDate", "date", "2026-12-20"},
                               {"vTime", "time", "06:27:14Z"}};

TEST(LiteralRequest, EveryValueTypeUntypedAndUnqualified) {
    AllValues values;
    std::string expected = kLiteralOpen;
    for (const Expected& e : kAllValues) expected += std::string("<") + e.name + ">" + e.text + "</" + e.name + ">";
    expected += kClose;
    std::string envelope = Write(PROVIDER_OBJECT_LITERAL, values.Params());
    EXPECT_TRUE(XmlEquivalent(expected, envelope));
    // These two searches look at the raw envelope text, so they hold whatever XmlEquivalent does
    // with attributes.
    EXPECT_EQ(envelope.find("encodingStyle"), std::string::npos);
    EXPECT_EQ(envelope.find("xsi:type"), std::string::npos);
}

// Same values as the literal test, but each element now names its type, for example <vInt
// xsi:type='xsd:int'>-5</vInt>.
TEST(EncodedRequest, EveryValueTypeTyped) {
    AllValues values;
    std::string expected = kEncodedOpen;
    for (const Expected& e : kAllValues)
        expected += std::string("<") + e.name + " xsi:type='xsd:" + e.type + "'>" + e.text + "</" + e.name + ">";
    expected += kClose;
    EXPECT_TRUE(XmlEquivalent(expected, Write(PROVIDER_FLAT_ENCODED, values.Params())));
}

// A literal array has no wrapper element: three ints become three inputIntegerArray elements, and
// the empty float array leaves no trace in the envelope.
TEST(LiteralRequest, ArraysAreRepeatedElementsAndEmptyIsNone) {
    const char* strings[] = {"a", "b"};
    int32_t ints[] = {1, 2, 3};
    Velt_Array stringArray{strings, 2}, intArray{ints, 3}, empty{nullptr, 0};
    std::string expected = std::string(kLiteralOpen) +
                           "<inputStringArray>a</inputStringArray><inputStringArray>b</inputStringArray>"
                           "<inputIntegerArray>1</inputIntegerArray><inputIntegerArray>2</inputIntegerArray>"
                           "<inputIntegerArray>3</inputIntegerArray>" +
                           kClose;
    EXPECT_TRUE(
        XmlEquivalent(expected, Write(PROVIDER_OBJECT_LITERAL, {Array("inputStringArray", &stringArray, SCHEMA_STRING),
                                                                Array("inputIntegerArray", &intArray, SCHEMA_INT),
                                                                Array("inputFloatArray", &empty, SCHEMA_FLOAT)})));
}

// Arrays of strings that go out as they are are laid out apart from those that need escapes,
// checks or nil: both ways give the same items, and a bad item still fails the message.
TEST(LiteralRequest, StringArraysOfEveryKindOfItem) {
    // The rows cover plain and empty strings, tab and newline, characters that need escapes, a
    // two-byte UTF-8 character, a null item between two others, and a character that XML 1.0
    // forbids.
    struct Case {
        std::vector<const char*> items;
        const char* expected;  // the items as sent; null: the request is refused
    } cases[] = {
        {{"", "a", "item 7"}, "<s></s><s>a</s><s>item 7</s>"},
        {{"tab\tand\nline"}, "<s>tab\tand\nline</s>"},
        {{"x", "a<b&c>"}, "<s>x</s><s>a&lt;b&amp;c&gt;</s>"},
        {{"\xc3\xa9", "x"}, "<s>\xc3\xa9</s><s>x</s>"},
        {{"a", nullptr, "b"}, "<s>a</s><s xsi:nil='true'/><s>b</s>"},
        {{"ok", "\x01"}, nullptr},
    };
    for (const Case& c : cases) {
        Velt_Array array{const_cast<char**>(c.items.data()), static_cast<int32_t>(c.items.size())};
        // A second array follows the one under test, so an item laid out with the wrong length
        // would also damage or displace the t element after it.
        const char* after[] = {"z"};
        Velt_Array next{after, 1};
        bool written = false;
        std::string envelope = Write(PROVIDER_OBJECT_LITERAL,
                                     {Array("s", &array, SCHEMA_STRING), Array("t", &next, SCHEMA_STRING)}, &written);
        // Stops the test on a mismatch, since comparing the envelope of a wrongly refused request
        // would say nothing useful. The item count helps to tell which row failed.
        ASSERT_EQ(written, c.expected != nullptr) << c.items.size();
        if (c.expected) {
            EXPECT_TRUE(XmlEquivalent(std::string(kLiteralOpen) + c.expected + "<t>z</t>" + kClose, envelope))
                << envelope;
        }
    }
}

// The count in arrayType includes null items: "a" and a null give xsd:string[2], the second sent
// as nil. Unlike in literal style, an empty array still gets its element, with size 0.
TEST(EncodedRequest, StringArrayIsSoapArrayOfItems) {
    const char* strings[] = {"a", nullptr};
    Velt_Array array{strings, 2}, empty{nullptr, 0};
    std::string expected = std::string(kEncodedOpen) +
                           "<varArray xsi:type='SOAP-ENC:Array' SOAP-ENC:arrayType='xsd:string[2]'>"
                           "<item xsi:type='xsd:string'>a</item><item xsi:type='xsd:string' xsi:nil='true'/></varArray>"
                           "<none xsi:type='SOAP-ENC:Array' SOAP-ENC:arrayType='xsd:string[0]'/>" +
                           kClose;
    EXPECT_TRUE(XmlEquivalent(expected, Write(PROVIDER_FLAT_ENCODED, {Array("varArray", &array, SCHEMA_STRING),
                                                                      Array("none", &empty, SCHEMA_STRING)})));
}

// Literal record callbacks, written the way the clients' callbacks write them.
struct Pair {
    char* varString;
    int32_t varInt;
    float varFloat;
    // Null ends the nesting. The callbacks recurse through this pointer, so a chain must not loop
    // back on itself.
    Pair* varStruct;
};

// The writer argument is a MessageWriter here, whereas the encoded callbacks receive a FlatWriter.
// A callback must therefore be paired with the matching style, since the cast from void* checks
// nothing.
int32_t WriteLiteralPair(void* record, void* writer, bool) {
    Pair* pair = static_cast<Pair*>(record);
    MessageWriter* w = static_cast<MessageWriter*>(writer);
    // The library has written the start tag up to its closing bracket, so this has to come before
    // any child element. The null pointer ends the list of text pieces.
    w->WriteText(">", nullptr);
    w->WriteElement("varString", &pair->varString, SCHEMA_STRING);
    w->WriteElement("varInt", &pair->varInt, SCHEMA_INT);
    w->WriteElement("varFloat", &pair->varFloat, SCHEMA_FLOAT);
    if (pair->varStruct) {
        // The bracket is left off on purpose: the recursive call writes it first, just as it does
        // for a start tag the library opened.
        w->WriteText("<varStruct", nullptr);
        WriteLiteralPair(pair->varStruct, writer, false);
        w->WriteText("</varStruct>", nullptr);
    }
    // Zero reports success. A nonzero result makes the whole request fail, as FailingWrite shows.
    return 0;
}
// Velt_Array is set up with just a pointer and a count, so the writer needs this size to step from
// one record to the next.
int32_t SizeofPair() { return sizeof(Pair); }

// Covers both ways a start tag is left open: structInput by the library and varStruct by the
// callback itself. The floats 1.5 and 2.5 are exact in binary, so their text is not in doubt.
TEST(LiteralRequest, RecordCallbackClosesTheStartTagTheLibraryOpened) {
    char inner[] = "inner", outer[] = "outer";
    Pair nested{inner, 2, 2.5f, nullptr};
    Pair record{outer, 1, 1.5f, &nested};
    std::string expected = std::string(kLiteralOpen) +
                           "<structInput><varString>outer</varString><varInt>1</varInt><varFloat>1.5</varFloat>"
                           "<varStruct><varString>inner</varString><varInt>2</varInt><varFloat>2.5</varFloat>"
                           "</varStruct></structInput>" +
                           kClose;
    EXPECT_TRUE(
        XmlEquivalent(expected, Write(PROVIDER_OBJECT_LITERAL, {Record("structInput", &record, WriteLiteralPair)})));
}

// The two records differ in every written field, so a wrong step size would show up as wrong
// content in the second structArray element.
TEST(LiteralRequest, RecordArrayIsOneElementPerRecordSteppedBySize) {
    char a[] = "a", b[] = "b";
    Pair records[2] = {{a, 1, 1, nullptr}, {b, 2, 2, nullptr}};
    Velt_Array array{records, 2};
    std::string expected =
        std::string(kLiteralOpen) +
        "<structArray><varString>a</varString><varInt>1</varInt><varFloat>1</varFloat></structArray>"
        "<structArray><varString>b</varString><varInt>2</varInt><varFloat>2</varFloat></structArray>" +
        kClose;
    EXPECT_TRUE(XmlEquivalent(
        expected, Write(PROVIDER_OBJECT_LITERAL, {Records("structArray", &array, WriteLiteralPair, SizeofPair)})));
}

// Encoded record callbacks through the flat table, as the flat client writes them.
int32_t WriteEncodedPair(void* record, void* writer, bool arrayElement) {
    Pair* pair = static_cast<Pair*>(record);
    // The flat interface is a table of functions plus an instance, and the instance has to be
    // passed as the first argument of each call.
    FlatWriter* w = static_cast<FlatWriter*>(writer);
    // The type depends on the data: a record that holds another is a SOAPStructStruct, the
    // innermost one a SOAPStruct.
    const char* type = pair->varStruct ? "SOAPStructStruct" : "SOAPStruct";
    // With a null namespace and prefix the start tag gets no xsi:type, and an array element is
    // then named after the type. Otherwise the namespace and its prefix produce
    // xsi:type='t:SOAPStruct', and the name comes from the parameter or from NameNextTypedStart.
    if (arrayElement)
        w->table->WriteTypedStart(w->instance, type, nullptr, nullptr);
    else
        w->table->WriteTypedStart(w->instance, type, kTypes, w->table->PrefixFor(w->instance, kTypes));
    w->table->WriteElement(w->instance, "varString", &pair->varString, SCHEMA_STRING);
    w->table->WriteElement(w->instance, "varInt", &pair->varInt, SCHEMA_INT);
    w->table->WriteElement(w->instance, "varFloat", &pair->varFloat, SCHEMA_FLOAT);
    if (pair->varStruct) {
        // Must directly precede the nested record, because the name goes to the next
        // WriteTypedStart, which is the first call the recursion makes.
        w->table->NameNextTypedStart(w->instance, "varStruct");
        WriteEncodedPair(pair->varStruct, writer, false);
    }
    // The end is given the type, not the element name. For the nested record, ending SOAPStruct
    // has to write </varStruct>, so the writer keeps track of the name it opened.
    w->table->WriteTypedEnd(w->instance, type);
    return 0;
}

// The outer element takes its name from the parameter and the inner one from NameNextTypedStart,
// while both take xsi:type from the type the callback passes.
TEST(EncodedRequest, RecordsAreTypedStartsNamedByParameterOrNextName) {
    char inner[] = "inner", outer[] = "outer";
    Pair nested{inner, 2, 2.5f, nullptr};
    Pair record{outer, 1, 1.5f, &nested};
    std::string expected =
        std::string(kEncodedOpen) +
        "<inputStruct xsi:type='t:SOAPStructStruct'><varString xsi:type='xsd:string'>outer</varString>"
        "<varInt xsi:type='xsd:int'>1</varInt><varFloat xsi:type='xsd:float'>1.5</varFloat>"
        "<varStruct xsi:type='t:SOAPStruct'><varString xsi:type='xsd:string'>inner</varString>"
        "<varInt xsi:type='xsd:int'>2</varInt><varFloat xsi:type='xsd:float'>2.5</varFloat></varStruct>"
        "</inputStruct>" +
        kClose;
    EXPECT_TRUE(
        XmlEquivalent(expected, Write(PROVIDER_FLAT_ENCODED, {Record("inputStruct", &record, WriteEncodedPair)})));
}

// The parameter name goes to the array element and the type name to each item. The array is
// declared as xsd:anyType[1], since the record type is known only to the callback.
TEST(EncodedRequest, ArrayElementRecordsAreUntypedAndNamedAfterTheirType) {
    char a[] = "a";
    Pair records[1] = {{a, 1, 1, nullptr}};
    Velt_Array array{records, 1};
    std::string expected =
        std::string(kEncodedOpen) +
        "<inputStructArray xsi:type='SOAP-ENC:Array' SOAP-ENC:arrayType='xsd:anyType[1]'>"
        "<SOAPStruct><varString xsi:type='xsd:string'>a</varString><varInt xsi:type='xsd:int'>1</varInt>"
        "<varFloat xsi:type='xsd:float'>1</varFloat></SOAPStruct></inputStructArray>" +
        kClose;
    EXPECT_TRUE(XmlEquivalent(
        expected, Write(PROVIDER_FLAT_ENCODED, {Records("inputStructArray", &array, WriteEncodedPair, SizeofPair)})));
}

// The record itself is the text to send. The parameter name wins over the type passed here, so the
// element is called p and "Raw" does not appear in the envelope.
int32_t WriteTextPieces(void* record, void* writer, bool) {
    FlatWriter* w = static_cast<FlatWriter*>(writer);
    w->table->WriteTypedStart(w->instance, "Raw", nullptr, nullptr);
    // The pieces go out unescaped, so "<a>" and "</a>" become real markup around the text. The
    // list has to end with a null pointer.
    w->table->WriteText(w->instance, "<a>", static_cast<const char*>(record), "</a>", nullptr);
    w->table->WriteTypedEnd(w->instance, "Raw");
    return 0;
}

TEST(EncodedRequest, FlatWriteTextForwardsEveryPiece) {
    char middle[] = "mid";
    std::string expected = std::string(kEncodedOpen) + "<p><a>mid</a></p>" + kClose;
    EXPECT_TRUE(XmlEquivalent(expected, Write(PROVIDER_FLAT_ENCODED, {Record("p", middle, WriteTextPieces)})));
}

// Leaves out the ">" that WriteLiteralPair starts with, so the start tag the library opened is
// never completed.
int32_t WriteWithoutClosingBracket(void*, void* writer, bool) {
    static_cast<MessageWriter*>(writer)->WriteElement("varInt", nullptr, SCHEMA_INT);
    return 0;
}
// Closes the start tag properly but then opens an element that nothing ends, which only a check of
// the finished markup can notice.
int32_t WriteUnbalanced(void*, void* writer, bool) {
    static_cast<MessageWriter*>(writer)->WriteText("><open>", nullptr);
    return 0;
}
// The markup is sound here, so the nonzero result alone must make the request fail.
int32_t FailingWrite(void*, void* writer, bool) {
    static_cast<MessageWriter*>(writer)->WriteText(">", nullptr);
    return 1;
}
// Reports success although WriteTypedEnd was never called for the start it wrote.
int32_t LeaveTypedStartOpen(void*, void* writer, bool) {
    FlatWriter* w = static_cast<FlatWriter*>(writer);
    w->table->WriteTypedStart(w->instance, "SOAPStruct", kTypes, w->table->PrefixFor(w->instance, kTypes));
    return 0;
}

TEST(Request, NothingMalformedIsWritten) {
    char* control = strdup("bell\x07");
    char* invalidUtf8 = strdup("\xff\xfe");
    // xsd:decimal has no way to write NaN, unlike xsd:float and xsd:double, so the value has to be
    // refused.
    double nan = NAN;
    int32_t value = 1;
    char record[] = "r";
    struct Bad {
        const char* what;
        PROVIDERTYPE style;
        Parameter parameter;
    };
    const Bad bad[] = {
        {"control character", PROVIDER_OBJECT_LITERAL, Value("s", &control, SCHEMA_STRING)},
        {"invalid UTF-8", PROVIDER_FLAT_ENCODED, Value("s", &invalidUtf8, SCHEMA_STRING)},
        {"decimal NaN", PROVIDER_OBJECT_LITERAL, Value("d", &nan, SCHEMA_DECIMAL)},
        {"unknown type code", PROVIDER_OBJECT_LITERAL, Value("x", &value, static_cast<XSDTYPETag>(99))},
        {"name that is no XML name", PROVIDER_OBJECT_LITERAL, Value("a b", &value, SCHEMA_INT)},
        {"record start tag never closed", PROVIDER_OBJECT_LITERAL, Record("r", record, WriteWithoutClosingBracket)},
        {"raw markup left open", PROVIDER_OBJECT_LITERAL, Record("r", record, WriteUnbalanced)},
        {"write callback failed", PROVIDER_OBJECT_LITERAL, Record("r", record, FailingWrite)},
        {"typed start never ended", PROVIDER_FLAT_ENCODED, Record("r", record, LeaveTypedStartOpen)},
    };
    for (const Bad& b : bad) {
        // Starts as true so that the false checked below can only come from Write.
        bool written = true;
        // A refusal must be silent. Each capture is ended by the GetCapturedStderr call below,
        // which has to happen before the next round starts a new one.
        testing::internal::CaptureStderr();
        std::string envelope = Write(b.style, {b.parameter}, &written);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << b.what << ": the self-check printed";
        EXPECT_FALSE(written) << b.what;
        // A refused request must leave nothing behind, not even the part written before the
        // problem was found.
        EXPECT_TRUE(envelope.empty()) << b.what;
    }
    // Freed only after the loop, because the parameters in the table point at these two variables.
    free(control);
    free(invalidUtf8);
}

// A null string is a valid address holding a null char*, whereas a null record is a null address.
// Both are sent as nil.
TEST(Request, NullStringsAndRecordsAreNilAndNoParametersIsAnEmptyOperation) {
    char* none = nullptr;
    std::string expected = std::string(kLiteralOpen) + "<inputString xsi:nil='true'/>" + kClose;
    EXPECT_TRUE(XmlEquivalent(expected, Write(PROVIDER_OBJECT_LITERAL, {Value("inputString", &none, SCHEMA_STRING)})));
    // The expected text uses prefix e and leaves out the unused xsi declaration, so this
    // comparison depends on namespaces rather than on prefixes.
    EXPECT_TRUE(XmlEquivalent(
        "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><m:echo xmlns:m='http://soapinterop.org/'/>"
        "</e:Body></e:Envelope>",
        Write(PROVIDER_OBJECT_LITERAL, {})));
    std::string encoded = std::string(kEncodedOpen) +
                          "<inputString xsi:type='xsd:string' xsi:nil='true'/><inputStruct xsi:nil='true'/>" + kClose;
    // WriteEncodedPair would dereference the null record, so the library has to write the nil
    // element without calling it. That is also why inputStruct has no xsi:type while the null
    // string keeps its own.
    EXPECT_TRUE(
        XmlEquivalent(encoded, Write(PROVIDER_FLAT_ENCODED, {Value("inputString", &none, SCHEMA_STRING),
                                                             Record("inputStruct", nullptr, WriteEncodedPair)})));
}

}  // namespace
}  // namespace velt
