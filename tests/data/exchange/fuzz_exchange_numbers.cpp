// The exchange text's number routines against the plain library routines on
// random values: a reading word's text against FormatReading, and a decimal
// number against std::from_chars (and its temperature word against
// EncodeTemperature). Any difference stops the run.
#include "data/exchangenumbers.h"
#include "data/resultevents.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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
    return 0;
}
