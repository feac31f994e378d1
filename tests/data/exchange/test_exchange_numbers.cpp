// The exchange text's own number routines against the library routines they
// stand in for: the readings' texts against FormatReading, decimal numbers
// against a correctly rounded conversion; fields read eight bytes at a time
// and separators found a block at a time.
#include "data/exchangenumbers.h"
#include "data/resultevents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

using namespace qrv;

namespace {

std::string fast(ReadingWord w, std::string_view decimal = ".")
{
    char buffer[exchange::kMaxReadingText + 8];
    return std::string(buffer, exchange::AppendReadingText(buffer, w, decimal));
}

std::string library(ReadingWord w)
{
    std::string text;
    FormatReading(w, text, 0);
    return text;
}

}  // namespace

TEST(ExchangeNumbers, ReadingTextsAreTheFormattersTexts)
{
    // Every temperature magnitude near 0 °C and at every 7th step elsewhere,
    // every humidity and gloss magnitude at every 3rd, and the error words.
    for (uint32_t m = 0; m <= kReadingMagnitudeMask; m += (m > 299000 && m < 301000) ? 1 : 7)
        ASSERT_EQ(fast((1u << 24) | m), library((1u << 24) | m)) << m;
    for (uint32_t kind : {3u, 8u, 2u, 9u})
        for (uint32_t m = 0; m <= 200000; m += 3)
            ASSERT_EQ(fast((kind << 24) | m), library((kind << 24) | m)) << kind << " " << m;
    for (ReadingWord w : {0u, kReadingNoValue, kReadingUnderRange, kReadingOverRange, 0x80000001u, 0x80000004u})
        EXPECT_EQ(fast(w), library(w)) << w;
    // Halfway cases and values that round to zero, each way.
    const std::pair<double, const char*> cases[] = {{20.5, "20.5"}, {21.25, "21.3"}, {-3.5, "-3.5"},
                                                    {-0.049, "0.0"}, {-0.1, "-0.1"}, {0.0, "0.0"}};
    for (const auto& [celsius, text] : cases)
        EXPECT_EQ(fast(EncodeTemperature(celsius)), text) << celsius;
    EXPECT_EQ(fast(EncodeTemperature(21.25), ","), "21,3");
    EXPECT_EQ(fast(EncodeHumidity(45.5), "::"), "45::5%");
}

TEST(ExchangeNumbers, DecimalsAreCorrectlyRounded)
{
    struct Case {
        const char* text;
        const char* decimal;
        bool parses;
        double value;
        size_t end;
    };
    const Case cases[] = {
        {"20.5;", ".", true, 20.5, 4},
        {"-3,25x", ",", true, -3.25, 5},
        {"5.", ".", true, 5.0, 2},
        {".5", ".", true, 0.5, 2},
        {"-.", ".", false, 0, 0},
        {"abc", ".", false, 0, 0},
        {"0.1000000000000000055511151231257827", ".", true, 0.1, 36},
        {"123456789012345678901234", ".", true, 123456789012345678901234.0, 24},
        {"9007199254740993", ".", true, 9007199254740992.0, 16},
    };
    for (const auto& c : cases) {
        size_t pos = 0;
        double v = -1;
        ASSERT_EQ(exchange::ParseDecimal(c.text, pos, c.decimal, v), c.parses) << c.text;
        if (!c.parses)
            continue;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(pos, c.end) << c.text;
    }
}

TEST(ExchangeNumbers, TemperatureWordsAsTheEncoderGivesThem)
{
    for (const char* text : {"20.5", "-270.999", "-271", "-271.0", "-300", "0", "-0.0", "999999.999", "12.345",
                             "7.", ".125"}) {
        size_t a = 0, b = 0;
        ReadingWord word = 0;
        ASSERT_TRUE(exchange::ParseTemperatureWord(text, a, '.', word)) << text;
        double v = 0;
        ASSERT_TRUE(exchange::ParseDecimal(text, b, ".", v)) << text;
        EXPECT_EQ(a, b) << text;
        EXPECT_EQ(word, v > -271.0 ? EncodeTemperature(v) : kReadingNoValue) << text;
    }
    // Beyond six whole or three decimal digits the general route reads it.
    for (const char* text : {"1234567.0", "20.1234", "-", ""}) {
        size_t pos = 0;
        ReadingWord word = 0;
        EXPECT_FALSE(exchange::ParseTemperatureWord(text, pos, '.', word)) << text;
        EXPECT_EQ(pos, 0u);
    }
}

TEST(ExchangeNumbers, FieldsReadEightBytesAtATime)
{
    // The field at the end of eight bytes; the bytes before it belong to
    // whatever went before and must not matter.
    struct Case {
        const char* field;
        char decimal;
        bool reads;
        double celsius;  // -999: no value
    };
    const Case cases[] = {
        {"20.5", '.', true, 20.5},       {"251.9", '.', true, 251.9},     {"97", ',', true, 97},
        {"123456.7", '.', true, 123456.7}, {"-3,25", ',', true, -3.25},    {"-.5", '.', true, -0.5},
        {".5", '.', true, 0.5},          {"5.", '.', true, 5},             {"-0.0", '.', true, 0},
        {"-271.0", '.', true, -999},     {"-270.999", '.', true, -270.999}, {"12.345", '.', true, 12.345},
        {"9-1", '.', false, 0},          {"9*1", '.', false, 0},           {"12,5", '.', false, 0},
        {"1234567.", '.', false, 0},     {"1.2345", '.', false, 0},        {"1.2.3", '.', false, 0},
        {"-", '.', false, 0},            {".", '.', false, 0},             {"-.", '.', false, 0},
        {"--1", '.', false, 0},          {"1 ", '.', false, 0},           {"123456", '.', true, 123456},
        {"1234567", '.', false, 0},      {"-123456", '.', true, -999},     {"0", ',', true, 0},
    };
    for (const auto& c : cases) {
        const size_t length = std::strlen(c.field);
        for (const char before : {'7', '\xCF', '.'}) {
            char bytes[8];
            std::memset(bytes, before, sizeof bytes);
            std::memcpy(bytes + 8 - length, c.field, length);
            ReadingWord word = 12345;
            ASSERT_EQ(exchange::ParseTemperatureField(bytes + 8, length, c.decimal, word), c.reads) << c.field;
            if (c.reads)
                EXPECT_EQ(word, c.celsius == -999 ? kReadingNoValue : EncodeTemperature(c.celsius)) << c.field;
            else
                EXPECT_EQ(word, 12345u) << c.field;
        }
    }
}

TEST(ExchangeNumbers, CharactersFoundBlockByBlock)
{
    // Separators at the edges of the 16- and 64-byte blocks, in texts that
    // end within a block and right at its end.
    for (const size_t size : {size_t(0), size_t(5), size_t(16), size_t(63), size_t(64), size_t(65), size_t(200)}) {
        std::string text(size, 'x');
        for (const size_t at : {0, 1, 15, 16, 17, 62, 63, 64, 127, 128, 199})
            if (at < size)
                text[at] = ',';
        exchange::CharFinder chain(text.data(), text.size(), ',');
        size_t found = chain.Next(0), from = 0;
        for (;;) {
            ASSERT_EQ(found, std::min(text.find(',', from), size)) << size << " " << from;
            if (found == size)
                break;
            from = found + 1;
            found = chain.After();
        }
        exchange::CharFinder jumps(text.data(), text.size(), ',');
        for (size_t p = 0; p < size; p += 3)
            EXPECT_EQ(jumps.Next(p), std::min(text.find(',', p), size)) << size << " " << p;
    }
}
