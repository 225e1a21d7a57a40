// The client side of the group B echo service in document/literal style: one method per
// operation, each one complete call on the proxy's own Call.
#pragma once

#include <cstdint>

#include "SOAPArrayStruct.h"
#include "SOAPStruct.h"
#include "SOAPStructStruct.h"

class Call;

class GroupBEchoProxy {
public:
    explicit GroupBEchoProxy(const char* endpointUrl);
    // Takes ownership of `call` and sets it up for `endpointUrl`. A null call makes every
    // method fail.
    GroupBEchoProxy(Call* call, const char* endpointUrl);
    virtual ~GroupBEchoProxy();
    GroupBEchoProxy(const GroupBEchoProxy&) = delete;
    GroupBEchoProxy& operator=(const GroupBEchoProxy&) = delete;

    // Arguments stay the caller's. Returned records and the returned string become the
    // caller's (the string is released with free). A failed call returns null, or for
    // echoStructAsSimpleTypes leaves the three outputs untouched.
    void echoStructAsSimpleTypes(SOAPStruct* input, char** outputString, int32_t* outputInteger, float* outputFloat);
    SOAPStruct* echoSimpleTypesAsStruct(float inputFloat, int32_t inputInteger, const char* inputString);
    SOAPStructStruct* echoNestedStruct(SOAPStructStruct* input);
    SOAPArrayStruct* echoNestedArray(SOAPArrayStruct* input);

private:
    Call* m_call;
};
