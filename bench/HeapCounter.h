// The peak heap of a stretch of code: every malloc-family call between Start and Stop is
// counted in usable bytes, libxml2's and operator new's included. Outside that stretch the
// calls go straight to glibc, so timings elsewhere pay nothing for the count.
#pragma once

#include <cstdint>

namespace heap {

void StartCounting();
// The most bytes that were live at once since StartCounting, of those allocated since. A
// block allocated before and freed in between would lower the figure: measure code that
// frees only what it allocated.
int64_t StopCounting();

}  // namespace heap
