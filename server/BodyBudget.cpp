/*
 * Keeps the shared totals of reserved bytes and places, each changed under the one mutex.
 */
#include "BodyBudget.h"

namespace velt::server {

bool BodyBudget::Reserve(std::size_t bytes) {
    const std::lock_guard lock(m_mutex);
    // Subtracts from the cap because adding to the total could wrap around. With a cap of 100 and
    // 90 reserved, 10 fits and 11 is refused.
    if (bytes > m_maxBytes - m_reservedBytes) return false;
    m_reservedBytes += bytes;
    return true;
}

void BodyBudget::Release(std::size_t bytes) {
    if (bytes == 0) return;
    const std::lock_guard lock(m_mutex);
    m_reservedBytes -= bytes;
}

bool BodyBudget::TakePlace(ClientAddress& address) {
    const std::lock_guard lock(m_mutex);
    if (m_bodies >= m_maxBodies || address.bodiesUnderWay >= m_maxBodiesPerAddress) return false;
    ++m_bodies;
    ++address.bodiesUnderWay;
    return true;
}

void BodyBudget::ReleasePlace(ClientAddress& address) {
    const std::lock_guard lock(m_mutex);
    --m_bodies;
    --address.bodiesUnderWay;
}

}  // namespace velt::server
