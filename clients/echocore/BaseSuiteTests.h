// The fourteen base suite tests. Each prints its "invoking" line and one verdict per call,
// and releases what it sent and what came back, except the results whose allocator the
// runtime does not promise (numeric array blocks, binary data), kept until the end.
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
