#pragma once

#include "EchoService.h"

#include <memory>
#include <vector>

namespace velt::server {

std::unique_ptr<EchoService> MakeBaseDocLitService();     // /velt/baseDL
std::unique_ptr<EchoService> MakeGroupBDocLitService();   // /velt/groupBDL
std::unique_ptr<EchoService> MakeGroupBEncodedService();  // /velt/cgroupB

// All three; throws std::runtime_error if an embedded description does not compile.
std::vector<std::unique_ptr<EchoService>> MakeEchoServices();

}  // namespace velt::server
