#include "data/exchangenumbers.h"

#include "data/resultevents.h"
#include "settings/units.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace qrv::exchange {
namespace {

char* copyText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Whole part, separator and the tenths digit of a count of tenths.
char* tenthsText(char* out, bool negative, int64_t tenths, std::string_view decimal)
{
    if (negative)
        *out++ = '-';
    out = AppendInteger(out, tenths / 10);
    if (decimal.size() == 1)
        *out++ = decimal[0];
    else
        out = copyText(out, decimal);
    *out++ = char('0' + tenths % 10);
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

char* AppendInteger(char* out, long long v)
{
    // Most numbers of a row have one to three digits.
    if (v >= 0 && v < 1000) {
        const unsigned u = unsigned(v);
        if (u >= 100)
            *out++ = char('0' + u / 100);
        if (u >= 10)
            *out++ = char('0' + u / 10 % 10);
        *out++ = char('0' + u % 10);
        return out;
    }
    return std::to_chars(out, out + 24, v).ptr;
}

char* AppendReadingText(char* out, ReadingWord reading, std::string_view decimal)
{
    if (int32_t(reading) <= 0)
        return copyText(out, ReadingErrorMark(reading));
    const int64_t m = int64_t(ReadingMagnitude(reading));
    switch (ReadingKind(reading)) {
    case kReadingKindTemperature: {
        // "%.1f" of (m / 1000 - 300) + 0.049: in thousandths k = m - 299951,
        // rounded to hundreds. Exactly halfway the binary value decides which
        // way, and a result of zero tenths takes the sign of the binary
        // value: those go the library's way.
        const int64_t k = m - 299951, a = k < 0 ? -k : k;
        if (a >= 50 && a % 100 != 50)
            return tenthsText(out, k < 0, (a + 50) / 100, decimal);
        break;
    }
    case kReadingKindHumidity:
    case kReadingKindGloss:
        // "%.1f" of m / 100 (humidity with "%"); halfway the binary value decides.
        if (m % 10 != 5) {
            out = tenthsText(out, false, (m + 5) / 10, decimal);
            if (ReadingKind(reading) == kReadingKindHumidity)
                *out++ = '%';
            return out;
        }
        break;
    default: break;
    }
    std::string text;
    FormatReading(reading, text, 0);
    return copyText(out, text);
}

bool ParseDecimal(std::string_view s, size_t& pos, std::string_view decimal, double& value)
{
    size_t p = pos;
    const bool negative = p < s.size() && s[p] == '-';
    if (negative)
        ++p;
    const size_t intBegin = p;
    while (p < s.size() && isDigit(s[p]))
        ++p;
    const size_t intEnd = p;
    size_t fracBegin = p, fracEnd = p;
    if (!decimal.empty() && s.substr(p, decimal.size()) == decimal) {
        p += decimal.size();
        fracBegin = p;
        while (p < s.size() && isDigit(s[p]))
            ++p;
        fracEnd = p;
    }
    const size_t intDigits = intEnd - intBegin, fracDigits = fracEnd - fracBegin;
    if (intDigits + fracDigits == 0)
        return false;
    double v = 0;
    if (intDigits + fracDigits <= 15 && fracDigits < std::size(kPowersOfTen)) {
        // Fewer than 2^53: the digits and the power of ten are exact doubles,
        // and one division rounds correctly.
        uint64_t digits = 0;
        for (size_t i = intBegin; i < intEnd; ++i)
            digits = digits * 10 + uint64_t(s[i] - '0');
        for (size_t i = fracBegin; i < fracEnd; ++i)
            digits = digits * 10 + uint64_t(s[i] - '0');
        v = double(digits) / kPowersOfTen[fracDigits];
    } else {
        std::string text = intDigits ? std::string(s.substr(intBegin, intDigits)) : std::string("0");
        if (fracDigits) {
            text += '.';
            text.append(s.substr(fracBegin, fracDigits));
        }
        if (std::from_chars(text.data(), text.data() + text.size(), v).ec != std::errc())
            v = std::numeric_limits<double>::infinity();  // beyond the range of a double
    }
    value = negative ? -v : v;
    pos = p;
    return true;
}

bool ParseTemperatureFieldOfAnyForm(const char* end, size_t length, char decimal, ReadingWord& word)
{
    constexpr uint64_t kOnes = 0x0101010101010101u;
    uint64_t chunk;
    std::memcpy(&chunk, end - 8, 8);
    if constexpr (std::endian::native == std::endian::big)
        chunk = __builtin_bswap64(chunk);
    // The field in the top `length` bytes, the bytes below it cleared.
    const uint64_t field = ~uint64_t(0) << (64 - 8 * length);
    uint64_t digits = (chunk ^ (0x30 * kOnes)) & field;  // a digit's byte holds its value
    // The high bit of each byte over 9. A carry out of a byte only marks
    // more bytes after a byte that is no digit nor a plain character: a
    // field that is no number anyway.
    uint64_t marks = ((digits + 0x76 * kOnes) | digits) & (0x80 * kOnes);
    if (marks == 0 && length <= 6) {
        // Whole digits alone.
        word = ReadingWord(((uint64_t(JoinDigits(digits)) * 1000 + 300000) & kReadingMagnitudeMask) |
                           (uint32_t(kReadingKindTemperature) << 24));
        return true;
    }
    const uint64_t first = field & ~(field << 8);  // the field's first byte
    bool negative = false;
    if (marks & first) [[unlikely]] {
        // The first character is no digit: a sign, or else it stays marked.
        if ((chunk & first) == (('-' * kOnes) & first)) {
            negative = true;
            marks &= ~first;
            digits &= ~first;
        }
    }
    unsigned fraction = 0;
    if (marks) {
        // One decimal character, at most three digits after it.
        if (marks & (marks - 1))
            return false;
        const uint64_t decimalBit = marks >> 7;  // the lowest bit of its byte
        const unsigned top = unsigned(__builtin_ctzll(marks));
        if (top < 32 || ((chunk ^ (uint8_t(decimal) * kOnes)) & (decimalBit * 0xFF)) != 0)
            return false;
        fraction = (63 - top) >> 3;
        // The whole digits moved up over the decimal character.
        const uint64_t below = decimalBit - 1;
        digits = ((digits & below) << 8) | (digits & (~below << 8));
    }
    const unsigned count = unsigned(length) - negative - (marks != 0);
    if (count == 0 || count - fraction > 6)
        return false;
    static constexpr uint32_t kScale[4] = {1000, 100, 10, 1};
    const int64_t k = int64_t(JoinDigits(digits) * kScale[fraction]);
    if (negative) [[unlikely]] {
        word = -k > -271000 ? ReadingWord((uint64_t(300000 - k) & kReadingMagnitudeMask) |
                                          (uint32_t(kReadingKindTemperature) << 24))
                            : kReadingNoValue;
        return true;
    }
    word = ReadingWord((uint64_t(k + 300000) & kReadingMagnitudeMask) | (uint32_t(kReadingKindTemperature) << 24));
    return true;
}


}  // namespace qrv::exchange
