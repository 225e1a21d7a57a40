// The least server a per-call benchmark needs: HTTP/1.1 on loopback, one kept connection
// at a time, and a document/literal echo that copies each parameter's text into a result
// element named <operation>Return. It checks nothing, so that the client's cost is what
// the figures show.
//
//   bench_echo_server [port]     prints "listening on http://127.0.0.1:PORT", then serves
//                                until killed, or until a minute passes with nothing to do
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// 256u << 20 is 268,435,456 bytes. Serve holds both a declared body length and the buffer it fills
// while looking for the end of the headers against it.
constexpr size_t kMaxRequest = 256u << 20;
// Used twice: as the wait for a new connection and as the receive time-out on an accepted one.
constexpr int kIdleSeconds = 60;

// The body of the reply to `request`, an envelope whose Body holds one operation element
// with text-only children.
std::string EchoOf(std::string_view request) {
    std::string reply =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>";
    size_t body = request.find(":Body>");
    // A missing Body passes npos on to open, so the one test below covers both searches and yields
    // an envelope with an empty Body.
    size_t open = body == std::string_view::npos ? body : request.find('<', body);
    if (open == std::string_view::npos) return reply + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    size_t nameEnd = request.find_first_of(" />", open);
    std::string_view qname = request.substr(open + 1, nameEnd - open - 1);
    // Without a prefix, find gives npos and adding 1 wraps to 0, so the whole name is kept;
    // "m:echoString" gives "echoString".
    std::string_view operation = qname.substr(qname.find(':') + 1);
    std::string result = std::string(operation) + "Return";
    reply += "<ns1:";
    reply += operation;
    reply += "Response xmlns:ns1=\"http://soapinterop.org/\">";
    // Every child <name>text</name> of the operation element, up to its end tag.
    std::string closing = "</" + std::string(qname) + ">";
    size_t end = request.find(closing, nameEnd);
    // For "<m:op><a>hi</a></m:op>", counted from its first character, at is 6, start 8 and stop
    // 11, so "hi" is copied; at then becomes 15, which equals end, and the loop stops.
    for (size_t at = request.find('>', nameEnd) + 1; at < end;) {
        size_t start = request.find('>', at);
        size_t stop = request.find("</", start);
        // White space before the operation's end tag leaves at below end; the next "</" then lies
        // past end, and this test stops the loop.
        if (start == std::string_view::npos || stop == std::string_view::npos || stop > end) break;
        reply += '<' + result + '>';
        // The text is copied still escaped, so entities such as &amp; remain valid in the reply.
        reply.append(request.substr(start + 1, stop - start - 1));
        reply += "</" + result + '>';
        at = request.find('>', stop) + 1;
    }
    reply += "</ns1:";
    reply += operation;
    reply += "Response></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return reply;
}

bool SendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the process.
        ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) return false;
        sent += static_cast<size_t>(put);
    }
    return true;
}

void Serve(int fd) {
    // Lives across requests, because one recv may also bring the start of the next request.
    std::string buffer;
    char bytes[1 << 16];
    for (;;) {
        size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
            // Zero means the peer closed; a negative result includes the receive time-out set in
            // main.
            if (got <= 0 || buffer.size() > kMaxRequest) return;
            buffer.append(bytes, static_cast<size_t>(got));
        }
        size_t length = 0;
        for (const char* field : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
            size_t at = buffer.find(field);
            // 17 is the length of either field string, line break and colon included. The headEnd
            // test ignores a match inside the body.
            if (at != std::string::npos && at < headEnd) length = std::strtoull(buffer.c_str() + at + 17, nullptr, 10);
        }
        if (length > kMaxRequest) return;
        size_t bodyStart = headEnd + 4;
        while (buffer.size() - bodyStart < length) {
            ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
            if (got <= 0) return;
            buffer.append(bytes, static_cast<size_t>(got));
        }
        std::string body = EchoOf(std::string_view(buffer).substr(bodyStart, length));
        // Only now, since EchoOf read a view into buffer; what remains belongs to the next
        // request.
        buffer.erase(0, bodyStart + length);
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
        if (!SendAll(fd, reply)) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then writes the real port into address for the
    // message below.
    address.sin_port = htons(static_cast<uint16_t>(argc > 1 ? std::atoi(argv[1]) : 0));
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("bench_echo_server");
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%u\n", ntohs(address.sin_port));
    // Stdout to a pipe is block-buffered, so a waiting parent would not see the port without this.
    std::fflush(stdout);
    const timeval idle{kIdleSeconds, 0};
    for (;;) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, kIdleSeconds * 1000) == 0) return 0;
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
        // Further clients wait in the listen queue until this returns.
        Serve(fd);
        ::close(fd);
    }
}
