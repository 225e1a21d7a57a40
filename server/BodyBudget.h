// The memory that large request bodies share: what every connection holding one has reserved,
// all together, under a cap.
#pragma once

#include <cstddef>
#include <mutex>

namespace velt::server {

// Shared by all event loops and workers.
class BodyBudget {
public:
    explicit BodyBudget(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // False, reserving nothing, when these bytes would take the total over the cap.
    bool Reserve(std::size_t bytes);
    void Release(std::size_t bytes);

private:
    const std::size_t m_maxBytes;
    std::mutex m_mutex;
    std::size_t m_reservedBytes = 0;
};

}  // namespace velt::server
