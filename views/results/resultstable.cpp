/*
 * Turns a profile's results, run facts and notes into display text. BuildResultsTable makes one
 * engine per call, fills the header and probe rows from it, then lets FindPeakDifference supply
 * the peak row and overwrite two probe cells for each peak column. BuildClipboardText joins that
 * grid with the lists from GetRunInformation and strips colour markers on the way. These functions
 * keep nothing between calls: results travel through reference arguments and return values. Labels
 * come from the language resources, mostly with an English text to fall back on.
 */
#include "views/results/resultstable.h"

#include <algorithm>

#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/resultcolumn.h"
#include "data/resultevents.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "views/results/viewservices.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <locale.h>

namespace qrv::views {

namespace {

// An empty resource string counts as missing, so a label without a translation shows in English
// instead of blank.
std::string Text(int id, const char* english)
{
    std::string text = LoadResourceString(id);
    return text.empty() ? std::string(english) : text;
}

// printf-style "%s" replaced in order (the language texts keep their
// placeholders in order).
std::string FillPlaceholders(std::string format, const std::vector<std::string>& args)
{
    size_t at = 0;
    for (const std::string& arg : args) {
        at = format.find("%s", at);
        if (at == std::string::npos)
            break;
        format.replace(at, 2, arg);
        // Moving past the inserted text keeps a "%s" inside an argument from being taken for a
        // placeholder. With "%s @ %s" and {"12.5", "0:10"}, the second search starts at 4, just
        // after "12.5", and gives "12.5 @ 0:10".
        at += arg.size();
    }
    return format;
}

std::string FormatDate(double date, const char* format)
{
    struct tm tm {};
    // A date that can't be converted gives an empty text, so callers need no error check of their
    // own.
    if (!AutomationDateToTm(date, tm))
        return {};
    return FormatDisplayDate(tm, format);
}

// A paint type is held when the profile links one or carries its values.
bool hasPaintType(CProfileDocument& profile)
{
    std::string link;
    profile.GetLinkPath(1, link);
    return !link.empty() || profile.FindBlock(8, 1) != nullptr;
}

}  // namespace

std::string FormatLongDate(double automationDate) { return FormatDate(automationDate, "%d %B %Y"); }

std::string FormatDateAndTime(double automationDate) { return FormatDate(automationDate, "%d %b %Y - %X"); }

std::string FormatLongDateAndTime(double automationDate) { return FormatDate(automationDate, "%d %B %Y %X"); }

std::string FormatSampleRate(int32_t milliseconds)
{
    std::string format = Text(1168, "%.1f second");
    const size_t at = format.find("%.1f");
    // The placeholder is replaced by hand, its 4 characters giving way to the number: 1500 ms
    // becomes 1.5. A translation without "%.1f" is returned as it stands.
    if (at != std::string::npos)
        format.replace(at, 4, FormatOneDecimal(milliseconds / 1000.0));
    return format;
}

bool SplitColourMarker(const std::string& cell, std::string& shown, uint32_t& colour)
{
    colour = 0;
    if (cell.empty() || cell[0] != '@') {
        shown = cell;
        return false;
    }
    const size_t second = cell.find('@', 1);
    colour = uint32_t(std::strtoul(cell.c_str() + 1, nullptr, 10));
    shown = second == std::string::npos ? std::string() : cell.substr(second + 1);
    return true;
}

PeakDifference FindPeakDifference(CProfileResults& engine, const CResultColumn& column, int unit,
                                  bool differenceAsTemperature)
{
    PeakDifference peak;
    CProfileDocument& profile = engine.GetProfile();
    int32_t start = 0, end = 0;
    profile.GetZoomRange(column.GetZoomRange(), start, end);
    int a = -1, b = -1;
    int32_t row = -1;
    // On failure the untouched defaults go back: "***" as text and -1 for both probes and the row.
    // Callers must test the indexes before using them.
    if (!engine.GetMaximumSpread(start, end, column.GetIncludeAir(), column.GetIncludeVirtual() != 0, a, b, row) ||
        a < 0 || b < 0 || row < 0)
        return peak;
    const ReadingWord ra = engine.Readings(a).at(row);
    const ReadingWord rb = engine.Readings(b).at(row);
    peak.coldest = a;
    peak.hottest = b;
    peak.row = row;
    const int64_t time = engine.GetRowTime(row);
    peak.seconds = double(time) / 1000.0;
    std::string difference;
    const double va = DecodeReadingValue(ra), vb = DecodeReadingValue(rb);
    peak.coldestValue = va;
    peak.hottestValue = vb;
    const double diff = std::fabs(va - vb);
    if (differenceAsTemperature) {
        FormatTemperature(peak.coldestText, ra, unit);
        FormatTemperature(peak.hottestText, rb, unit);
        FormatTemperatureDifference(difference, EncodeTemperature(diff), unit);
    } else {
        FormatReading(ra, peak.coldestText, unit);
        FormatReading(rb, peak.hottestText, unit);
        // The kind of the coldest probe's reading decides how the difference is encoded. Kinds not
        // listed get a plain number with one decimal.
        switch (ReadingKind(ra)) {
        case kReadingKindTemperature:
        case kReadingKindTemperature9: FormatReadingScaled(EncodeTemperature(diff), difference, 1, unit); break;
        case kReadingKindHumidity: FormatReadingScaled(EncodeHumidity(diff), difference, 1, unit); break;
        case kReadingKindGloss: FormatReadingScaled(EncodeGloss(diff), difference, 1, unit); break;
        default: difference = FormatOneDecimal(diff); break;
        }
    }
    std::string when;
    profile.FormatSampleTime64(time, 0, 0, when);
    peak.text = FillPlaceholders(Text(1180, "%s @ %s"), {difference, when});
    return peak;
}

void BuildResultsTable(CProfileDocument* profile, ResultsTable& table, int tableIndex, int unit)
{
    table = ResultsTable();
    if (!profile)
        return;
    const int probes = profile->GetProbeCount();
    const int columns = std::max(0, int(profile->GetOption(4 + tableIndex)));
    table.columns = 1 + columns;
    table.rows = probes + 2;
    // Sized for the case that every probe is shown: 6 probes and 3 result columns give 4 x 8 = 32
    // cells. Rows of probes left out stay empty at the end.
    table.cells.assign(size_t(table.columns) * size_t(table.rows), std::string());

    CProfileResults engine(*profile);
    engine.GetReader();
    CProbeDocument* layout = profile->GetProbeDocument();
    std::vector<int> peakColumns;
    std::vector<CResultColumn> records(static_cast<size_t>(columns));
    int shown = 0;
    for (int i = 0; i < probes; ++i) {
        if (layout && !layout->IsResultProbe(i))
            continue;
        // Rows count shown probes, not probe numbers, so a skipped probe leaves no gap.
        const int r = ++shown;
        std::string name;
        profile->GetProbeName(i, name);
        table.At(r, 0) = name;
        for (int j = 0; j < columns; ++j) {
            CResultColumn& column = records[size_t(j)];
            // The first shown probe also triggers the header. GetResultColumnTitle fills the
            // column record as well as the title, so it must run before FormatColumnValue uses
            // that record; later rows reuse it.
            if (r == 1) {
                std::string title;
                profile->GetResultColumnTitle(tableIndex, j, column, title, unit, 4);
                table.At(0, j + 1) = title;
                table.At(0, 0) = Text(1042, "Name");
                if (column.GetKind() == 9)
                    peakColumns.push_back(j);
            }
            std::string cell;
            engine.FormatColumnValue(column, i, cell, unit);
            table.At(r, j + 1) = cell;
        }
    }
    table.probeRows = shown;
    // With no probe shown the loop above wrote no header, so it is written here.
    if (shown == 0) {
        table.At(0, 0) = Text(1042, "Name");
        for (int j = 0; j < columns; ++j) {
            std::string title;
            profile->GetResultColumnTitle(tableIndex, j, records[size_t(j)], title, unit, 4);
            table.At(0, j + 1) = title;
        }
    }
    if (peakColumns.empty())
        return;
    // The row of each shown probe, to write the two readings of a peak.
    std::vector<int> rowOf(size_t(probes), -1);
    // This must apply the same test as the loop that filled the rows. With probes 0, 2 and 3 shown
    // out of four, rowOf is {1, -1, 2, 3}.
    for (int i = 0, r = 0; i < probes; ++i)
        if (!layout || layout->IsResultProbe(i))
            rowOf[size_t(i)] = ++r;
    const int peakRow = shown + 1;
    table.At(peakRow, 0) = Text(1179, "Peak Difference");
    for (int j : peakColumns) {
        const PeakDifference peak = FindPeakDifference(engine, records[size_t(j)], unit, false);
        table.At(peakRow, j + 1) = peak.text;
        // The probe's own cell is overwritten with its reading at the peak moment. A probe without
        // a row has -1 here and is passed over, as is a peak that was not found.
        if (peak.coldest >= 0 && peak.coldest < probes && rowOf[size_t(peak.coldest)] > 0)
            table.At(rowOf[size_t(peak.coldest)], j + 1) = peak.coldestText;
        if (peak.hottest >= 0 && peak.hottest < probes && rowOf[size_t(peak.hottest)] > 0)
            table.At(rowOf[size_t(peak.hottest)], j + 1) = peak.hottestText;
    }
    table.hasPeakRow = true;
}

int GetRunInformation(CProfileDocument* profile, std::vector<std::string>& labels, std::vector<std::string>& values)
{
    labels = {Text(1209, "Number of probes:"), Text(1212, "Sample rate:"),   Text(1210, "Number of readings:"),
              Text(1211, "Data logger Id:"),   Text(1222, "Logger Type:"),   Text(1223, "Logger f/w:"),
              Text(1334, "Calibration Date:"), Text(1230, "Download:"),      Text(1231, "Start Time:"),
              Text(1292, "Batch Id:"),         Text(1306, "Cure Calculation:")};
    values.assign(labels.size(), std::string());
    if (!profile)
        return int(values.size());

    size_t at = 0;
    // The values are filled in label order through one shared position: keep moves on, while drop
    // removes the label and its value and stays, because the next pair slides into place. The
    // calls below must therefore follow the order of the labels.
    auto keep = [&](std::string value) { values[at++] = std::move(value); };
    auto drop = [&] {
        labels.erase(labels.begin() + long(at));
        values.erase(values.begin() + long(at));
    };
    auto text = [&](int n) {
        std::string t;
        profile->GetInfoText(n, t);
        return t;
    };
    auto date = [&](int n, bool longDate) {
        double d = 0;
        profile->GetDateTime(n, d);
        // A zero date removes its line. Without a calibration date, position 6 then holds
        // "Download:", which the next call fills.
        if (d == 0)
            drop();
        else
            keep(longDate ? FormatLongDate(d) : FormatDateAndTime(d));
    };
    keep(std::to_string(profile->GetProbeCount()));
    keep(FormatSampleRate(profile->GetSampleInterval()));
    keep(std::to_string(profile->GetSampleCount()));
    keep(text(ZLM_LOGGER_SERIAL_ID));
    keep(text(ZLM_LOGGER_TYPE));
    keep(text(ZLM_LOGGER_FIRMWARE_VERSION));
    date(8, true);
    date(ZLM_DOWNLOAD_DATE_TIME, false);
    date(ZLM_START_RUN_DATE_TIME, false);
    keep(text(ZLM_LOGGER_BATCH_ID));
    // A logger kind other than 0 removes the cure line; kind 0 without a paint type keeps it with
    // an empty value.
    if (profile->GetInfo(ZLM_LOGGER_KIND) != 0) {
        drop();
    } else if (CProductDocument* paint = hasPaintType(*profile) ? profile->GetOwnProductDocument() : nullptr) {
        const int32_t style = paint->GetValue(1);
        keep(style == 0 ? Text(1307, "Exponential") : style == 1 ? Text(1308, "Linear") : Text(1309, "Unknown"));
    } else {
        keep({});
    }
    const std::string program = text(ZLM_PROGRAM_TITLE);
    if (!program.empty()) {
        labels.push_back("Product:");
        values.push_back(program + " " + text(ZLM_PROGRAM_VERSION));
    }
    const std::vector<CustomFieldInfo> fields = GetCustomFields();
    for (size_t n = 0; n < fields.size(); ++n) {
        if (!fields[n].enabled)
            continue;
        std::string value;
        // The index counts disabled fields too, so each text stays with its field: with fields 0
        // and 2 enabled, texts 0 and 2 are read.
        profile->GetDetailText(int(n), value);
        labels.push_back(fields[n].name + ":");
        values.push_back(value);
    }
    return int(values.size());
}

std::string GetProfileNotes(CProfileDocument* profile)
{
    std::string notes;
    if (profile) {
        // The guard must exist before the read, since it keeps the profile's modified mark as it
        // was.
        CSubDocument::PreserveModified keep(*profile);
        profile->GetInfoText(ZLM_USER_NOTES, notes);
    }
    return notes;
}

std::string BuildClipboardText(CProfileDocument* profile, int temperatureUnit)
{
    ResultsTable table;
    BuildResultsTable(profile, table, 0, temperatureUnit);
    std::string text;
    // Leaves out the unused rows at the end: 6 probes with 4 shown and a peak row give min(8, 6) =
    // 6. Without a profile the table has 0 rows, and the minimum keeps the loop from reading cells
    // that don't exist.
    const int rows = std::min(table.rows, 1 + table.probeRows + (table.hasPeakRow ? 1 : 0));
    for (int row = 0; row < rows && table.columns > 0; ++row) {
        for (int column = 0; column < table.columns; ++column) {
            std::string shown;
            uint32_t colour = 0;
            SplitColourMarker(table.At(row, column), shown, colour);
            text += shown;
            if (column + 1 < table.columns)
                text += '\t';
        }
        text += "\r\n";
    }
    text += "\r\n";
    std::vector<std::string> labels, values;
    GetRunInformation(profile, labels, values);
    for (size_t i = 0; i < labels.size() && i < values.size(); ++i)
        text += labels[i] + "\t" + values[i] + "\r\n";
    return text;
}

}  // namespace qrv::views
