#include "EchoServices.h"
#include "EncodedReader.h"
#include "Namespaces.h"
#include "RequestRejected.h"

#include <algorithm>
#include <functional>
#include <map>

namespace velt::server {
namespace {

const ValueType kString{ValueType::Kind::Simple, SimpleType::String, nullptr};
const ValueType kInt{ValueType::Kind::Simple, SimpleType::Int, nullptr};
const ValueType kFloat{ValueType::Kind::Simple, SimpleType::Float, nullptr};
const ValueType kStringArray{ValueType::Kind::StringArray, SimpleType::String, nullptr};

const RecordType kSoapStruct{"SOAPStruct", {{"varString", kString}, {"varInt", kInt}, {"varFloat", kFloat}}};
const RecordType kSoapStructStruct{
    "SOAPStructStruct",
    {{"varString", kString}, {"varInt", kInt}, {"varFloat", kFloat},
     {"varStruct", {ValueType::Kind::Record, SimpleType::String, &kSoapStruct}}}};
const RecordType kSoapArrayStruct{
    "SOAPArrayStruct", {{"varString", kString}, {"varInt", kInt}, {"varFloat", kFloat}, {"varArray", kStringArray}}};

ValueType RecordOf(const RecordType& record) {
    return {ValueType::Kind::Record, SimpleType::String, &record};
}

struct Operation {
    std::vector<Member> parts;
    // Turns the checked parameters (in part order) into the result parts.
    std::function<std::vector<XmlElement>(std::vector<XmlElement>& parameters)> reply;
};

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
              XmlElement record("return");
              record.attributes.emplace_back("xsi:type", "ns2:SOAPStruct");
              record.children = {Renamed(parameters[2], "varString"), Renamed(parameters[1], "varInt"),
                                 Renamed(parameters[0], "varFloat")};
              return std::vector<XmlElement>{record};
          }}},
        {"echoNestedStruct",
         {{{"inputStruct", RecordOf(kSoapStructStruct)}},
          [](std::vector<XmlElement>& parameters) { return std::vector<XmlElement>{Renamed(parameters[0], "return")}; }}},
        {"echoNestedArray",
         {{{"inputStruct", RecordOf(kSoapArrayStruct)}},
          [](std::vector<XmlElement>& parameters) { return std::vector<XmlElement>{Renamed(parameters[0], "return")}; }}},
    };
    return operations;
}

bool NamesSoapEncoding(const std::string& styles) {
    // encodingStyle is a list of URIs, most specific first; SOAP encoding must be among them.
    std::size_t at = 0;
    while (at < styles.size()) {
        const std::size_t end = std::min(styles.find(' ', at), styles.size());
        if (styles.compare(at, end - at, kEncodingNs) == 0) return true;
        at = end + 1;
    }
    return false;
}

class GroupBEncodedService : public EchoService {
public:
    const std::string& Name() const override { return name_; }
    EnvelopeStyle Style() const override { return EnvelopeStyle::Encoded; }
    bool HasOperation(std::string_view operation) const override {
        return Operations().find(operation) != Operations().end();
    }

    XmlElement Answer(const SoapEnvelope& request) const override {
        const std::optional<std::string> style = EncodingStyleAt(request.operation);
        if (!style || !NamesSoapEncoding(*style))
            throw RequestRejected("an rpc/encoded request must declare the SOAP encoding as its encodingStyle");

        const std::string name = LocalName(request.operation);
        const Operation& operation = Operations().find(name)->second;
        const std::vector<xmlNode*> accessors = ElementChildren(request.operation);
        if (accessors.size() != operation.parts.size())
            throw RequestRejected(name + " takes " + std::to_string(operation.parts.size()) + " parameter(s), got " +
                                  std::to_string(accessors.size()));

        const EncodedReader reader(request);
        std::vector<XmlElement> parameters;
        for (std::size_t i = 0; i < accessors.size(); ++i) {
            const Member& part = operation.parts[i];
            if (LocalName(accessors[i]) != part.name)
                throw RequestRejected(name + " parameter " + std::to_string(i + 1) + " must be " + part.name + ", not " +
                                      LocalName(accessors[i]));
            parameters.push_back(reader.Read(accessors[i], part.type));
        }
        XmlElement response(name + "Response");
        response.children = operation.reply(parameters);
        return response;
    }

private:
    std::string name_ = "cgroupB";
};

}  // namespace

std::unique_ptr<EchoService> MakeGroupBEncodedService() {
    return std::make_unique<GroupBEncodedService>();
}

}  // namespace velt::server
