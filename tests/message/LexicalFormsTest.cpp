// Every lexical form read in one table: text in, and the text the value is written back as
// (or a read error). Writing back shows the value that was read in its canonical form.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "Times.h"
#include "message/ValueCodec.h"

namespace velt {
namespace {

using test::TimeFields;
using test::UtcTime;

// One row of the table. The tests run later than the table is built, so the pointers must refer to
// text that lives for the whole program, as the string literals used here do.
struct ReadCase {
    XSDTYPETag type;
    const char* text;
    const char* written;  // null: a read error
};

// The text as a C literal would show it: control and non-ASCII bytes escaped, so the case
// prints on one line (ctest takes the printed case into the test's name).
std::string Escaped(const char* text) {
    // Quotes and backslashes are escaped too, so the result can stand between quotes and still be
    // read one way only.
    std::string escaped;
    for (const char* c = text; *c; ++c) {
        // Plain char may be signed. Without the cast a byte such as 0xC3 would be negative, count
        // as a control character in any comparison, and index hex out of bounds below.
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '\n')
            escaped += "\\n";
        else if (byte == '\t')
            escaped += "\\t";
        else if (byte == '\r')
            escaped += "\\r";
        else if (byte == '"' || byte == '\\')
            escaped += std::string("\\") + *c;
        else if (byte < 0x20 || byte >= 0x7F) {
            const char hex[] = "0123456789ABCDEF";
            // High half first, always two digits: 0x1B gives \x1B, from hex[1] and hex[11].
            escaped += std::string("\\x") + hex[byte >> 4] + hex[byte & 0xF];
        } else
            escaped += *c;
    }
    return escaped;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Without it the raw bytes of the struct would be printed, pointers included, and these
// can change from run to run.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << SchemaTypeName(c.type) << " \"" << Escaped(c.text) << "\" -> "
         << (c.written ? "\"" + Escaped(c.written) + "\"" : std::string("read error"));
}

// The type, the text (a sign spelled out, every other run of punctuation or space as one
// '_'), the outcome and the place in the table, which keeps apart names that the text alone
// would not.
std::string CaseName(const ::testing::TestParamInfo<ReadCase>& info) {
    // GoogleTest accepts only letters, digits and underscores in a parameter name, and each name
    // must be unique in the suite.
    std::string name = SchemaTypeName(info.param.type);
    name += '_';
    // gap remembers skipped punctuation until something follows it, so a trailing run leaves no
    // underscore. afterAlnum tells a leading sign from a separator: "-0.5e-1" becomes minus0_5e_1,
    // since its second '-' follows a letter, and "2026-12-20" becomes 2026_12_20.
    bool gap = false, afterAlnum = false;
    for (const char* c = info.param.text; *c; ++c) {
        // isalnum is undefined for a negative char value, hence the cast.
        bool alnum = std::isalnum(static_cast<unsigned char>(*c)) != 0;
        bool sign = (*c == '-' || *c == '+') && !afterAlnum;
        if (alnum || sign) {
            // The name already ends in '_' after the type, so leading space or punctuation adds no
            // second one.
            if (gap && name.back() != '_') name += '_';
            name += sign ? (*c == '-' ? "minus" : "plus") : std::string(1, *c);
            gap = false;
        } else {
            gap = true;
        }
        afterAlnum = alnum;
    }
    // An underscore is written only just before more text, so one at the end means that the text
    // gave nothing to the name. This holds for "" and also for "."; the index tells such rows
    // apart.
    if (name.back() == '_') name += "empty";
    if (!info.param.written) name += "_refused";
    // The index makes the name unique, but it also means that a row inserted into the table
    // renames every case after it.
    return name + "_" + std::to_string(info.index);
}

class ReadForms : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadForms, ReadsAndWritesBack) {
    const ReadCase& c = GetParam();
    // Raw storage that serves whichever type the row names. A row whose ValueSize is above
    // sizeof(tm), or whose type needs more than 16-byte alignment, needs this buffer enlarged
    // first.
    alignas(16) unsigned char value[sizeof(tm)];
    // A pattern other than zero, so that zeros found after a failed read must have been written by
    // ParseValue.
    std::memset(value, 0xAB, sizeof value);
    bool read = ParseValue(c.type, c.text, value);
    if (!c.written) {
        EXPECT_FALSE(read) << "\"" << c.text << "\" as " << SchemaTypeName(c.type);
        // Only the bytes of the value itself are checked; the rest of the buffer still holds the
        // 0xAB pattern. A zeroed value owns nothing, so this branch returns without ReleaseValue.
        for (size_t i = 0; i < ValueSize(c.type); ++i) ASSERT_EQ(value[i], 0) << "a failed read gives zero";
        return;
    }
    // Fatal, unlike the checks below: after a failed read there is no value worth writing back.
    ASSERT_TRUE(read) << "\"" << c.text << "\" as " << SchemaTypeName(c.type);
    std::string written;
    EXPECT_TRUE(AppendValue(c.type, value, written));
    EXPECT_EQ(written, c.written) << "\"" << c.text << "\" as " << SchemaTypeName(c.type);
    // Strings and binary values own heap memory. The checks above are non-fatal, so this line is
    // reached and the memory freed even when the written text differs.
    ReleaseValue(c.type, value);
}

