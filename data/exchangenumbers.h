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

// Appends the decimal digits of v (a "-" first when negative); returns the end.
char* AppendInteger(char* out, long long v);

}  // namespace qrv::exchange
