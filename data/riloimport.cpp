#include "data/riloimport.h"

#include "data/batchexport.h"
#include "data/documenttype.h"
#include "data/importcommon.h"
#include "data/librarypath.h"
#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/profiledocument.h"
#include "data/uiservices.h"
#include "settings/settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace qrv {

using access::Cell;
using access::CellType;
using access::Table;
using access::TableSource;

namespace {

constexpr int kBatchProbes = 6;
constexpr const char* kSequenceTable = "tblSequence";
constexpr const char* kDataTable = "tblData";
constexpr const char* kLimitsTable = "tblLimits";
constexpr const char* kPaintTypeTable = "tblPainttype";

const Cell kNullCell;

// Texts of the question about files that exist and of the summary.
enum : int {
    kAskReplace = 55028,
    kSummaryWritten = 55029,
    kSummaryReplaced = 55030,
    kSummaryKept = 55031,
    kSummaryFailed = 55032,
    kSummaryNothing = 55033,
    kSummaryMore = 55034,
    kSummaryDone = 55035,
};
// No more names than these in one line of the question or the summary.
constexpr size_t kNamesShown = 12;

const Cell& cellAt(const std::vector<Cell>& row, int column)
{
    return column >= 0 && size_t(column) < row.size() ? row[size_t(column)] : kNullCell;
}

bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int fieldIndex(const Table& table, const std::string& name)
{
    for (size_t i = 0; i < table.fields.size(); ++i)
        if (sameName(table.fields[i].name, name))
            return int(i);
    return -1;
}

// A whole number held by a cell: integral, or a floating value without fraction.
bool wholeNumber(const Cell& c, int64_t& value)
{
    if (c.isIntegral()) {
        value = c.integer;
        return true;
    }
    if (c.type == CellType::Single || c.type == CellType::Double || c.type == CellType::Currency) {
        if (!std::isfinite(c.number) || std::abs(c.number) > 9e15)
            return false;
        value = int64_t(std::llround(c.number));
        return true;
    }
    return false;
}

int64_t numberOf(const Cell& c)
{
    int64_t v = 0;
    return wholeNumber(c, v) ? v : 0;
}

std::string textOf(const Cell& c) { return c.isText() ? c.text : std::string(); }

bool isTrue(const Cell& c) { return c.isIntegral() && c.integer != 0; }

ReadingWord rawWord(const Cell& c)
{
    int64_t raw = 0;
    if (!wholeNumber(c, raw))
        return 0;  // no value
    return RawToTemperatureWord(raw);
}

// Names separated by commas, the first few of a long list followed by how
// many more there are.
std::string ListOfNames(const std::vector<std::string>& names)
{
    std::string list;
    for (size_t i = 0; i < names.size() && i < kNamesShown; ++i)
        list += (i ? ", " : "") + names[i];
    if (names.size() > kNamesShown)
        list = FormatResource(ImportReason(kSummaryMore, "%s and %s more"), list,
                              std::to_string(names.size() - kNamesShown));
    return list;
}

class Importer {
public:
    Importer(TableSource& db, const RiloImportOptions& options, IImportProgress* progress)
        : m_db(db), m_options(options), m_progress(progress)
    {
    }

    // Every table the import needs, before anything is written.
    void readTables();
    // Asks once whether files of the same names that exist are replaced.
    void askAboutExistingFiles();
    void paintTypes();
    void batches();
    RiloImportReport m_report;

private:
    bool readTable(const char* name, Table& table);
    void batch(const std::vector<Cell>& row);
    // The file name of a batch row or of a paint type row; empty for a row of
    // another shape.
    static std::string batchFileName(const std::vector<Cell>& row);
    std::string paintTypeFileName(const std::vector<Cell>& row) const;
    std::string targetPath(const std::string& folder, const std::string& name, bool& replacing);
    void save(CSubDocument& document, const std::string& path, bool replacing, std::vector<std::string>& written);
    void show(const std::string& text)
    {
        if (m_progress)
            m_progress->ShowProgress(text);
    }

