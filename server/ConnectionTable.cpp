#include "ConnectionTable.h"

#include "HttpSession.h"

#include <utility>

namespace velt::server {

bool ConnectionTable::MakeRoom(const std::string& address) {
    const auto longestIdle = [this](const std::string& of) {
        HttpSession* longest = nullptr;
        for (HttpSession* connection : m_connections) {
            if (!connection->IsIdle() || (!of.empty() && connection->Address() != of)) continue;
            if (!longest || connection->IdleSince() < longest->IdleSince()) longest = connection;
        }
        return longest;
    };
    const auto count = m_perAddress.find(address);
    if (count != m_perAddress.end() && count->second >= m_limits.maxConnectionsPerAddress) {
        HttpSession* idle = longestIdle(address);
        if (!idle) return false;
        Evict(*idle);
    }
    if (m_connections.size() >= m_limits.maxConnections) {
        HttpSession* idle = longestIdle("");
        if (!idle) return false;
        Evict(*idle);
    }
    return true;
}

void ConnectionTable::Add(HttpSession& connection) {
    m_connections.insert(&connection);
    ++m_perAddress[connection.Address()];
}

void ConnectionTable::Forget(HttpSession& connection) {
    if (m_connections.erase(&connection) == 0) return;
    const auto count = m_perAddress.find(connection.Address());
    if (count != m_perAddress.end() && --count->second == 0) m_perAddress.erase(count);
    if (m_connections.empty() && m_whenEmpty) std::exchange(m_whenEmpty, nullptr)();
}

// Closed now and its places freed at once; its handlers end it later.
void ConnectionTable::Evict(HttpSession& connection) {
    connection.Abort();
    Forget(connection);
}

void ConnectionTable::AbortUnanswered() {
    // Abort only closes the socket: the connection leaves the table later, from its handlers.
    for (HttpSession* connection : m_connections) {
        if (!connection->IsAnswering()) connection->Abort();
    }
}

void ConnectionTable::WhenEmpty(std::function<void()> then) {
    if (m_connections.empty()) return then();
    m_whenEmpty = std::move(then);
}

bool ConnectionTable::ReserveBody(std::size_t bytes) {
    if (bytes > m_limits.maxBufferedBodyBytes - m_bufferedBodyBytes) return false;
    m_bufferedBodyBytes += bytes;
    if (bytes >= kLargeBody) m_largeSinceTrim = true;
    return true;
}

bool ConnectionTable::TakeTrimDue() {
    if (!m_largeSinceTrim || m_bufferedBodyBytes != 0) return false;
    m_largeSinceTrim = false;
    return true;
}

}  // namespace velt::server
