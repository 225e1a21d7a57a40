// Where the transport hands what goes over the wire, for whoever keeps a trace of it.
#pragma once

#include <cstddef>
#include <string>

namespace velt {

class WireSink {
public:
    // The start of an exchange with `url`, then of its reply.
    virtual void BeginRequest(const std::string& url) = 0;
    virtual void BeginReply() = 0;
    // Bytes exactly as sent or received.
    virtual void Append(const char* data, size_t size) = 0;
    // How the exchange ended, when it did not end with a reply.
    virtual void Note(const std::string& text) = 0;

protected:
    ~WireSink() = default;
};

}  // namespace velt
