// The workers' queue of SOAP work: taken in turn from each client address's own queue, so
// that one address's many costly requests do not make another's wait behind all of them.
#pragma once

#include "KeyedHash.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velt::server {

// Shared by the loops that push and the workers that pop.
class TurnTakingQueue {
public:
    using Job = std::function<void()>;

    void Push(const std::string& address, Job job);
    // The next job in turn; called once for each Push, after it.
    Job Pop();

private:
    std::mutex m_mutex;
    // Keyed: the addresses are the clients'.
    std::unordered_map<std::string, std::deque<Job>, KeyedHash> m_queues;
    // The addresses with jobs waiting, the next to be served first.
    std::deque<std::string> m_turns;
};

}  // namespace velt::server
