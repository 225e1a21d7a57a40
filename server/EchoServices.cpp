#include "EchoServices.h"

namespace velt::server {

std::vector<std::unique_ptr<EchoService>> MakeEchoServices() {
    std::vector<std::unique_ptr<EchoService>> services;
    services.push_back(MakeBaseDocLitService());
    services.push_back(MakeGroupBDocLitService());
    services.push_back(MakeGroupBEncodedService());
    return services;
}

}  // namespace velt::server
