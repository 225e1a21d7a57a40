#include "ConnectionTable.h"

#include "HttpSession.h"

#include <utility>

namespace velt::server {

bool ConnectionTable::Admit(HttpSession& connection) {
    const std::lock_guard lock(m_mutex);
    const std::string& address = connection.Address();
    const auto count = m_perAddress.find(address);
    if (count != m_perAddress.end() && count->second >= m_limits.maxConnectionsPerAddress) {
        HttpSession* victim = Displaceable(&address);
        if (!victim) return false;
        Displace(*victim);
    }
    if (m_connections.size() >= m_limits.maxConnections) {
        HttpSession* victim = Displaceable(nullptr);
        if (!victim) return false;
        Displace(*victim);
    }
    m_connections.insert(&connection);
    ++m_perAddress[address];
    return true;
}

// A header still coming in is what a slow-header flood holds, so it goes before an idle
// connection, which an ordinary client may be about to use again.
HttpSession* ConnectionTable::Displaceable(const std::string* address) const {
    HttpSession* chosen = nullptr;
    HttpSession::Activity chosenActivity{};
    for (HttpSession* connection : m_connections) {
        if (address && connection->Address() != *address) continue;
        const HttpSession::Activity activity = connection->CurrentActivity();
        if (!activity.displaceable) continue;
        if (!chosen || activity.sendingHeader > chosenActivity.sendingHeader ||
            (activity.sendingHeader == chosenActivity.sendingHeader && activity.since < chosenActivity.since)) {
            chosen = connection;
            chosenActivity = activity;
        }
    }
    return chosen;
}

// Its places are free at once; it is closed on its own loop, and its handlers end it later.
void ConnectionTable::Displace(HttpSession& connection) {
    connection.AbortSoon();
    Remove(connection);
}

void ConnectionTable::Forget(HttpSession& connection) {
    std::function<void()> then;
    {
        const std::lock_guard lock(m_mutex);
        if (m_connections.count(&connection) == 0) return;
        Remove(connection);
        if (m_connections.empty()) then = std::exchange(m_whenEmpty, nullptr);
    }
    if (then) then();
}

void ConnectionTable::Remove(HttpSession& connection) {
    if (m_connections.erase(&connection) == 0) return;
    const auto count = m_perAddress.find(connection.Address());
    if (count != m_perAddress.end() && --count->second == 0) m_perAddress.erase(count);
}

void ConnectionTable::AbortUnanswered() {
    const std::lock_guard lock(m_mutex);
    // Only posted: each connection leaves the table later, from its handlers.
    for (HttpSession* connection : m_connections) connection->AbortSoonUnlessAnswering();
}

void ConnectionTable::WhenEmpty(std::function<void()> then) {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_connections.empty()) {
            m_whenEmpty = std::move(then);
            return;
        }
    }
    then();
}

}  // namespace velt::server
