// What request bodies share while they arrive: the memory that large ones hold, all together
// under a cap, and the places of bodies still under way, per client address and in all.
#pragma once

#include "ClientAddress.h"

#include <cstddef>
#include <mutex>

namespace velt::server {

// Shared by all event loops and workers.
class BodyBudget {
public:
    // maxBytes: of large bodies, as their bytes arrive; maxBodies, maxBodiesPerAddress: bodies
    // not read whole with their header, of any size.
    BodyBudget(std::size_t maxBytes, std::size_t maxBodies, std::size_t maxBodiesPerAddress)
        : m_maxBytes(maxBytes), m_maxBodies(maxBodies), m_maxBodiesPerAddress(maxBodiesPerAddress) {}

    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // False, reserving nothing, when these bytes would take the total over the cap.
    bool Reserve(std::size_t bytes);
    void Release(std::size_t bytes);

    // False, taking nothing, when the address or the server holds as many bodies under way
    // as it may.
    bool TakePlace(ClientAddress& address);
    void ReleasePlace(ClientAddress& address);

private:
    const std::size_t m_maxBytes;
    const std::size_t m_maxBodies;
    const std::size_t m_maxBodiesPerAddress;
    std::mutex m_mutex;
    std::size_t m_reservedBytes = 0;
    std::size_t m_bodies = 0;
};

}  // namespace velt::server
