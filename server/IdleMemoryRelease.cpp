#include "IdleMemoryRelease.h"

#include <gperftools/malloc_extension.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace velt::server {
namespace {

// The free pages are looked at every kLook; what stayed free at every look of the last
// kWindow looks (five seconds) is handed back. Measured on 10^5-item requests at 16
// connections, a one-second window still gave back memory the next requests faulted in
// again (about 1,000 faults a request against 160 with five seconds and 110 never giving
// back); a burst's memory is gone five seconds after it.
constexpr auto kLook = std::chrono::milliseconds(100);
constexpr std::size_t kWindow = 50;

std::size_t FreePageHeapBytes() {
    std::size_t bytes = 0;
    MallocExtension::instance()->GetNumericProperty("tcmalloc.pageheap_free_bytes", &bytes);
    return bytes;
}

}  // namespace

IdleMemoryRelease::IdleMemoryRelease() {
    // tcmalloc would otherwise return pages as spans are freed (with its aggressive decommit,
    // every large block at once): each large request then faults its memory in afresh.
    MallocExtension::instance()->SetNumericProperty("tcmalloc.aggressive_memory_decommit", 0);
    MallocExtension::instance()->SetMemoryReleaseRate(0);
    m_thread = std::thread([this] { Watch(); });
}

IdleMemoryRelease::~IdleMemoryRelease() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_one();
    m_thread.join();
}

void IdleMemoryRelease::Watch() {
    std::array<std::size_t, kWindow> looks{};
    std::size_t next = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopped.wait_for(lock, kLook, [this] { return m_stop; })) {
        looks[next] = FreePageHeapBytes();
        next = (next + 1) % kWindow;
        const std::size_t unused = *std::min_element(looks.begin(), looks.end());
        if (unused == 0) continue;
        MallocExtension::instance()->ReleaseToSystem(unused);
        // What was handed back is no longer free: the looks before do not count it again.
        for (std::size_t& look : looks) look -= std::min(look, unused);
    }
}

}  // namespace velt::server
