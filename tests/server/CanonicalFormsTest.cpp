// The canonical forms the echo writes back, and the texts that are no value of their type.

#include "CanonicalForms.h"

#include <gtest/gtest.h>

namespace velt::server {
namespace {

// One row of the table both tests run over: CanonicalText gets the type and the text and has to
// return canonical. A row added to the table is thus checked twice, for the form it is given and
// for that form reading back unchanged.
struct FormCase {
    SimpleType type;
    std::string text;
    // An empty string is not the same as nullopt: empty Base64Binary text is a value whose form is
    // "", while empty Int text is refused.
    std::optional<std::string> canonical;  // nullopt: not a value of the type
};

// Float and Decimal follow different rules: Float takes exponents, INF and NaN and keeps the sign
// of "-0", while Decimal refuses "1e3" and turns "-0.0" into "0". Times move to UTC, so 23:30 at
// -01:00 on 31 December becomes 00:30Z on 1 January, and a shift that would leave the years 1 to
// 999999999 is refused. In base64 the bits left over before the padding must be zero: the second Q
// of "QQ==" is 010000 and passes, the R of "QR==" is 010001 and does not.
const FormCase kCases[] = {
    {SimpleType::String, " keeps\nits  spaces ", " keeps\nits  spaces "},
    {SimpleType::Int, "+0012", "12"},
    {SimpleType::Int, " -0 ", "0"},
    {SimpleType::Int, "-2147483648", "-2147483648"},
    {SimpleType::Int, "2147483648", std::nullopt},
    {SimpleType::Int, "+-5", std::nullopt},
    {SimpleType::Int, "1 2", std::nullopt},
    {SimpleType::Int, "", std::nullopt},
    {SimpleType::Float, "+12345.679", "12345.679"},
    {SimpleType::Float, "1.4214e0", "1.4214"},
    {SimpleType::Float, "0001.4214", "1.4214"},
    {SimpleType::Float, ".5", "0.5"},
    {SimpleType::Float, "1E3", "1000"},
    {SimpleType::Float, "-0", "-0"},
    {SimpleType::Float, "INF", "INF"},
    {SimpleType::Float, "NaN", "NaN"},
    {SimpleType::Float, "inf", std::nullopt},
    {SimpleType::Float, "0x1p3", std::nullopt},
    {SimpleType::Float, "1e50", std::nullopt},
    {SimpleType::Float, "1.", "1"},
    {SimpleType::Float, "e5", std::nullopt},
    {SimpleType::Decimal, "+001234.5600", "1234.56"},
    {SimpleType::Decimal, "-.50", "-0.5"},
    {SimpleType::Decimal, "1e3", std::nullopt},
    {SimpleType::Decimal, "404703761", "404703761"},
    {SimpleType::Decimal, "100000000", "100000000"},
    {SimpleType::Decimal, "1.000000001", "1.000000001"},
    {SimpleType::Decimal, "+12345.679", "12345.679"},
    {SimpleType::Decimal, "-0.0", "0"},
    {SimpleType::Decimal, " 00.000 ", "0"},
    {SimpleType::Decimal, "10.", "10"},
    {SimpleType::Decimal, "-00120.0300", "-120.03"},
    {SimpleType::Decimal, "123456789012345678901234567890.5", "123456789012345678901234567890.5"},
    {SimpleType::Decimal, ".", std::nullopt},
    {SimpleType::Decimal, "-", std::nullopt},
    {SimpleType::Decimal, "1.2.3", std::nullopt},
    {SimpleType::Decimal, "1 2", std::nullopt},
    {SimpleType::Decimal, "INF", std::nullopt},
    {SimpleType::Boolean, "1", "true"},
    {SimpleType::Boolean, " false ", "false"},
    {SimpleType::Boolean, "TRUE", std::nullopt},
    {SimpleType::DateTime, "2026-12-20T12:00:00Z", "2026-12-20T12:00:00Z"},
    {SimpleType::DateTime, "2026-12-20T12:00:00+01:00", "2026-12-20T11:00:00Z"},
    {SimpleType::DateTime, "2026-12-31T23:30:00-01:00", "2027-01-01T00:30:00Z"},
    {SimpleType::DateTime, "2024-03-01T00:10:00+14:00", "2024-02-29T10:10:00Z"},
    {SimpleType::DateTime, "2026-12-20T12:00:00", "2026-12-20T12:00:00Z"},
    {SimpleType::DateTime, "2026-12-20T12:00:00.1200Z", "2026-12-20T12:00:00.12Z"},
    {SimpleType::DateTime, "2026-12-20T12:00:00.000", "2026-12-20T12:00:00Z"},
    {SimpleType::DateTime, "2026-12-31T24:00:00Z", "2027-01-01T00:00:00Z"},
    {SimpleType::DateTime, "12026-01-01T00:00:00Z", "12026-01-01T00:00:00Z"},
    {SimpleType::DateTime, "2026-02-29T00:00:00Z", std::nullopt},
    {SimpleType::DateTime, "2026-13-01T00:00:00Z", std::nullopt},
    {SimpleType::DateTime, "2026-12-20T24:00:01Z", std::nullopt},
    {SimpleType::DateTime, "2026-12-20T12:60:00Z", std::nullopt},
    {SimpleType::DateTime, "2026-12-20T12:00:00+14:01", std::nullopt},
    {SimpleType::DateTime, "0000-01-01T00:00:00Z", std::nullopt},
    {SimpleType::DateTime, "0001-01-01T00:30:00+01:00", std::nullopt},
    {SimpleType::DateTime, "02026-01-01T00:00:00Z", std::nullopt},
    {SimpleType::DateTime, "999999999-12-31T23:59:59Z", "999999999-12-31T23:59:59Z"},
    {SimpleType::DateTime, "999999999-12-31T24:00:00-14:00", std::nullopt},
    {SimpleType::DateTime, "999999999-12-31T12:00:00-14:00", std::nullopt},
    {SimpleType::DateTime, "2026-12-20 12:00:00Z", std::nullopt},
    {SimpleType::DateTime, "2026-12-20T12:00:00.Z", std::nullopt},
    {SimpleType::Base64Binary, "SGVs\nbG8g\r\nd29y bGQ=", "SGVsbG8gd29ybGQ="},
    {SimpleType::Base64Binary, "", ""},
    {SimpleType::Base64Binary, "SGVsbG8", std::nullopt},
    {SimpleType::Base64Binary, "SGVs*bG8=", std::nullopt},
    {SimpleType::Base64Binary, "QQ==", "QQ=="},
    {SimpleType::Base64Binary, "QR==", std::nullopt},
    {SimpleType::Base64Binary, "QUI=", "QUI="},
    {SimpleType::Base64Binary, "QUJ=", std::nullopt},
    {SimpleType::Base64Binary, "Q===", std::nullopt},
    {SimpleType::Base64Binary, "QQ=A", std::nullopt},
    {SimpleType::HexBinary, "0aFf", "0AFF"},
    {SimpleType::HexBinary, "0aF", std::nullopt},
    {SimpleType::HexBinary, "0g", std::nullopt},
};

TEST(CanonicalForms, EachValueIsWrittenInTheContractsForm) {
    for (const FormCase& c : kCases) {
        // The loop goes on after a failed expectation, so the trace has to say which row a failure
        // belongs to.
        SCOPED_TRACE(std::string(SchemaTypeName(c.type)) + " \"" + c.text + "\"");
        // Two optionals are compared, so one check covers a wrong form, a value wrongly refused
        // and a bad text wrongly accepted.
        EXPECT_EQ(CanonicalText(c.type, c.text), c.canonical);
    }
}

// An echo is sent back by careful clients: what the server writes it must read as the same.
TEST(CanonicalForms, EveryCanonicalFormReadsBackAsItself) {
    for (const FormCase& c : kCases) {
        // The second pass starts from what CanonicalText returned, not from the form in the row,
        // so it tests the text the server would really send.
        const std::optional<std::string> canonical = CanonicalText(c.type, c.text);
        // A refused text has no form to read back; the test above checks the refusal itself.
        if (!canonical) continue;
        SCOPED_TRACE(std::string(SchemaTypeName(c.type)) + " \"" + *canonical + "\"");
        // Applying the function again must change nothing: "+0012" gives "12", and "12" must give
        // "12" again.
        EXPECT_EQ(CanonicalText(c.type, *canonical), canonical);
    }
}

}  // namespace
}  // namespace velt::server
