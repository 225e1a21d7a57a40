// Call's copy constructor and assignment as echocore and echonest export them. The runtime
// library defines the real ones and keeps Call's state to itself; the program's exported
// definitions take precedence over the library's for every caller, so they reach the
// library's own through the dynamic linker's next definition of the same symbol.
#include <velt/Call.h>

#include <dlfcn.h>

#include <cstdlib>

namespace {

template <typename Function>
Function LibraryDefinition(const char* symbol) {
    void* found = dlsym(RTLD_NEXT, symbol);
    // The program is linked against the library, so the definition is always there.
    if (found == nullptr) std::abort();
    return reinterpret_cast<Function>(found);
}

}  // namespace

Call::Call(const Call& other) : CallBase(other) {
    // The complete-object constructor; Call has no virtual base, so it is also the base one.
    LibraryDefinition<void (*)(Call*, const Call*)>("_ZN4CallC1ERKS_")(this, &other);
}

Call& Call::operator=(const Call& other) {
    return *LibraryDefinition<Call* (*)(Call*, const Call*)>("_ZN4CallaSERKS_")(this, &other);
}
