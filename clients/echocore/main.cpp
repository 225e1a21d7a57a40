// echocore: calls every operation of the base suite echo service (document/literal) at
// <server> <port> and prints one verdict per call.
#include "BaseSuiteTests.h"
#include "DriverSetup.h"

int main(int argc, char** argv) {
    DriverTarget target = SetUpDriver(argc, argv, "http://%s:%s/velt/baseDL",
                                      "the 14 operations of the base suite echo service (document/literal)");
    BaseEchoProxy proxy(target.url);

    RunEchoStringTest(proxy);
    RunEchoStringArrayTest(proxy);
    RunEchoIntegerTest(proxy);
    RunEchoIntegerArrayTest(proxy);
    RunEchoFloatTest(proxy);
    RunEchoFloatArrayTest(proxy);
    std::unique_ptr<SOAPStruct> structInput = RunEchoStructTest(proxy);
    RunEchoStructArrayTest(proxy);
    RunEchoVoidTest(proxy);
    RunEchoBase64Test(proxy);
    RunEchoDateTest(proxy);
    RunEchoHexBinaryTest(proxy);
    RunEchoDecimalTest(proxy);
    RunEchoBooleanTest(proxy);

    WaitForKey();
    return 0;  // the record of echoStruct goes first, then the proxy with its call object
}
