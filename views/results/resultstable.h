// The results table and the run information of a profile as text tables:
// the one source of the numbers that printing, the HTML export, the
// clipboard and automation show. Every number comes from the results engine
// and the document; nothing here computes a result itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CProfileDocument;
class CProfileResults;
class CResultColumn;

namespace qrv::views {

// A grid of cells in row-major order, `columns` wide: row 0 the header, one
// row per probe shown in the results table, then the "Peak Difference" row
// when a column of kind 9 exists; sized for probe count + 2 rows, the rest
// empty. A cell may begin with a colour marker ("@", a COLORREF in decimal,
// "@"): SplitColourMarker takes it off.
struct ResultsTable {
    int columns = 0;
    int rows = 0;
    std::vector<std::string> cells;
    bool hasPeakRow = false;
    int probeRows = 0;  // k: the probes shown

    const std::string& At(int row, int column) const { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
    std::string& At(int row, int column) { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
};

// Fills `table` for result table `tableIndex` of the profile's template,
// values in `temperatureUnit` (0 Celsius, 1 Fahrenheit). Without a profile
// the table is empty.
void BuildResultsTable(CProfileDocument* profile, ResultsTable& table, int tableIndex, int temperatureUnit);

// The facts of the run as labels and values of equal length; their number.
// Without a profile the eleven fixed labels with empty values.
int GetRunInformation(CProfileDocument* profile, std::vector<std::string>& labels, std::vector<std::string>& values);

// The notes of a profile as every view shows them: the stored notes followed
// by what its script added for this session. Reading them marks nothing.
std::string GetProfileNotes(CProfileDocument* profile);

// A cell text without its colour marker; `colour` gets the marker's colour
// and the result is true when the text had one.
bool SplitColourMarker(const std::string& cell, std::string& shown, uint32_t& colour);

// The text of the "Peak Difference" cell of a column and the readings of
// the coldest and hottest probe at that moment: "***" when no spread is
// found (then coldest and hottest are -1).
struct PeakDifference {
    std::string text = "***";
    int coldest = -1;
    int hottest = -1;
    std::string coldestText, hottestText;
    int32_t row = -1;
    double seconds = 0;  // time of the row, from the run's first sample
    double coldestValue = 0, hottestValue = 0;
};
PeakDifference FindPeakDifference(CProfileResults& engine, const CResultColumn& column, int temperatureUnit,
                                  bool differenceAsTemperature);

// The results table (table 0) and the run information as the clipboard's
// text: cells without colour markers, tab-separated, each row ending in
// CR LF, one more CR LF after the table, then "label\tvalue\r\n" per fact.
std::string BuildClipboardText(CProfileDocument* profile, int temperatureUnit);

// Date texts of the run information, in the user's locale.
std::string FormatLongDate(double automationDate);
std::string FormatDateAndTime(double automationDate);
// Long date and time (the collection details).
std::string FormatLongDateAndTime(double automationDate);
// String 1168 "%.1f second" of an interval in milliseconds.
std::string FormatSampleRate(int32_t milliseconds);

}  // namespace qrv::views
