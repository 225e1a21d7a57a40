#include "FlatEchoProxy.h"

// GetStubObject sets protocol and endpoint; the proxy never sets them itself.
FlatCall* CreateFlatCall(const char* url) { return GetStubObject(PROTOCOL_HTTP, url); }
