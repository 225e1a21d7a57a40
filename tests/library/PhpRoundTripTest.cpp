// Round trips through an independent peer: PHP's SoapServer loaded with the project's WSDL
// files, in both styles.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <velt/Call.h>
#include "ScopedEnvironment.h"
#include "ServerProcess.h"
#include "TestRecords.h"
#include "Times.h"

namespace velt::test {
namespace {

constexpr const char* kOperations = "http://soapinterop.org/";
constexpr const char* kTypes = "http://soapinterop.org/xsd";

// One PHP server serves a whole suite, while each test gets its own environment and its own Call
// objects. The derived PhpGroupBTest is a suite of its own, so the static set-up and tear-down run
// again for it and the shared pointer is filled anew.
class PhpRoundTripTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without PHP the pointer stays null, and SetUp skips each test before it looks at the
        // pointer.
        if (ServerProcess::PhpAvailable()) s_peer = ServerProcess::StartPhpPeer();
    }
    static void TearDownTestSuite() { s_peer.reset(); }

    void SetUp() override {
        // The skip has to come before the null check. A machine without PHP then skips, while one
        // where PHP is present but the server did not start fails.
        VELT_SKIP_WITHOUT_PHP();
        ASSERT_NE(s_peer, nullptr) << "PHP's built-in server with the soap extension did not start";
        m_environment.BypassProxies();
        m_environment.UseRuntimeDefaults();
    }

    // One whole operation of `service` ("baseDL", "groupBDL" or "cgroupB"): `add` adds the
    // parameters, and `read` takes the results once the reply has checked out. False when
    // the call failed.
    bool Run(const std::string& service, const std::string& operation, const std::function<void(Call&)>& add,
             const std::function<void(Call&)>& read) {
        Call& call = CallFor(service);
        // The style must fit the WSDL behind the service: "cgroupB" is the encoded one, and the
        // other two services are literal.
        const PROVIDERTYPE style = service == "cgroupB" ? PROVIDER_FLAT_ENCODED : PROVIDER_OBJECT_LITERAL;
        // This early return leaves out UnInitialize; from here on, each path reaches it.
        if (call.Initialize(style, 0) != 0) return false;
        // The action joins service and operation, for example "baseDL#echoString".
        call.SetTransportProperty(TRANSPORT_SOAP_ACTION, (service + "#" + operation).c_str());
        call.SetSOAPVersion(SOAP_V11);
        call.SetOperation(operation.c_str(), kOperations);
        // The parameters are added after the operation is set and before Invoke. Callers pass
        // addresses of their own variables, which therefore have to outlive this call; they are
        // locals declared outside the lambdas.
        add(call);
        // CheckMessage runs only when Invoke succeeded. It expects the operation's name with
        // "Response" added, such as "echoStringResponse", so a reply to something else counts as a
        // failure and `read` is not called.
        const bool answered =
            call.Invoke() == 0 && call.CheckMessage((operation + "Response").c_str(), kOperations) == 0;
        if (answered) read(call);
        // This runs after a failed call too, because the same Call object is initialized again by
        // the next Run for that service. The results have been read by then.
        call.UnInitialize();
        return answered;
    }

    // A string result, released; "<null>" when there was none.
    static std::string Text(char* returned) {
        // The text is copied before the buffer is freed. The marker keeps a missing result apart
        // from an empty string, which SimpleTypesLiteral sends and expects back as "". Freeing
        // null does nothing.
        std::string text = returned != nullptr ? returned : "<null>";
        std::free(returned);
        return text;
    }

private:
    Call& CallFor(const std::string& service) {
        // Looking up a new service inserts an empty pointer, and the reference lets the block
        // below fill that very entry. Later runs in the same test reuse the Call, so a loop over
        // values also checks that one object can carry several operations in turn.
        std::unique_ptr<Call>& call = m_calls[service];
        if (!call) {
            call = std::make_unique<Call>();
            call->SetProtocol(PROTOCOL_HTTP);
            // The path ends in the service name, as in "/velt/groupBDL", and the port is the one
            // the shared peer reports.
            call->SetEndpointURI(("http://127.0.0.1:" + s_peer->port() + "/velt/" + service).c_str());
        }
        return *call;
    }

    static std::unique_ptr<ServerProcess> s_peer;
    ScopedEnvironment m_environment;
    // Declared after the environment, so the Call objects are destroyed first, while the
    // environment settings are still in place.
    std::map<std::string, std::unique_ptr<Call>> m_calls;
};

