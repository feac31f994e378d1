// Batch export files (".bch") of the first-generation logger's older PC
// software: 8-bit text with key lines ("SensorNr=4", "Sensor1=Top" ...),
// limit sections ("[BeginLimitsData1]" with "Limit=" and "LimitTime=") and
// a data section ("[BeginData]", one line of raw values per reading).
// Temperatures are raw integers of 3.2 per degree Celsius.
#pragma once

#include "data/readingword.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CProfileDocument;

namespace qrv {

constexpr int kBatchMaxSensors = 16;

struct BatchLimit {
    int32_t raw = 0;
    int32_t time = 0;
};

// One line of the data section. Columns the line did not give are absent,
// never 0: they become no-value readings.
struct BatchRow {
    std::array<int32_t, kBatchMaxSensors> raw{};
    uint16_t present = 0;  // bit n: column n was in the file
};

struct BatchExportRecord {
    std::string fileName;
    int32_t deviceId = 0;
    int32_t sequenceNr = 0;
    int32_t sensorCount = 0;
    int32_t logInterval = 0;  // seconds
    int32_t readingCount = 0;
    int32_t limitCount = 0;
    double startDateTime = 0;  // automation date; "Date" and "Time" lines add up
    // Texts, UTF-8.
    std::string description, location, paintType, operatorName, ovenSpeed, reportTitle, reportComment;
    std::array<std::string, kBatchMaxSensors> sensorNames;
    std::array<bool, kBatchMaxSensors> sensorActive{};
    // Created at the first limit marker with the count read so far (bounded
    // by the file's size).
    std::vector<BatchLimit> limits;
    // Samples of the run: the reading count as it stood at the data marker,
    // bounded by the file's size (a row takes at least one line). `rows`
    // holds the data lines read, at most that many; later samples have no value.
    int32_t sampleCount = 0;
    std::vector<BatchRow> rows;
    // Some line of the file was a key or a section marker of the format.
    bool recognised = false;
};

// Raw value / 3.2 in degrees Celsius, rounded to whole degrees; below -273
// degrees the sensor-fault word, above what a reading word holds the
// over-range word.
ReadingWord RawToTemperatureWord(int64_t raw);

// Parses the content of a batch export file (8-bit text).
void ParseBatchExport(std::string_view content, BatchExportRecord& record);
// Reads and parses a whole file; false when it cannot be opened or read, or
// holds nothing of the format.
bool ReadBatchExportFile(const std::string& path, BatchExportRecord& record);

// Fills a new profile from a parsed file.
void FillProfileFromBatch(const BatchExportRecord& record, CProfileDocument& profile);
// Reads `path` into the profile; false (the profile untouched) when the file
// cannot be read or is no batch export file, and false with the reason in
// `reason` when it holds a negative count, no sample, or declares sensors
// that none of its rows holds.
bool ImportDataTextFile(const std::string& path, CProfileDocument& profile, std::string* reason = nullptr);

}  // namespace qrv
