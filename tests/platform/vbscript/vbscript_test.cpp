// Values, conversions and operators at the C++ level.
#include "platform/vbscript/convert.h"

#include <gtest/gtest.h>

namespace qrv::vbs {
namespace {

struct LocaleGuard {
    Locale loc = Locale::usEnglish();
    LocaleGuard() { setCurrentLocale(&loc); }
    ~LocaleGuard() { setCurrentLocale(nullptr); }
};

TEST(VbsValue, ArraysAreCopiedOnWrite)
{
    auto a = std::make_shared<Array>(std::vector<Value>{Value::integer(1), Value::integer(2)});
    Value x = Value::array(a);
    Value y = x;
    y.mutableArr()->at(0) = Value::integer(9);
    EXPECT_EQ(x.arr()->at(0).asInteger(), 1);
    EXPECT_EQ(y.arr()->at(0).asInteger(), 9);
}

TEST(VbsValue, TwoDimensionalBoundsAndOrder)
{
    std::pair<int32_t, int32_t> b[2] = {{1, 3}, {1, 2}};
    Array a(std::span<const std::pair<int32_t, int32_t>>(b, 2));
    EXPECT_EQ(a.size(), 6u);
    a.at(3, 2) = Value::integer(5);
    EXPECT_EQ(a.data().back().asInteger(), 5);  // the first index runs fastest
    EXPECT_THROW(a.at(4, 1), ScriptError);
    EXPECT_THROW(a.at(0, 1), ScriptError);
}

TEST(VbsValue, BoundsBeyondMemoryAreRefused)
{
    std::pair<int32_t, int32_t> b[2] = {{0, 100000}, {0, 100000}};
    try {
        Array a(std::span<const std::pair<int32_t, int32_t>>(b, 2));
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.number, 7);
    }
}

TEST(VbsConvert, NumbersToText)
{
    LocaleGuard g;
    EXPECT_EQ(toString(Value::dbl(1e15)), "1E+15");
    EXPECT_EQ(toString(Value::dbl(-0.5)), "-0.5");
    EXPECT_EQ(toString(Value::single(0.1f)), "0.1");
    EXPECT_EQ(toString(Value::dbl(0.000001)), "0.000001");
    EXPECT_EQ(toString(Value::dbl(1.0 / 3 * 1e-7)), "3.33333333333333E-08");
    EXPECT_EQ(toString(Value::currency(-12345)), "-1.2345");
}

TEST(VbsConvert, TextToNumbers)
{
    LocaleGuard g;
    double d;
    EXPECT_TRUE(parseNumber(" &HFF ", d));
    EXPECT_EQ(d, 255);
    EXPECT_TRUE(parseNumber("-1,234.5", d));
    EXPECT_EQ(d, -1234.5);
    EXPECT_TRUE(parseNumber("$12", d));
    EXPECT_FALSE(parseNumber("12abc", d));
    EXPECT_FALSE(parseNumber("", d));
    EXPECT_FALSE(parseNumber("1e", d));
}

TEST(VbsConvert, OverflowPromotesOrRaises)
{
    EXPECT_EQ(opAdd(Value::integer(32767), Value::integer(1)).type(), VT::Long);
    EXPECT_EQ(opMul(Value::lng(65536), Value::lng(65536)).type(), VT::Double);
    try {
        toInteger(Value::dbl(32767.5));
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.number, 6);
    }
    EXPECT_EQ(toInteger(Value::dbl(32766.5)), 32766);
}

}  // namespace
}  // namespace qrv::vbs