// Integer rows pair a limit with the first value past it, such as 32767's neighbour 32768 refused
// as a short. Times with an offset come back in UTC: 23:30 at -01:00 on 31 December is 00:30 on 1
// January of the next year. Fractions of a second are dropped, a year in a duration counts as 365
// days, and 90 minutes come back as 1H30M. The suite is registered as Table/ReadForms, apart from
// the plain ReadForms tests below.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadForms,
    ::testing::Values(
        ReadCase{SCHEMA_INT, "56", "56"}, ReadCase{SCHEMA_INT, " \n\t-2147483648 ", "-2147483648"},
        ReadCase{SCHEMA_INT, "+2147483647", "2147483647"}, ReadCase{SCHEMA_INT, "2147483648", nullptr},
        ReadCase{SCHEMA_INT, "-2147483649", nullptr}, ReadCase{SCHEMA_INT, "12a", nullptr},
        ReadCase{SCHEMA_INT, "", nullptr}, ReadCase{SCHEMA_INT, "+-1", nullptr}, ReadCase{SCHEMA_INT, "1.0", nullptr},
        ReadCase{SCHEMA_LONG, "-7", "-7"}, ReadCase{SCHEMA_INTEGER, "4294967296", nullptr},
        ReadCase{SCHEMA_UNSIGNEDINT, "4294967295", "4294967295"}, ReadCase{SCHEMA_UNSIGNEDINT, "-1", nullptr},
        ReadCase{SCHEMA_UNSIGNEDLONG, "-0", "0"}, ReadCase{SCHEMA_SHORT, "-32768", "-32768"},
        ReadCase{SCHEMA_SHORT, "32768", nullptr}, ReadCase{SCHEMA_UNSIGNEDSHORT, "65535", "65535"},
        ReadCase{SCHEMA_UNSIGNEDSHORT, "65536", nullptr}, ReadCase{SCHEMA_BYTE, "-128", "-128"},
        ReadCase{SCHEMA_BYTE, "128", nullptr}, ReadCase{SCHEMA_UNSIGNEDBYTE, "255", "255"},
        ReadCase{SCHEMA_UNSIGNEDBYTE, "256", nullptr},

        ReadCase{SCHEMA_FLOAT, "1.4214", "1.4214"}, ReadCase{SCHEMA_FLOAT, " 12345.679 ", "12345.679"},
        ReadCase{SCHEMA_FLOAT, "1.5E3", "1500"}, ReadCase{SCHEMA_FLOAT, "-0.5e-1", "-0.05"},
        ReadCase{SCHEMA_FLOAT, "INF", "INF"}, ReadCase{SCHEMA_FLOAT, "-INF", "-INF"},
        ReadCase{SCHEMA_FLOAT, "NaN", "NaN"}, ReadCase{SCHEMA_FLOAT, "abc", nullptr},
        ReadCase{SCHEMA_FLOAT, "inf", nullptr}, ReadCase{SCHEMA_FLOAT, "1e", nullptr},
        ReadCase{SCHEMA_FLOAT, ".", nullptr}, ReadCase{SCHEMA_FLOAT, "1e39", nullptr},
        ReadCase{SCHEMA_DOUBLE, "0.1", "0.1"}, ReadCase{SCHEMA_DOUBLE, "1e300", "1e+300"},
        ReadCase{SCHEMA_DOUBLE, "+.5", "0.5"},

        ReadCase{SCHEMA_DECIMAL, "1234.56789", "1234.56789"}, ReadCase{SCHEMA_DECIMAL, "-0.000001", "-0.000001"},
        ReadCase{SCHEMA_DECIMAL, "1e21", nullptr}, ReadCase{SCHEMA_DECIMAL, "INF", nullptr},
        ReadCase{SCHEMA_DECIMAL, "100000000000000000000", "100000000000000000000"},

        ReadCase{SCHEMA_BOOLEAN, "true", "true"}, ReadCase{SCHEMA_BOOLEAN, "0", "false"},
        ReadCase{SCHEMA_BOOLEAN, " 1 ", "true"}, ReadCase{SCHEMA_BOOLEAN, "TRUE", nullptr},
        ReadCase{SCHEMA_BOOLEAN, "yes", nullptr},

        ReadCase{SCHEMA_DATETIME, "2026-12-20T06:27:14Z", "2026-12-20T06:27:14Z"},
        ReadCase{SCHEMA_DATETIME, "2026-12-20T06:27:14.123456Z", "2026-12-20T06:27:14Z"},
        ReadCase{SCHEMA_DATETIME, "2026-12-20T08:27:14+02:00", "2026-12-20T06:27:14Z"},
        ReadCase{SCHEMA_DATETIME, "2026-12-31T23:30:00-01:00", "2027-01-01T00:30:00Z"},
        ReadCase{SCHEMA_DATETIME, "2026-12-20T06:27:14", "2026-12-20T06:27:14Z"},
        ReadCase{SCHEMA_DATETIME, "2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
        ReadCase{SCHEMA_DATETIME, "2026-12-31T24:00:00Z", "2027-01-01T00:00:00Z"},
        ReadCase{SCHEMA_DATETIME, "2026-13-45T99:99:99Z", nullptr},
        ReadCase{SCHEMA_DATETIME, "2025-02-29T00:00:00Z", nullptr},
        ReadCase{SCHEMA_DATETIME, "2026-12-20T06:27:60Z", nullptr},
        ReadCase{SCHEMA_DATETIME, "2026-12-20 06:27:14Z", nullptr},
        ReadCase{SCHEMA_DATETIME, "2026-12-20T06:27:14+15:00", nullptr},
        ReadCase{SCHEMA_DATETIME, "2026-12-20T06:27:14.Z", nullptr},
        ReadCase{SCHEMA_DATETIME, "2026-12-20T06:27:14Zjunk", nullptr},
        ReadCase{SCHEMA_DATE, "2026-12-20", "2026-12-20"}, ReadCase{SCHEMA_DATE, "2026-12-20+05:00", "2026-12-20"},
        ReadCase{SCHEMA_DATE, "2026-02-30", nullptr}, ReadCase{SCHEMA_TIME, "06:27:14Z", "06:27:14Z"},
        ReadCase{SCHEMA_TIME, "01:00:00+02:00", "23:00:00Z"}, ReadCase{SCHEMA_TIME, "25:00:00", nullptr},

        ReadCase{SCHEMA_DURATION, "PT0S", "PT0S"}, ReadCase{SCHEMA_DURATION, "P1DT1H1M1S", "P1DT1H1M1S"},
        ReadCase{SCHEMA_DURATION, "-PT90M", "-PT1H30M"}, ReadCase{SCHEMA_DURATION, "P1Y", "P365D"},
        ReadCase{SCHEMA_DURATION, "PT1.5S", "PT1S"}, ReadCase{SCHEMA_DURATION, "P", nullptr},
        ReadCase{SCHEMA_DURATION, "PT", nullptr}, ReadCase{SCHEMA_DURATION, "P1H", nullptr},
        ReadCase{SCHEMA_DURATION, "PT1.5M", nullptr}, ReadCase{SCHEMA_DURATION, "P100Y", nullptr},

        ReadCase{SCHEMA_BASE64BINARY, "SGVsbG8=", "SGVsbG8="},
        ReadCase{SCHEMA_BASE64BINARY, " SGVs\r\nbG8h ", "SGVsbG8h"}, ReadCase{SCHEMA_BASE64BINARY, "SGk=", "SGk="},
        ReadCase{SCHEMA_BASE64BINARY, "", ""}, ReadCase{SCHEMA_BASE64BINARY, "SGVsbG8", nullptr},
        ReadCase{SCHEMA_BASE64BINARY, "SGV$bG8=", nullptr}, ReadCase{SCHEMA_BASE64BINARY, "SG=k", nullptr},
        ReadCase{SCHEMA_BASE64BINARY, "SGk=SGk=", nullptr}, ReadCase{SCHEMA_BASE64BINARY, "S===", nullptr},

        ReadCase{SCHEMA_HEXBINARY, "0aFf", "0AFF"}, ReadCase{SCHEMA_HEXBINARY, " 00 ", "00"},
        ReadCase{SCHEMA_HEXBINARY, "ABC", nullptr}, ReadCase{SCHEMA_HEXBINARY, "0G", nullptr},

        ReadCase{SCHEMA_STRING, " keeps  its spaces ", " keeps  its spaces "},
        ReadCase{SCHEMA_STRING, "a<b & \"c\"", "a&lt;b &amp; \"c\""}, ReadCase{SCHEMA_STRING, "", ""},
        ReadCase{SCHEMA_ANYURI, " http://soapinterop.org/ ", "http://soapinterop.org/"}),
    CaseName);