std::unique_ptr<ServerProcess> PhpRoundTripTest::s_peer;

TEST_F(PhpRoundTripTest, SimpleTypesLiteral) {
    // The values cover markup characters that need escaping, a letter of two UTF-8 bytes, an empty
    // string, and spaces at both ends that must not be trimmed.
    for (const char* sent : {"Hello & <world> \xc3\xa9", "", "  spaced  "}) {
        // A string parameter is passed as the address of a char pointer, so the pointer needs a
        // variable of its own.
        char* value = const_cast<char*>(sent);
        std::string echoed;
        ASSERT_TRUE(Run(
            "baseDL", "echoString", [&](Call& call) { call.AddParameter(&value, "inputString", SCHEMA_STRING); },
            [&](Call& call) { echoed = Text(call.GetElementAsString("echoStringReturn", nullptr)); }));
        EXPECT_EQ(echoed, sent);
    }
    // Both ends of the 32-bit range are sent. The result starts at 0, which is not among the
    // values, so a result left unset would show.
    for (int32_t sent : {INT_MIN, 56, INT_MAX}) {
        int32_t echoed = 0;
        ASSERT_TRUE(Run(
            "baseDL", "echoInteger", [&](Call& call) { call.AddParameter(&sent, "inputInteger", SCHEMA_INT); },
            [&](Call& call) { echoed = call.GetElementAsInt("echoIntegerReturn", nullptr); }));
        EXPECT_EQ(echoed, sent);
    }
    for (float sent : {1.4214f, -12345.679f, 0.0f}) {
        float echoed = -1;
        ASSERT_TRUE(Run(
            "baseDL", "echoFloat", [&](Call& call) { call.AddParameter(&sent, "inputFloat", SCHEMA_FLOAT); },
            [&](Call& call) { echoed = call.GetElementAsFloat("echoFloatReturn", nullptr); }));
        // The comparison is exact, so the text sent and the text returned must carry enough digits
        // to give the same float again. For some floats that takes nine significant digits.
        EXPECT_EQ(echoed, sent);
    }
    double decimal = 1234.56789;
    double echoedDecimal = 0;
    ASSERT_TRUE(Run(
        "baseDL", "echoDecimal", [&](Call& call) { call.AddParameter(&decimal, "inputDecimal", SCHEMA_DECIMAL); },
        [&](Call& call) { echoedDecimal = call.GetElementAsDecimal("echoDecimalReturn", nullptr); }));
    // Unlike the floats above, the double may differ by up to four units in the last place.
    EXPECT_DOUBLE_EQ(echoedDecimal, decimal);
    for (xsd__boolean sent : {1, 0}) {
        // Starts at -1, which is neither of the two values sent, so an unset result cannot pass
        // for false.
        xsd__boolean echoed = -1;
        ASSERT_TRUE(Run(
            "baseDL", "echoBoolean", [&](Call& call) { call.AddParameter(&sent, "inputBoolean", SCHEMA_BOOLEAN); },
            [&](Call& call) { echoed = call.GetElementAsBoolean("echoBooleanReturn", nullptr); }));
        EXPECT_EQ(echoed, sent);
    }

    // The zero byte comes first, so data handled as a C string would come back empty. The bytes
    // from 0x80 up would show a sign or character set conversion. Both binary types send these
    // same seven bytes.
    unsigned char bytes[] = {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff, 'x'};
    xsd__base64Binary base64{bytes, sizeof bytes};
    xsd__base64Binary echoedBase64{};
    ASSERT_TRUE(Run(
        "baseDL", "echoBase64", [&](Call& call) { call.AddParameter(&base64, "inputBase64", SCHEMA_BASE64BINARY); },
        [&](Call& call) { echoedBase64 = call.GetElementAsBase64Binary("echoBase64Return", nullptr); }));
    // The size is settled first with a fatal check, because memcmp reads seven bytes and a shorter
    // result would be read past its end.
    ASSERT_EQ(echoedBase64.size, base64.size);
    EXPECT_EQ(std::memcmp(echoedBase64.data, bytes, sizeof bytes), 0);
    std::free(echoedBase64.data);
    xsd__hexBinary hex{bytes, sizeof bytes};
    xsd__hexBinary echoedHex{};
    ASSERT_TRUE(Run(
        "baseDL", "echoHexBinary", [&](Call& call) { call.AddParameter(&hex, "inputHexBinary", SCHEMA_HEXBINARY); },
        [&](Call& call) { echoedHex = call.GetElementAsHexBinary("echoHexBinaryReturn", nullptr); }));
    ASSERT_EQ(echoedHex.size, hex.size);
    EXPECT_EQ(std::memcmp(echoedHex.data, bytes, sizeof bytes), 0);
    std::free(echoedHex.data);

    tm date = UtcTime(2026, 12, 20, 6, 7, 8);
    tm echoedDate{};
    ASSERT_TRUE(Run(
        "baseDL", "echoDate", [&](Call& call) { call.AddParameter(&date, "inputDate", SCHEMA_DATETIME); },
        [&](Call& call) { echoedDate = call.GetElementAsDateTime("echoDateReturn", nullptr); }));
    EXPECT_EQ(TimeFields(echoedDate), TimeFields(date));

    // There is nothing to send or read, so Run's own result is the whole check: the call succeeded
    // and the reply was an echoVoidResponse.
    EXPECT_TRUE(Run(
        "baseDL", "echoVoid", [](Call&) {}, [](Call&) {}));
}

