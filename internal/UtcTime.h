// The time of day as the traces and velt-interop's reports stamp it.
#pragma once

#include <string>

namespace velt {

// Now, in UTC: "2026-01-31T23:59:59Z".
std::string UtcNow();

}  // namespace velt
