// The exchange text's number routines against the plain library routines on
// random values: a reading word's text against FormatReading, a decimal
// number against std::from_chars (and its temperature word against
// EncodeTemperature), a field read eight bytes at a time against the same
// field read a character at a time, and the places of a character found 64
// bytes at a time against a plain search. Any difference stops the run.
#include "data/exchangenumbers.h"
#include "data/resultevents.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace qrv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 4) {
        ReadingWord w = 0;
        std::memcpy(&w, data, 4);
        char buffer[exchange::kMaxReadingText + 8];
        const std::string fast(buffer, exchange::AppendReadingText(buffer, w, "."));
        std::string plain;
        FormatReading(w, plain, 0);
        if (fast != plain)
            std::abort();
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    double value = 0;
    const bool parsed = exchange::ParseDecimal(text, pos, ".", value);
    // The reference: the same digits handed to std::from_chars.
    size_t p = 0;
    const bool negative = p < size && text[p] == '-';
    p += negative;
    std::string digits;
    while (p < size && text[p] >= '0' && text[p] <= '9')
        digits += text[p++];
    bool any = !digits.empty();
    if (digits.empty())
        digits = "0";
    if (p < size && text[p] == '.') {
        ++p;
        digits += '.';
        while (p < size && text[p] >= '0' && text[p] <= '9') {
            digits += text[p++];
            any = true;
        }
    }
    if (parsed != any || (parsed && pos != p))
        std::abort();
    if (parsed) {
        double reference = 0;
        if (std::from_chars(digits.data(), digits.data() + digits.size(), reference).ec != std::errc())
            reference = HUGE_VAL;
        if (negative)
            reference = -reference;
        if (std::memcmp(&value, &reference, sizeof value) != 0)
            std::abort();
        size_t at = 0;
        ReadingWord word = 0;
        if (exchange::ParseTemperatureWord(text, at, '.', word) &&
            (at != pos || word != (value > -271.0 ? EncodeTemperature(value) : kReadingNoValue)))
            std::abort();
    }
    // The bytes after the first two as a field: the first byte picks its
    // length, the second the decimal character; the bytes before the field
    // are the input's own and must not matter.
    if (size >= 3) {
        const size_t length = 1 + data[0] % 8;
        const char decimal = (data[1] & 1) ? ',' : '.';
        std::vector<char> bytes(data + 2, data + size);
        if (bytes.size() < 8)
            bytes.insert(bytes.begin(), 8 - bytes.size(), '7');
        const char* end = bytes.data() + 8;
        const std::string_view field(end - length, length);
        ReadingWord wide = 0, plain = 0;
        size_t at = 0;
        const bool read = exchange::ParseTemperatureField(end, length, decimal, wide);
        const bool whole = exchange::ParseTemperatureWord(field, at, decimal, plain) && at == length;
        if (read != whole || (read && wide != plain))
            std::abort();
    }
    // The places of "," in the text, from every position and one after another.
    {
        exchange::CharFinder finder(text.data(), size, ',');
        size_t from = 0, found = finder.Next(0);
        while (true) {
            const size_t expected = std::min(text.find(',', from), size);
            if (found != expected)
                std::abort();
            if (found >= size)
                break;
            from = found + 1;
            found = finder.After();
        }
        exchange::CharFinder again(text.data(), size, ',');
        for (size_t p = 0; p < size; p += 1 + p % 5)
            if (again.Next(p) != std::min(text.find(',', p), size))
                std::abort();
    }
    return 0;
}
