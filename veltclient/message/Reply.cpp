#include "Reply.h"

namespace velt {
namespace {

template <class T>
T Zero() {
    return T{};
}

// Placeholder until the reader lands: every reply reads as "not an envelope".
class NoReader final : public MessageReader {
public:
#define VELT_NO_READ(Result, Name, Params, Args) \
    Result Name Params override { return Zero<Result>(); }
    VELT_READER_OPERATIONS(VELT_NO_READ)
#undef VELT_NO_READ
};

class NotEnvelope final : public Reply {
public:
    bool IsEnvelope() const override { return false; }
    bool IsFault() const override { return false; }
    int32_t CheckMessage(const char*, const char*) override { return 1; }
    MessageReader& Results() override { return m_reader; }

private:
    NoReader m_reader;
};

}  // namespace

std::unique_ptr<Reply> Reply::Parse(PROVIDERTYPE, const char*, size_t) {
    return std::make_unique<NotEnvelope>();
}

}  // namespace velt