TEST_F(PhpRoundTripTest, ArraysLiteral) {
    // Several elements, a single one and none. The empty array must come back with a count of 0.
    const std::vector<std::vector<std::string>> stringArrays = {{"a", "b c", "&<>"}, {"one"}, {}};
    for (const auto& sent : stringArrays) {
        std::vector<char*> pointers;
        // The pointers borrow the text of `sent`, which outlives the call, so nothing here is to
        // be freed.
        for (const std::string& text : sent) pointers.push_back(const_cast<char*>(text.c_str()));
        Velt_Array array{pointers.data(), static_cast<int32_t>(pointers.size())};
        std::vector<std::string> echoed;
        ASSERT_TRUE(Run(
            "baseDL", "echoStringArray",
            [&](Call& call) { call.AddBasicArrayParameter(&array, SCHEMA_STRING, "inputStringArray"); },
            [&](Call& call) {
                const Velt_Array result = call.GetBasicArray(SCHEMA_STRING, "echoStringArrayReturn", nullptr);
                auto** strings = static_cast<char**>(result.elements);
                // Each string is a separate allocation that Text frees after copying it. The array
                // of pointers is freed afterwards, since it is still needed to reach the strings.
                for (int32_t i = 0; i < result.count; ++i) echoed.push_back(Text(strings[i]));
                std::free(result.elements);
            }));
        EXPECT_EQ(echoed, sent);
    }

    int32_t integers[] = {1, -2, INT_MAX};
    Velt_Array integerArray{integers, 3};
    Velt_Array echoedIntegers{};
    ASSERT_TRUE(Run(
        "baseDL", "echoIntegerArray",
        [&](Call& call) { call.AddBasicArrayParameter(&integerArray, SCHEMA_INT, "inputIntegerArray"); },
        [&](Call& call) { echoedIntegers = call.GetBasicArray(SCHEMA_INT, "echoIntegerArrayReturn", nullptr); }));
    ASSERT_EQ(echoedIntegers.count, 3);
    // Integers lie in the array itself, so one memcmp over 12 bytes compares all three, and a
    // single free releases the result.
    EXPECT_EQ(std::memcmp(echoedIntegers.elements, integers, sizeof integers), 0);
    std::free(echoedIntegers.elements);

    float reals[] = {1.5f, -0.25f, 1.4214f};
    Velt_Array realArray{reals, 3};
    Velt_Array echoedReals{};
    ASSERT_TRUE(Run(
        "baseDL", "echoFloatArray",
        [&](Call& call) { call.AddBasicArrayParameter(&realArray, SCHEMA_FLOAT, "inputFloatArray"); },
        [&](Call& call) { echoedReals = call.GetBasicArray(SCHEMA_FLOAT, "echoFloatArrayReturn", nullptr); }));
    ASSERT_EQ(echoedReals.count, 3);
    // Compares the floats bit for bit, which is stricter than ==.
    EXPECT_EQ(std::memcmp(echoedReals.elements, reals, sizeof reals), 0);
    std::free(echoedReals.elements);
}

void ExpectStruct(const TestStruct* echoed, const TestStruct& sent) {
    // A fatal check in a helper leaves only the helper. It protects the lines below from a null
    // record, but the calling test carries on to its next statement.
    ASSERT_NE(echoed, nullptr);
    EXPECT_STREQ(echoed->varString, sent.varString);
    EXPECT_EQ(echoed->varInt, sent.varInt);
    EXPECT_EQ(echoed->varFloat, sent.varFloat);
}