// The table compares written text only, which shows neither the weekday, the day of the year nor
// the daylight saving flag; these are checked here on the struct itself.
TEST(ReadForms, DateTimeFillsAllNineFields) {
    tm value;
    // Several fields are expected to be 0, so the struct starts non-zero to expose one that was
    // never set.
    std::memset(&value, 0x5A, sizeof value);
    ASSERT_TRUE(ParseValue(SCHEMA_DATETIME, "2026-12-20T08:27:14.5+02:00", &value));
    EXPECT_EQ(TimeFields(value), TimeFields(UtcTime(2026, 12, 20, 6, 27, 14)));
    EXPECT_EQ(value.tm_wday, 0);  // a Sunday
    // Counted from 0: 334 days come before December in 2026, and 20 - 1 more before the 20th.
    EXPECT_EQ(value.tm_yday, 353);
    EXPECT_EQ(value.tm_isdst, 0);
}

// Whoever receives a read string or binary value may release it with plain free, which the two
// calls here rely on.
TEST(ReadForms, ReadStringsAndBinaryComeFromMalloc) {
    char* text = nullptr;
    ASSERT_TRUE(ParseValue(SCHEMA_STRING, "x", &text));
    std::free(text);  // ASan reports a mismatch if this was not malloc'd
    xsd__base64Binary binary{};
    // The four characters stand for the values 0, 0, 4 and 2, six bits each, which regroup into
    // the bytes 0, 1, 2.
    ASSERT_TRUE(ParseValue(SCHEMA_BASE64BINARY, "AAEC", &binary));
    ASSERT_EQ(binary.size, 3);
    EXPECT_EQ(binary.data[2], 2);
    std::free(binary.data);
}

