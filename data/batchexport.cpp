#include "data/batchexport.h"

#include "data/importcommon.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "platform/text/cp1252.h"
#include "platform/text/userdate.h"
#include "settings/settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>

namespace qrv {

namespace {

// Keys in the order they are tried: the first whose text occurs in a line
// takes it, so "SensorNr" is found before "Sensor" and "SequenceNr" before
// "Sequence".
enum Key {
    kSensorNr, kSensorActive, kSequenceNr, kDeviceId, kSequence, kDescription, kDate, kTime, kSensor,
    kLocation, kObject, kPainttype, kOperator, kLogInterval, kLoggings, kLimits, kXorStatus, kDataRead,
    kDataType, kOvenspeed, kThermostat, kReportTitle, kReportComment, kKeyCount
};

constexpr const char* kKeyTexts[kKeyCount] = {
    "SensorNr", "SensorActive", "SequenceNr", "DeviceID", "Sequence", "Description", "Date", "Time",
    "Sensor", "Location", "Object", "Painttype", "Operator", "LogInterval", "Loggings", "Limits",
    "XORstatus", "DataRead", "DataType", "Ovenspeed", "Thermostat", "ReportTitle", "ReportComment",
};

// Largest temperature a reading word holds: (T + 300) * 1000 in 24 bits.
constexpr double kMaxEncodableCelsius = 16477.0;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The C library's atoi, without its undefined overflow: leading blanks, a
// sign, digits; 0 without digits; clamped to the 32-bit range.
int32_t toInt(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
        v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t(INT32_MAX) + 1);
    v = negative ? -v : v;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The text after the first '=' with leading blanks skipped; a line without
// '=' (or starting with one) is its own value.
std::string_view valueOf(std::string_view line)
{
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0)
        return line;
    std::string_view v = line.substr(eq + 1);
    while (!v.empty() && isSpace(v.front()))
        v.remove_prefix(1);
    return v;
}

// The first run of digits minus 1; 0 when the line has no digit.
int indexOf(std::string_view line)
{
    const auto it = std::find_if(line.begin(), line.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (it == line.end())
        return 0;
    return toInt(line.substr(size_t(it - line.begin()))) - 1;
}

std::string text(std::string_view v) { return cp1252ToUtf8(v); }

void readKeyLine(std::string_view line, BatchExportRecord& r, bool& sensorCountSeen)
{
    int key = -1;
    for (int k = 0; k < kKeyCount; ++k) {
        if (line.find(kKeyTexts[k]) != std::string_view::npos) {
            key = k;
            break;
        }
    }
    if (key < 0)
        return;
    r.recognised = true;
    const std::string_view v = valueOf(line);
    switch (key) {
    case kSensorNr:
        if (!sensorCountSeen)
            r.sensorCount = toInt(v);
        sensorCountSeen = true;
        break;
    case kSensorActive: {
        const int n = indexOf(line);
        if (n >= 0 && n < kBatchMaxSensors)
            r.sensorActive[size_t(n)] = toInt(v) != 0;
        break;
    }
    case kSequenceNr: r.sequenceNr = toInt(v); break;
    case kDeviceId: r.deviceId = toInt(v); break;
    case kDescription: r.description = text(v); break;
    case kDate:
    case kTime: {
        double d = 0;
        if (ParseUserDateTime(text(v), d))
            r.startDateTime += d;
        break;
    }
    case kSensor: {
        const int n = indexOf(line);
        if (n >= 0 && n < kBatchMaxSensors)
            r.sensorNames[size_t(n)] = text(v);
        break;
    }
    case kLocation: r.location = text(v); break;
    case kPainttype: r.paintType = text(v); break;
    case kOperator: r.operatorName = text(v); break;
    case kLogInterval: r.logInterval = toInt(v); break;
    case kLoggings: r.readingCount = toInt(v); break;
    case kLimits: r.limitCount = toInt(v); break;
    case kOvenspeed: r.ovenSpeed = text(v); break;
    case kReportTitle: r.reportTitle = text(v); break;
    case kReportComment: r.reportComment = text(v); break;
    default: break;  // read and ignored
    }
}

// Up to 16 optionally signed integers separated by blanks; the first token
// that is no integer ends the row.
void readDataLine(std::string_view line, BatchRow& row)
{
    size_t i = 0;
    for (int column = 0; column < kBatchMaxSensors; ++column) {
        while (i < line.size() && isSpace(line[i]))
            ++i;
        if (i >= line.size())
            return;
        size_t j = i;
        if (line[j] == '+' || line[j] == '-')
            ++j;
        const size_t digits = j;
        while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j])))
            ++j;
        if (j == digits || (j < line.size() && !isSpace(line[j])))
            return;
        row.raw[size_t(column)] = toInt(line.substr(i, j - i));
        row.present = uint16_t(row.present | (1u << column));
        i = j;
    }
}

}  // namespace

