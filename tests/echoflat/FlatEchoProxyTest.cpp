// The flat proxy's call cycles, seen through a recording call table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FlatEchoProxy.h"
#include "RecordingTables.h"

namespace {

const std::string kNull = "null";
const std::string kOperationsNs = Describe("http://soapinterop.org/");

// What an operation gave back, as text: the record address or "null", or the three outputs.
using Outcome = std::string;

// The outputs start with values that the scripted call does not deliver, so an output the
// operation left alone can be told from one it set.
constexpr float kUntouchedFloat = -1.5f;
constexpr int32_t kUntouchedInteger = -7;
char kUntouchedString[] = "untouched";

// One operation as data: how to run it and which table calls and outcomes to expect. The tests
// below all loop over the same cases, so an operation added to Operations() is covered by each of
// them.
struct OperationCase {
    const char* name;
    std::function<Outcome(FlatCall*)> run;
    // Expected between the prologue and the Invoke entry, position 4, in this order.
    std::vector<TableCall> parameters;
    // Expected only after both Invoke and CheckMessage have succeeded.
    std::vector<TableCall> results;
    Outcome delivered;  // the outcome once the scripted results come back
    Outcome failed;     // the outcome of a failed call
};

// Static objects, so the addresses written into the expected texts stay valid for the whole run.
// g_echoedRecord serves as the result of each record operation whatever its type, because the
// tests compare only its address.
SOAPStruct g_struct{};
SOAPStructStruct g_structStruct{};
SOAPArrayStruct g_arrayStruct{};
SOAPStruct g_echoedRecord{};
char g_echoedString[] = "echoed";

Outcome RunStructAsSimpleTypes(FlatCall* call) {
    float outputFloat = kUntouchedFloat;
    int32_t outputInteger = kUntouchedInteger;
    char* outputString = kUntouchedString;
    FlatEchoStructAsSimpleTypes(call, &g_struct, &outputFloat, &outputInteger, &outputString);
    // The string is compared by address, not by content. All three outputs must be unchanged: if a
    // failed call set just one of them, the text below would be returned and would not match
    // "untouched".
    if (outputFloat == kUntouchedFloat && outputInteger == kUntouchedInteger && outputString == kUntouchedString) {
        return "untouched";
    }
    // std::to_string prints six decimals, so the scripted 12345.5 and 5000 give "12345.500000 5000
    // " followed by the described string.
    return std::to_string(outputFloat) + " " + std::to_string(outputInteger) + " " + Describe(outputString);
}

TableCall CmplxParameter(void* record, const std::string& write, const std::string& release) {
    return {8, {Describe(record), write, release, Describe("inputStruct"), kNull}};
}

TableCall ResultRecord(const std::string& read, const std::string& create, const std::string& release) {
    return {56, {read, create, release, kNull, kNull}};
}

// Parameters and results are listed in the order the proxy must use, since the recorded calls are
// compared as a sequence.
std::vector<OperationCase> Operations() {
    std::string echoed = Describe(static_cast<void*>(&g_echoedRecord));
    return {
        {"echoStructAsSimpleTypes",
         RunStructAsSimpleTypes,
         {CmplxParameter(&g_struct, DescribeCallback(WriteSOAPStruct), DescribeCallback(FreeSOAPStruct))},
         {{22, {Describe("outputFloat"), kNull}},
          {12, {Describe("outputInteger"), kNull}},
          {25, {Describe("outputString"), kNull}}},
         std::to_string(12345.5f) + " 5000 " + Describe(static_cast<char*>(g_echoedString)),
         "untouched"},
        {"echoSimpleTypesAsStruct",
         [](FlatCall* call) { return Describe(FlatEchoSimpleTypesAsStruct(call, 12345.5f, 5000, "text")); },
         {{11, {"float 12345.5", Describe("inputFloat"), "3"}},
          {11, {"int 5000", Describe("inputInteger"), "2"}},
          {11, {"string \"text\"", Describe("inputString"), "4"}}},
         {ResultRecord(DescribeCallback(ReadSOAPStruct), DescribeCallback(NewSOAPStruct),
                       DescribeCallback(FreeSOAPStruct))},
         echoed,
         "null"},
        {"echoNestedStruct",
         [](FlatCall* call) { return Describe(FlatEchoNestedStruct(call, &g_structStruct)); },
         {CmplxParameter(&g_structStruct, DescribeCallback(WriteSOAPStructStruct),
                         DescribeCallback(FreeSOAPStructStruct))},
         {ResultRecord(DescribeCallback(ReadSOAPStructStruct), DescribeCallback(NewSOAPStructStruct),
                       DescribeCallback(FreeSOAPStructStruct))},
         echoed,
         "null"},
        {"echoNestedArray",
         [](FlatCall* call) { return Describe(FlatEchoNestedArray(call, &g_arrayStruct)); },
         {CmplxParameter(&g_arrayStruct, DescribeCallback(WriteSOAPArrayStruct),
                         DescribeCallback(FreeSOAPArrayStruct))},
         {ResultRecord(DescribeCallback(ReadSOAPArrayStruct), DescribeCallback(NewSOAPArrayStruct),
                       DescribeCallback(FreeSOAPArrayStruct))},
         echoed,
         "null"},
    };
}

// The calls before the first parameter. Position 3 is Initialize and has to come first, because
// its failure ends the operation. For echoNestedStruct, position 1 gets "cgroupB#echoNestedStruct"
// and position 6 the bare name with the operations namespace.
std::vector<TableCall> Prologue(const OperationCase& operation) {
    std::string name = operation.name;
    return {{3, {"1", "0"}},
            {1, {"0", Describe(("cgroupB#" + name).c_str())}},
            {0, {"0"}},
            {6, {Describe(name.c_str()), kOperationsNs}}};
}

// The response element is the operation name plus "Response", for example
// echoNestedStructResponse.
TableCall CheckMessage(const OperationCase& operation) {
    return {59, {Describe((std::string(operation.name) + "Response").c_str()), kOperationsNs}};
}

std::vector<TableCall> Concatenated(std::initializer_list<std::vector<TableCall>> parts) {
    std::vector<TableCall> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A fresh recording, and a call that succeeds and gives back the echoed values.
void ScriptSuccessfulCall() {
    // Resetting comes first because it also clears the scripted results; values set before it
    // would be lost.
    ResetRecording();
    CallResults& results = ScriptedCallResults();
    results.elementFloat = 12345.5f;
    results.elementInt = 5000;
    // Points at a static array, so whoever receives it must not free it.
    results.elementString = g_echoedString;
    results.cmplxObject = &g_echoedRecord;
}

class FlatEchoProxy : public ::testing::Test {
protected:
    void SetUp() override { ScriptSuccessfulCall(); }
};

// On success the order is prologue, parameters, Invoke, CheckMessage, results and finally entry 5,
// which ends the cycle.
TEST_F(FlatEchoProxy, RunsTheWholeCycleThroughTheTablePositions) {
    for (const OperationCase& operation : Operations()) {
        SCOPED_TRACE(operation.name);
        // Scripted again for each operation, as the recording otherwise keeps the calls of the one
        // before.
        ScriptSuccessfulCall();
        EXPECT_EQ(operation.run(RecordingFlatCall()), operation.delivered);
        EXPECT_EQ(RecordedCalls(), Concatenated({Prologue(operation),
                                                 operation.parameters,
                                                 {{4, {}}, CheckMessage(operation)},
                                                 operation.results,
                                                 {{5, {}}}}));
    }
}

TEST_F(FlatEchoProxy, InitializeFailingEndsTheOperationAtOnce) {
    for (const OperationCase& operation : Operations()) {
        SCOPED_TRACE(operation.name);
        ScriptSuccessfulCall();
        ScriptedCallResults().initialize = 1;
        EXPECT_EQ(operation.run(RecordingFlatCall()), operation.failed);
        // Initialize is the only call expected: neither the rest of the prologue nor the closing
        // entry 5 may follow it.
        EXPECT_EQ(RecordedCalls(), (std::vector<TableCall>{{3, {"1", "0"}}}));
    }
}

// Exactly one of the two statuses is set to 1 in each round, after the script has reset both.
TEST_F(FlatEchoProxy, InvokeOrCheckFailingSkipsTheResultsButUninitializes) {
    for (bool invokeFails : {true, false}) {
        for (const OperationCase& operation : Operations()) {
            SCOPED_TRACE(std::string(operation.name) + (invokeFails ? ", Invoke fails" : ", CheckMessage fails"));
            ScriptSuccessfulCall();
            (invokeFails ? ScriptedCallResults().invoke : ScriptedCallResults().checkMessage) = 1;
            EXPECT_EQ(operation.run(RecordingFlatCall()), operation.failed);
            // Invoke is recorded even when it fails, while CheckMessage is expected only if Invoke
            // succeeded. Either way the results are missing and entry 5 still closes the call.
            std::vector<TableCall> sent{{4, {}}};
            if (!invokeFails) sent.push_back(CheckMessage(operation));
            EXPECT_EQ(RecordedCalls(), Concatenated({Prologue(operation), operation.parameters, sent, {{5, {}}}}));
        }
    }
}

// A null call must give the same outcome as a failed one, so the three simple outputs stay
// untouched and the record operations return null.
TEST_F(FlatEchoProxy, NoFlatCallMeansNoResultAndNoCrash) {
    for (const OperationCase& operation : Operations()) {
        EXPECT_EQ(operation.run(nullptr), operation.failed) << operation.name;
    }
    // SetUp emptied the list and the loop does not reset it, so a call recorded by any of the
    // operations would still show here.
    EXPECT_TRUE(RecordedCalls().empty());
}

}  // namespace
