// Numbers of the exchange text without the C library's formatted I/O: the
// readings a writer puts into every row and the decimal numbers a reader
// takes out of them. Each gives exactly what the plain library routine
// gives (FormatReading in degrees Celsius; a correctly rounded conversion of
// the decimal text), only without its per-call cost.
#pragma once

#include "data/readingword.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The number of the digits in a word, one digit's value in each byte, the
// top byte the last digit: pairs, fours and eights of digits joined.
[[gnu::always_inline]] inline uint32_t JoinDigits(uint64_t digits)
{
    digits = (digits * (10 * 256 + 1)) >> 8;
    digits = ((digits & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;
    return uint32_t(((digits & 0x0000FFFF0000FFFFu) * (10000 * (uint64_t(1) << 32) + 1)) >> 32);
}

// The same for four digits in 32 bits.
[[gnu::always_inline]] inline uint32_t JoinFourDigits(uint32_t digits)
{
    digits = (digits * (10 * 256 + 1)) >> 8;
    return ((digits & 0x00FF00FFu) * (100 * 65536 + 1)) >> 16;
}

// ParseTemperatureField for a number of any form.
bool ParseTemperatureFieldOfAnyForm(const char* end, size_t length, char decimal, ReadingWord& word);

// The word ParseTemperatureWord gives for the `length` bytes before `end`
// when they are one whole number as it reads it (an optional "-", at most
// six whole digits, and optionally `decimal` and at most three digits) and
// no more; false, and `word` untouched, for any other text. The eight bytes
// before `end` must be readable, `length` 1 to 8, `decimal` a plain
// character that is not a digit.
[[gnu::always_inline]] inline bool ParseTemperatureField(const char* end, size_t length, char decimal, ReadingWord& word)
{
    constexpr uint64_t kOnes = 0x0101010101010101u;
    // The bytes of a field of each length: the top ones of the word.
    static constexpr uint64_t kField[9] = {0,
                                           0xFF00000000000000u,
                                           0xFFFF000000000000u,
                                           0xFFFFFF0000000000u,
                                           0xFFFFFFFF00000000u,
                                           0xFFFFFFFFFF000000u,
                                           0xFFFFFFFFFFFF0000u,
                                           0xFFFFFFFFFFFFFF00u,
                                           0xFFFFFFFFFFFFFFFFu};
    uint64_t chunk;
    std::memcpy(&chunk, end - 8, 8);
    if constexpr (std::endian::native == std::endian::big)
        chunk = __builtin_bswap64(chunk);
    // The field's last character in the top byte.
    const uint64_t field = kField[length];
    // Whole digits, the decimal character and one digit, as the writer
    // puts them: each digit's byte made its value and the decimal
    // character's byte zero, the whole digits moved up over it give the
    // number in tenths.
    constexpr uint64_t kTop = 0xFF00000000000000u, kSecond = 0x00FF000000000000u;
    const uint64_t shaped = (chunk ^ ((0x30 * kOnes & ~kSecond) | (uint64_t(uint8_t(decimal)) << 48))) & field;
    // The high bit of each byte over 9, and of the second byte when not
    // zero; a carry into the next byte comes only from a byte marked itself.
    if (length >= 2 && (((shaped + ((0x76 * kOnes & ~kSecond) | (kSecond & (0x7F * kOnes)))) | shaped) & (0x80 * kOnes)) == 0) {
        // Of five characters or fewer, the four digits at most lie in the
        // top half of the word.
        const uint64_t digits = (shaped << 8) | (shaped & kTop);
        const uint32_t tenths = length <= 5 ? JoinFourDigits(uint32_t(digits >> 32)) : JoinDigits(digits);
        word = ReadingWord(((uint64_t(tenths) * 100 + 300000) & kReadingMagnitudeMask) |
                           (uint32_t(kReadingKindTemperature) << 24));
        return true;
    }
    return ParseTemperatureFieldOfAnyForm(end, length, decimal, word);
}

// The places of one character in a text, found 64 bytes at a time: asked
// for the next place from a position, it mostly answers from the bits it
// holds, without reading the text again.
class CharFinder {
public:
    CharFinder(const char* text, size_t size, char c) : m_text(text), m_size(size), m_c(c) {}

    // The first place of the character at or after `pos`; the text's size when none.
    size_t Next(size_t pos)
    {
        if (pos - m_base < 64) {
            m_ahead = m_bits & (~uint64_t(0) << (pos - m_base));
            if (m_ahead)
                return m_base + size_t(__builtin_ctzll(m_ahead));
            pos = m_base + 64;
        }
        for (; pos < m_size; pos += 64) {
            load(pos);
            m_ahead = m_bits;
            if (m_bits)
                return pos + size_t(__builtin_ctzll(m_bits));
        }
        return m_size;
    }

    // The next place after the one Next or After gave last, which was not the text's size.
    size_t After()
    {
        m_ahead &= m_ahead - 1;
        if (m_ahead)
            return m_base + size_t(__builtin_ctzll(m_ahead));
        return Next(m_base + 64);
    }

private:
    // A bit for each of the 16 bytes at p that is the character.
    uint64_t bits16(const char* p) const
    {
#if defined(__SSE2__)
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(m_c))));
#else
        uint64_t bits = 0;
        for (int i = 0; i < 16; ++i)
            bits |= uint64_t(p[i] == m_c) << i;
        return bits;
#endif
    }

    // The bits of the bytes from pos to pos + 64 or to the end of the text.
    void load(size_t pos)
    {
        m_base = pos;
        m_bits = 0;
        for (size_t i = 0; i < 4; ++i) {
            const size_t at = pos + 16 * i;
            if (at >= m_size)
                break;
            if (at + 16 <= m_size) {
                m_bits |= bits16(m_text + at) << (16 * i);
                continue;
            }
            // The last bytes: the 16 that end the text, those before `at` left out.
            uint64_t last = 0;
            if (m_size >= 16) {
                last = bits16(m_text + m_size - 16) >> (at + 16 - m_size);
            } else {
                for (size_t j = at; j < m_size; ++j)
                    last |= uint64_t(m_text[j] == m_c) << (j - at);
            }
            m_bits |= last << (16 * i);
            break;
        }
    }

    const char* m_text;
    size_t m_size;
    char m_c;
    size_t m_base = size_t(0) - 64;  // no block read yet
    uint64_t m_bits = 0;             // the places in the block from m_base
    uint64_t m_ahead = 0;            // those from the place given last
};

// Appends the decimal digits of v (a "-" first when negative); returns the end.
char* AppendInteger(char* out, long long v);

}  // namespace qrv::exchange
