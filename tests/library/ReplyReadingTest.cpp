// Reading results through Call from replies written the way other toolkits write them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ScriptedCallTest.h"
#include "TestRecords.h"
#include "Times.h"

namespace velt::test {
namespace {

// Tests share one pattern: Receive leaves m_call open on a checked reply, the test reads values
// from it by element name, and TearDown closes it. What a read returns on the heap belongs to the
// test, which frees it.
class ReplyReadingTest : public ScriptedCallTest {
protected:
    // Invokes an operation "echoValue" answered by `results`, and checks its wrapper.
    void Receive(PROVIDERTYPE style, const std::string& results) {
        // The reply has to be queued before Invoke, since Invoke sends the request and takes in
        // the answer.
        m_server.Enqueue(ScriptedReply::Xml(Response("echoValue", results)));
        ASSERT_EQ(m_call.Initialize(style, 0), 0);
        m_call.SetOperation("echoValue", kOperationsNs);
        ASSERT_EQ(m_call.Invoke(), 0);
        ASSERT_EQ(m_call.CheckMessage("echoValueResponse", kOperationsNs), 0);
    }
    // The call is closed while the server still runs, because the base TearDown stops it. gtest
    // also runs this after a failed ASSERT, so a test that stops early is closed too.
    void TearDown() override {
        m_call.UnInitialize();
        ScriptedCallTest::TearDown();
    }

    // Copies the returned text and frees the original, so callers have nothing to release. A null
    // result becomes "<null>", which keeps a missing element distinct from an empty one.
    std::string String(const char* name) {
        char* text = m_call.GetElementAsString(name, nullptr);
        std::string copy = text != nullptr ? text : "<null>";
        std::free(text);
        return copy;
    }
};

TEST_F(ReplyReadingTest, SimpleValuesInTheirAcceptedForms) {
    Receive(PROVIDER_OBJECT_LITERAL,
            "<text>a &amp; <![CDATA[<b>]]> &#233;</text>"
            "<spaced>\n  42 \t</spaced><tooBig>2147483648</tooBig>"
            "<exponent>1.5E2</exponent><negativeInfinity>-INF</negativeInfinity><notANumber>NaN</notANumber>"
            "<shortest>12345.679</shortest><decimal>+1234.5678900</decimal>"
            "<one>1</one><zero>0</zero><false>false</false>"
            "<offset>2001-02-03T04:05:06.789+01:30</offset><noZone>2001-02-03T04:05:06</noZone>"
            "<base64>aGVs\n bG8=</base64><badBase64>aGVs*bG8=</badBase64>"
            "<hex>00abFF</hex><oddHex>ABC</oddHex>");

    // An entity, a CDATA section and a character reference come back as one string. &#233; is
    // U+00E9, which is the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(String("text"), "a & <b> \xc3\xa9");
    // No element has this name. The read gives null, and the reads after it still find their
    // elements.
    EXPECT_EQ(String("absent"), "<null>");
    EXPECT_EQ(m_call.GetElementAsInt("spaced", nullptr), 42);
    // 2147483648 is one more than an int32_t can hold. The expected result is 0, not a value
    // wrapped round to -2147483648.
    EXPECT_EQ(m_call.GetElementAsInt("tooBig", nullptr), 0);
    EXPECT_FLOAT_EQ(m_call.GetElementAsFloat("exponent", nullptr), 150.0f);
    EXPECT_EQ(m_call.GetElementAsFloat("negativeInfinity", nullptr), -INFINITY);
    // NaN is unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(m_call.GetElementAsFloat("notANumber", nullptr)));
    // The comparison is exact on purpose: the text must give the very float that the compiler
    // makes of 12345.679f, not a neighbour of it.
    EXPECT_EQ(m_call.GetElementAsFloat("shortest", nullptr), 12345.679f);
    EXPECT_DOUBLE_EQ(m_call.GetElementAsDecimal("decimal", nullptr), 1234.56789);
    EXPECT_EQ(m_call.GetElementAsBoolean("one", nullptr), 1);
    EXPECT_EQ(m_call.GetElementAsBoolean("zero", nullptr), 0);
    EXPECT_EQ(m_call.GetElementAsBoolean("false", nullptr), 0);

    // 04:05:06 at +01:30 is 02:35:06 UTC, a Saturday, day 33 of the year.
    const tm offset = m_call.GetElementAsDateTime("offset", nullptr);
    EXPECT_EQ(TimeFields(offset), TimeFields(UtcTime(2001, 2, 3, 2, 35, 6)));
    // tm_wday counts from Sunday as 0, so Saturday is 6.
    EXPECT_EQ(offset.tm_wday, 6);
    // tm_yday counts from 0: the 31 days of January plus 2 make 33 for 3 February.
    EXPECT_EQ(offset.tm_yday, 33);
    const tm noZone = m_call.GetElementAsDateTime("noZone", nullptr);
    // Without a zone there is no offset to apply, and the hour and minute stay as they were
    // written.
    EXPECT_EQ(noZone.tm_hour, 4);
    EXPECT_EQ(noZone.tm_min, 5);

    const xsd__base64Binary base64 = m_call.GetElementAsBase64Binary("base64", nullptr);
    // The line break inside the text is skipped: aGVs gives "hel" and bG8= gives "lo", 5 bytes
    // together. ASSERT stops the test on another size, so memcmp does not read past the buffer.
    ASSERT_EQ(base64.size, 5);
    EXPECT_EQ(std::memcmp(base64.data, "hello", 5), 0);
    std::free(base64.data);
    // An asterisk is outside the base64 alphabet. The whole value is refused, without keeping the
    // valid part before it, so there is no buffer to free.
    const xsd__base64Binary badBase64 = m_call.GetElementAsBase64Binary("badBase64", nullptr);
    EXPECT_EQ(badBase64.size, 0);
    EXPECT_EQ(badBase64.data, nullptr);
    const xsd__hexBinary hex = m_call.GetElementAsHexBinary("hex", nullptr);
    ASSERT_EQ(hex.size, 3);
    // Both letter cases are accepted as hex digits. The first byte is zero, which would end a
    // string comparison at once, hence memcmp with a length.
    EXPECT_EQ(std::memcmp(hex.data, "\x00\xab\xff", 3), 0);
    std::free(hex.data);
    // Three digits do not make whole bytes, so the result is empty here as well.
    const xsd__hexBinary oddHex = m_call.GetElementAsHexBinary("oddHex", nullptr);
    EXPECT_EQ(oddHex.size, 0);
    EXPECT_EQ(oddHex.data, nullptr);
}

// The literal style has no element around an array: its items are the repeated elements of one
// name, so "number" appears three times for an array of three.
TEST_F(ReplyReadingTest, ArraysAndRecordsInTheLiteralStyle) {
    Receive(PROVIDER_OBJECT_LITERAL,
            "<number>1</number><number>-2</number><number>3</number>"
            "<word>a</word><word></word>"
            // Members in any order, as an xsd:all schema allows.
            "<structReturn><varFloat>0.5</varFloat><varString>s</varString><varInt>7</varInt></structReturn>"
            "<many><varString>x</varString><varInt>1</varInt><varFloat>1</varFloat></many>"
            "<many><varString>y</varString><varInt>2</varInt><varFloat>2</varFloat></many>");

    const Velt_Array numbers = m_call.GetBasicArray(SCHEMA_INT, "number", nullptr);
    ASSERT_EQ(numbers.count, 3);
    const auto* values = static_cast<const int32_t*>(numbers.elements);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], -2);
    EXPECT_EQ(values[2], 3);
    std::free(numbers.elements);

