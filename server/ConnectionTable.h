// The server's open connections: how many each client address holds and all together, which
// one makes room when full, and the budget that large request bodies share.
#pragma once

#include "HttpLimits.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace velt::server {

class HttpSession;

// Used on the event loop thread only.
class ConnectionTable {
public:
    // Bodies of this size and over are followed by a trim of the heap once all are gone.
    static constexpr std::size_t kLargeBody = 1024 * 1024;

    explicit ConnectionTable(const HttpLimits& limits) : m_limits(limits) {}

    ConnectionTable(const ConnectionTable&) = delete;
    ConnectionTable& operator=(const ConnectionTable&) = delete;

    // Whether a connection from `address` may be admitted; when full, a connection that waits
    // idle (of that address first, then of any) is closed to make room.
    bool MakeRoom(const std::string& address);
    void Add(HttpSession& connection);
    // Once gone from the table, a connection counts no more; forgetting it twice is harmless.
    void Forget(HttpSession& connection);
    bool Empty() const { return m_connections.empty(); }

    // Closes every connection that is not being answered.
    void AbortUnanswered();
    // Runs `then` once the last connection is forgotten (at once if none is left).
    void WhenEmpty(std::function<void()> then);

    // Large bodies held at once share maxBufferedBodyBytes; false when these would exceed it.
    bool ReserveBody(std::size_t bytes);
    void ReleaseBody(std::size_t bytes) { m_bufferedBodyBytes -= bytes; }
    // True once after large bodies were held and none is any more: their memory can go back.
    bool TakeTrimDue();

private:
    void Evict(HttpSession& connection);

    const HttpLimits& m_limits;
    std::unordered_set<HttpSession*> m_connections;
    std::unordered_map<std::string, std::size_t> m_perAddress;
    std::size_t m_bufferedBodyBytes = 0;
    bool m_largeSinceTrim = false;
    std::function<void()> m_whenEmpty;
};

}  // namespace velt::server