// Float and double are written with the fewest digits that read back to the same value; a decimal
// may not use an exponent, so 1e-7 is written out as 0.0000001.
TEST(WriteForms, ShortestRoundTripAndFixedDecimal) {
    struct WriteCase {
        XSDTYPETag type;
        double value;
        const char* written;
    };
    for (const WriteCase& c :
         {WriteCase{SCHEMA_FLOAT, 1.4214, "1.4214"}, WriteCase{SCHEMA_FLOAT, 12345.679, "12345.679"},
          WriteCase{SCHEMA_DOUBLE, 0.1, "0.1"}, WriteCase{SCHEMA_DECIMAL, 1234.56789, "1234.56789"},
          WriteCase{SCHEMA_DECIMAL, 1e-7, "0.0000001"}, WriteCase{SCHEMA_DECIMAL, 1e22, "10000000000000000000000"},
          WriteCase{SCHEMA_DOUBLE, -INFINITY, "-INF"}, WriteCase{SCHEMA_FLOAT, NAN, "NaN"}}) {
        // AppendValue takes an untyped pointer and goes by the type tag, so a float row must pass
        // the address of a real float, not of the double.
        float single = static_cast<float>(c.value);
        std::string written;
        ASSERT_TRUE(
            AppendValue(c.type, c.type == SCHEMA_FLOAT ? static_cast<const void*>(&single) : &c.value, written));
        EXPECT_EQ(written, c.written);
    }
    // Float and double have spellings for these two values, but xsd:decimal has none, so the write
    // must report failure.
    for (double unwritable : {NAN, INFINITY}) {
        std::string written;
        EXPECT_FALSE(AppendValue(SCHEMA_DECIMAL, &unwritable, written)) << "a decimal has no " << unwritable;
    }
}