    const Velt_Array words = m_call.GetBasicArray(SCHEMA_STRING, "word", nullptr);
    // The empty second element counts as an item and becomes an empty string, not null.
    ASSERT_EQ(words.count, 2);
    auto** strings = static_cast<char**>(words.elements);
    EXPECT_STREQ(strings[0], "a");
    EXPECT_STREQ(strings[1], "");
    // Each string is an allocation of its own, so the strings go first and the block of pointers
    // after them.
    for (int i = 0; i < words.count; ++i) std::free(strings[i]);
    std::free(words.elements);

    const RecordCallbacks literal = LiteralStruct();
    // varFloat comes first in this reply although the read callback asks for varString first, so
    // members must be found by name and not by position.
    auto* record = static_cast<TestStruct*>(
        m_call.GetCmplxObject(literal.read, literal.create, literal.release, "structReturn", ""));
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->varString, "s");
    EXPECT_EQ(record->varInt, 7);
    EXPECT_FLOAT_EQ(record->varFloat, 0.5f);
    Release(literal, record);

    const Velt_Array many =
        m_call.GetCmplxArray(literal.read, literal.create, literal.release, literal.size, "many", "");
    ASSERT_EQ(many.count, 2);
    const auto* records = static_cast<TestStruct*>(many.elements);
    EXPECT_STREQ(records[0].varString, "x");
    EXPECT_STREQ(records[1].varString, "y");
    EXPECT_EQ(records[1].varInt, 2);
    // The array flag and the count make the callback free the strings of both records before the
    // block that holds them.
    Release(literal, many.elements, true, many.count);
}

// The wrapper holds only a reference, href="#id0", and the record itself stands after the wrapper
// under id="id0". Receive is not used, as it puts its results inside the wrapper.
TEST_F(ReplyReadingTest, MultiReferenceRecordInTheEncodedStyle) {
    m_server.Enqueue(ScriptedReply::Xml(
        Envelope("<ns1:echoValueResponse xmlns:ns1=\"http://soapinterop.org/\""
                 " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                 "<return href=\"#id0\"/></ns1:echoValueResponse>"
                 "<multiRef id=\"id0\" xsi:type=\"ns2:SOAPStruct\" xmlns:ns2=\"http://soapinterop.org/xsd\">"
                 "<varString xsi:type=\"xsd:string\">shared</varString><varInt xsi:type=\"xsd:int\">3</varInt>"
                 "<varFloat xsi:type=\"xsd:float\">2.5</varFloat></multiRef>")));
    ASSERT_EQ(m_call.Initialize(PROVIDER_FLAT_ENCODED, 0), 0);
    m_call.SetOperation("echoValue", kOperationsNs);
    ASSERT_EQ(m_call.Invoke(), 0);
    // The Body holds more than the wrapper: the multi-reference value follows it.
    ASSERT_EQ(m_call.CheckMessage("echoValueResponse", kOperationsNs), 0);
    const RecordCallbacks encoded = EncodedStruct();
    // Neither a name nor a namespace is given here. The record is reached by following the
    // reference from the return element to the multiRef element.
    auto* record = static_cast<TestStruct*>(
        m_call.GetCmplxObject(encoded.read, encoded.create, encoded.release, nullptr, nullptr));
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->varString, "shared");
    EXPECT_EQ(record->varInt, 3);
    EXPECT_FLOAT_EQ(record->varFloat, 2.5f);
    Release(encoded, record);
}

}  // namespace
}  // namespace velt::test
