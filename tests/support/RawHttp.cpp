#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "Polling.h"

namespace velt::test {

RawConnection::RawConnection(const std::string& port, const std::string& source) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int yes = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        (connect(m_fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        close(m_fd);
        m_fd = -1;
        return;
    }
    // A non-blocking connect usually returns EINPROGRESS. The socket turns writable when the
    // attempt ends, in success or failure, and SO_ERROR tells which.
    pollfd ready{m_fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    if (poll(&ready, 1, 10000) != 1 || getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        close(m_fd);
        m_fd = -1;
        return;
    }
    socklen_t localLength = sizeof local;
    // Only now is the port chosen by the kernel known; ReadByPeerWithin needs it.
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &localLength);
    m_localPort = ntohs(local.sin_port);
    m_remotePort = ntohs(remote.sin_port);
}

RawConnection::~RawConnection() {
    if (m_fd >= 0) close(m_fd);
}

bool RawConnection::Send(const std::string& bytes, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd ready{m_fd, POLLOUT, 0};
        if (poll(&ready, 1, static_cast<int>(left)) != 1) continue;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test process. A partial write advances `sent`, and the loop
        // sends the rest.
        const ssize_t put = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (put <= 0) return false;
        sent += static_cast<std::size_t>(put);
    }
    return m_fd >= 0;
}

// Returns after one successful recv, however little it brought, so callers loop until they have
// what they need.
bool RawConnection::Fill(Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (m_fd < 0 || left <= 0) return false;
        pollfd ready{m_fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left)) != 1) continue;
        char chunk[65536];
        const ssize_t got = recv(m_fd, chunk, sizeof chunk, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) return false;
        m_buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
}

std::optional<RawConnection::Reply> RawConnection::Read(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::size_t headerEnd;
    while ((headerEnd = m_buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!Fill(deadline)) return std::nullopt;
    }
    Reply reply;
    // Keeps the CRLF of the last field but not the blank line, so the search for a line end below
    // succeeds for each field.
    const std::string head = m_buffer.substr(0, headerEnd + 2);
    if (head.rfind("HTTP/1.", 0) != 0 || head.size() < 12) return std::nullopt;
    // In "HTTP/1.1 200 OK" the status takes characters 9 to 11, hence the minimum length of 12
    // above.
    reply.status = std::stoi(head.substr(9, 3));
    for (std::size_t line = head.find("\r\n") + 2; line < head.size();) {
        const std::size_t end = head.find("\r\n", line);
        const std::string field = head.substr(line, end - line);
        const std::size_t colon = field.find(':');
        if (colon != std::string::npos) {
            std::string name = field.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            std::size_t value = colon + 1;
            while (value < field.size() && field[value] == ' ') ++value;
            // When a field name occurs twice, the later value replaces the earlier one.
            reply.headers[name] = field.substr(value);
        }
        line = end + 2;
    }
    const auto length = reply.headers.find("content-length");
    // A reply without Content-Length counts as having an empty body.
    const std::size_t bodySize = length == reply.headers.end() ? 0 : std::stoul(length->second);
    while (m_buffer.size() < headerEnd + 4 + bodySize) {
        if (!Fill(deadline)) return std::nullopt;
    }
    reply.body = m_buffer.substr(headerEnd + 4, bodySize);
    // Removes just this reply. If Read gives up earlier for lack of bytes, the buffer stays whole
    // and a later call can go on from it.
    m_buffer.erase(0, headerEnd + 4 + bodySize);
    return reply;
}

bool RawConnection::ClosedWithin(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // Looks at least once, so that a limit of zero asks whether it is closed already.
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{m_fd, POLLIN, 0};
        // The lower bound matters because poll takes a negative timeout as "wait forever". The
        // upper one makes the loop look at the clock at least every 50 ms.
        if (poll(&ready, 1, static_cast<int>(std::clamp<long long>(left, 0, 50))) != 1) continue;
        char chunk[65536];
        const ssize_t got = recv(m_fd, chunk, sizeof chunk, 0);
        // An orderly close reads as 0 bytes; a reset shows as an error and counts as closed too.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return true;
    } while (Clock::now() < deadline);
    return false;
}

std::string RawConnection::ReadUntilClosed(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Fill(deadline)) {
    }
    return std::exchange(m_buffer, {});
}

std::string ExchangeUntilClosed(const std::string& port, const std::string& bytes) {
    RawConnection connection(port);
    if (!connection.Send(bytes)) return "";
    return connection.ReadUntilClosed();
}

namespace {

// The unread bytes of the loopback socket from `localPort` to `remotePort`, as
// /proc/net/tcp lists it ("local rem st tx_queue:rx_queue", ports in hexadecimal); nothing
// when it is not listed.
std::optional<unsigned long> UnreadBytes(unsigned localPort, unsigned remotePort) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        // An address of "0100007F:1F90" gives port 8080, and queues of "00000000:0000001A" give 26
        // unread bytes.
        fields >> slot >> local >> remote >> state >> queues;
        const auto port = [](const std::string& address) {
            const size_t colon = address.find(':');
            return colon == std::string::npos ? 0 : std::stoul(address.substr(colon + 1), nullptr, 16);
        };
        const size_t colon = queues.find(':');
        if (port(local) != localPort || port(remote) != remotePort || colon == std::string::npos) continue;
        return std::stoul(queues.substr(colon + 1), nullptr, 16);
    }
    return std::nullopt;
}

}  // namespace