// The rows cover control characters that XML 1.0 excludes, a lead byte without its continuation,
// and encodings of code points that are not allowed.
TEST(WriteForms, TextThatXmlCannotCarryIsRefused) {
    for (const char* bad : {"bell\x07", "nul-free but \x1b escape", "\xc3(", "\xed\xa0\x80 surrogate",
                            "\xc0\xaf overlong", "\xef\xbf\xbe noncharacter"}) {
        std::string written;
        // A string value is the pointer itself, so AppendValue is given the address of a pointer.
        const char* value = bad;
        EXPECT_FALSE(AppendValue(SCHEMA_STRING, &value, written)) << bad;
        // Valid characters before the bad one, such as "bell", must not be left in the output
        // either.
        EXPECT_TRUE(written.empty());
    }
    // Tab and line feed pass unchanged. A carriage return must become a character reference,
    // because an XML parser turns a literal one into a line feed. Valid two-byte and four-byte
    // sequences are copied as they are.
    const char* good = "tab\tline\ncr\r \xc3\xa9 \xf0\x9f\x98\x80";
    std::string written;
    ASSERT_TRUE(AppendValue(SCHEMA_STRING, &good, written));
    EXPECT_EQ(written, "tab\tline\ncr&#13; \xc3\xa9 \xf0\x9f\x98\x80");
}

// Starts from a struct that ParseValue did not fill, with one-digit hour, minute and second to
// show the padding to two digits.
TEST(WriteForms, DateTimeIsUtcWithZ) {
    tm value = UtcTime(2026, 12, 20, 6, 7, 8);
    std::string written;
    ASSERT_TRUE(AppendValue(SCHEMA_DATETIME, &value, written));
    EXPECT_EQ(written, "2026-12-20T06:07:08Z");
}

}  // namespace
}  // namespace velt
