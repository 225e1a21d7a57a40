// Transport limits read from the environment; an unusable value leaves its default and is named.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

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
    EXPECT_EQ(settings.maxReplyBytes, size_t{64} << 20);
}

// A value that cannot be used keeps the default and is named in the problem; each setting
// alone here.
TEST(TransportSettings, ReadsUsableValuesAndNamesTheOthers) {
    struct Case {
        std::string text;
        long milliseconds;        // as VELT_TIMEOUT
        std::string timeoutWhy;   // its problem
        size_t bytes;             // as VELT_MAX_REPLY
        std::string maxReplyWhy;  // its problem
    };
    const long defaultTimeout = 60'000;
    const size_t defaultCap = size_t{64} << 20;
    auto outOfRange = [](const std::string& text) {
        return "VELT_TIMEOUT is out of range: \"" + text + "\" (it takes more than 0 and at most 86400 seconds)";
    };
    auto noSeconds = [](const std::string& text) {
        return "VELT_TIMEOUT is not a number of seconds: \"" + text + "\"";
    };
    auto noBytes = [](const std::string& text) { return "VELT_MAX_REPLY is not a number of bytes: \"" + text + "\""; };
    const Case cases[] = {
        {"2", 2'000, "", 2, ""},
        {"", defaultTimeout, "", defaultCap, ""},
        {"0.25", 250, "", defaultCap, noBytes("0.25")},
        {"0.0001", 1, "", defaultCap, noBytes("0.0001")},
        {"86400", 86'400'000, "", 86'400, ""},
        {"86401", defaultTimeout, outOfRange("86401"), 86'401, ""},
        {"0", defaultTimeout, outOfRange("0"), defaultCap,
         "VELT_MAX_REPLY is out of range: \"0\" (it takes at least 1 byte)"},
        {"-3", defaultTimeout, outOfRange("-3"), defaultCap, noBytes("-3")},
        {"5s", defaultTimeout, noSeconds("5s"), defaultCap, noBytes("5s")},
        // White space around a value is not part of it.
        {" 5\t", 5'000, "", 5, ""},
        {" \n", defaultTimeout, "", defaultCap, ""},
        {"nan", defaultTimeout, noSeconds("nan"), defaultCap, noBytes("nan")},
        {"inf", defaultTimeout, outOfRange("inf"), defaultCap, noBytes("inf")},
        {"1e999", defaultTimeout, outOfRange("1e999"), defaultCap, noBytes("1e999")},
        // Told on one line, whatever the value holds.
        {"1\n2", defaultTimeout, noSeconds("1 2"), defaultCap, noBytes("1 2")},
        // libcurl takes the cap as a signed 64-bit size: anything larger counts as the largest.
        {"9223372036854775807", defaultTimeout, outOfRange("9223372036854775807"), size_t{INT64_MAX}, ""},
        {"18446744073709551615", defaultTimeout, outOfRange("18446744073709551615"), size_t{INT64_MAX}, ""},
        {"99999999999999999999999", defaultTimeout, outOfRange("99999999999999999999999"), size_t{INT64_MAX}, ""},
    };
    for (const Case& c : cases) {
        {
            ScopedEnvironment environment;
            environment.UseRuntimeDefaults();
            environment.Set("VELT_TIMEOUT", c.text);
            const TransportSettings settings = TransportSettings::FromEnvironment();
            EXPECT_EQ(settings.timeoutMs, c.milliseconds) << '"' << c.text << '"';
            EXPECT_EQ(settings.problem, c.timeoutWhy) << '"' << c.text << '"';
        }
        ScopedEnvironment environment;
        environment.UseRuntimeDefaults();
        environment.Set("VELT_MAX_REPLY", c.text);
        const TransportSettings settings = TransportSettings::FromEnvironment();
        EXPECT_EQ(settings.maxReplyBytes, c.bytes) << '"' << c.text << '"';
        EXPECT_EQ(settings.problem, c.maxReplyWhy) << '"' << c.text << '"';
    }
}

// Every setting is read, and the first unusable one (in the order VELT_TIMEOUT,
// VELT_CONNECT_TIMEOUT, VELT_MAX_REPLY) is the one named.
TEST(TransportSettings, TheFirstUnusableSettingIsNamed) {
    ScopedEnvironment environment;
    environment.UseRuntimeDefaults();
    environment.Set("VELT_MAX_REPLY", "lots");
    environment.Set("VELT_CONNECT_TIMEOUT", "soon");
    environment.Set("VELT_TIMEOUT", "7");
    const TransportSettings settings = TransportSettings::FromEnvironment();
    EXPECT_EQ(settings.timeoutMs, 7'000);
    EXPECT_EQ(settings.connectTimeoutMs, 10'000);
    EXPECT_EQ(settings.problem, "VELT_CONNECT_TIMEOUT is not a number of seconds: \"soon\"");
}

// Whether the environment names a proxy decides whether libcurl is left to look for one:
// every variable it reads counts, in either case and even when empty, and no other does.
TEST(TransportSettings, ToldWhetherAnyProxyVariableIsSet) {
    const std::string proxyNames[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy"};
    auto withOnly = [&](const std::string& name, const std::string& value) {
        ScopedEnvironment environment;
        environment.UseRuntimeDefaults();
        for (const std::string& proxy : proxyNames) {
            std::string upper;
            for (char c : proxy) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            environment.Unset(proxy);
            environment.Unset(upper);
        }
        if (!name.empty()) environment.Set(name, value);
        return TransportSettings::FromEnvironment().proxyVariables;
    };
    for (const std::string name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                   "no_proxy", "NO_PROXY", "Https_Proxy"}) {
        EXPECT_TRUE(withOnly(name, "http://127.0.0.1:9")) << name;
        EXPECT_TRUE(withOnly(name, "")) << name;
    }
    for (const std::string name : {"", "h", "n", "http_prox", "http_proxy_", "https_proxies", "allproxy", "no-proxy",
                                   "proxy", "socks_proxy"})
        EXPECT_FALSE(withOnly(name, "http://127.0.0.1:9")) << name;
}

}  // namespace
}  // namespace velt::test
