#include "FailingAllocator.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

// The allocator underneath: the address sanitizer's when it is there, glibc's otherwise.
#if defined(VELT_SANITIZE)
#define VELT_REAL(name) __interceptor_##name
#else
#define VELT_REAL(name) __libc_##name
#endif

extern "C" {
void* VELT_REAL(malloc)(size_t size);
void* VELT_REAL(calloc)(size_t count, size_t size);
void* VELT_REAL(realloc)(void* block, size_t size);
void VELT_REAL(free)(void* block);
}

namespace {

// Static thread-local storage of the executable: reading it allocates nothing.
thread_local int64_t t_countdown = 0;
thread_local int64_t t_made = 0;
thread_local bool t_failed = false;

bool FailThisOne() {
    ++t_made;
    if (t_countdown == 0 || --t_countdown != 0) return false;
    t_failed = true;
    errno = ENOMEM;
    return true;
}

}  // namespace

namespace velt::test {

void FailAllocation(int64_t n) {
    t_made = 0;
    t_failed = false;
    t_countdown = n;
}

bool AllocationFailed() { return t_failed; }

int64_t StopFailing() {
    t_countdown = 0;
    return t_made;
}

}  // namespace velt::test

extern "C" {

void* malloc(size_t size) { return FailThisOne() ? nullptr : VELT_REAL(malloc)(size); }

void* calloc(size_t count, size_t size) { return FailThisOne() ? nullptr : VELT_REAL(calloc)(count, size); }

void* realloc(void* block, size_t size) {
    if (size != 0 && FailThisOne()) return nullptr;
    return VELT_REAL(realloc)(block, size);
}

void free(void* block) { VELT_REAL(free)(block); }

char* strdup(const char* text) {
    size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(malloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

char* strndup(const char* text, size_t most) {
    size_t size = strnlen(text, most);
    auto* copy = static_cast<char*>(malloc(size + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, size);
    copy[size] = '\0';
    return copy;
}

}  // extern "C"

// operator new on the same allocator, so that new and malloc fail alike.
void* operator new(size_t size) {
    void* block = malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size != 0 ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return malloc(size != 0 ? size : 1); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }

#if defined(VELT_SANITIZE)
// libcurl itself loses the connection cache it sets up inside curl_easy_perform when one
// of its own allocations there fails; the runtime's handles are made outside it.
extern "C" const char* __lsan_default_suppressions() { return "leak:curl_easy_perform\n"; }
// The suppression needs whole allocation stacks, which the fast unwinder cannot take
// through libcurl.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif
