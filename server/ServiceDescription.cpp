#include "ServiceDescription.h"

#include "EmbeddedWsdl.h"

#include <algorithm>

namespace velt::server {
namespace {

// What the embedded descriptions name as the services' address.
constexpr std::string_view kWsdlAddress = "http://localhost:8080/velt/";

// Letters, digits, '.', '-', ':' and IPv6 brackets: nothing that could change the XML or the URL.
bool IsPlainAuthority(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == ':' || c == '[' || c == ']';
    });
}

}  // namespace

std::string DescribeService(const EchoService& service, std::string_view requestedAuthority,
                            std::string_view ownAuthority) {
    const std::string_view authority = IsPlainAuthority(requestedAuthority) ? requestedAuthority : ownAuthority;
    const std::string address = "http://" + std::string(authority) + "/velt/";
    std::string wsdl(EmbeddedWsdl(service.Name() + ".wsdl"));
    for (std::size_t at = wsdl.find(kWsdlAddress); at != std::string::npos; at = wsdl.find(kWsdlAddress, at)) {
        wsdl.replace(at, kWsdlAddress.size(), address);
        at += address.size();
    }
    return wsdl;
}

}  // namespace velt::server
