// The group B rpc/encoded service on the flat binding: every operation is one call cycle
// run solely through the FlatCall's CallFunctions table. An operation on a null FlatCall,
// or one that fails, gives null or leaves its outputs unwritten.
#pragma once

#include <cstdint>

#include <velt/FlatBinding.h>
#include "InteropRecords.h"

// The runtime's FlatCall for `url`, or null. The runtime keeps it; it is never released.
FlatCall* CreateFlatCall(const char* url);

// Input records stay the caller's. Records and the string handed back become the caller's.
void FlatEchoStructAsSimpleTypes(FlatCall* call, SOAPStruct* inputStruct, float* outputFloat, int32_t* outputInteger,
                                 char** outputString);
SOAPStruct* FlatEchoSimpleTypesAsStruct(FlatCall* call, float inputFloat, int32_t inputInteger,
                                        const char* inputString);
SOAPStructStruct* FlatEchoNestedStruct(FlatCall* call, SOAPStructStruct* inputStruct);
SOAPArrayStruct* FlatEchoNestedArray(FlatCall* call, SOAPArrayStruct* inputStruct);
