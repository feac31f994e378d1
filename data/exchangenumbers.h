// Numbers of the exchange text without the C library's formatted I/O: the
// readings a writer puts into every row and the decimal numbers a reader
// takes out of them. Each gives exactly what the plain library routine
// gives (FormatReading in degrees Celsius; a correctly rounded conversion of
// the decimal text), only without its per-call cost.
#pragma once

#include "data/readingword.h"

#include <cstddef>
#include <string_view>

namespace qrv::exchange {

// Room that AppendReadingText may need for one reading.
constexpr size_t kMaxReadingText = 64;

// Writes the text FormatReading gives for the word in degrees Celsius, with
// `decimal` as the decimal separator, at `out` (kMaxReadingText bytes of
// room plus the separator's length); returns the end of the text.
char* AppendReadingText(char* out, ReadingWord reading, std::string_view decimal);

// A decimal number at text[pos..]: an optional "-", digits, and optionally
// `decimal` followed by digits, with at least one digit. On success `value`
// is the nearest double to the number and `pos` moves past it.
bool ParseDecimal(std::string_view text, size_t& pos, std::string_view decimal, double& value);

// The word EncodeTemperature gives for the decimal number at text[pos..]
// (as ParseDecimal reads it) when that number is above -271, and no value
// when it is not, for numbers of up to six whole and three decimal digits;
// `pos` then moves past the number. False, and nothing moved, for any other
// text: ParseDecimal and EncodeTemperature take it.
[[gnu::always_inline]] inline bool ParseTemperatureWord(std::string_view s, size_t& pos, char decimal, ReadingWord& word)
{
    size_t p = pos;
    const size_t n = s.size();
    const bool negative = p < n && s[p] == '-';
    p += negative;
    uint32_t whole = 0;
    const size_t intBegin = p;
    while (p < n && uint32_t(s[p] - '0') < 10 && p - intBegin < 7)
        whole = whole * 10 + uint32_t(s[p++] - '0');
    const size_t intDigits = p - intBegin;
    if (intDigits > 6)
        return false;
    uint32_t thousandths = 0;
    size_t fracDigits = 0;
    if (p < n && s[p] == decimal) {
        ++p;
        while (p < n && uint32_t(s[p] - '0') < 10 && fracDigits < 4) {
            thousandths = thousandths * 10 + uint32_t(s[p++] - '0');
            ++fracDigits;
        }
        if (fracDigits > 3)
            return false;
    }
    if (intDigits + fracDigits == 0)
        return false;
    static constexpr uint32_t kScale[4] = {1000, 100, 10, 1};
    const int64_t k = int64_t(whole) * 1000 + thousandths * kScale[fracDigits];
    // The value is k thousandths exactly, and (value + 300) x 1000 rounds to
    // k + 300000 however the double arithmetic rounds on the way.
    const int64_t signedK = negative ? -k : k;
    word = signedK > -271000 ? ReadingWord((uint64_t(signedK + 300000) & kReadingMagnitudeMask) |
                                           (uint32_t(kReadingKindTemperature) << 24))
                             : kReadingNoValue;
    pos = p;
    return true;
}

// Appends the decimal digits of v (a "-" first when negative); returns the end.
char* AppendInteger(char* out, long long v);

}  // namespace qrv::exchange
