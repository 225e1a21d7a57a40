// An HTTP server on 127.0.0.1 for tests of the transport: it records every request and
// answers what the test scripts, including answers a sound server would never give.
// Runs on its own threads, raw sockets, every wait bounded; Stop() always unblocks.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velt::test {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string target;    // as on the request line, e.g. "/velt/baseDL"
    std::string version;   // "HTTP/1.1"
    HeaderFields headers;  // in the order received
    std::string body;
    int connection = 0;  // 1 for the first TCP connection accepted, 2 for the next, ...

    // The value of the first header of that name (any case); empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

// What the server does with one request.
struct ScriptedReply {
    enum class Action {
        Answer,              // send the reply (or `raw`), then keep the connection or close it
        CloseWithoutAnswer,  // close the connection, sending nothing
        Reset,               // abort the connection with a TCP reset (SO_LINGER 0)
        NeverAnswer,         // send nothing and keep the connection open until the client or Stop() ends it
    };

    Action action = Action::Answer;
    int status = 200;
    std::string reason;  // from the status when empty
    std::string version = "HTTP/1.1";
    HeaderFields headers;  // sent after the status line; Content-Type, Content-Length or
                           // chunking and Connection are added unless given here
    std::string body;
    bool chunked = false;  // send the body with chunked transfer coding, in `chunkSize` pieces
    size_t chunkSize = 64;
    std::optional<std::string> raw;             // sent verbatim instead of the formatted reply
    bool closeAfterReply = false;               // adds "Connection: close" and closes after sending
    bool closeSilently = false;                 // closes after sending, without announcing it
    std::chrono::milliseconds delayBefore{0};   // before the first byte
    std::chrono::milliseconds delayPerByte{0};  // between bytes; the reply then goes byte by byte
    // After the reply, pieces from `stream` until it gives an empty one: a body too large
    // to hold (`raw` then carries the head and names the size).
    std::function<std::string()> stream;
    bool resetAfterReply = false;  // ends the connection with a TCP reset once the reply is sent

    // A 200 reply carrying `body` as text/xml.
    static ScriptedReply Xml(std::string body, int status = 200);
    // The bytes this reply puts on the wire (`raw` when set).
    std::string Wire() const;
};

using ReplyHandler = std::function<ScriptedReply(const RecordedRequest&)>;

class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();  // Stop()s
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // Listens on an ephemeral loopback port. False when it could not.
    bool Start();
    // Closes every connection and joins every thread; safe to call twice.
    void Stop();

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string Url(const std::string& path = "/") const;

    // Replies, one per request in arrival order; when none is queued the handler answers,
    // and without a handler the fallback reply (by default a 404).
    void Enqueue(ScriptedReply reply);
    void SetHandler(ReplyHandler handler);
    void SetFallback(ScriptedReply reply);

    std::vector<RecordedRequest> Requests() const;
    int ConnectionCount() const;
    // True once `count` requests have arrived, false after `limit`.
    bool WaitForRequests(size_t count, std::chrono::milliseconds limit) const;

private:
    struct Connection;

    void AcceptLoop();
    void Serve(Connection& connection);
    ScriptedReply ReplyFor(const RecordedRequest& request);
    // Sends `bytes`, pausing `perByte` between bytes; false when the peer or Stop() ended it.
    bool Send(int fd, const std::string& bytes, std::chrono::milliseconds perByte);
    // Sends the pieces of `stream`; false when the peer or Stop() ended it.
    bool SendStream(int fd, const std::function<std::string()>& stream);
    // Sleeps up to `duration`; false when Stop() came first.
    bool Pause(std::chrono::milliseconds duration);

    std::atomic<bool> m_stopping{false};
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_acceptor;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::deque<ScriptedReply> m_queue;
    ReplyHandler m_handler;
    ScriptedReply m_fallback;
    std::vector<RecordedRequest> m_requests;
};

}  // namespace velt::test
