// A first client of the runtime: one echoString call to the base suite's document/literal
// service, with every step of the call cycle.
//
//   echostring http://127.0.0.1:8080/velt/baseDL "Hello, world"
//
// Prints what came back, or why the call failed; exits 0 only when the text came back
// unchanged.
#include <velt/Velt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The namespace of the operation and response elements; the parameter and result elements
// of this service are unqualified.
const char* const kOperationsNs = "http://soapinterop.org/";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <endpoint URL> <text>\n", argv[0]);
        return 2;
    }
    const char* text = argv[2];

    // Protocol and endpoint are set once and hold for every operation of the call object.
    Call* call = new Call;
    if (call->SetProtocol(PROTOCOL_HTTP) != 0 || call->SetEndpointURI(argv[1]) != 0) {
        std::fprintf(stderr, "unusable endpoint: %s\n", argv[1]);
        delete call;
        return 2;
    }

    char* echoed = nullptr;
    bool succeeded = false;
    if (call->Initialize(PROVIDER_OBJECT_LITERAL, 0) == 0) {
        call->SetTransportProperty(TRANSPORT_SOAP_ACTION, "baseDL#echoString");
        call->SetSOAPVersion(SOAP_V11);
        call->SetOperation("echoString", kOperationsNs);
        // The runtime reads the parameter no later than Invoke; `text` stays ours.
        call->AddParameter(&text, "inputString", SCHEMA_STRING);
        if (call->Invoke() == 0 && call->CheckMessage("echoStringResponse", kOperationsNs) == 0)
            echoed = call->GetElementAsString("echoStringReturn", "");
        // Ends the operation whatever happened: 0 when every step of it succeeded (a trace
        // that could not be written fails it too); the reason stays readable after it.
        succeeded = call->UnInitialize() == 0;
    }

    int status;
    if (succeeded && echoed != nullptr) {
        std::printf("echoed: %s\n", echoed);
        status = std::strcmp(echoed, text) == 0 ? 0 : 1;
    } else {
        std::printf("failed: %s\n", call->LastFailureReason());
        status = 1;
    }
    // A string the runtime hands back is the caller's, released with free().
    std::free(echoed);
    delete call;
    return status;
}