ReadingWord RawToTemperatureWord(int64_t raw)
{
    const double x = double(raw) / 3.2;
    if (x < -273)
        return kReadingSensorFault;
    const double whole = std::floor(x + 0.5);
    if (whole > kMaxEncodableCelsius)
        return kReadingOverRange;
    return EncodeTemperature(whole);
}

void ParseBatchExport(std::string_view content, BatchExportRecord& r)
{
    const std::string fileName = r.fileName;
    r = BatchExportRecord();
    r.fileName = fileName;
    // Counts from the file size nothing larger than the file could fill:
    // every row and every limit takes at least one line.
    const auto bounded = [&](int32_t count) { return size_t(std::clamp<int64_t>(count, 0, int64_t(content.size()))); };

    enum class Section { Keys, Limits, Data } section = Section::Keys;
    bool sensorCountSeen = false;
    bool limitsCreated = false;
    int limit = -1;

    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string_view::npos)
            end = content.size();
        const std::string_view line = trim(content.substr(pos, end - pos));
        pos = end + 1;

        if (line == "[BeginSequenceData]") {
            r.recognised = true;
            continue;
        }
        if (startsWith(line, "[BeginLimitsData")) {
            r.recognised = true;
            if (!limitsCreated) {
                r.limits.assign(bounded(r.limitCount), BatchLimit());
                limitsCreated = true;
            }
            section = Section::Limits;
            limit = toInt(line.substr(16)) - 1;
            continue;
        }
        if (line == "[BeginData]") {
            r.recognised = true;
            r.sampleCount = int32_t(bounded(r.readingCount));
            r.rows.clear();
            section = Section::Data;
            continue;
        }
        if (startsWith(line, "[End")) {
            r.recognised = true;
            continue;
        }
        switch (section) {
        case Section::Keys:
            readKeyLine(line, r, sensorCountSeen);
            break;
        case Section::Limits:
            if (limit >= 0 && size_t(limit) < r.limits.size()) {
                if (line.find("LimitTime") != std::string_view::npos)
                    r.limits[size_t(limit)].time = toInt(valueOf(line));
                else if (line.find("Limit") != std::string_view::npos)
                    r.limits[size_t(limit)].raw = toInt(valueOf(line));
            }
            break;
        case Section::Data:
            if (line.empty())
                break;
            if (r.rows.size() < size_t(r.sampleCount)) {
                r.rows.emplace_back();
                readDataLine(line, r.rows.back());
            }
            break;
        }
    }
}

bool ReadBatchExportFile(const std::string& path, BatchExportRecord& record)
{
    std::string content;
    if (LoadWholeFile(path, content) != 0)
        return false;
    record.fileName = path;
    ParseBatchExport(content, record);
    return record.recognised;
}

