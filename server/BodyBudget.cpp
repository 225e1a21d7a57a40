#include "BodyBudget.h"

namespace velt::server {

bool BodyBudget::Reserve(std::size_t bytes) {
    const std::lock_guard lock(m_mutex);
    if (bytes > m_maxBytes - m_reservedBytes) return false;
    m_reservedBytes += bytes;
    return true;
}

void BodyBudget::Release(std::size_t bytes) {
    if (bytes == 0) return;
    const std::lock_guard lock(m_mutex);
    m_reservedBytes -= bytes;
}

}  // namespace velt::server
