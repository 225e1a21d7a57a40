/*
 * Follows an HTTP/1.x reply as its bytes arrive and counts how many belong to it. Head bytes are
 * gathered into lines; the empty line closing a head chooses how the body is measured, and body
 * bytes are then counted by that measure. The state is kept in the object between calls, so a
 * line, a chunk size or chunk data may be split at any byte. The head has to be fed before the
 * body: until the framing is settled, body bytes all count as the reply's.
 */
#include "transport/ReplyFraming.h"

#include <algorithm>
#include <cctype>

namespace velt {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts keep tolower defined for bytes above 0x7f, which may be negative as plain char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trimmed(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t\r\n") + 1 - start);
}

// "chunked" among the codings a Transfer-Encoding names.
bool NamesChunked(std::string_view codings) {
    while (!codings.empty()) {
        const size_t comma = codings.find(',');
        // With "gzip, Chunked" the first round compares "gzip" and the second "Chunked", which
        // matches in spite of its case and leading space. Without a comma the whole rest is
        // compared.
        if (SameLetters(Trimmed(codings.substr(0, comma)), "chunked")) return true;
        codings = comma == std::string_view::npos ? std::string_view() : codings.substr(comma + 1);
    }
    return false;
}

// A decimal length that fits; false for anything else.
bool ParseLength(std::string_view text, uint64_t& length) {
    // Nineteen digits reach at most 9999999999999999999, which 64 unsigned bits hold, so the
    // multiplication below cannot overflow; twenty digits could.
    if (text.empty() || text.size() > 19) return false;
    length = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The most hex digits a chunk size of 64 bits holds.
constexpr int kMaxChunkDigits = 16;

}  // namespace

void ReplyFraming::TakeHead(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        // A line cut off at the end of this piece waits in m_line and is completed by the next
        // call.
        m_line += data[i];
        if (data[i] != '\n') continue;
        HeadLine(m_line);
        m_line.clear();
    }
}

void ReplyFraming::HeadLine(std::string_view line) {
    if (line.compare(0, 5, "HTTP/") == 0) {
        // Each status line, interim or final, starts a head of its own.
        const size_t code = line.find(' ');
        m_status = 0;
        // Reads at most three digits: "HTTP/1.1 204 No Content" gives 204, and a line without a
        // code leaves 0.
        if (code != std::string_view::npos)
            for (size_t i = code + 1;
                 i < line.size() && i <= code + 3 && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
                m_status = m_status * 10 + (line[i] - '0');
        m_chunked = m_sized = false;
        m_body = Body::Head;
        return;
    }
    line = Trimmed(line);
    if (line.empty()) {
        // An interim reply has no body; the final one's head follows.
        if (m_status >= 100 && m_status < 200 && m_status != 101) return;
        // These two statuses have no body even when their headers name a length, so they are
        // tested before the headers count. A length of 0 has to end the reply here, since there is
        // no body byte to count down.
        if (m_status == 204 || m_status == 304)
            m_body = Body::Ended;
        else if (m_chunked)
            m_body = Body::Chunked;
        else if (m_sized)
            m_body = m_left == 0 ? Body::Ended : Body::Sized;
        else
            m_body = Body::UntilClose;
        return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = Trimmed(line.substr(0, colon)), value = Trimmed(line.substr(colon + 1));
    if (SameLetters(name, "Transfer-Encoding") && NamesChunked(value)) m_chunked = true;
    // A later Content-Length replaces an earlier one, and one that does not parse withdraws the
    // length altogether.
    if (SameLetters(name, "Content-Length")) m_sized = ParseLength(value, m_left);
}

size_t ReplyFraming::TakeBody(const char* data, size_t size) {
    switch (m_body) {
        case Body::Head:
        case Body::UntilClose:
            return size;
        case Body::Ended:
            return 0;
        case Body::Sized: {
            // With 10 bytes left and 14 arriving, 10 are taken and the state becomes Ended, so
            // later calls take 0.
            const size_t taken = static_cast<size_t>(std::min<uint64_t>(m_left, size));
            m_left -= taken;
            if (m_left == 0) m_body = Body::Ended;
            return taken;
        }
        case Body::Chunked:
            break;
    }
    return TakeChunked(data, size);
}

// Read as leniently as libcurl reads it: a size line ends at its LF whatever precedes it, a
// CR is passed over where an LF is due. What libcurl refuses fails the reply, whose bytes
// are then all kept.
size_t ReplyFraming::TakeChunked(const char* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        const char c = data[i];
        // A fresh chunked reply "4\r\nabcd\r\n0\r\n\r\n" goes through size 4, its line end, four
        // data bytes, the line end after them, size 0 and an empty trailer line: 14 bytes counted,
        // and whatever follows in the piece is left out.
        switch (m_chunk) {
            case Chunk::SizeDigits: {
                const int digit = HexValue(c);
                if (digit >= 0 && m_digits < kMaxChunkDigits) {
                    m_left = m_left * 16 + static_cast<uint64_t>(digit);
                    ++m_digits;
                    ++i;
                    continue;
                }
                // A seventeenth digit would push the first out of 64 bits, and a line without a
                // digit has no size; either way the framing is given up and the rest counts as the
                // reply's.
                if (digit >= 0 || m_digits == 0) {
                    m_body = Body::UntilClose;
                    return size;
                }
                // The character is not consumed: it may itself be the LF that the next state looks
                // for. Anything else up to the LF, such as a chunk extension, is skipped there.
                m_chunk = Chunk::SizeLine;
                continue;
            }
            case Chunk::SizeLine:
                ++i;
                if (c != '\n') continue;
                m_lastChunk = m_left == 0;
                m_chunk = m_lastChunk ? Chunk::Trailer : Chunk::Data;
                // Nothing of the trailer has been read yet, so an LF right after the zero size
                // line, with or without a CR, ends the reply.
                m_emptyLine = true;
                continue;
            case Chunk::Data: {
                const size_t taken = static_cast<size_t>(std::min<uint64_t>(m_left, size - i));
                i += taken;
                m_left -= taken;
                if (m_left == 0) m_chunk = Chunk::DataEnd;
                continue;
            }
            case Chunk::DataEnd:
                ++i;
                if (c == '\n') {
                    m_chunk = Chunk::SizeDigits;
                    // m_left needs no reset, as this state is entered only once it has reached 0.
                    m_digits = 0;
                } else if (c != '\r') {
                    m_body = Body::UntilClose;
                    return size;
                }
                continue;
            case Chunk::Trailer:
                ++i;
                if (c == '\n') {
                    if (m_emptyLine) {
                        m_body = Body::Ended;
                        // Returns the position just past this LF rather than the size, which cuts
                        // off the surplus bytes.
                        return i;
                    }
                    m_emptyLine = true;
                } else if (c != '\r') {
                    m_emptyLine = false;
                }
                continue;
        }
    }
    return size;
}

}  // namespace velt
