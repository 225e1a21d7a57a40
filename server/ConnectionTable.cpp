#include "ConnectionTable.h"

#include "HttpSession.h"

#include <utility>

namespace velt::server {
namespace {

constexpr std::size_t kAdmissionsBetweenDrops = 1024;

}  // namespace

std::shared_ptr<ClientAddress> ConnectionTable::Admit(HttpSession& connection) {
    const std::lock_guard lock(m_mutex);
    const std::string& text = connection.Address();
    const auto known = m_addresses.find(text);
    // A copy: making room may drop the address's entry, when its last connection goes.
    std::shared_ptr<ClientAddress> address =
        known != m_addresses.end() ? known->second : std::make_shared<ClientAddress>();
    if (address->connections >= m_limits.maxConnectionsPerAddress) {
        HttpSession* victim = Displaceable(&text);
        if (!victim) return nullptr;
        Displace(*victim);
    }
    if (m_connections.size() >= m_limits.maxConnections) {
        HttpSession* victim = Displaceable(nullptr);
        if (!victim) return nullptr;
        Displace(*victim);
    }
    address = Insert(connection, std::move(address));
    if (++m_admittedSinceDrop >= kAdmissionsBetweenDrops) DropForgottenAddresses();
    return address;
}

void ConnectionTable::Readmit(HttpSession& connection) {
    const std::lock_guard lock(m_mutex);
    if (m_connections.count(&connection) == 0) Insert(connection, connection.AddressHeld());
}

// What a connection loses when closed: nothing once it is closing; a header still coming in
// is what a slow-header flood holds, so it goes before an idle connection, which an ordinary
// client may be about to use again.
HttpSession* ConnectionTable::Displaceable(const std::string* address) const {
    HttpSession* chosen = nullptr;
    HttpSession::Activity chosenActivity{};
    for (HttpSession* connection : m_connections) {
        if (address && connection->Address() != *address) continue;
        const HttpSession::Activity activity = connection->CurrentActivity();
        if (activity.displaceable == HttpSession::Displaceable::Never) continue;
        if (!chosen || activity.displaceable > chosenActivity.displaceable ||
            (activity.displaceable == chosenActivity.displaceable && activity.since < chosenActivity.since)) {
            chosen = connection;
            chosenActivity = activity;
        }
    }
    return chosen;
}

// Its places are free at once; it is closed on its own loop, which looks at it again first.
void ConnectionTable::Displace(HttpSession& connection) {
    connection.DisplaceSoon();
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

std::shared_ptr<ClientAddress> ConnectionTable::Insert(HttpSession& connection,
                                                       std::shared_ptr<ClientAddress> address) {
    m_connections.insert(&connection);
    // The entry that counts the address's connections is the one in the table: a connection
    // back after its address's entry went is counted in the entry made since, if any.
    auto& entry = m_addresses[connection.Address()];
    if (!entry) entry = std::move(address);
    ++entry->connections;
    return entry;
}

void ConnectionTable::Remove(HttpSession& connection) {
    if (m_connections.erase(&connection) == 0) return;
    const auto address = m_addresses.find(connection.Address());
    if (address == m_addresses.end()) return;
    if (--address->second->connections == 0 && !address->second->CostlyAt(ClientAddress::Clock::now()))
        m_addresses.erase(address);
}

void ConnectionTable::DropForgottenAddresses() {
    m_admittedSinceDrop = 0;
    const auto now = ClientAddress::Clock::now();
    for (auto at = m_addresses.begin(); at != m_addresses.end();) {
        if (at->second->connections == 0 && !at->second->CostlyAt(now))
            at = m_addresses.erase(at);
        else
            ++at;
    }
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
