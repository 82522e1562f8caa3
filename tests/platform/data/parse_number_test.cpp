/*
 * Runs one table of texts through both float parsers and checks the verdict and the output value.
 */
#include "platform/data/parse_number.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Case {
    const char* text;
    std::optional<float> expected;  // nullopt: refused
};

// Both the standard-library path and the strtof stand-in follow the same rules.
TEST(ParseWholeFloat, BothPathsAcceptAndRefuseTheSameTexts) {
    // strtof alone would take a leading space or plus, hex digits, and a number followed by other
    // text, so its wrapper has to refuse these itself.
    const Case cases[] = {
        {"12", 12.0f},           {"1.5", 1.5f},          {"-0.25", -0.25f},       {"3e2", 300.0f},
        {"", std::nullopt},      {" 1", std::nullopt},   {"+1", std::nullopt},    {"1 ", std::nullopt},
        {"1.5px", std::nullopt}, {"0x10", std::nullopt}, {"1e999", std::nullopt}, {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        for (bool portable : {false, true}) {
            // A marker outside the table's values: a refused text must leave out untouched.
            float out = -7.0f;
            const bool ok =
                portable ? ls::detail::parseWholeFloatStrtof(c.text, out) : ls::parseWholeFloat(c.text, out);
            SCOPED_TRACE(std::string("'") + c.text + "' portable=" + (portable ? "yes" : "no"));
            ASSERT_EQ(ok, c.expected.has_value());
            EXPECT_FLOAT_EQ(out, c.expected.value_or(-7.0f));
        }
    }
}

}  // namespace
