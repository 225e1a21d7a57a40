// The flat binding's entry point: a call object for one endpoint, paired with the call table.
#include <memory>
#include <new>

#include "Call.h"
#include "EndpointUrl.h"
#include "FlatBinding.h"

extern "C" FlatCall* GetStubObject(VELT_PROTOCOL_TYPE protocol, const char* url) {
    if (protocol != PROTOCOL_HTTP || !velt::IsUsableEndpoint(url)) return nullptr;
    CallBase::s_Initialize();
    try {
        // Never released: the flat caller keeps it for the whole run.
        auto call = std::make_unique<Call>();
        call->SetProtocol(protocol);
        call->SetEndpointURI(url);
        auto* flat = new FlatCall{call.get(), &CallBase::ms_VFtable};
        call.release();
        return flat;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
