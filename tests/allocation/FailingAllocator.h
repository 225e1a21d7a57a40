// Fails one chosen heap allocation of the calling thread: malloc, calloc, realloc, strdup
// and operator new all count, whoever calls them (the runtime, libxml2, libcurl, the
// test's own callbacks). Other threads, a scripted server's for one, are never failed.
#pragma once

#include <cstdint>

namespace velt::test {

// From now on, allocation `n` (1 for the next) of this thread fails; 0 fails none.
void FailAllocation(int64_t n);
// Whether the allocation chosen last has come and failed.
bool AllocationFailed();
// Stops failing allocations and returns how many this thread made since FailAllocation.
int64_t StopFailing();

}  // namespace velt::test
