// A tester's own client, built against the installed library alone: the object form
// refuses an unusable endpoint, and the flat form makes one echoInteger call to the base
// suite's endpoint given first. Prints "ok" or what went wrong.
#include <velt/Velt.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Call* call = new Call;
    call->SetProtocol(PROTOCOL_HTTP);
    bool refused = call->SetEndpointURI("not a url") != 0;
    if (call->Initialize(PROVIDER_OBJECT_LITERAL, 0) == 0) {
        call->SetOperation("echoVoid", "http://soapinterop.org/");
        refused = refused && call->Invoke() != 0;
        call->UnInitialize();
    }
    delete call;
    if (!refused) {
        std::printf("an unusable endpoint was taken\n");
        return 1;
    }

    FlatCall* flat = GetStubObject(PROTOCOL_HTTP, argv[1]);
    if (flat == nullptr) {
        std::printf("no flat call for %s\n", argv[1]);
        return 1;
    }
    const CallFunctions& table = *flat->table;
    const char* const ns = "http://soapinterop.org/";
    int32_t value = 5000;
    int32_t echoed = 0;
    if (table.Initialize(flat->instance, PROVIDER_OBJECT_LITERAL, 0) == 0) {
        table.SetTransportProperty(flat->instance, TRANSPORT_SOAP_ACTION, "baseDL#echoInteger");
        table.SetSOAPVersion(flat->instance, SOAP_V11);
        table.SetOperation(flat->instance, "echoInteger", ns);
        table.AddParameter(flat->instance, &value, "inputInteger", SCHEMA_INT);
        if (table.Invoke(flat->instance) == 0 && table.CheckMessage(flat->instance, "echoIntegerResponse", ns) == 0)
            echoed = table.GetElementAsInt(flat->instance, "echoIntegerReturn", "");
        table.UnInitialize(flat->instance);
    }
    if (echoed != value) {
        std::printf("echoInteger gave %d\n", static_cast<int>(echoed));
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
