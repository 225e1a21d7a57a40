/*
 * Answers rpc/encoded echo requests from a table that gives the typed parts of an operation and a
 * function that builds its result. A request passes through the encodingStyle check, then the
 * selection of its parameters in part order, then an EncodedReader that checks the values and
 * makes them canonical, and last the reply function. The reply functions take parameters by
 * position, so the order of the parts in the table and the indexes in those functions must change
 * together.
 */
#include "EchoServices.h"
#include "EncodedReader.h"
#include "RequestRejected.h"
#include "RequestText.h"
#include "SoapNamespaces.h"

#include <algorithm>
#include <functional>
#include <map>

namespace velt::server {
namespace {

const ValueType kString{ValueType::Kind::Simple, SimpleType::String, nullptr};
const ValueType kInt{ValueType::Kind::Simple, SimpleType::Int, nullptr};
const ValueType kFloat{ValueType::Kind::Simple, SimpleType::Float, nullptr};
const ValueType kStringArray{ValueType::Kind::StringArray, SimpleType::String, nullptr};

// The reply of echoStructAsSimpleTypes takes the members by index, so it counts on this order:
// varString, varInt, varFloat.
const RecordType kSoapStruct{"SOAPStruct", {{"varString", kString}, {"varInt", kInt}, {"varFloat", kFloat}}};
const RecordType kSoapStructStruct{"SOAPStructStruct",
                                   {{"varString", kString},
                                    {"varInt", kInt},
                                    {"varFloat", kFloat},
                                    {"varStruct", {ValueType::Kind::Record, SimpleType::String, &kSoapStruct}}}};
const RecordType kSoapArrayStruct{
    "SOAPArrayStruct", {{"varString", kString}, {"varInt", kInt}, {"varFloat", kFloat}, {"varArray", kStringArray}}};

// Keeps the address of the record, not a copy, so the argument must outlive the result. The
// records above qualify because they live as long as the program.
ValueType RecordOf(const RecordType& record) { return {ValueType::Kind::Record, SimpleType::String, &record}; }

struct Operation {
    std::vector<Member> parts;
    // Turns the checked parameters (in part order) into the result parts.
    std::function<std::vector<XmlElement>(std::vector<XmlElement>& parameters)> reply;
};

// Built once, on the first call, and only read afterwards. The std::less<> comparator lets
// HasOperation search with a string_view without making a string.
const std::map<std::string, Operation, std::less<>>& Operations() {
    static const std::map<std::string, Operation, std::less<>> operations = {
        {"echoStructAsSimpleTypes",
         {{{"inputStruct", RecordOf(kSoapStruct)}},
          [](std::vector<XmlElement>& parameters) {
              std::vector<XmlElement>& members = parameters[0].children;
              return std::vector<XmlElement>{Renamed(members[0], "outputString"), Renamed(members[1], "outputInteger"),
                                             Renamed(members[2], "outputFloat")};
          }}},
        {"echoSimpleTypesAsStruct",
         {{{"inputFloat", kFloat}, {"inputInteger", kInt}, {"inputString", kString}},
          [](std::vector<XmlElement>& parameters) {
              // The parts come as float, integer, string, but the record wants string, integer,
              // float. With inputFloat 1.5, inputInteger 7 and inputString "a", parameters[2]
              // gives varString "a", parameters[1] varInt 7 and parameters[0] varFloat 1.5.
              XmlElement record("return");
              // This record is made here and not by the reader, so its type must be set by hand,
              // with the ns2 prefix of the encoded reply envelope.
              record.attributes.emplace_back("xsi:type", "ns2:SOAPStruct");
              record.children = {Renamed(parameters[2], "varString"), Renamed(parameters[1], "varInt"),
                                 Renamed(parameters[0], "varFloat")};
              return std::vector<XmlElement>{record};
          }}},
        {"echoNestedStruct",
         {{{"inputStruct", RecordOf(kSoapStructStruct)}},
          [](std::vector<XmlElement>& parameters) {
              return std::vector<XmlElement>{Renamed(parameters[0], "return")};
          }}},
        {"echoNestedArray",
         {{{"inputStruct", RecordOf(kSoapArrayStruct)}},
          [](std::vector<XmlElement>& parameters) {
              return std::vector<XmlElement>{Renamed(parameters[0], "return")};
          }}},
    };
    return operations;
}

bool NamesSoapEncoding(const std::string& styles) {
    // encodingStyle is a list of URIs, most specific first; SOAP encoding must be among them.
    std::size_t at = 0;
    while (at < styles.size()) {
        // The last URI has no space after it, so find gives npos and min turns that into the
        // length. Without min, end + 1 would wrap to 0 and the loop would start over. For "a b"
        // the tokens are [0,1) and [2,3), then at becomes 4 and the loop ends.
        const std::size_t end = std::min(styles.find(' ', at), styles.size());
        // Compares the whole token, so a URI that merely begins with the encoding namespace does
        // not match.
        if (styles.compare(at, end - at, kEncodingNs) == 0) return true;
        at = end + 1;
    }
    return false;
}

class GroupBEncodedService : public EchoService {
public:
    explicit GroupBEncodedService(RequestRules rules) : m_rules(rules) {}

