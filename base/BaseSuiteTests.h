// The fourteen base suite tests. Each prints its "invoking" line and one verdict per call.
// What a test sends and what comes back stays allocated until the program ends, except
// the string arrays of echoStringArray and what the caller is handed.
#pragma once

#include <memory>

#include "BaseEchoProxy.h"

void RunEchoStringTest(BaseEchoProxy& proxy);
void RunEchoStringArrayTest(BaseEchoProxy& proxy);
void RunEchoIntegerTest(BaseEchoProxy& proxy);
void RunEchoIntegerArrayTest(BaseEchoProxy& proxy);
void RunEchoFloatTest(BaseEchoProxy& proxy);
void RunEchoFloatArrayTest(BaseEchoProxy& proxy);
// Gives back the record it sent, which the driver destroys at the very end.
std::unique_ptr<SOAPStruct> RunEchoStructTest(BaseEchoProxy& proxy);
void RunEchoStructArrayTest(BaseEchoProxy& proxy);
void RunEchoVoidTest(BaseEchoProxy& proxy);
void RunEchoBase64Test(BaseEchoProxy& proxy);
void RunEchoDateTest(BaseEchoProxy& proxy);
void RunEchoHexBinaryTest(BaseEchoProxy& proxy);
void RunEchoDecimalTest(BaseEchoProxy& proxy);
void RunEchoBooleanTest(BaseEchoProxy& proxy);