TEST_F(PhpRoundTripTest, RecordsLiteral) {
    const RecordCallbacks callbacks = LiteralStruct();
    TestStruct sent{const_cast<char*>("This is string in SOAPStruct"), 5000, 12345.734f};
    void* echoed = nullptr;
    ASSERT_TRUE(Run(
        "baseDL", "echoStruct",
        [&](Call& call) { call.AddCmplxParameter(&sent, callbacks.write, callbacks.release, "structInput", ""); },
        [&](Call& call) {
            echoed = call.GetCmplxObject(callbacks.read, callbacks.create, callbacks.release, "structReturn", "");
        }));
    ExpectStruct(static_cast<TestStruct*>(echoed), sent);
    // The record is given back through the same set of callbacks that created it, not with a plain
    // free as for the simple types.
    Release(callbacks, echoed);

    TestStruct records[] = {{const_cast<char*>("first"), 1, 1.5f}, {const_cast<char*>("second"), -2, -2.5f}};
    Velt_Array array{records, 2};
    Velt_Array echoedArray{};
    ASSERT_TRUE(Run(
        "baseDL", "echoStructArray",
        [&](Call& call) {
            call.AddCmplxArrayParameter(&array, callbacks.write, callbacks.release, callbacks.size, "structArray", "");
        },
        [&](Call& call) {
            echoedArray = call.GetCmplxArray(callbacks.read, callbacks.create, callbacks.release, callbacks.size,
                                             "structArrayReturn", "");
        }));
    ASSERT_EQ(echoedArray.count, 2);
    ExpectStruct(&static_cast<TestStruct*>(echoedArray.elements)[0], records[0]);
    // Elements are whole records side by side, so indexing the cast pointer is enough; they are
    // not pointers as in the string arrays. The fatal count check above must come first.
    ExpectStruct(&static_cast<TestStruct*>(echoedArray.elements)[1], records[1]);
    // The extra arguments choose the array form and give the number of records. A single record is
    // released without them.
    Release(callbacks, echoedArray.elements, true, echoedArray.count);
}

// Group B in either style; the styles differ in names and in where the records' type
// namespace goes, not in what comes back.
struct GroupBNames {
    const char* service;
    RecordCallbacks simple;
    RecordCallbacks nested;
    RecordCallbacks withArray;
    const char* inputArrayStruct;
    const char* structResult;  // of echoSimpleTypesAsStruct
    const char* nestedResult;
    const char* arrayResult;
    // Null in the encoded style. The tests also use it to tell the styles apart: when it is null,
    // record parameters get a null namespace, otherwise an empty one.
    const char* resultNs;
    const char* outputs[3];  // of echoStructAsSimpleTypes: string, integer, float
};

GroupBNames Literal() {
    // The values fill the struct by position, so a member added or moved there has to be added or
    // moved in both tables.
    return {"groupBDL",
            LiteralStruct(),
            LiteralStructStruct(),
            LiteralArrayStruct(),
            "inputArrayStruct",
            "echoSimpleTypesAsStructReturn",
            "outputStruct",
            "outputArrayStruct",
            kTypes,
            {"String", "Int", "Float"}};
}

// Results of the encoded style are taken by position.
GroupBNames Encoded() {
    // The null names go with the record results. The three simple outputs of
    // echoStructAsSimpleTypes still have names here, which differ from the literal ones.
    return {"cgroupB",
            EncodedStruct(),
            EncodedStructStruct(),
            EncodedArrayStruct(),
            "inputStruct",
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            {"outputString", "outputInteger", "outputFloat"}};
}

// The parameter is a pointer to a function, not the table itself, so registering the suite stores
// two pointers and a test builds its table when it runs.
class PhpGroupBTest : public PhpRoundTripTest, public ::testing::WithParamInterface<GroupBNames (*)()> {};

