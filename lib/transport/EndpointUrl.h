// Which endpoint URLs the transport can post to.
#pragma once

namespace velt {

// True for an absolute http:// or https:// URL with a host.
bool IsUsableEndpoint(const char* url);

}  // namespace velt
