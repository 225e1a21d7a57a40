// The four group B tests of echoflat. Each prints its "invoking" line, runs its operation
// and prints "successful" or "failed". What they build and get back stays allocated until
// the process ends.
#pragma once

#include <cstdint>

#include <velt/FlatBinding.h>

void RunEchoNestedArrayTest(FlatCall* call);
void RunEchoNestedStructTest(FlatCall* call);
void RunEchoSimpleTypesAsStructTest(FlatCall* call);
void RunEchoStructAsSimpleTypesTest(FlatCall* call);

// The outputs of echoStructAsSimpleTypes match what was sent: the integer, then the string,
// then a float that is greater than 12345.67 in double precision.
bool SimpleTypesEchoed(float outputFloat, int32_t outputInteger, const char* outputString);
