// The heap of a stretch of code: every malloc-family call between StartCounting and
// StopCounting is counted in usable bytes, libxml2's and operator new's included. Ownership
// tests read what is still live (a leak leaves bytes, a release of what the code did not own
// takes some away), benchmarks the peak. Without the sanitizers the counter replaces the
// malloc family, so it is linked only where asked for (Velt::heap_counter); under them, which
// own malloc, the live count is theirs and the peak is not known. One thread at a time counts.
#pragma once

#include <cstdint>

namespace velt::test {

void StartCounting();
// Bytes allocated since StartCounting and not freed, less those freed of blocks allocated
// before it.
int64_t LiveBytes();
// The most bytes that were live at once since StartCounting, of those allocated since; -1
// under the sanitizers. A block allocated before and freed in between would lower the
// figure: measure code that frees only what it allocated.
int64_t StopCounting();

// The bytes `act` leaves live: 0 when it frees all it allocated and nothing it did not.
template <typename Act>
int64_t LiveBytesAfter(Act act) {
    StartCounting();
    act();
    const int64_t live = LiveBytes();
    StopCounting();
    return live;
}

}  // namespace velt::test
