#include "WireExchange.h"

#include <cstdint>

namespace interop {
namespace {

const std::string kLineMark = "\n==== ";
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

// One line of an HTTP head or of chunked framing from `at`: false when no LF ends it; `end`
// where its text ends (a CR before the LF left out, as libcurl reads it), `next` after it.
bool ReadLine(const std::string& text, size_t at, size_t& end, size_t& next) {
    const size_t lf = text.find('\n', at);
    if (lf == std::string::npos) return false;
    end = lf > at && text[lf - 1] == '\r' ? lf - 1 : lf;
    next = lf + 1;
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
    head = Head();
    size_t end = 0, next = 0;
    for (bool first = true; ReadLine(text, at, end, next); first = false, at = next) {
        if (end == at) {
            head.bodyAt = next;
            return !first;
        }
        if (first) {
            head.firstLine = text.substr(at, end - at);
        } else if (StartsWithNoCase(text, at, "content-length:")) {
            head.hasLength = true;
            head.length = 0;
            for (size_t i = at + 15; i < end; ++i) {
                const char c = text[i];
                if (c == ' ' || c == '\t') continue;
                if (c < '0' || c > '9' || head.length > (UINT64_MAX - 9) / 10) return false;
                head.length = head.length * 10 + static_cast<uint64_t>(c - '0');
            }
        } else if (StartsWithNoCase(text, at, "transfer-encoding:")) {
            const std::string value = text.substr(at + 18, end - at - 18);
            head.chunked = value.find("chunked") != std::string::npos || value.find("Chunked") != std::string::npos;
        }
    }
    return false;
}

// The chunks from `at` joined, `end` just after the last; false when their framing is broken.
bool JoinChunks(const std::string& text, size_t at, std::string& body, size_t& end) {
    body.clear();
    size_t lineEnd = 0, next = 0;
    for (;;) {
        if (!ReadLine(text, at, lineEnd, next)) return false;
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
        at = next;
        if (size == 0) {
            // The trailer: header fields up to an empty line.
            for (; ReadLine(text, at, lineEnd, next); at = next) {
                if (lineEnd == at) {
                    end = next;
                    return true;
                }
            }
            return false;
        }
        if (size > text.size() - at) return false;
        body.append(text, at, static_cast<size_t>(size));
        at += static_cast<size_t>(size);
        if (!ReadLine(text, at, lineEnd, next) || lineEnd != at) return false;
        at = next;
    }
}

}  // namespace

bool TraceLineAt(const std::string& trace, size_t at, TraceLine& line) {
    if (trace.compare(at, kLineMark.size(), kLineMark) != 0) return false;
    const size_t end = trace.find('\n', at + kLineMark.size());
    if (end == std::string::npos) return false;
    line.kind = TraceLine::Kind::Note;
    if (trace.compare(at, kRequestMark.size(), kRequestMark) == 0) line.kind = TraceLine::Kind::Request;
    if (trace.compare(at, kReplyMark.size(), kReplyMark) == 0) line.kind = TraceLine::Kind::Reply;
    if (trace.compare(at, kVerdictMark.size(), kVerdictMark) == 0) line.kind = TraceLine::Kind::Verdict;
    line.contentAt = end + 1;
    return true;
}

bool FollowMessage(const std::string& text, size_t at, HttpMessage& message, std::string& why) {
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
    message = HttpMessage();
    message.bodyAt = head.bodyAt;
    if (head.chunked) {
        message.framed = JoinChunks(text, head.bodyAt, message.body, message.end);
        if (!message.framed) why = "its chunks are broken";
        return message.framed;
    }
    if (head.hasLength) {
        if (head.length > text.size() - head.bodyAt) {
            why = "it is shorter than its Content-Length";
            return false;
        }
        message.framed = true;
        message.body = text.substr(head.bodyAt, static_cast<size_t>(head.length));
        message.end = head.bodyAt + static_cast<size_t>(head.length);
    }
    return true;
}

bool CutExchange(const std::string& piece, WireExchange& exchange, std::string& why) {
    // Walked from the piece's first line, message by message, so that only the runtime's own
    // lines are read as lines.
    bool requested = false, answered = false;
    TraceLine line;
    for (size_t at = 0; TraceLineAt(piece, at, line);) {
        // The piece ends with its verdict line; one before it is another call's, left over.
        if (line.kind == TraceLine::Kind::Verdict && line.contentAt == piece.size()) break;
        if (line.kind == TraceLine::Kind::Note || line.kind == TraceLine::Kind::Verdict) {
            at = line.contentAt;
            continue;
        }
        const bool isRequest = line.kind == TraceLine::Kind::Request;
        if (!isRequest && !requested) break;
        HttpMessage message;
        if (!FollowMessage(piece, line.contentAt, message, why)) {
            why = std::string(isRequest ? "the request" : "the reply") + " in the trace cannot be read: " + why;
            return false;
        }
        if (isRequest) {
            if (!message.framed) {
                why = "the request in the trace cannot be read: it has neither a Content-Length nor chunks";
                return false;
            }
            exchange.request = std::move(message.body);
            requested = true;
            answered = false;
        } else if (message.framed) {
            exchange.reply = std::move(message.body);
            answered = true;
        } else {
            // Ended by the connection's close: it runs to the verdict line, the piece's last.
            const size_t verdict = piece.rfind(kVerdictMark);
            const size_t end = verdict != std::string::npos && verdict > message.bodyAt ? verdict : piece.size();
            exchange.reply = piece.substr(message.bodyAt, end - message.bodyAt);
            answered = true;
            break;
        }
        at = message.end;
    }
    if (!requested) {
        why = "the trace holds no request of this call";
        return false;
    }
    if (!answered) {
        why = "the trace holds no reply to its request";
        return false;
    }
    return true;
}

}  // namespace interop
