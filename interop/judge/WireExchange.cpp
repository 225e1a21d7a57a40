#include "WireExchange.h"

#include <cstdint>

namespace interop {
namespace {

const std::string kRequestMark = "\n==== request ";
const std::string kReplyMark = "\n==== reply ";
const std::string kVerdictMark = "\n==== verdict ";

bool StartsWithNoCase(const std::string& text, size_t at, const std::string& prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// One HTTP message from `at`: its status or request line and header fields up to the blank
// line; `bodyAt` where the body begins.
struct Head {
    std::string firstLine;
    bool chunked = false;
    bool hasLength = false;
    uint64_t length = 0;
    size_t bodyAt = 0;
};

bool ReadHead(const std::string& text, size_t at, Head& head) {
    const size_t end = text.find("\r\n\r\n", at);
    if (end == std::string::npos) return false;
    head = Head();
    head.bodyAt = end + 4;
    size_t line = at;
    for (bool first = true; line < end; first = false) {
        size_t next = text.find("\r\n", line);
        if (next == std::string::npos || next > end) next = end;
        if (first) {
            head.firstLine = text.substr(line, next - line);
        } else if (StartsWithNoCase(text, line, "content-length:")) {
            head.hasLength = true;
            head.length = 0;
            for (size_t i = line + 15; i < next; ++i) {
                const char c = text[i];
                if (c == ' ' || c == '\t') continue;
                if (c < '0' || c > '9' || head.length > (UINT64_MAX - 9) / 10) return false;
                head.length = head.length * 10 + static_cast<uint64_t>(c - '0');
            }
        } else if (StartsWithNoCase(text, line, "transfer-encoding:")) {
            const std::string value = text.substr(line + 18, next - line - 18);
            head.chunked = value.find("chunked") != std::string::npos || value.find("Chunked") != std::string::npos;
        }
        line = next + 2;
    }
    return true;
}

// The chunks from `at` joined; false when their framing is broken.
bool JoinChunks(const std::string& text, size_t at, std::string& body) {
    body.clear();
    for (;;) {
        const size_t lineEnd = text.find("\r\n", at);
        if (lineEnd == std::string::npos) return false;
        uint64_t size = 0;
        size_t digits = 0;
        for (size_t i = at; i < lineEnd; ++i, ++digits) {
            const char c = text[i];
            int value = -1;
            if (c >= '0' && c <= '9') value = c - '0';
            if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
            if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
            if (value < 0) break;  // a chunk extension follows
            if (size > (UINT64_MAX >> 4)) return false;
            size = size * 16 + static_cast<uint64_t>(value);
        }
        if (digits == 0) return false;
        at = lineEnd + 2;
        if (size == 0) return true;
        if (size > text.size() - at) return false;
        body.append(text, at, static_cast<size_t>(size));
        at += static_cast<size_t>(size);
        if (text.compare(at, 2, "\r\n") != 0) return false;
        at += 2;
    }
}

// The body of the HTTP message whose head begins at `at`; `end` bounds a body framed by
// neither a length nor chunks. Interim (1xx) replies are passed over.
bool ReadBody(const std::string& text, size_t at, size_t end, std::string& body, std::string& why) {
    Head head;
    for (;;) {
        if (!ReadHead(text, at, head)) {
            why = "its HTTP header cannot be read";
            return false;
        }
        if (head.firstLine.compare(0, 6, "HTTP/1") != 0 || head.firstLine.size() < 12 || head.firstLine[9] != '1')
            break;
        at = head.bodyAt;
    }
    if (head.chunked) {
        if (JoinChunks(text, head.bodyAt, body)) return true;
        why = "its chunks are broken";
        return false;
    }
    if (head.hasLength) {
        if (head.length > text.size() - head.bodyAt) {
            why = "it is shorter than its Content-Length";
            return false;
        }
        body = text.substr(head.bodyAt, static_cast<size_t>(head.length));
        return true;
    }
    body = head.bodyAt < end ? text.substr(head.bodyAt, end - head.bodyAt) : "";
    return true;
}

}  // namespace

bool CutExchange(const std::string& piece, WireExchange& exchange, std::string& why) {
    // The last request the runtime sent; a reply's body could hold the mark but not be
    // followed by a POST that the runtime wrote.
    size_t request = std::string::npos;
    for (size_t at = piece.rfind(kRequestMark); at != std::string::npos;
         at = at == 0 ? std::string::npos : piece.rfind(kRequestMark, at - 1)) {
        const size_t line = piece.find('\n', at + 1);
        if (line != std::string::npos && piece.compare(line + 1, 5, "POST ") == 0) {
            request = line + 1;
            break;
        }
    }
    if (request == std::string::npos) {
        why = "the trace holds no request of this call";
        return false;
    }
    const size_t replyMark = piece.find(kReplyMark, request);
    if (replyMark == std::string::npos) {
        why = "the trace holds no reply to its request";
        return false;
    }
    if (!ReadBody(piece, request, replyMark, exchange.request, why)) {
        why = "the request in the trace cannot be read: " + why;
        return false;
    }
    const size_t reply = piece.find('\n', replyMark + 1);
    const size_t verdict = piece.rfind(kVerdictMark);
    const size_t end = verdict != std::string::npos && verdict > reply ? verdict : piece.size();
    if (reply == std::string::npos || !ReadBody(piece, reply + 1, end, exchange.reply, why)) {
        why = "the reply in the trace cannot be read: " + why;
        return false;
    }
    return true;
}

}  // namespace interop
