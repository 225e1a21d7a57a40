// Reading a reply body: untrusted input. Knows nothing of HTTP.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <velt/MessageReader.h>

namespace velt {

class Reply {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Parses `size` bytes of a reply body in the given style. Never fails as such: a body that
    // is not a well-formed SOAP 1.1 envelope (or holds a DOCTYPE, or nests too deep, or is
    // still being parsed at `deadline`) gives a reply that is not an envelope, whose
    // CheckMessage is nonzero and whose reads fail. Reads fail too once `deadline` has passed.
    static std::unique_ptr<Reply> Parse(PROVIDERTYPE style, const char* data, size_t size,
                                        Deadline deadline = Deadline::max());
    virtual ~Reply() = default;

    // True when the body is a SOAP 1.1 envelope with a Body.
    virtual bool IsEnvelope() const = 0;
    // Why the body could not be parsed as XML: the parser's message with line and column,
    // e.g. "mismatched tag at line 1, column 42"; empty when it parsed.
    virtual const std::string& ParseError() const = 0;
    // True when the Body holds a Fault.
    virtual bool IsFault() const = 0;

    // 0 when the Body holds no Fault and exactly one element, `name` in `ns` (a null or empty
    // ns matches any namespace); nonzero otherwise. In the encoded style the Body's elements
    // that carry an id are multi-reference values, not counted.
    virtual int32_t CheckMessage(const char* name, const char* ns) = 0;

    // Reads the results: the children of the Body's element (the response wrapper). Basic
    // array element blocks from this reader come from malloc; record callbacks get the
    // reader of the style (MessageReader* literal, FlatReader* encoded).
    virtual MessageReader& Results() = 0;

    // Why the reply is not the one asked for: the first problem met in parsing it, in
    // CheckMessage or in a read; empty while there is none. One line, at most a few hundred
    // characters.
    virtual std::string FailureReason() const = 0;
};

}  // namespace velt
