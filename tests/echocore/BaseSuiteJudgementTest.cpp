// How the base suite tests judge an answer: each test run over a proxy whose mock Call
// answers as a server might, its printed lines compared. Answers the test must not release
// live in static storage, so that releasing one shows under AddressSanitizer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BaseSuiteTests.h"
#include "MockCall.h"

namespace velt::test {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

struct Answer {
    const char* what;
    std::function<void(NiceMock<MockCall>&)> answer;  // sets up the mock's reply
    std::string verdicts;                             // what the test prints after its invoking line
};

// Runs `test` over a call that goes through and answers as `answer` sets up; gives its output.
std::string Printed(void (*test)(BaseEchoProxy&), const Answer& answer) {
    auto* call = new NiceMock<MockCall>;
    ON_CALL(*call, Initialize(_, _)).WillByDefault(Return(0));
    ON_CALL(*call, Invoke()).WillByDefault(Return(0));
    ON_CALL(*call, CheckMessage(_, _)).WillByDefault(Return(0));
    answer.answer(*call);
    BaseEchoProxy proxy(call, "http://127.0.0.1:9/velt/baseDL");
    testing::internal::CaptureStdout();
    test(proxy);
    return testing::internal::GetCapturedStdout();
}

void ExpectVerdicts(void (*test)(BaseEchoProxy&), const std::string& invoking, const std::vector<Answer>& answers) {
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.what);
        EXPECT_EQ(Printed(test, answer), invoking + answer.verdicts);
    }
}

char* g_strings[] = {nullptr, nullptr, nullptr};

TEST(BaseSuiteJudgement, StringArrayOfAnotherShapeFailsAndIsLeftAlone) {
    ExpectVerdicts(RunEchoStringArrayTest, "invoking echoStringArray...\n",
                   {{"three elements",
                     [](NiceMock<MockCall>& call) {
                         ON_CALL(call, GetBasicArray(_, _, _)).WillByDefault(Return(Velt_Array{g_strings, 3}));
                     },
                     "failed\nfailed\nDone\n"},
                    {"no element block",
                     [](NiceMock<MockCall>& call) {
                         ON_CALL(call, GetBasicArray(_, _, _)).WillByDefault(Return(Velt_Array{nullptr, 2}));
                     },
                     "failed\nfailed\nDone\n"}});
}

TEST(BaseSuiteJudgement, FloatAndDecimalMustExceedTheirBoundsStrictly) {
    auto floatAnswer = [](float value) {
        return
            [value](NiceMock<MockCall>& call) { ON_CALL(call, GetElementAsFloat(_, _)).WillByDefault(Return(value)); };
    };
    ExpectVerdicts(RunEchoFloatTest, "invoking echoFloat...\n",
                   {{"the value sent", floatAnswer(1.4214f), "successful\n"},
                    {"exactly 1.42", floatAnswer(1.42f), "failed\n"},
                    {"NaN", floatAnswer(std::nanf("")), "failed\n"}});

    auto decimalAnswer = [](double value) {
        return [value](NiceMock<MockCall>& call) {
            ON_CALL(call, GetElementAsDecimal(_, _)).WillByDefault(Return(value));
        };
    };
    ExpectVerdicts(RunEchoDecimalTest, "invoking echoDecimal...\n",
                   {{"the value sent", decimalAnswer(1234.56789), "successful\n"},
                    {"exactly 1234.56", decimalAnswer(1234.56), "failed\n"}});
}

TEST(BaseSuiteJudgement, DateMustMatchInAllNineFields) {
    // The answer is the time sent, changed by `change`.
    auto dateAnswer = [](void (*change)(tm&)) {
        return [change](NiceMock<MockCall>& call) {
            auto sent = std::make_shared<tm>();
            ON_CALL(call, AddParameter(_, _, SCHEMA_DATETIME))
                .WillByDefault([sent](void* value, const char*, XSDTYPETag) { *sent = *static_cast<tm*>(value); });
            ON_CALL(call, GetElementAsDateTime(_, _)).WillByDefault([sent, change](const char*, const char*) {
                tm echoed = *sent;
                change(echoed);
                return echoed;
            });
        };
    };
    ExpectVerdicts(RunEchoDateTest, "invoking echoDate...\n",
                   {{"unchanged", dateAnswer([](tm&) {}), "successful\n"},
                    {"day of the week", dateAnswer([](tm& t) { t.tm_wday = (t.tm_wday + 1) % 7; }), "failed\n"},
                    {"day of the year", dateAnswer([](tm& t) { t.tm_yday = (t.tm_yday + 1) % 365; }), "failed\n"},
                    {"daylight flag", dateAnswer([](tm& t) { t.tm_isdst = 1; }), "failed\n"}});
}

unsigned char g_bytesWithNul[68] = "before a nul";

TEST(BaseSuiteJudgement, BinaryAnswerIsShownByteForByte) {
    std::string shown(reinterpret_cast<const char*>(g_bytesWithNul), sizeof g_bytesWithNul);
    ExpectVerdicts(RunEchoBase64Test, "invoking echoBase64...\n",
                   {{"the size sent, a nul inside",
                     [](NiceMock<MockCall>& call) {
                         ON_CALL(call, GetElementAsBase64Binary(_, _))
                             .WillByDefault(Return(xsd__base64Binary{g_bytesWithNul, sizeof g_bytesWithNul}));
                     },
                     "successful\nReturned String :\n" + shown + "\n"},
                    {"another size",
                     [](NiceMock<MockCall>& call) {
                         ON_CALL(call, GetElementAsBase64Binary(_, _))
                             .WillByDefault(Return(xsd__base64Binary{g_bytesWithNul, 67}));
                     },
                     "failed\n"}});
}

TEST(BaseSuiteJudgement, VoidFailsWhenTheCallFails) {
    ExpectVerdicts(
        RunEchoVoidTest, "invoking echoVoid...\n",
        {{"answered", [](NiceMock<MockCall>&) {}, "successful\n"},
         {"no reply", [](NiceMock<MockCall>& call) { ON_CALL(call, Invoke()).WillByDefault(Return(1)); }, "failed\n"},
         {"a fault", [](NiceMock<MockCall>& call) { ON_CALL(call, CheckMessage(_, _)).WillByDefault(Return(1)); },
          "failed\n"}});
}

}  // namespace
}  // namespace velt::test
