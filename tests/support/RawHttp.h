// A bare HTTP/1.1 client over a socket, for the tests that send what no well-behaved client
// would: every read and write has a deadline, nothing blocks for longer.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velt::test {

class RawConnection {
public:
    using Clock = std::chrono::steady_clock;

    // Connects to 127.0.0.1:port from the given loopback source address.
    RawConnection(const std::string& port, const std::string& source = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_fd >= 0; }
    // False once the peer closed or reset the connection.
    bool Send(const std::string& bytes, std::chrono::milliseconds limit = std::chrono::seconds(10));

    struct Reply {
        int status = 0;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };
    // The next reply, framed by its Content-Length; nothing if none came whole in time.
    std::optional<Reply> Read(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Whether the server closes the connection within the limit (bytes still arriving are dropped).
    bool ClosedWithin(std::chrono::milliseconds limit);
    // Every byte not read yet, until the server closes the connection or the limit passes.
    std::string ReadUntilClosed(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Whether the server has read everything sent so far within the limit: its end of the
    // connection, as the kernel lists it, holds no unread bytes.
    bool ReadByPeerWithin(std::chrono::milliseconds limit) const;

private:
    // Reads more into m_buffer; false on close, error or deadline.
    bool Fill(Clock::time_point deadline);

    int m_fd = -1;
    unsigned m_localPort = 0;
    unsigned m_remotePort = 0;
    std::string m_buffer;
};

// Sends `bytes` on a new connection from 127.0.0.1 and gives every byte the server sends back
// until it closes (or 10 s pass); nothing if they could not all be sent.
std::string ExchangeUntilClosed(const std::string& port, const std::string& bytes);

// "POST path" with the given body and the headers an ordinary client sends.
std::string EchoRequest(const std::string& body, const std::string& extraHeaders = "",
                        const std::string& soapAction = "baseDL#echoString");
// An echoString envelope around the text (already escaped as XML).
std::string EchoStringEnvelope(const std::string& text);
// A whole echoStringArray request that cost libxml2 far more than its size: a namespace of
// 32,000 characters that each of its items' 64 attributes names again in its errors (about a
// second of CPU before such work was bounded). The server now refuses it at once, for its
// namespace name's length; a flood of it still loads the front. Under 64 KiB unless
// `blanksAfter` blanks follow its envelope.
std::string CostlyRequest(std::size_t blanksAfter = 0);
// A whole echoString request whose parameter carries 64 attributes of an undeclared prefix.
std::string UndeclaredAttributesRequest();

// Up to n connections from 127.0.0.1; the server may refuse some of them.
std::vector<std::unique_ptr<RawConnection>> OpenConnections(const std::string& port, int n);

// What came of a request sent as its header and then, `pause` later, its body.
struct HeaderThenBody {
    // Closed before its body was sent, as when the server turns the client away with 503.
    bool turnedAway = false;
    // The reply to the whole request, if one came.
    std::optional<RawConnection::Reply> reply;
};
HeaderThenBody SendHeaderThenBody(const std::string& port, const std::string& source, const std::string& request,
                                  std::chrono::milliseconds pause);

// `connections` connections from 127.0.1.1 to 127.0.1.5 in turn, each sending `header` and
// then one byte of its body a second, until `end`; a connection the server closes is opened
// again at once.
void TrickleBodiesFromFiveAddresses(const std::string& port, const std::string& header, int connections,
                                    RawConnection::Clock::time_point end);

// Clients on `connections` connections from 127.0.0.1, each sending `pipelined` copies of
// `request` back to back and reading their replies, until `end`; a connection that fails is
// opened again.
void FloodFromOneAddress(const std::string& port, const std::string& request, int connections, int pipelined,
                         RawConnection::Clock::time_point end);

}  // namespace velt::test
