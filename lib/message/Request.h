// Writing a request envelope from the parameters of one operation. Knows nothing of HTTP.
#pragma once

#include <string>
#include <vector>

#include <velt/VeltTypes.h>

namespace velt {

struct Parameter {
    enum class Kind { Value, BasicArray, Record, RecordArray };
    Kind kind;
    void* value;          // Value: the value's address; BasicArray, RecordArray: the Velt_Array*;
                          // Record: the record
    XSDTYPETag type;      // Value, BasicArray
    WriteCallback write;  // Record, RecordArray
    SizeCallback size;    // RecordArray
    std::string name;
    std::string ns;  // Record, RecordArray: the element's namespace; empty for none
};

struct OperationRequest {
    PROVIDERTYPE style;
    std::string operation;
    std::string ns;  // the operation's namespace
    std::vector<Parameter> params;
};

// Builds the whole SOAP 1.1 envelope of `request` into `envelope`, calling the record write
// callbacks. False when something cannot be written as asked (an unknown type code, text
// that XML 1.0 cannot carry, a writer status that went nonzero), with `problem` naming the
// first part that could not be written; nothing is sent then.
bool WriteRequest(const OperationRequest& request, std::string& envelope, std::string& problem);

}  // namespace velt
