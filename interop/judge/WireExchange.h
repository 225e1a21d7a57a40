// The runtime's own lines in a trace ("==== request", "==== reply", "==== verdict" and
// notes) told apart from what went over the wire by each message's HTTP framing (its
// Content-Length or chunks), so that nothing a server writes in its body can pass for them;
// and the SOAP bodies of one call: the last request sent and the reply to it.
#pragma once

#include <string>

namespace interop {

// A line of the runtime's own in a trace: "\n==== <kind> ...\n".
struct TraceLine {
    enum class Kind { Request, Reply, Verdict, Note };
    Kind kind = Kind::Note;
    size_t contentAt = 0;  // just after the line: the message of a request or reply, or the next line
};

// The line of the runtime's own that begins at `at`; false when none begins there.
bool TraceLineAt(const std::string& trace, size_t at, TraceLine& line);

// The HTTP message whose head begins at `at`, interim (1xx) replies passed over.
struct HttpMessage {
    bool framed = false;  // a length or chunks end its body; otherwise it ran to the connection's close
    size_t bodyAt = 0;
    size_t end = 0;    // framed: just after its body
    std::string body;  // framed: its body, chunks joined
};

// False with `why` when its head cannot be read, or its framing is broken or names more
// than `text` holds.
bool FollowMessage(const std::string& text, size_t at, HttpMessage& message, std::string& why);

struct WireExchange {
    std::string request;  // the request's HTTP body
    std::string reply;    // the reply's HTTP body, chunks joined
};

// `piece` is one call's part of the trace, from its first line of the runtime's own to its
// verdict line. False with `why` when it holds no request, no reply to it, or a message
// whose framing cannot be followed.
bool CutExchange(const std::string& piece, WireExchange& exchange, std::string& why);

}  // namespace interop
