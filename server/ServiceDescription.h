// The WSDL description of an echo service as served to a client: the embedded file with the
// services' address rewritten to the one the client used.
#pragma once

#include "EchoService.h"

#include <string>
#include <string_view>

namespace velt::server {

// The description of `service` naming http://<authority>/velt/ as its address. The authority
// the client asked for (its Host) is used if it is a plain host and port; anything else is
// not put into a description, and `ownAuthority` (the address the request came in on) is.
std::string DescribeService(const EchoService& service, std::string_view requestedAuthority,
                            std::string_view ownAuthority);

}  // namespace velt::server
