// Lexical forms at the edges of what XML Schema 1.0 allows: values that underflow, the
// leap second, the end of the day, the first year, the most negative duration. Each is read
// and written back, so the table shows the value that was read.
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "message/ValueCodec.h"

namespace velt {
namespace {

struct EdgeCase {
    XSDTYPETag type;
    const char* text;
    const char* written;  // null: a read error
};

const EdgeCase kEdges[] = {
    // Below the smallest subnormal: the nearest value is zero, with the sign written.
    {SCHEMA_FLOAT, "1e-46", "0"},
    {SCHEMA_FLOAT, "-1e-46", "-0"},
    {SCHEMA_FLOAT, "7e-46", "0"},
    {SCHEMA_FLOAT, "1e-45", "1e-45"},
    {SCHEMA_FLOAT, "0.0000000000000000000000000000000000000000000000001", "0"},
    {SCHEMA_FLOAT, "1e-99999999999999999999999", "0"},
    {SCHEMA_DOUBLE, "2.4e-324", "0"},
    {SCHEMA_DOUBLE, "-2.4e-324", "-0"},
    {SCHEMA_DOUBLE, "3e-324", "5e-324"},
    {SCHEMA_DOUBLE, "-1e-400", "-0"},
    // Beyond the largest finite value: no value of the type, so refused rather than INF.
    {SCHEMA_FLOAT, "1e39", nullptr},
    {SCHEMA_FLOAT, "-1e39", nullptr},
    {SCHEMA_FLOAT, "3.4028236e38", nullptr},
    {SCHEMA_FLOAT, "1e99999999999999999999999", nullptr},
    {SCHEMA_DOUBLE, "1e309", nullptr},
    {SCHEMA_DOUBLE, "-1.8e308", nullptr},

    // The leap second is read as the last second of its day, in UTC.
    {SCHEMA_DATETIME, "2016-12-31T23:59:60Z", "2016-12-31T23:59:59Z"},
    {SCHEMA_DATETIME, "2016-12-31T23:59:60.25Z", "2016-12-31T23:59:59Z"},
    {SCHEMA_DATETIME, "2017-01-01T00:59:60+01:00", "2016-12-31T23:59:59Z"},
    {SCHEMA_DATETIME, "2016-12-31T23:59:60+01:00", nullptr},  // 22:59:60 UTC is none
    {SCHEMA_DATETIME, "2016-12-31T12:34:60Z", nullptr},
    {SCHEMA_TIME, "23:59:60Z", "23:59:59Z"},
    {SCHEMA_TIME, "18:29:60-05:30", "23:59:59Z"},
    {SCHEMA_TIME, "23:58:60Z", nullptr},

    // 24:00:00 is the end of the day only exactly.
    {SCHEMA_DATETIME, "2026-12-31T24:00:00.000Z", "2027-01-01T00:00:00Z"},
    {SCHEMA_DATETIME, "2026-12-31T24:00:00.5Z", nullptr},
    {SCHEMA_DATETIME, "2026-12-31T24:00:00.0001Z", nullptr},
    {SCHEMA_TIME, "24:00:00.1", nullptr},

    // Year 1 is the first a dateTime can be written in; its UTC form may not fall before it.
    {SCHEMA_DATETIME, "0001-01-01T01:00:00+01:00", "0001-01-01T00:00:00Z"},
    {SCHEMA_DATETIME, "0001-01-01T00:59:59+01:00", nullptr},
    {SCHEMA_DATETIME, "0001-01-01T00:00:00+14:00", nullptr},
    {SCHEMA_DATETIME, "0001-01-01T00:00:00-14:00", "0001-01-01T14:00:00Z"},

    // The duration range is that of int32_t seconds, the most negative included.
    {SCHEMA_DURATION, "-P24855DT3H14M8S", "-P24855DT3H14M8S"},
    {SCHEMA_DURATION, "-PT2147483648S", "-P24855DT3H14M8S"},
    {SCHEMA_DURATION, "-P24855DT3H14M9S", nullptr},
    {SCHEMA_DURATION, "P24855DT3H14M7S", "P24855DT3H14M7S"},
    {SCHEMA_DURATION, "P24855DT3H14M8S", nullptr},
};

TEST(SchemaEdgeForms, ReadAsTheNearestValueOrRefused) {
    for (const EdgeCase& c : kEdges) {
        SCOPED_TRACE(std::string(SchemaTypeName(c.type)) + " \"" + c.text + "\"");
        alignas(16) unsigned char value[sizeof(tm)];
        std::memset(value, 0xAB, sizeof value);
        bool read = ParseValue(c.type, c.text, value);
        if (!c.written) {
            EXPECT_FALSE(read);
            continue;
        }
        EXPECT_TRUE(read);
        if (!read) continue;
        std::string written;
        EXPECT_TRUE(AppendValue(c.type, value, written));
        EXPECT_EQ(written, c.written);
    }
}

}  // namespace
}  // namespace velt
