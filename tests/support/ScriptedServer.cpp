/*
 * Runs an HTTP server on a loopback port that records the requests it can parse and answers them
 * as the test has scripted. One thread accepts, and each connection gets a thread of its own that
 * reads a request, records it, picks a reply and sends it, until either side ends the connection.
 * The mutex guards the records, the connection list and the scripted replies; the stop flag is
 * atomic and also read without it. Waits on sockets are cut into short slices and pauses use the
 * condition variable, so that a stop is noticed soon and the threads can be joined.
 */
#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace velt::test {
namespace {

// The longest a thread sits in poll before it looks at the stop flag again.
constexpr int kPollSliceMs = 20;
constexpr size_t kMaxHeaderBytes = 1 << 20;
constexpr size_t kMaxBodyBytes = 256u << 20;

// Header names match without regard to case. The cast to unsigned char is needed because tolower
// is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool HasField(const HeaderFields& fields, const std::string& name) {
    return std::any_of(fields.begin(), fields.end(), [&](const auto& field) { return SameName(field.first, name); });
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // Text of blanks alone must leave here, since substr throws when its start is npos.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string ReasonFor(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Scripted";
    }
}

// Collects digits from the lowest up, each put in front: 300 gives c, then 2, then 1, so "12c".
// The do loop makes 0 come out as "0".
std::string HexSize(size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[size % 16]);
        size /= 16;
    } while (size != 0);
    return text;
}

// Parses the request line and header fields of `head` (without the blank line).
bool ParseHead(const std::string& head, RecordedRequest& request) {
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t firstSpace = requestLine.find(' ');
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos) return false;
    request.method = requestLine.substr(0, firstSpace);
    // For "GET /x HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4
    // on.
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    request.version = requestLine.substr(secondSpace + 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        // A line without a colon rejects the whole request, and Serve then closes the connection
        // without a reply.
        if (colon == std::string::npos) return false;
        request.headers.emplace_back(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
    }
    return true;
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& field : headers) {
        if (SameName(field.first, name)) return field.second;
    }
    return "";
}

bool RecordedRequest::HasHeader(const std::string& name) const { return HasField(headers, name); }

ScriptedReply ScriptedReply::Xml(std::string body, int status) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Fields the script has set win: a default is added only where the name is absent, so a test can
// send a Content-Length that does not fit the body. With `raw` set, none of the other fields shape
// the text.
std::string ScriptedReply::Wire() const {
    if (raw) return *raw;
    std::string wire =
        version + " " + std::to_string(status) + " " + (reason.empty() ? ReasonFor(status) : reason) + "\r\n";
    HeaderFields fields = headers;
    if (!HasField(fields, "Content-Type")) fields.emplace_back("Content-Type", "text/xml; charset=utf-8");
    if (chunked && !HasField(fields, "Transfer-Encoding")) fields.emplace_back("Transfer-Encoding", "chunked");
    if (!chunked && !HasField(fields, "Content-Length"))
        fields.emplace_back("Content-Length", std::to_string(body.size()));
    if (closeAfterReply && !HasField(fields, "Connection")) fields.emplace_back("Connection", "close");
    for (const auto& [name, value] : fields) wire += name + ": " + value + "\r\n";
    wire += "\r\n";
    if (!chunked) return wire + body;
    // A chunk size of 0 would keep the loop from advancing, so it counts as 1. A body of 10 bytes
    // with size 4 goes out as chunks of 4, 4 and 2.
    const size_t piece = std::max<size_t>(chunkSize, 1);
    for (size_t at = 0; at < body.size(); at += piece) {
        const std::string chunk = body.substr(at, piece);
        wire += HexSize(chunk.size()) + "\r\n" + chunk + "\r\n";
    }
    return wire + "0\r\n\r\n";
}

