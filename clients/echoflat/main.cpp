// echoflat: the group B rpc/encoded interop tests through the runtime's flat binding.
#include "DriverSetup.h"
#include "FlatEchoProxy.h"
#include "FlatGroupBTests.h"

int main(int argc, char** argv) {
    DriverTarget target =
        SetUpDriver(argc, argv, "http://%s:%s/velt/cgroupB",
                    "the 4 operations of the group B echo service (rpc/encoded), through the flat binding");
    // An empty URL (host and port did not fit) gives no FlatCall, and every test fails.
    // The FlatCall is never released; held in static storage, it stays reachable to the end
    // and leak checkers do not count it.
    static FlatCall* call = CreateFlatCall(target.url);
    RunEchoNestedArrayTest(call);
    RunEchoNestedStructTest(call);
    RunEchoSimpleTypesAsStructTest(call);
    RunEchoStructAsSimpleTypesTest(call);
    WaitForKey();
    return 0;
}
