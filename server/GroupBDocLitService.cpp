/*
 * Builds a service from a table that maps each operation name to a function turning the request
 * element into the reply's elements, and hands it over with the simple types of the named
 * elements.
 */
#include "DocLitService.h"
#include "EchoServices.h"

namespace velt::server {

std::unique_ptr<EchoService> MakeGroupBDocLitService(RequestRules rules) {
    std::map<std::string, DocLitService::Reply> operations;
    // The reply's order is fixed by this list, not by the request: a record with varInt 5 and
    // varString "a" gives String "a" first, then Int 5.
    operations["echoStructAsSimpleTypes"] = [](const XmlElement& request) {
        const XmlElement& record = ChildNamed(request, "inputStruct");
        return std::vector<XmlElement>{Renamed(ChildNamed(record, "varString"), "String"),
                                       Renamed(ChildNamed(record, "varInt"), "Int"),
                                       Renamed(ChildNamed(record, "varFloat"), "Float")};
    };
    // The reverse of echoStructAsSimpleTypes: three siblings become children of one element, so
    // the returned vector holds a single entry.
    operations["echoSimpleTypesAsStruct"] = [](const XmlElement& request) {
        XmlElement record("echoSimpleTypesAsStructReturn");
        record.children = {Renamed(ChildNamed(request, "inputString"), "varString"),
                           Renamed(ChildNamed(request, "inputInteger"), "varInt"),
                           Renamed(ChildNamed(request, "inputFloat"), "varFloat")};
        return std::vector<XmlElement>{record};
    };
    // The record is passed on whole under its new name, so its nested members need no mention
    // here.
    operations["echoNestedStruct"] = [](const XmlElement& request) {
        return std::vector<XmlElement>{Renamed(ChildNamed(request, "inputStruct"), "outputStruct")};
    };
    operations["echoNestedArray"] = [](const XmlElement& request) {
        return std::vector<XmlElement>{Renamed(ChildNamed(request, "inputArrayStruct"), "outputArrayStruct")};
    };
    // Entries name no operation or parent, so an element name must mean the same type in each
    // operation.
    const DocLitService::SimpleElements simpleElements = {
        {"inputString", SimpleType::String}, {"inputInteger", SimpleType::Int}, {"inputFloat", SimpleType::Float},
        {"varString", SimpleType::String},   {"varInt", SimpleType::Int},       {"varFloat", SimpleType::Float},
        {"varArray", SimpleType::String},
    };
    return std::make_unique<DocLitService>("groupBDL", std::move(operations), simpleElements, rules);
}

}  // namespace velt::server
