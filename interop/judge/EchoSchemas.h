// What each echo operation carries, by schema type: its parameters and results as the three
// services describe them, and how the results echo the parameters.
#pragma once

#include <string>
#include <vector>

#include "CanonicalForms.h"

namespace interop {

struct Part;

struct ValueType {
    enum class Kind { Simple, Array, Record };
    Kind kind = Kind::Simple;
    velt::SimpleType simple = velt::SimpleType::String;
    std::vector<Part> parts;  // a record's members in order; an array's one item
};

struct Part {
    std::string name;
    ValueType type;
};

enum class WireStyle { Literal, Encoded };

// How the results echo the parameters.
enum class EchoShape {
    Same,                 // the one result is the one parameter
    SimpleTypesAsStruct,  // the result's members varString, varInt, varFloat are the parameters
    StructAsSimpleTypes,  // the results are the record parameter's varString, varInt, varFloat
    Nothing,              // an empty response element
};

struct EchoOperation {
    std::string name;
    EchoShape shape = EchoShape::Same;
    std::vector<Part> parameters;
    std::vector<Part> results;  // literal: found by name; encoded: by name, else by position
};

struct EchoService {
    WireStyle style = WireStyle::Literal;
    std::vector<EchoOperation> operations;
};

// The service at the endpoint path `name` ("baseDL", "groupBDL", "cgroupB"); null when unknown.
const EchoService* FindEchoService(const std::string& name);
const EchoOperation* FindEchoOperation(const EchoService& service, const std::string& name);

}  // namespace interop
