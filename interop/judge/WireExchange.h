// The SOAP bodies of one call in its piece of the trace: the last request sent and the reply
// to it, each cut out by its own HTTP framing (Content-Length or chunks), so that nothing a
// server writes in its body can pass for the trace's own lines.
#pragma once

#include <string>

namespace interop {

struct WireExchange {
    std::string request;  // the request's HTTP body
    std::string reply;    // the reply's HTTP body, chunks joined
};

// False with `why` when the piece holds no request, no reply to it, or a reply whose
// framing cannot be followed.
bool CutExchange(const std::string& piece, WireExchange& exchange, std::string& why);

}  // namespace interop