void FillProfileFromBatch(const BatchExportRecord& r, CProfileDocument& profile)
{
    // The file has room for 16 columns: more sensors would be probes without readings.
    const int sensors = std::clamp(r.sensorCount, 0, kBatchMaxSensors);
    const int32_t samples = std::max(0, r.sampleCount);
    profile.SetProbeCount(sensors);
    profile.SetSampleCount(samples);
    profile.SetSampleInterval(int32_t(std::clamp<int64_t>(int64_t(r.logInterval) * 1000, 0, INT32_MAX)));
    profile.SetDateTime(ZLM_DOWNLOAD_DATE_TIME, r.startDateTime);
    profile.SetDateTime(ZLM_START_RUN_DATE_TIME, r.startDateTime);

    std::string notes = r.description;
    if (!r.ovenSpeed.empty())
        notes += FormatResource(LoadResourceString(1286), r.ovenSpeed);
    if (!r.paintType.empty())
        notes += FormatResource(LoadResourceString(1287), r.paintType);
    if (!r.reportTitle.empty())
        notes += "\r\n" + r.reportTitle;
    if (!r.reportComment.empty())
        notes += "\r\n" + r.reportComment;
    profile.SetInfoText(ZLM_USER_NOTES, notes);
    profile.SetInfoText(ZLM_OPERATOR_NAME, r.operatorName);
    profile.SetInfoText(ZLM_LOGGER_SERIAL_ID, std::to_string(r.deviceId));
    profile.SetInfoText(ZLM_LOGGER_BATCH_ID, std::to_string(r.sequenceNr));
    profile.SetInfoText(ZLM_LOGGER_TYPE, "Pyrox/215 (i)");
    profile.SetInfo(ZLM_METHOD_OF_FILE_CREATION, kCreatedByBatchImport);
    profile.SetInfo(ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE, 1);
    StoreProgramIdentity(profile);

    for (int n = 0; n < sensors; ++n) {
        ReadingWord* buffer = nullptr;
        if (profile.AllocateProbe(n, buffer) && buffer) {
            for (int32_t i = 0; i < samples; ++i) {
                const bool given = size_t(i) < r.rows.size() && (r.rows[size_t(i)].present & (1u << n));
                buffer[i] = given ? RawToTemperatureWord(r.rows[size_t(i)].raw[size_t(n)]) : kReadingNoValue;
            }
            profile.FreeProbe(n, buffer, true);
        }
        if (CProbeDocument* layout = profile.GetProbeDocument()) {
            layout->SetProbeName(n, r.sensorNames[size_t(n)]);
            layout->SetProbeEnabled(n, true);
        }
    }

    for (size_t j = 0; j < r.limits.size(); ++j) {
        const ReadingWord w = RawToTemperatureWord(r.limits[j].raw);
        if (!IsErrorReading(w) && ReadingKind(w) == kReadingKindTemperature)
            AddImportedResultColumn(profile, 0, int32_t(w), 0, j == 0 ? 1260 : 1275);
    }
}

bool ImportDataTextFile(const std::string& path, CProfileDocument& profile, std::string* reason)
{
    BatchExportRecord record;
    if (!ReadBatchExportFile(path, record))
        return false;
    auto refuse = [&](int id, const char* text) {
        if (reason)
            *reason = ImportReason(id, text);
        return false;
    };
    if (record.sensorCount < 0 || record.readingCount < 0 || record.limitCount < 0)
        return refuse(kReasonNegativeCount, "The file holds a negative count.");
    if (record.sampleCount <= 0 || record.rows.empty())
        return refuse(kReasonNoReadings, "The file holds no readings.");
    // The widest row: declared sensors beyond it have no reading anywhere.
    int widest = 0;
    for (const BatchRow& row : record.rows)
        for (int c = kBatchMaxSensors; c > widest; --c)
            if (row.present & (1u << (c - 1))) {
                widest = c;
                break;
            }
    if (record.sensorCount > widest)
        return refuse(kReasonChannelsNotInRows, "The file declares more channels than its readings hold.");
    FillProfileFromBatch(record, profile);
    return true;
}

}  // namespace qrv
