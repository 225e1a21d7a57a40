// Where a reply ends by its own framing, followed as its bytes come: after Content-Length
// bytes, after the last chunk and its trailer, or, framed by neither, at the connection's
// close. Whatever a server sends past that end is not part of the reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt {

class ReplyFraming {
public:
    // A piece of the reply's head, status line and header lines, in any pieces.
    void TakeHead(const char* data, size_t size);
    // Of `size` bytes that came after the head, how many belong to the reply.
    size_t TakeBody(const char* data, size_t size);

private:
    enum class Body { Head, UntilClose, Sized, Chunked, Ended };
    enum class Chunk { SizeDigits, SizeLine, Data, DataEnd, Trailer };

    void HeadLine(std::string_view line);
    size_t TakeChunked(const char* data, size_t size);

    Body m_body = Body::Head;
    std::string m_line;
    int m_status = 0;
    bool m_chunked = false;
    bool m_sized = false;
    uint64_t m_left = 0;  // of the body, or of the chunk being read
    Chunk m_chunk = Chunk::SizeDigits;
    int m_digits = 0;
    bool m_lastChunk = false;
    bool m_emptyLine = true;  // no byte yet on the trailer line being read, but a CR
};

}  // namespace velt