    const std::string& Name() const override { return m_name; }
    EnvelopeStyle Style() const override { return EnvelopeStyle::Encoded; }
    RequestRules Rules() const override { return m_rules; }
    bool HasOperation(std::string_view operation) const override {
        return Operations().find(operation) != Operations().end();
    }

    // The operation must be one that HasOperation accepts, since the lookup result is used
    // directly. A request that breaks a rule leaves by RequestRejected before any response is
    // built.
    XmlElement Answer(const SoapEnvelope& request) const override {
        CheckEncodingStyle(request);
        const std::string name = LocalName(request.operation);
        const Operation& operation = Operations().find(name)->second;
        const std::vector<const xmlNode*> accessors = Parameters(request, name, operation);

        // One reader serves all parameters, so they share a single reply budget. A request of 1000
        // bytes may make 8 * 1000 + 65536 = 73536 bytes.
        EncodedReader reader(request, m_rules, EncodedReader::ReplyBudget(request.size));
        std::vector<XmlElement> parameters;
        // Parameters returns exactly one accessor per part in part order, which is why the same
        // index fits both lists.
        for (std::size_t i = 0; i < accessors.size(); ++i)
            parameters.push_back(reader.Read(accessors[i], operation.parts[i].name, operation.parts[i].type));
        XmlElement response(name + "Response");
        response.children = operation.reply(parameters);
        return response;
    }

private:
    // The binding says encoded, so a request that names no encoding is taken as encoded;
    // "" makes no claim either. One that names another encoding contradicts the binding.
    void CheckEncodingStyle(const SoapEnvelope& request) const {
        const std::optional<std::string> style = EncodingStyleAt(request.operation);
        if (!style) {
            if (m_rules == RequestRules::Soap11) return;
            throw RequestRejected("an rpc/encoded request must declare the SOAP encoding as its encodingStyle");
        }
        const bool noClaim = style->find_first_not_of(" \t\r\n") == std::string::npos;
        // A blank style holds no URI that could match, so it passes only through the second test;
        // under the strict rules it is rejected like a foreign encoding.
        if (NamesSoapEncoding(*style) || (noClaim && m_rules == RequestRules::Soap11)) return;
        throw RequestRejected("the encodingStyle " + Quoted(*style) + " does not name the SOAP encoding");
    }

    // The parameter accessors in the order of the parts: under the strict rules they must come
    // in that order; otherwise they are found by name.
    std::vector<const xmlNode*> Parameters(const SoapEnvelope& request, const std::string& name,
                                           const Operation& operation) const {
        const std::vector<xmlNode*> accessors = ElementChildren(request.operation);
        std::string names;
        for (const Member& part : operation.parts) names += (names.empty() ? "" : ", ") + part.name;
        if (m_rules == RequestRules::Strict) {
            // The count is checked first, so that the loop below can index the parts by accessor
            // position.
            if (accessors.size() != operation.parts.size())
                throw RequestRejected(name + " takes " + std::to_string(operation.parts.size()) + " parameter(s) (" +
                                      names + "), got " + std::to_string(accessors.size()));
            for (std::size_t i = 0; i < accessors.size(); ++i) {
                if (LocalName(accessors[i]) != operation.parts[i].name)
                    throw RequestRejected(name + " parameter " + std::to_string(i + 1) + " must be " +
                                          operation.parts[i].name + ", not " + SafeText(LocalName(accessors[i])));
            }
            return {accessors.begin(), accessors.end()};
        }
        // From here order is free, but the set of names must match the parts exactly: unknown,
        // repeated and missing parameters are each rejected.
        std::map<std::string, const xmlNode*> present;
        for (const xmlNode* accessor : accessors) {
            const std::string parameter = LocalName(accessor);
            bool known = false;
            for (const Member& part : operation.parts) known = known || part.name == parameter;
            // An unknown name is the client's own text and goes through SafeText; past this test
            // the name equals a part's name and is quoted as it is.
            if (!known)
                throw RequestRejected(name + " has no parameter named " + SafeText(parameter) +
                                      " (its parameters: " + names + ")");
            // emplace leaves the first entry in place and returns false for a second one of the
            // same name, which exposes the duplicate.
            if (!present.emplace(parameter, accessor).second)
                throw RequestRejected(name + " holds the parameter " + parameter + " twice");
        }
        std::vector<const xmlNode*> ordered;
        // Walking the parts, not the request, restores the order the reply functions index by:
        // inputString, inputInteger, inputFloat comes out as inputFloat, inputInteger,
        // inputString.
        for (const Member& part : operation.parts) {
            auto found = present.find(part.name);
            if (found == present.end()) throw RequestRejected(name + " lacks the parameter " + part.name);
            ordered.push_back(found->second);
        }
        return ordered;
    }

    RequestRules m_rules;
    // The last segment of the service's path, /velt/cgroupB. It is a member because Name() returns
    // a reference to it.
    std::string m_name = "cgroupB";
};

}  // namespace

std::unique_ptr<EchoService> MakeGroupBEncodedService(RequestRules rules) {
    return std::make_unique<GroupBEncodedService>(rules);
}

}  // namespace velt::server
