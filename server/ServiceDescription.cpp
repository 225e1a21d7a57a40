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

std::string ServiceIndexPage(const std::vector<std::unique_ptr<EchoService>>& services) {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Echo services</title></head><body>\n"
        "<h1>Echo services</h1>\n<p>SOAP 1.1 over HTTP POST; each description is at its link.</p>\n<ul>\n";
    // Service names are the server's own, plain letters: nothing in them needs escaping.
    for (const auto& service : services) {
        const std::string path = "/velt/" + service->Name();
        const char* style = service->Style() == EnvelopeStyle::Encoded ? "rpc/encoded" : "document/literal";
        page += "<li><a href=\"" + path + "?wsdl\">" + path + "</a> (" + style + ")</li>\n";
    }
    page += "</ul>\n</body></html>\n";
    return page;
}

}  // namespace velt::server