bool RawConnection::ReadByPeerWithin(std::chrono::milliseconds limit) const {
    // The ports are swapped because the server's socket has our remote port as its local one. A
    // socket that is not listed yields no value, which does not equal 0, so polling goes on.
    return m_fd >= 0 && PollUntil([this] { return UnreadBytes(m_remotePort, m_localPort) == 0ul; }, limit);
}

std::string EchoStringEnvelope(const std::string& text) {
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
           "<ns1:echoString xmlns:ns1=\"http://soapinterop.org/\"><inputString>" +
           text + "</inputString></ns1:echoString></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// `extraHeaders` is inserted as it stands, so each header in it must end with its own CRLF.
// Content-Length is taken from `body` in bytes.
std::string EchoRequest(const std::string& body, const std::string& extraHeaders, const std::string& soapAction) {
    return "POST /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
           "SOAPAction: \"" +
           soapAction + "\"\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

std::string CostlyRequest(std::size_t blanksAfter) {
    const std::string uri = "urn:" + std::string(32000, 'u');
    std::string attributes;
    for (int i = 0; i < 64; ++i) attributes += " p:a" + std::to_string(i) + "=''";
    std::string items;
    for (int i = 0; i < 54; ++i) items += "<inputStringArray" + attributes + ">x</inputStringArray>";
    items += "<inputStringArray>  padded  </inputStringArray>";
    return EchoRequest(
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
        "<ns1:echoStringArray xmlns:ns1=\"http://soapinterop.org/\" xmlns:p=\"" +
            uri + "\">" + items + "</ns1:echoStringArray></SOAP-ENV:Body></SOAP-ENV:Envelope>" +
            std::string(blanksAfter, ' '),
        "", "baseDL#echoStringArray");
}

std::string UndeclaredAttributesRequest() {
    std::string attributes;
    for (int i = 0; i < 64; ++i) attributes += " q:a" + std::to_string(i) + "=''";
    return EchoRequest(
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
        "<ns1:echoString xmlns:ns1=\"http://soapinterop.org/\"><inputString" +
        attributes + ">x</inputString></ns1:echoString></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

std::vector<std::unique_ptr<RawConnection>> OpenConnections(const std::string& port, int n) {
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (int i = 0; i < n; ++i) connections.push_back(std::make_unique<RawConnection>(port));
    return connections;
}

HeaderThenBody SendHeaderThenBody(const std::string& port, const std::string& source, const std::string& request,
                                  std::chrono::milliseconds pause) {
    using namespace std::chrono_literals;
    RawConnection connection(port, source);
    const std::size_t headerEnd = request.find("\r\n\r\n") + 4;
    // Turned away, it reads a 503 and then the close.
    if (!connection.Send(request.substr(0, headerEnd), 1s) || connection.ClosedWithin(pause)) return {true, {}};
    connection.Send(request.substr(headerEnd), 5s);
    return {false, connection.Read(10s)};
}

void TrickleBodiesFromFiveAddresses(const std::string& port, const std::string& header, int connections,
                                    RawConnection::Clock::time_point end) {
    using namespace std::chrono_literals;
    const auto open = [&](int i) {
        auto connection = std::make_unique<RawConnection>(port, "127.0.1." + std::to_string(i % 5 + 1));
        connection->Send(header, 10ms);
        return connection;
    };
    std::vector<std::unique_ptr<RawConnection>> opened;
    for (int i = 0; i < connections; ++i) opened.push_back(open(i));
    while (RawConnection::Clock::now() < end) {
        const auto round = RawConnection::Clock::now();
        for (std::size_t i = 0; i < opened.size(); ++i) {
            if (opened[i]->ClosedWithin(0ms) || !opened[i]->Send("<", 10ms)) opened[i] = open(static_cast<int>(i));
        }
        std::this_thread::sleep_until(round + 1s);
    }
}

void FloodFromOneAddress(const std::string& port, const std::string& request, int connections, int pipelined,
                         RawConnection::Clock::time_point end) {
    using namespace std::chrono_literals;
    std::string burst;
    for (int i = 0; i < pipelined; ++i) burst += request;
    std::vector<std::thread> clients;
    for (int i = 0; i < connections; ++i) {
        clients.emplace_back([&] {
            auto connection = std::make_unique<RawConnection>(port);
            while (RawConnection::Clock::now() < end) {
                bool answered = connection->Send(burst, 5s);
                for (int j = 0; j < pipelined && answered; ++j) {
                    const auto left =
                        std::chrono::duration_cast<std::chrono::milliseconds>(end - RawConnection::Clock::now());
                    answered = connection->Read(std::max(left, std::chrono::milliseconds(100))).has_value();
                }
                if (!answered) connection = std::make_unique<RawConnection>(port);
            }
        });
    }
    for (std::thread& client : clients) client.join();
}

}  // namespace velt::test