// One accepted connection. `index` counts from 1 and is copied into each request, which lets a
// test tell a reused connection from a new one. `fd` turns -1 once Serve has closed it. Entries
// stay in the list after that, so ConnectionCount gives all connections ever accepted.
struct ScriptedServer::Connection {
    int fd;
    int index;
    std::thread thread;
};

ScriptedServer::ScriptedServer() { m_fallback.status = 404; }

ScriptedServer::~ScriptedServer() { Stop(); }

bool ScriptedServer::Start() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back, so servers in
    // parallel tests do not collide.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

// Sets the flag, wakes the waiting threads and joins them, the acceptor first. A further call
// finds nothing left to join or close.
void ScriptedServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that a thread in Pause cannot check the flag, miss the
        // notification and then sleep its full time.
        m_stopping = true;
        for (auto& connection : m_connections) {
            if (connection->fd >= 0) ::shutdown(connection->fd, SHUT_RDWR);
        }
    }
    m_changed.notify_all();
    if (m_acceptor.joinable()) m_acceptor.join();
    // The acceptor is gone, so the list no longer grows.
    for (auto& connection : m_connections) {
        // Joined without the mutex, because Serve takes it to close its socket and would otherwise
        // deadlock with this thread.
        if (connection->thread.joinable()) connection->thread.join();
    }
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

std::string ScriptedServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void ScriptedServer::Enqueue(ScriptedReply reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(reply));
}

void ScriptedServer::SetHandler(ReplyHandler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
}

void ScriptedServer::SetFallback(ScriptedReply reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fallback = std::move(reply);
}

std::vector<RecordedRequest> ScriptedServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int ScriptedServer::ConnectionCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_connections.size());
}

bool ScriptedServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count covers all requests since the server was made, not just those that arrive during
    // the wait.
    return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
}

void ScriptedServer::AcceptLoop() {
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, kPollSliceMs) <= 0) continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked again under the mutex: Stop may have shut down the listed sockets since the loop
        // condition was read, and a connection added now would miss that.
        if (m_stopping) {
            ::close(fd);
            break;
        }
        m_connections.push_back(std::make_unique<Connection>());
        // The list owns each Connection through a pointer, so this reference stays valid in the
        // serving thread when the vector grows.
        Connection& connection = *m_connections.back();
        connection.fd = fd;
        connection.index = static_cast<int>(m_connections.size());
        connection.thread = std::thread([this, &connection] { Serve(connection); });
    }
}

// Queued replies go first, one per request in arrival order across all connections; then the
// handler answers, and without one the fallback.
ScriptedReply ScriptedServer::ReplyFor(const RecordedRequest& request) {
    ReplyHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_queue.empty()) {
            ScriptedReply next = std::move(m_queue.front());
            m_queue.pop_front();
            return next;
        }
        if (!m_handler) return m_fallback;
        // The handler is copied and runs outside the mutex, so it may itself call Enqueue or
        // Requests, and a slow one does not hold up other connections. Stop still waits for it to
        // return.
        handler = m_handler;
    }
    return handler(request);
}

namespace {

enum class Received { Data, Closed, Stopped };

// Waits for bytes in slices, so that a stop is noticed; appends what arrived.
Received ReceiveSome(int fd, std::string& buffer, const std::atomic<bool>& stopping) {
    while (!stopping) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, kPollSliceMs);
        if (ready < 0 && errno != EINTR) return Received::Closed;
        // Nothing arrived in this slice or a signal interrupted it, so the flag is checked again.
        if (ready <= 0) continue;
        char bytes[16384];
        const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
        if (got <= 0) return Received::Closed;
        buffer.append(bytes, static_cast<size_t>(got));
        return Received::Data;
    }
    return Received::Stopped;
}

