// The server's heap between requests: memory the allocator holds free is handed back to the
// system only once it has lain unused for a while, so that large requests one after another
// reuse what the last ones freed instead of faulting it in again page by page, while the
// memory of a burst still goes back within a few seconds of its end.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace velt::server {

class IdleMemoryRelease {
public:
    // Takes over the allocator's own returning of memory and starts the thread that watches
    // its free pages; the destructor stops it.
    IdleMemoryRelease();
    ~IdleMemoryRelease();
    IdleMemoryRelease(const IdleMemoryRelease&) = delete;
    IdleMemoryRelease& operator=(const IdleMemoryRelease&) = delete;

private:
    void Watch();

    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace velt::server
