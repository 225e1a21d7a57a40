// A tester's own client, built against the installed library alone.
#include <velt/Velt.h>

#include <cstdio>

int main() {
    Call* call = new Call;
    call->SetProtocol(PROTOCOL_HTTP);
    int refused = call->SetEndpointURI("not a url") != 0 && call->Initialize(PROVIDER_OBJECT_LITERAL, 0) != 0;
    delete call;
    FlatCall* flat = GetStubObject(PROTOCOL_HTTP, "http://127.0.0.1:9/velt/baseDL");
    bool usable = flat && flat->table->Initialize(flat->instance, PROVIDER_OBJECT_LITERAL, 0) == 0;
    if (usable) flat->table->UnInitialize(flat->instance);
    std::printf("%s\n", refused && usable ? "ok" : "wrong");
    return 0;
}