// Takes one request off the front of `buffer`, reading more as needed.
bool ReadRequest(int fd, std::string& buffer, RecordedRequest& request, const std::atomic<bool>& stopping) {
    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        // The size is tested only while the end of the head is missing, so a large body that
        // arrives along with the head does not count against the limit.
        if (buffer.size() > kMaxHeaderBytes || ReceiveSome(fd, buffer, stopping) != Received::Data) return false;
    }
    if (!ParseHead(buffer.substr(0, headEnd), request)) return false;
    const size_t bodyStart = headEnd + 4;
    const size_t bodySize = std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10);
    if (bodySize > kMaxBodyBytes) return false;
    // The subtraction cannot wrap, as the buffer already holds the head and its blank line.
    while (buffer.size() - bodyStart < bodySize) {
        if (ReceiveSome(fd, buffer, stopping) != Received::Data) return false;
    }
    request.body = buffer.substr(bodyStart, bodySize);
    // Bytes past the body belong to the next request on this connection and stay for the next
    // call.
    buffer.erase(0, bodyStart + bodySize);
    return true;
}

}  // namespace

void ScriptedServer::Serve(Connection& connection) {
    const int fd = connection.fd;
    std::string buffer;
    bool reset = false;
    while (!m_stopping) {
        RecordedRequest request;
        if (!ReadRequest(fd, buffer, request, m_stopping)) break;
        request.connection = connection.index;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before the reply is chosen, so a client that has its answer can rely on
            // finding the request in Requests().
            m_requests.push_back(request);
        }
        m_changed.notify_all();

        const ScriptedReply reply = ReplyFor(request);
        if (reply.action == ScriptedReply::Action::CloseWithoutAnswer) break;
        if (reply.action == ScriptedReply::Action::Reset) {
            reset = true;
            break;
        }
        if (reply.action == ScriptedReply::Action::NeverAnswer) {
            // Keeps reading and dropping what the client sends, until it closes or the server
            // stops.
            std::string ignored;
            while (ReceiveSome(fd, ignored, m_stopping) == Received::Data) ignored.clear();
            break;
        }
        if (!Pause(reply.delayBefore) || !Send(fd, reply.Wire(), reply.delayPerByte)) break;
        if (reply.stream && !SendStream(fd, reply.stream)) break;
        if (reply.resetAfterReply) {
            reset = true;
            break;
        }
        if (reply.closeAfterReply || reply.closeSilently) break;
    }
    if (reset) {
        // Lingering with a time of 0 makes close send a reset instead of an orderly end.
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    // Closing and clearing `fd` under one lock keeps Stop from shutting down a descriptor number
    // that has been reused meanwhile.
    std::lock_guard<std::mutex> lock(m_mutex);
    ::close(fd);
    connection.fd = -1;
}

bool ScriptedServer::Send(int fd, const std::string& bytes, std::chrono::milliseconds perByte) {
    // With a delay set, bytes go out singly with a pause before each but the first: 5 bytes at 10
    // ms take at least 40 ms. Otherwise as much goes at once as the socket takes.
    const size_t step = perByte.count() > 0 ? 1 : bytes.size();
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (m_stopping) return false;
        if (sent > 0 && !Pause(perByte)) return false;
        pollfd waiting{fd, POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, kPollSliceMs);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        const ssize_t put =
            ::send(fd, bytes.data() + sent, std::min(step, bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        sent += static_cast<size_t>(put);
    }
    return true;
}

bool ScriptedServer::SendStream(int fd, const std::function<std::string()>& stream) {
    // Asks for the next piece only after the last one is sent; an empty piece ends the stream. The
    // pieces get no framing here, so they must suit the headers already sent.
    for (std::string piece = stream(); !piece.empty(); piece = stream()) {
        if (!Send(fd, piece, std::chrono::milliseconds(0))) return false;
    }
    return true;
}

bool ScriptedServer::Pause(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return !m_stopping;
    std::unique_lock<std::mutex> lock(m_mutex);
    // New requests notify the same condition variable, but the predicate lets only a stop cut the
    // pause short. The result is true when the full time passed.
    return !m_changed.wait_for(lock, duration, [&] { return m_stopping.load(); });
}

}  // namespace velt::test