    TableSource& m_db;
    const RiloImportOptions& m_options;
    IImportProgress* m_progress;
    bool m_saveFailureShown = false;
    bool m_useTemplate = true;
    bool m_replace = false;              // older files of the same names are replaced
    std::set<std::string> m_writtenNow;  // never replaced again by this import
    std::set<std::string> m_kept;        // older files kept, as listed in the report

    bool m_paintTypesRead = false;
    Table m_paintTypes;
    bool m_sequencesRead = false;
    Table m_sequences;

    // Rows of tblData and tblLimits by sequence key, in the order they are used.
    bool m_dataRead = false;
    Table m_data;
    std::map<int64_t, std::vector<size_t>> m_dataRows;
    int m_firstReading = 2;
    bool m_limitsRead = false;
    Table m_limits;
    std::map<int64_t, std::vector<size_t>> m_limitRows;
    int m_limitTimeColumn = -1;
};

bool Importer::readTable(const char* name, Table& table)
{
    std::string error;
    if (m_db.readTable(name, table, error))
        return true;
    const std::string text = FormatResource(LoadResourceString(7902), name, error);
    m_report.problems.push_back(text);
    Ui().MessageBox(text, {}, MB_OK | MB_ICONERROR);
    return false;
}

std::string Importer::batchFileName(const std::vector<Cell>& row)
{
    const Cell& first = cellAt(row, 1);
    const Cell& second = cellAt(row, 2);
    if (!first.isLong() || !second.isLong())
        return {};
    return std::to_string(first.integer) + "-" + std::to_string(second.integer) + ".qrv";
}

std::string Importer::paintTypeFileName(const std::vector<Cell>& row) const
{
    const int columns = int(m_paintTypes.fields.size());
    const Cell& name = cellAt(row, 0);
    if ((columns != 10 && columns != 11) || !name.isText())
        return {};
    return SafePathComponent(name.text) + ".prd";
}

void Importer::askAboutExistingFiles()
{
    std::vector<std::string> existing;
    std::set<std::string> seen;
    auto note = [&](const std::string& folder, const std::string& name) {
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(std::filesystem::path(folder) / name, ec);
        if (!name.empty() && std::filesystem::exists(status) && seen.insert(name).second)
            existing.push_back(name);
    };
    if (m_paintTypesRead)
        for (const auto& row : m_paintTypes.rows)
            note(m_options.paintTypeFolder, paintTypeFileName(row));
    if (m_sequencesRead)
        for (const auto& row : m_sequences.rows)
            note(m_options.targetFolder, batchFileName(row));
    if (existing.empty())
        return;
    const std::string question =
        ImportReason(kAskReplace, "Files of the names this import writes exist already:\n\n%s\n\nReplace them? "
                                  "Choose No to keep them and write the imported files beside them.");
    const std::string text = FormatResource(question, ListOfNames(existing));
    m_replace = Ui().MessageBox(text, {}, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Where a file of the import goes: its own name when that is free, or when
// an older file of that name is to be replaced; otherwise the next free name
// beside the file that is kept.
std::string Importer::targetPath(const std::string& folder, const std::string& name, bool& replacing)
{
    replacing = false;
    const std::filesystem::path own = std::filesystem::path(folder) / name;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(own, ec);
    if (!std::filesystem::exists(status))
        return own.string();
    const bool older = m_writtenNow.count(own.string()) == 0;
    if (m_replace && older && std::filesystem::is_regular_file(status)) {
        replacing = true;
        return own.string();
    }
    if (older && m_kept.insert(own.string()).second)
        m_report.kept.push_back(own.string());
    return FreeFilePath(folder, name);
}

void Importer::save(CSubDocument& document, const std::string& path, bool replacing, std::vector<std::string>& written)
{
    // Written to a new file beside the target and renamed over it: an older
    // file of that name stays whole until the new one is complete.
    if (document.SaveAs(path)) {
        written.push_back(path);
        m_writtenNow.insert(path);
        if (replacing)
            m_report.replaced.push_back(path);
        return;
    }
    m_report.failed.push_back(path);
    if (!m_saveFailureShown) {
        m_saveFailureShown = true;
        Ui().MessageBox(FormatResource(LoadResourceString(7903), path), {}, MB_OK | MB_ICONERROR);
    }
}

// Groups the rows of a table by its "Sequence" field, each group stably
// ordered by `orderField` when given; false (reported) when a field is missing.
bool groupRows(Table& table, const char* orderField, std::map<int64_t, std::vector<size_t>>& groups,
               std::vector<std::string>& problems)
{
    const int key = fieldIndex(table, "Sequence");
    const int order = orderField ? fieldIndex(table, orderField) : -1;
    if (key < 0 || (orderField && order < 0)) {
        const std::string missing = key < 0 ? "Sequence" : orderField;
        const std::string text =
            FormatResource(LoadResourceString(7902), table.name, "The field " + missing + " is missing.");
        problems.push_back(text);
        Ui().MessageBox(text, {}, MB_OK | MB_ICONERROR);
        return false;
    }
    for (size_t i = 0; i < table.rows.size(); ++i) {
        int64_t k = 0;
        if (wholeNumber(cellAt(table.rows[i], key), k))
            groups[k].push_back(i);
    }
    if (order >= 0) {
        for (auto& [k, rows] : groups) {
            std::stable_sort(rows.begin(), rows.end(), [&](size_t a, size_t b) {
                const Cell& x = cellAt(table.rows[a], order);
                const Cell& y = cellAt(table.rows[b], order);
                // Empty values first, as the database orders them.
                if (x.isNull() || y.isNull())
                    return x.isNull() && !y.isNull();
                if (x.isText() || y.isText())
                    return x.text < y.text;
                return x.asDouble() < y.asDouble();
            });
        }
    }
    return true;
}

void Importer::readTables()
{
    if (m_options.importPaintTypes)
        m_paintTypesRead = readTable(kPaintTypeTable, m_paintTypes);
    if (!m_options.importBatches)
        return;
    m_sequencesRead = readTable(kSequenceTable, m_sequences);
    if (!m_sequencesRead)
        return;
    if (readTable(kDataTable, m_data)) {
        const bool nineFields = m_data.fields.size() == 9;
        m_firstReading = nineFields ? 3 : 2;
        m_dataRead = groupRows(m_data, nineFields ? "meting" : nullptr, m_dataRows, m_report.problems);
    }
    if (readTable(kLimitsTable, m_limits)) {
        m_limitsRead = groupRows(m_limits, "Limit", m_limitRows, m_report.problems);
        m_limitTimeColumn = fieldIndex(m_limits, "LimitTime");
    }
}

void Importer::batches()
{
    if (!m_sequencesRead)
        return;
    // A template that cannot be opened is reported once, not for every batch.
    if (!m_options.templatePath.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(m_options.templatePath, ec)) {
            Ui().MessageBox(FormatResource(LoadResourceString(1302), m_options.templatePath), {}, MB_OK | MB_ICONWARNING);
            m_useTemplate = false;
        }
    }
    for (const auto& row : m_sequences.rows)
        batch(row);
}

void Importer::batch(const std::vector<Cell>& row)
{
    const std::string fileName = batchFileName(row);
    if (fileName.empty())
        return;  // not a batch row
    const Cell& first = cellAt(row, 1);
    const Cell& second = cellAt(row, 2);
    const int64_t key = numberOf(cellAt(row, 0));
    bool replacing = false;
    const std::string path = targetPath(m_options.targetFolder, fileName, replacing);
    if (path.empty())
        return;

    CProfileDocument profile;
    profile.InitNew(kDocProfile, path, 0, 0, 0);
    if (m_useTemplate && !m_options.templatePath.empty())
        ApplyImportTemplate(profile, true, -1, m_options.templatePath);

    static const std::vector<size_t> kNone;
    const auto dataIt = m_dataRows.find(key);
    const std::vector<size_t>& dataRows = m_dataRead && dataIt != m_dataRows.end() ? dataIt->second : kNone;
    // No more samples than the database file could hold, whatever the row
    // claims; the batch's own rows always fit.
    const int64_t claimed = std::max<int64_t>(0, numberOf(cellAt(row, 12)));
    const int64_t room = m_options.databaseSize > 0 ? int64_t(std::min<uint64_t>(m_options.databaseSize, INT32_MAX))
                                                    : int64_t(m_data.rows.size());
    const int64_t bound = std::max<int64_t>(int64_t(dataRows.size()), room);
    const int32_t samples = int32_t(std::min<int64_t>({claimed, bound, INT32_MAX}));

    profile.SetProbeCount(kBatchProbes);
    profile.SetSampleCount(samples);
    profile.SetSampleInterval(int32_t(std::clamp<int64_t>(numberOf(cellAt(row, 11)) * 1000, 0, INT32_MAX)));
    const double start = cellAt(row, 4).asDouble() + cellAt(row, 5).asDouble();
    profile.SetDateTime(ZLM_DOWNLOAD_DATE_TIME, start);
    profile.SetDateTime(ZLM_START_RUN_DATE_TIME, start);

    std::string notes = textOf(cellAt(row, 3));
    if (const std::string t = textOf(cellAt(row, 35)); !t.empty())
        notes += FormatResource(LoadResourceString(1286), t);
    if (const std::string t = textOf(cellAt(row, 36)); !t.empty())
        notes += FormatResource(LoadResourceString(1287), t);
    for (int c : {39, 40})
        if (const std::string t = textOf(cellAt(row, c)); !t.empty())
            notes += "\r\n" + t;
    profile.SetInfoText(ZLM_USER_NOTES, notes);

    std::string shown = notes;
    for (size_t at = 0; (at = shown.find("\r\n", at)) != std::string::npos;)
        shown.replace(at, 2, ". ");
    show(fileName + "\n" + shown);

    profile.SetInfoText(ZLM_OPERATOR_NAME, textOf(cellAt(row, 10)));
    profile.SetInfoText(ZLM_LOGGER_SERIAL_ID, std::to_string(first.integer));
    profile.SetInfoText(ZLM_LOGGER_BATCH_ID, std::to_string(second.integer));
    profile.SetInfoText(ZLM_LOGGER_TYPE, "Pyrox/215 (i*)");
    profile.SetInfo(ZLM_METHOD_OF_FILE_CREATION, kCreatedByBatchImport);
    profile.SetInfo(ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE, 1);
    StoreProgramIdentity(profile);

    // Readings; the lowest and highest temperature of the run on the way.
    bool anyTemperature = false;
    ReadingWord lowest = 0, highest = 0;
    CProbeDocument* layout = profile.GetProbeDocument();
    for (int p = 0; p < kBatchProbes; ++p) {
        const bool enabled = isTrue(cellAt(row, 19 + p));
        if (layout)
            layout->SetProbeEnabled(p, enabled);
        ReadingWord* buffer = nullptr;
        if (profile.AllocateProbe(p, buffer) && buffer) {
            for (int32_t i = 0; i < samples; ++i) {
                ReadingWord w = 0;
                if (enabled && size_t(i) < dataRows.size())
                    w = rawWord(cellAt(m_data.rows[dataRows[size_t(i)]], m_firstReading + p));
                buffer[i] = w;
                if (IsValidReading(w) && ReadingKind(w) == kReadingKindTemperature) {
                    if (!anyTemperature || w < lowest)
                        lowest = w;
                    if (!anyTemperature || w > highest)
                        highest = w;
                    anyTemperature = true;
                }
            }
            profile.FreeProbe(p, buffer, true);
        }
        if (layout)
            layout->SetProbeName(p, textOf(cellAt(row, 13 + p)));
    }

    if (m_limitsRead) {
        const auto limitIt = m_limitRows.find(key);
        const std::vector<size_t>& limits = limitIt != m_limitRows.end() ? limitIt->second : kNone;
        CProductDocument* paint = profile.GetLinkedProductDocument();
        if (paint)
            paint->SetValue(CProductDocument::kCurePointCount, int32_t(std::min<size_t>(limits.size(), INT32_MAX)));
        for (size_t j = 0; j < limits.size(); ++j) {
            const std::vector<Cell>& limit = m_limits.rows[limits[j]];
            const ReadingWord w = rawWord(cellAt(limit, 1));
            if (!IsValidReading(w) || ReadingKind(w) != kReadingKindTemperature)
                continue;
            AddImportedResultColumn(profile, 0, int32_t(w), 0, j == 0 ? 1260 : 1275);
            if (paint) {
                // The time comes from the limit's own time field; without one
                // the paint type's time of that point stays.
                int32_t time = 0, temperature = 0;
                paint->GetCurePoint(int(j), &time, &temperature);
                int64_t seconds = 0;
                if (m_limitTimeColumn >= 0 && wholeNumber(cellAt(limit, m_limitTimeColumn), seconds))
                    time = int32_t(std::clamp<int64_t>(seconds * 100, INT32_MIN, INT32_MAX));
                paint->SetCurePoint(int(j), time, int32_t(w));
            }
        }
        if (paint && anyTemperature) {
            paint->SetValue(CProductDocument::kMinTemperature, int32_t(lowest));
            paint->SetValue(CProductDocument::kMaxTemperature, int32_t(highest));
        }
    }
    save(profile, path, replacing, m_report.profiles);
}

void Importer::paintTypes()
{
    if (!m_paintTypesRead)
        return;
    const bool eleven = m_paintTypes.fields.size() == 11;
    const int firstPoint = eleven ? 3 : 2;
    const int pointsInRow = (int(m_paintTypes.fields.size()) - firstPoint) / 2;
    for (const auto& row : m_paintTypes.rows) {
        const std::string fileName = paintTypeFileName(row);
        if (fileName.empty())
            continue;  // a table of another shape, or a row without a name
        bool replacing = false;
        const std::string path = targetPath(m_options.paintTypeFolder, fileName, replacing);
        if (path.empty())
            continue;
        CProductDocument paint;
        paint.InitNew(kDocProduct, path, 0, 0, 0);
        if (eleven)
            show(path);
        // The count the row gives, within the points the row can hold.
        const int32_t count = int32_t(std::clamp<int64_t>(numberOf(cellAt(row, 1)), 0, pointsInRow));
        paint.SetValue(CProductDocument::kConstraintCount, 0);
        paint.SetValue(CProductDocument::kCurePointCount, count);
        paint.SetValue(CProductDocument::kMaxTemperature,
                       int32_t(eleven ? rawWord(cellAt(row, 2)) : EncodeTemperature(200)));
        for (int m = 0; m < count; ++m) {
            const Cell& temperature = cellAt(row, firstPoint + 2 * m);
            const Cell& time = cellAt(row, firstPoint + 2 * m + 1);
            if (temperature.isLong() && time.isLong())
                paint.SetCurePoint(m, int32_t(std::clamp<int64_t>(time.integer * 100, INT32_MIN, INT32_MAX)),
                                   int32_t(RawToTemperatureWord(temperature.integer)));
        }
        save(paint, path, replacing, m_report.paintTypes);
    }
}

}  // namespace

RiloImportReport ImportRiloSoftDatabase(TableSource& database, const RiloImportOptions& options,
                                        IImportProgress* progress)
{
    WaitCursor wait;
    Importer importer(database, options, progress);
    importer.readTables();
    importer.askAboutExistingFiles();
    importer.paintTypes();
    importer.batches();
    return importer.m_report;
}

std::string RiloImportSummary(const RiloImportReport& report)
{
    const std::set<std::string> replaced(report.replaced.begin(), report.replaced.end());
    std::vector<std::string> created;
    for (const auto* group : {&report.paintTypes, &report.profiles})
        for (const std::string& path : *group)
            if (!replaced.count(path))
                created.push_back(path);
    std::string text = ImportReason(kSummaryDone, "The import is finished.") + "\n";
    auto line = [&](const std::vector<std::string>& paths, int id, const char* fallback) {
        if (paths.empty())
            return;
        std::vector<std::string> names;
        for (const std::string& path : paths)
            names.push_back(std::filesystem::path(path).filename().string());
        text += "\n" + FormatResource(ImportReason(id, fallback), ListOfNames(names));
    };
    line(created, kSummaryWritten, "Written: %s");
    line(report.replaced, kSummaryReplaced, "Replaced: %s");
    line(report.kept, kSummaryKept, "Kept as they were, the imported files written beside them: %s");
    line(report.failed, kSummaryFailed, "Not saved: %s");
    if (created.empty() && report.replaced.empty())
        text += "\n" + ImportReason(kSummaryNothing, "Nothing was written.");
    return text;
}

}  // namespace qrv
