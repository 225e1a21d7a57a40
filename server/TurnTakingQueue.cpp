/*
 * Hands out jobs round-robin by address: an address stands in m_turns once, exactly while it has
 * jobs in m_queues.
 */
#include "TurnTakingQueue.h"

#include <utility>

namespace velt::server {

void TurnTakingQueue::Push(const std::string& address, Job job) {
    const std::lock_guard lock(m_mutex);
    auto& queue = m_queues[address];
    if (queue.empty()) m_turns.push_back(address);
    queue.push_back(std::move(job));
}

TurnTakingQueue::Job TurnTakingQueue::Pop() {
    const std::lock_guard lock(m_mutex);
    std::string address = std::move(m_turns.front());
    m_turns.pop_front();
    const auto queue = m_queues.find(address);
    Job job = std::move(queue->second.front());
    queue->second.pop_front();
    // With a1 and a2 from A and b1 from B, jobs leave as a1, b1, a2.
    if (queue->second.empty())
        m_queues.erase(queue);
    else
        m_turns.push_back(std::move(address));
    return job;
}

}  // namespace velt::server
