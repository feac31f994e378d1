// Result-table cells and result events: the texts the results table, the
// reports and the exports show for each probe and result column, and the
// events that columns with graph mark-up and the logger's alarm limits put
// on the graph.
//
// A cell text may start with a colour prefix: "@", a decimal colour value
// (0x00BBGGRR) and a second "@"; "@127@" (dark red) marks a value that fails
// its requirement or cannot be given.
#pragma once

#include "data/readingword.h"

#include <string>
#include <vector>

namespace qrv {

// An interval of the run, in seconds from the oven start, with its text.
struct CResultEvent {
    double m_Start = 0;
    double m_End = 0;
    std::string m_Text;
};
using CResultEventList = std::vector<CResultEvent>;

// The colour prefix of values that fail or cannot be given.
constexpr const char* kFailMark = "@127@";
// Texts of the language library the cells use, with their English fallback.
std::string NotAvailableText();  // string 1304 "@127@N/A"
// The cure cell of a probe whose readings are not temperatures.
constexpr const char* kCureNotApplicable = "@127@*NA";
// The cure cell when a reading's contribution could not be computed.
constexpr const char* kCureFault = "@127@***";

// A reading by its kind: temperature (in the unit: 0 Celsius, 1
// Fahrenheit), humidity, gloss; "*ER" for other kinds; error words by their
// marks ("*OC", "*LO", "*HI", "*CJ", "***").
void FormatReading(ReadingWord reading, std::string& text, int temperatureUnit);
// A number of a kind, as a difference for temperatures (no Fahrenheit offset).
void FormatValueOfKind(int kind, double value, std::string& text, int temperatureUnit);
// A reading divided by the divisor, in its kind.
void FormatReadingScaled(ReadingWord reading, std::string& text, double divisor, int temperatureUnit);
// "%.1f" with the user locale's decimal separator.
std::string FormatOneDecimal(double value);

}  // namespace qrv
