// Tests src/base/BigGold.h and src/base/GoldMath.h.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "src/base/BigGold.h"
#include "src/base/GoldMath.h"

namespace {

// Checks a whole-number type that can outgrow int64, together with two helpers that scale it by a
// double and shorten it for display. Inputs and results pass mostly as decimal text, so sign and
// digits are compared exactly even where no built-in integer could hold them. The scaling and
// display tests run tables of cases and add the input to a failure message, which tells the rows
// of one loop apart.
TEST(BigGoldTest, DecimalTextRoundTripsBeyondInt64) {
    for (const char* text : {"0", "-5", "12345678901234567890123", "-99999999999999999999999999999",
                             "9223372036854775807", "-9223372036854775808"}) {
        EXPECT_EQ(BigGold::parse(text).toString(), text);
    }
    // The smallest int64 has no positive int64 counterpart, so it cannot be formatted by negating
    // it as an int64 first.
    EXPECT_EQ(BigGold(std::numeric_limits<int64_t>::min()).toString(), "-9223372036854775808");
    EXPECT_TRUE(BigGold::parse("9223372036854775807").fitsInt64());
    EXPECT_FALSE(BigGold::parse("9223372036854775808").fitsInt64());
    EXPECT_EQ(BigGold::parse("-9223372036854775808").toInt64(),
              std::numeric_limits<int64_t>::min());
}

TEST(BigGoldTest, NonDecimalTextIsAFormatErrorAndChangesNothing) {
    BigGold g = BigGold::parse("42");
    // The last entry is a digit in Unicode but not in ASCII, and it is refused like a letter.
    for (const char* bad : {"", "-", "+5", " 5", "5 ", "1e5", "12a", "0x10", "1.5", "--1", "٣"}) {
        EXPECT_THROW(BigGold::parse(bad), GoldFormatError) << bad;
        // parse reports bad text by throwing, assign by returning false, and a refused assign must
        // leave the old 42 in place.
        EXPECT_FALSE(g.assign(bad)) << bad;
        EXPECT_EQ(g.toString(), "42");
    }
}

TEST(BigGoldTest, ArithmeticAndOrder) {
    const BigGold a = BigGold::parse("100000000000000000000");
    EXPECT_EQ((a + BigGold(1)).toString(), "100000000000000000001");
    EXPECT_EQ((BigGold(3) - a).toString(), "-99999999999999999997");
    EXPECT_EQ((a * a).toString(), "10000000000000000000000000000000000000000");
    EXPECT_LT(BigGold(-1), BigGold(0));
    EXPECT_GT(a, BigGold(std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(BigGold::parse("-0"), BigGold(0));
}

struct ScaleCase {
    const char* value;
    double factor;
    const char* expected;
};

TEST(GoldMathTest, ScaleRoundsTheFactorToThousandthsTiesToEven) {
    // The expected values follow two steps: round the factor to thousandths, then multiply and cut
    // the fraction toward zero. For 225 x 0.9 that is 225 * 900 / 1000 = 202.5, giving 202. A
    // value of 1000 shows the rounded thousandths directly.
    const ScaleCase cases[] = {
        {"1000", 1.0625, "1062"},  // exact tie at the third decimal goes to the even digit
        {"1000", 1.0635, "1063"},  // 1.0635 is a hair below its tie in binary
        {"1000", 1.0645, "1065"},  // and 1.0645 a hair above
        {"7", 0.5, "3"},           // truncation of 3.5
        {"-7", 0.5, "-3"},         // toward zero, not down
        {"123456", 1.0005, "123456"},
        {"123456", 0.0004, "0"},
        {"100", 2.25, "225"},
        {"225", 0.9, "202"},
        {"160", 1.2000000476837158, "192"},  // a float 1.2 widened to double
        {"12345678901234567890123", 1.5, "18518518351851851835184"},
        {"1", 1e12, "1000000000000"},  // at the edge the rule goes on exactly
        {"3", 1e20, "300000000000000000000"},
        {"1000", 1.1875, "1188"},  // exact tie, the even digit is above
        {"5", -1.5, "-7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cats::gold::Scale(BigGold::parse(c.value), c.factor).toString(), c.expected)
            << c.value << " x " << c.factor;
    }
}

TEST(GoldMathTest, NonFiniteFactorIsRefused) {
    EXPECT_THROW(cats::gold::Scale(BigGold(1), std::numeric_limits<double>::infinity()),
                 std::domain_error);
    EXPECT_THROW(cats::gold::Scale(BigGold(1), std::nan("")), std::domain_error);
}

TEST(GoldMathTest, currencyText) {
    // The suffix moves up only once the number would reach 10000, and digits are cut, not rounded:
    // 1234567 stays 1234K, while 12345678 would be 12345K and so becomes 12M. After H there is no
    // further suffix, so the number itself grows. Negative values are printed in full.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"9999", "9999"},
        {"10000", "10K"},
        {"1234567", "1234K"},
        {"12345678", "12M"},
        {"9999999999", "9999M"},
        {"10000000000", "10G"},
        {"10000000000000", "10T"},
        {"10000000000000000", "10P"},
        {"10000000000000000000", "10E"},
        {"10000000000000000000000", "10Z"},
        {"10000000000000000000000000", "10Y"},
        {"10000000000000000000000000000", "10H"},
        {"1000000000000000000000000000000", "1000H"},
        {"123456789012345678901234567890123", "123456H"},
        {"-12345678", "-12345678"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(cats::gold::currencyText(BigGold::parse(value)), text) << value;
    }
}

}  // namespace
