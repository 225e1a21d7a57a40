// The flat binding's entry point: a call object for one endpoint, paired with the call table.
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <velt/Call.h>
#include <velt/FlatBinding.h>
#include "transport/EndpointUrl.h"

namespace {

struct Stub {
    Call call;
    FlatCall flat{&call, &CallBase::ms_VFtable};
};

// Stubs belong to the runtime until the process ends: flat callers never release them.
// The list is never destroyed, so that no stub dies before its last use at exit.
std::vector<std::unique_ptr<Stub>>& Stubs() {
    static auto* stubs = new std::vector<std::unique_ptr<Stub>>;
    return *stubs;
}

std::mutex& StubsLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

}  // namespace

extern "C" FlatCall* GetStubObject(VELT_PROTOCOL_TYPE protocol, const char* url) {
    if (protocol != PROTOCOL_HTTP || !velt::IsUsableEndpoint(url)) return nullptr;
    try {
        auto stub = std::make_unique<Stub>();
        stub->call.SetProtocol(protocol);
        stub->call.SetEndpointURI(url);
        std::lock_guard<std::mutex> lock(StubsLock());
        CallBase::s_Initialize();
        Stubs().push_back(std::move(stub));
        return &Stubs().back()->flat;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
