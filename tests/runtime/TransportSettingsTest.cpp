// Transport limits read from the environment; unusable values leave the defaults.
#include <gtest/gtest.h>

#include "ScopedEnvironment.h"
#include "transport/TransportSettings.h"

namespace velt::test {
namespace {

TEST(TransportSettings, DefaultsWithoutVariables) {
    ScopedEnvironment environment;
    environment.UseRuntimeDefaults();
    const TransportSettings settings = TransportSettings::FromEnvironment();
    EXPECT_EQ(settings.connectTimeoutMs, 10'000);
    EXPECT_EQ(settings.timeoutMs, 60'000);
    // 64 << 20 is 67,108,864 bytes, or 64 MiB.
    EXPECT_EQ(settings.maxReplyBytes, size_t{64} << 20);
}

// Each text is tried as both settings, since the two read it differently. A time-out is in seconds
// and may have a fraction: "0.25" gives 250 ms, but is no whole number of bytes and leaves the
// default cap. Long time-outs are cut to 86,400,000 ms, one day, as "1000000" shows.
TEST(TransportSettings, ReadsUsableValuesOnly) {
    struct Case {
        const char* text;
        long milliseconds;  // as a time-out
        size_t bytes;       // as a reply cap
    };
    const long defaultTimeout = 60'000;
    const size_t defaultCap = size_t{64} << 20;
    // An oversized cap ends in one of two ways. 18446744073709551615 still fits an unsigned 64-bit
    // number and is lowered to INT64_MAX, while the row of nines does not fit and leaves the
    // default.
    const Case cases[] = {
        {"2", 2'000, 2},
        {"0.25", 250, defaultCap},
        {"1000000", 86'400'000, 1'000'000},
        {"0", defaultTimeout, defaultCap},
        {"-3", defaultTimeout, defaultCap},
        {"5s", defaultTimeout, defaultCap},
        {"", defaultTimeout, defaultCap},
        {"nan", defaultTimeout, defaultCap},
        {"inf", defaultTimeout, defaultCap},
        {"99999999999999999999999", 86'400'000, defaultCap},
        // libcurl takes the cap as a signed 64-bit size.
        {"9223372036854775807", 86'400'000, size_t{INT64_MAX}},
        {"9223372036854775808", 86'400'000, size_t{INT64_MAX}},
        {"18446744073709551615", 86'400'000, size_t{INT64_MAX}},
    };
    for (const Case& c : cases) {
        ScopedEnvironment environment;
        environment.Set("VELT_TIMEOUT", c.text);
        environment.Set("VELT_MAX_REPLY", c.text);
        const TransportSettings settings = TransportSettings::FromEnvironment();
        // The text is printed in quotes so that a failure of the empty case can be recognised.
        EXPECT_EQ(settings.timeoutMs, c.milliseconds) << '"' << c.text << '"';
        EXPECT_EQ(settings.maxReplyBytes, c.bytes) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace velt::test
