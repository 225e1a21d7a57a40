// When the outputs of echoStructAsSimpleTypes count as echoed.
#include <gtest/gtest.h>

#include <cmath>

#include "FlatGroupBTests.h"

namespace {

TEST(SimpleTypesEchoed, AcceptsOnlyTheSentValues) {
    const char* sent = "content of string passed";
    struct Case {
        const char* what;
        float outputFloat;
        int32_t outputInteger;
        const char* outputString;
        bool echoed;
    };
    const Case cases[] = {
        {"the sent values", 12345.6787109375f, 5000, sent, true},
        {"the float nearest to 12345.67", 12345.669921875f, 5000, sent, false},
        {"a NaN", std::nanf(""), 5000, sent, false},
        {"another integer", 12345.6787109375f, 5001, sent, false},
        {"no string", 12345.6787109375f, 5000, nullptr, false},
        {"a longer string", 12345.6787109375f, 5000, "content of string passed!", false},
        {"the starting values", 0.0f, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SimpleTypesEchoed(c.outputFloat, c.outputInteger, c.outputString), c.echoed) << c.what;
    }
}

}  // namespace
