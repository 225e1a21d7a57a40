// The server's three echo services, made ready to serve.
#pragma once

#include "EchoService.h"

#include <memory>
#include <vector>

namespace velt::server {

std::unique_ptr<EchoService> MakeBaseDocLitService(RequestRules rules);     // /velt/baseDL
std::unique_ptr<EchoService> MakeGroupBDocLitService(RequestRules rules);   // /velt/groupBDL
std::unique_ptr<EchoService> MakeGroupBEncodedService(RequestRules rules);  // /velt/cgroupB

// All three; throws std::runtime_error if an embedded description does not compile.
std::vector<std::unique_ptr<EchoService>> MakeEchoServices(RequestRules rules = RequestRules::Soap11);

}  // namespace velt::server
