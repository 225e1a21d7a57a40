// The descriptions served to a client: each echo service's WSDL, the embedded file with the
// services' address rewritten to the one the client used, and the page that lists them.
#pragma once

#include "EchoService.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velt::server {

// The description of `service` naming http://<authority>/velt/ as its address. The authority
// the client asked for (its Host) is used if it is a plain host and port; anything else is
// not put into a description, and `ownAuthority` (the address the request came in on) is.
std::string DescribeService(const EchoService& service, std::string_view requestedAuthority,
                            std::string_view ownAuthority);

// A small HTML page naming each service, its style and a link to its WSDL (/velt/<name>?wsdl).
std::string ServiceIndexPage(const std::vector<std::unique_ptr<EchoService>>& services);

}  // namespace velt::server
