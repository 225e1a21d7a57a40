// The client side of the base suite echo service, document/literal style: one method per
// operation, each one SOAP request and its reply through the proxy's own Call.
//
// Arguments stay the caller's; every result becomes the caller's (strings and string
// elements from malloc, records through FreeSOAPStruct). A failed call gives a null
// pointer, an array {null, 0}, or a zero value (0, 0.0, false, {null, 0}, a zeroed tm).
#pragma once

#include <ctime>

#include <velt/Call.h>
#include "SOAPStruct.h"

class BaseEchoProxy {
public:
    explicit BaseEchoProxy(const char* endpoint);
    // Adopts `call`, which the proxy deletes.
    BaseEchoProxy(Call* call, const char* endpoint);
    virtual ~BaseEchoProxy();
    BaseEchoProxy(const BaseEchoProxy&) = delete;
    BaseEchoProxy& operator=(const BaseEchoProxy&) = delete;

    char* echoString(const char* value);
    Velt_Array echoStringArray(Velt_Array value);
    int32_t echoInteger(int32_t value);
    Velt_Array echoIntegerArray(Velt_Array value);
    float echoFloat(float value);
    Velt_Array echoFloatArray(Velt_Array value);
    SOAPStruct* echoStruct(SOAPStruct* value);
    // `value.elements` is the first record of a SOAPStruct array.
    Velt_Array echoStructArray(Velt_Array value);
    // 0 when the service answered, else nonzero.
    int32_t echoVoid();
    xsd__base64Binary echoBase64(xsd__base64Binary value);
    tm echoDate(tm value);
    xsd__hexBinary echoHexBinary(xsd__hexBinary value);
    double echoDecimal(double value);
    xsd__boolean echoBoolean(xsd__boolean value);

private:
    Call* m_call;
};
