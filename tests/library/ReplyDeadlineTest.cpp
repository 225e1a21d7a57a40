// VELT_TIMEOUT bounds the whole operation: the reads of a reply that take it past the
// deadline fail, saying so, while the same reply read in time is read whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "ScriptedCallTest.h"
#include "TestRecords.h"

namespace velt::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecords = 5000;

// An echoStructArray reply in the encoded style whose records are all multi-reference
// values, as toolkits that serialise a graph send them.
std::string MultiReferenceStructArray() {
    std::string items, values;
    for (int i = 0; i < kRecords; ++i) {
        const std::string id = "id" + std::to_string(i);
        items += "<item href=\"#" + id + "\"/>";
        values += "<multiRef id=\"" + id + "\" xsi:type=\"ns2:SOAPStruct\"><varString xsi:type=\"xsd:string\">s" +
                  std::to_string(i) + "</varString><varInt xsi:type=\"xsd:int\">" + std::to_string(i) +
                  "</varInt><varFloat xsi:type=\"xsd:float\">0.5</varFloat></multiRef>";
    }
    return Envelope(
        "<ns1:echoStructArrayResponse xmlns:ns1=\"http://soapinterop.org/\">"
        "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"ns2:SOAPStruct[" +
        std::to_string(kRecords) + "]\">" + items + "</return></ns1:echoStructArrayResponse>" + values);
}

// A read callback that takes its time over each record, as one doing work of its own would.
int32_t SlowEncodedStructRead(void* record, void* reader) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    return reinterpret_cast<ReadCallback>(EncodedStruct().read)(record, reader);
}

class ReplyDeadlineTest : public ScriptedCallTest {
protected:
    // Invokes echoStructArray in the encoded style, answered by `reply`.
    void Receive(const std::string& reply, PROVIDERTYPE style = PROVIDER_FLAT_ENCODED) {
        m_server.Enqueue(ScriptedReply::Xml(reply));
        ASSERT_EQ(m_call.Initialize(style, 0), 0);
        m_call.SetOperation("echoStructArray", kOperationsNs);
        ASSERT_EQ(m_call.Invoke(), 0);
        ASSERT_EQ(m_call.CheckMessage("echoStructArrayResponse", kOperationsNs), 0);
    }

    // The records of the reply, read with `read` as the record read callback.
    Velt_Array ReadRecords(void* read) {
        const RecordCallbacks encoded = EncodedStruct();
        return m_call.GetCmplxArray(read, encoded.create, encoded.release, encoded.size, "return", nullptr);
    }
};

TEST_F(ReplyDeadlineTest, ReadingPastTheDeadlineFailsSayingSo) {
    m_environment.Set("VELT_TIMEOUT", "0.5");
    const Clock::time_point started = Clock::now();
    Receive(MultiReferenceStructArray());
    // Read whole, the records would take 2.5 s at least.
    const Velt_Array records = ReadRecords(reinterpret_cast<void*>(&SlowEncodedStructRead));
    const Clock::duration taken = Clock::now() - started;
    EXPECT_EQ(records.elements, nullptr);
    EXPECT_EQ(records.count, 0);
    EXPECT_STREQ(m_call.LastFailureReason(), "the time allowed ran out");
    EXPECT_LT(taken, std::chrono::seconds(5)) << "the reads stop soon after the deadline";
    m_call.UnInitialize();
    EXPECT_STREQ(m_call.LastFailureReason(), "the time allowed ran out");
}

TEST_F(ReplyDeadlineTest, TheSameReplyReadInTimeIsReadWhole) {
    m_environment.Set("VELT_TIMEOUT", "5");
    Receive(MultiReferenceStructArray());
    const Velt_Array records = ReadRecords(EncodedStruct().read);
    ASSERT_EQ(records.count, kRecords);
    const auto* read = static_cast<const TestStruct*>(records.elements);
    EXPECT_STREQ(read[kRecords - 1].varString, ("s" + std::to_string(kRecords - 1)).c_str());
    EXPECT_EQ(read[kRecords - 1].varInt, kRecords - 1);
    Release(EncodedStruct(), records.elements, true, records.count);
    m_call.UnInitialize();
    EXPECT_STREQ(m_call.LastFailureReason(), "");
}

// Every kind of read looks at the clock: the first one after the deadline fails.
TEST_F(ReplyDeadlineTest, EachKindOfReadFailsOnceTheTimeHasRunOut) {
    m_environment.Set("VELT_TIMEOUT", "0.2");
    const RecordCallbacks literal = LiteralStruct();
    const std::function<bool(Call&)> reads[] = {
        [](Call& call) {
            char* text = call.GetElementAsString("word", nullptr);
            std::free(text);
            return text == nullptr;
        },
        [](Call& call) { return call.GetElementAsInt("number", nullptr) == 0; },
        [](Call& call) { return call.GetAttributeAsInt("size", nullptr) == 0; },
        [](Call& call) { return call.GetBasicArray(SCHEMA_INT, "number", nullptr).elements == nullptr; },
        [&literal](Call& call) {
            void* record = call.GetCmplxObject(literal.read, literal.create, literal.release, "structReturn", "");
            Release(literal, record);
            return record == nullptr;
        },
        [&literal](Call& call) {
            const Velt_Array records =
                call.GetCmplxArray(literal.read, literal.create, literal.release, literal.size, "structReturn", "");
            Release(literal, records.elements, true, records.count);
            return records.elements == nullptr;
        },
    };
    for (const auto& read : reads) {
        Receive(
            Response("echoStructArray",
                     "<word>a</word><number size=\"1\">7</number>"
                     "<structReturn><varString>s</varString><varInt>1</varInt><varFloat>1</varFloat></structReturn>"),
            PROVIDER_OBJECT_LITERAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(read(m_call));
        EXPECT_STREQ(m_call.LastFailureReason(), "the time allowed ran out");
        m_call.UnInitialize();
    }
}

}  // namespace
}  // namespace velt::test
