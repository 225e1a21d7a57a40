// Without the sanitizers: the malloc family replaced by glibc's own allocator plus a count of
// usable bytes; libxml2 and operator new reach these through the usual symbol lookup. Under
// them: their allocator's own count of live bytes.
#include "HeapCounter.h"

#if defined(__SANITIZE_ADDRESS__)

#include <cstddef>

// From the sanitizer runtime's allocator interface (its header does not come with GCC).
extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace velt::test {
namespace {

int64_t g_start = 0;

int64_t AllocatedNow() { return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes()); }

}  // namespace

void StartCounting() { g_start = AllocatedNow(); }
int64_t LiveBytes() { return AllocatedNow() - g_start; }
int64_t StopCounting() { return -1; }

}  // namespace velt::test

#else

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> g_counting{false};
int64_t g_live = 0;
int64_t g_peak = 0;

bool Counting() { return g_counting.load(std::memory_order_relaxed); }

void* Counted(void* block) {
    if (block && Counting()) {
        g_live += static_cast<int64_t>(malloc_usable_size(block));
        if (g_live > g_peak) g_peak = g_live;
    }
    return block;
}

void Uncount(void* block) {
    if (block && Counting()) g_live -= static_cast<int64_t>(malloc_usable_size(block));
}

}  // namespace

namespace velt::test {

void StartCounting() {
    g_live = 0;
    g_peak = 0;
    g_counting.store(true, std::memory_order_relaxed);
}

int64_t LiveBytes() { return g_live; }

int64_t StopCounting() {
    g_counting.store(false, std::memory_order_relaxed);
    return g_peak;
}

}  // namespace velt::test

extern "C" {

void* malloc(size_t size) { return Counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }
void free(void* block) {
    Uncount(block);
    __libc_free(block);
}
void* realloc(void* block, size_t size) {
    if (!block) return malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    size_t before = malloc_usable_size(block);
    void* moved = __libc_realloc(block, size);
    if (!moved) return nullptr;  // the old block stays, and stays counted
    if (Counting()) g_live -= static_cast<int64_t>(before);
    return Counted(moved);
}
void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** block, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* aligned = memalign(alignment, size);
    if (!aligned) return ENOMEM;
    *block = aligned;
    return 0;
}
void* valloc(size_t size) { return Counted(__libc_valloc(size)); }
void* pvalloc(size_t size) { return Counted(__libc_pvalloc(size)); }

}  // extern "C"

#endif
