/*
 * Builds the fixed tables of echo operations that the judge reads and compares by. Small helpers
 * compose value types, then operations, then the three services, and two lookups hand out pointers
 * into them. Order carries meaning: record members, parameters and results are matched by position
 * when values are compared, so moving an entry changes what is compared with what.
 */
#include "EchoSchemas.h"

namespace interop {
namespace {

using velt::SimpleType;

ValueType Simple(SimpleType type) { return {ValueType::Kind::Simple, type, {}}; }
// The item type sits in the array's single part, where the comparison takes it with parts.front().
// The String here only fills the field; items are compared by the part's own type.
ValueType ArrayOf(ValueType item) { return {ValueType::Kind::Array, SimpleType::String, {{"item", std::move(item)}}}; }
ValueType Record(std::vector<Part> members) {
    return {ValueType::Kind::Record, SimpleType::String, std::move(members)};
}

// Each call returns a fresh list, which the nested types extend with one member at the end. The
// order string, int, float is also that of echoSimpleTypesAsStruct's parameters and
// echoStructAsSimpleTypes's results, and the three must stay in step.
std::vector<Part> StructMembers() {
    return {{"varString", Simple(SimpleType::String)},
            {"varInt", Simple(SimpleType::Int)},
            {"varFloat", Simple(SimpleType::Float)}};
}

ValueType SoapStruct() { return Record(StructMembers()); }

ValueType SoapStructStruct() {
    std::vector<Part> members = StructMembers();
    members.push_back({"varStruct", SoapStruct()});
    return Record(members);
}

ValueType SoapArrayStruct() {
    std::vector<Part> members = StructMembers();
    members.push_back({"varArray", ArrayOf(Simple(SimpleType::String))});
    return Record(members);
}

// `type` goes into both lists, so what is sent and what is returned are described alike.
EchoOperation Same(const std::string& name, const std::string& parameter, const std::string& result, ValueType type) {
    return {name, EchoShape::Same, {{parameter, type}}, {{result, type}}};
}

// The base suite's operations echo one value each; the result is "<operation>Return".
EchoOperation Base(const std::string& name, const std::string& parameter, ValueType type) {
    return Same(name, parameter, name + "Return", std::move(type));
}

// Group B, whose result names differ between the two bindings.
std::vector<EchoOperation> GroupB(const std::string& arrayResult, const std::string& structResult,
                                  const std::string& recordResult, const std::vector<std::string>& simpleResults,
                                  const std::string& arrayParameter) {
    // `simpleResults` must hold at least three names, for the string, the int and the float in
    // that order.
    return {
        Same("echoNestedArray", arrayParameter, arrayResult, SoapArrayStruct()),
        Same("echoNestedStruct", "inputStruct", structResult, SoapStructStruct()),
        {"echoSimpleTypesAsStruct",
         EchoShape::SimpleTypesAsStruct,
         {{"inputString", Simple(SimpleType::String)},
          {"inputInteger", Simple(SimpleType::Int)},
          {"inputFloat", Simple(SimpleType::Float)}},
         {{recordResult, SoapStruct()}}},
        {"echoStructAsSimpleTypes",
         EchoShape::StructAsSimpleTypes,
         {{"inputStruct", SoapStruct()}},
         {{simpleResults[0], Simple(SimpleType::String)},
          {simpleResults[1], Simple(SimpleType::Int)},
          {simpleResults[2], Simple(SimpleType::Float)}}},
    };
}

}  // namespace

const EchoService* FindEchoService(const std::string& name) {
    // The tables are function-local statics, built once and kept until the program ends, so the
    // pointers returned stay valid while JudgeEcho uses them.
    static const EchoService kBase{
        WireStyle::Literal,
        {
            Base("echoString", "inputString", Simple(SimpleType::String)),
            Base("echoStringArray", "inputStringArray", ArrayOf(Simple(SimpleType::String))),
            Base("echoInteger", "inputInteger", Simple(SimpleType::Int)),
            Base("echoIntegerArray", "inputIntegerArray", ArrayOf(Simple(SimpleType::Int))),
            Base("echoFloat", "inputFloat", Simple(SimpleType::Float)),
            Base("echoFloatArray", "inputFloatArray", ArrayOf(Simple(SimpleType::Float))),
            Same("echoStruct", "structInput", "structReturn", SoapStruct()),
            Same("echoStructArray", "structArray", "structArrayReturn", ArrayOf(SoapStruct())),
            {"echoVoid", EchoShape::Nothing, {}, {}},
            Base("echoBase64", "inputBase64", Simple(SimpleType::Base64Binary)),
            Base("echoDate", "inputDate", Simple(SimpleType::DateTime)),
            Base("echoHexBinary", "inputHexBinary", Simple(SimpleType::HexBinary)),
            Base("echoDecimal", "inputDecimal", Simple(SimpleType::Decimal)),
            Base("echoBoolean", "inputBoolean", Simple(SimpleType::Boolean)),
        }};
    static const EchoService kGroupBLiteral{WireStyle::Literal,
                                            GroupB("outputArrayStruct", "outputStruct", "echoSimpleTypesAsStructReturn",
                                                   {"String", "Int", "Float"}, "inputArrayStruct")};
    // Each "return" belongs to a different operation, so the repeated name is not ambiguous within
    // one response.
    static const EchoService kGroupBEncoded{
        WireStyle::Encoded,
        GroupB("return", "return", "return", {"outputString", "outputInteger", "outputFloat"}, "inputStruct")};
    if (name == "baseDL") return &kBase;
    if (name == "groupBDL") return &kGroupBLiteral;
    if (name == "cgroupB") return &kGroupBEncoded;
    return nullptr;
}

// The pointer leads into `service.operations` and lasts as long as that list is unchanged. Null
// for an unknown name makes JudgeEcho answer Unreadable.
const EchoOperation* FindEchoOperation(const EchoService& service, const std::string& name) {
    for (const EchoOperation& operation : service.operations)
        if (operation.name == name) return &operation;
    return nullptr;
}

}  // namespace interop
