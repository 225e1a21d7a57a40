// The server's open connections: how many each client address holds and all together, and
// which one makes room when full.
#pragma once

#include "ClientAddress.h"
#include "HttpLimits.h"
#include "KeyedHash.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace velt::server {

class HttpSession;

// Shared by all event loops. A connection is closed only on its own loop: what the table
// decides for a connection of another loop is posted there.
class ConnectionTable {
public:
    explicit ConnectionTable(const HttpLimits& limits) : m_limits(limits) {}

    ConnectionTable(const ConnectionTable&) = delete;
    ConnectionTable& operator=(const ConnectionTable&) = delete;

    // Admits the connection unless its address or the server is at its cap and no connection
    // can make room: one that is closing goes first, then the one that has been sending its
    // header longest, else the one idle longest; of the same address first when that address
    // is at its cap. Returns what its address holds, null when it is turned away.
    std::shared_ptr<ClientAddress> Admit(HttpSession& connection);
    // A connection chosen to make room whose request had begun to arrive meanwhile comes back,
    // over the caps.
    void Readmit(HttpSession& connection);
    // Once gone from the table, a connection counts no more; forgetting it twice is harmless.
    void Forget(HttpSession& connection);

    // Closes every connection that is not being answered.
    void AbortUnanswered();
    // Runs `then` once the last connection is forgotten (at once if none is left), on the
    // thread that forgets it.
    void WhenEmpty(std::function<void()> then);

private:
    // The connection that makes room, of `address` or (null) of any; null if none may go.
    HttpSession* Displaceable(const std::string* address) const;
    void Displace(HttpSession& connection);
    // Returns the entry its address is counted in.
    std::shared_ptr<ClientAddress> Insert(HttpSession& connection, std::shared_ptr<ClientAddress> address);
    void Remove(HttpSession& connection);
    // Addresses with no connection left are kept while they are costly; these go now and then.
    void DropForgottenAddresses();

    const HttpLimits& m_limits;
    mutable std::mutex m_mutex;
    std::unordered_set<HttpSession*> m_connections;
    // Keyed: IPv6 clients choose their addresses within their prefix.
    std::unordered_map<std::string, std::shared_ptr<ClientAddress>, KeyedHash> m_addresses;
    std::size_t m_admittedSinceDrop = 0;
    std::function<void()> m_whenEmpty;
};

}  // namespace velt::server