TEST_P(PhpGroupBTest, SimpleTypesAndRecords) {
    // GetParam gives the function, and the second pair of parentheses calls it.
    const GroupBNames names = GetParam()();
    const char* service = names.service;

    TestStruct simple{const_cast<char*>("simple & plain"), 56, 1.4214f};
    std::string text;
    int32_t integer = 0;
    float real = 0;
    ASSERT_TRUE(Run(
        service, "echoStructAsSimpleTypes",
        [&](Call& call) {
            call.AddCmplxParameter(&simple, names.simple.write, names.simple.release, "inputStruct",
                                   names.resultNs != nullptr ? "" : nullptr);
        },
        [&](Call& call) {
            // The three results are read in the order of the `outputs` table: string, integer,
            // float.
            text = Text(call.GetElementAsString(names.outputs[0], nullptr));
            integer = call.GetElementAsInt(names.outputs[1], nullptr);
            real = call.GetElementAsFloat(names.outputs[2], nullptr);
        }));
    EXPECT_EQ(text, simple.varString);
    EXPECT_EQ(integer, simple.varInt);
    EXPECT_EQ(real, simple.varFloat);

    void* echoed = nullptr;
    ASSERT_TRUE(Run(
        service, "echoSimpleTypesAsStruct",
        [&](Call& call) {
            // The fields of `simple` are sent one by one, so the record that comes back can be
            // compared with the same struct as before.
            call.AddParameter(&simple.varFloat, "inputFloat", SCHEMA_FLOAT);
            call.AddParameter(&simple.varInt, "inputInteger", SCHEMA_INT);
            call.AddParameter(&simple.varString, "inputString", SCHEMA_STRING);
        },
        [&](Call& call) {
            echoed = call.GetCmplxObject(names.simple.read, names.simple.create, names.simple.release,
                                         names.structResult, names.resultNs);
        }));
    ExpectStruct(static_cast<TestStruct*>(echoed), simple);
    Release(names.simple, echoed);

    // Outer and inner records hold opposite numbers, 7 and -7, -0.5 and 0.5, so fields read from
    // the wrong level would show.
    TestStruct inner{const_cast<char*>("inner"), -7, 0.5f};
    TestStructStruct nested{const_cast<char*>("outer"), 7, -0.5f, &inner};
    // The old pointer was released just above, so it is cleared before being used again.
    echoed = nullptr;
    ASSERT_TRUE(Run(
        service, "echoNestedStruct",
        [&](Call& call) {
            call.AddCmplxParameter(&nested, names.nested.write, names.nested.release, "inputStruct",
                                   names.resultNs != nullptr ? "" : nullptr);
        },
        [&](Call& call) {
            echoed = call.GetCmplxObject(names.nested.read, names.nested.create, names.nested.release,
                                         names.nestedResult, names.resultNs);
        }));
    const auto* echoedNested = static_cast<TestStructStruct*>(echoed);
    ASSERT_NE(echoedNested, nullptr);
    EXPECT_STREQ(echoedNested->varString, "outer");
    EXPECT_EQ(echoedNested->varInt, 7);
    EXPECT_EQ(echoedNested->varFloat, -0.5f);
    ExpectStruct(echoedNested->varStruct, inner);
    // The inner record is not released separately; only the outer one is handed over, with the
    // callbacks for the nested type.
    Release(names.nested, echoed);

    char* strings[] = {const_cast<char*>("red"), const_cast<char*>("green & blue")};
    // The array sits inside the record by value, as a pointer to the strings and a count of 2.
    TestArrayStruct withArray{const_cast<char*>("with array"), 3, 2.25f, {strings, 2}};
    echoed = nullptr;
    ASSERT_TRUE(Run(
        service, "echoNestedArray",
        [&](Call& call) {
            call.AddCmplxParameter(&withArray, names.withArray.write, names.withArray.release, names.inputArrayStruct,
                                   names.resultNs != nullptr ? "" : nullptr);
        },
        [&](Call& call) {
            echoed = call.GetCmplxObject(names.withArray.read, names.withArray.create, names.withArray.release,
                                         names.arrayResult, names.resultNs);
        }));
    const auto* echoedArray = static_cast<TestArrayStruct*>(echoed);
    ASSERT_NE(echoedArray, nullptr);
    EXPECT_STREQ(echoedArray->varString, "with array");
    EXPECT_EQ(echoedArray->varInt, 3);
    EXPECT_EQ(echoedArray->varFloat, 2.25f);
    // Fatal, since the next two lines index both elements.
    ASSERT_EQ(echoedArray->varArray.count, 2);
    EXPECT_STREQ(static_cast<char**>(echoedArray->varArray.elements)[0], "red");
    EXPECT_STREQ(static_cast<char**>(echoedArray->varArray.elements)[1], "green & blue");
    Release(names.withArray, echoed);
}

// The service name becomes the end of the test name, for example "SimpleTypesAndRecords/groupBDL".
// It has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(BothStyles, PhpGroupBTest, ::testing::Values(&Literal, &Encoded),
                         [](const auto& info) { return std::string(info.param().service); });

}  // namespace
}  // namespace velt::test
