/*
 * Builds the three echo services under one set of rules and hands their ownership to the caller.
 */
#include "EchoServices.h"

namespace velt::server {

std::vector<std::unique_ptr<EchoService>> MakeEchoServices(RequestRules rules) {
    std::vector<std::unique_ptr<EchoService>> services;
    services.push_back(MakeBaseDocLitService(rules));
    services.push_back(MakeGroupBDocLitService(rules));
    services.push_back(MakeGroupBEncodedService(rules));
    return services;
}

}  // namespace velt::server
