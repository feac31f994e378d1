// An emulated dew-point logger on a pseudo-terminal.
//
// The device model holds what the logger keeps: its parameters (battery,
// clock, units, name, firmware, type, id), ten-byte blocks (start and stop
// time, sample interval, alarm limits), live values, calibration records and
// the log memory of five slots with their batches and event records. Fixed
// frames are answered from the model; writes change it, so later reads see
// them. Faults, the frame log and pacing come from LoggerEmulator.
#pragma once

#include "tests/emulators/logger_emulator.h"

#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qrv::emu {

struct HygrelModel {
    static constexpr size_t kSlotSize = 104856;
    static constexpr size_t kSlots = 5;
    static constexpr size_t kDataOffset = 200;
    static constexpr size_t kEventOffset = 100456;

    std::vector<uint8_t> log = std::vector<uint8_t>(kSlots * kSlotSize, 0);
    uint8_t batteryTenths = 55;  // volts × 10
    int hour = 14, minute = 30, second = 15;
    int day = 24, month = 12, year = 2025;
    uint8_t units = 0;  // 0 Celsius, 1 Fahrenheit
    std::string name = "Dew logger north";
    int firmwareMajor = 2, firmwareMinor = 3, firmwareBeta = 0;
    uint8_t loggerType = 7;
    std::string loggerId = "40917";
    std::array<std::array<uint8_t, 10>, 9> blocks{};  // 0 start, 1 stop, 2 interval, 3 + channel limits
    std::map<int, int16_t> values;  // live values in tenths by id; 16 is the live state
    std::array<std::array<uint8_t, 20>, 4> records{};
    bool refuseWrites = false;     // writes answered with status 0
    bool logging = false;          // set by command 4
    int liveEntered = 0;           // command 2 count
    int liveLeft = 0;              // command 3 count
};

// A logger with a name, firmware, clock, a sample interval of 5 s, live
// values (air 21.5, humidity 45.0 %, thermocouples 30.2 and -5.0) and limits.
HygrelModel MakeHygrel();

struct HygrelCalibrationSpec {
    std::string name = "Cal lab 7";
    int month = 3, day = 1, year = 2008, hour = 9, minute = 15, second = 30;
    float gain = 1.25f;
    float offset = -0.5f;
};
void SetHygrelCalibration(HygrelModel& m, const HygrelCalibrationSpec& spec);

// Alarm limit block of logger channel c (0 humidity, 1 air, 2 and 3
// thermocouples, 5 Delta T): tenths, in the logger's units.
void SetHygrelLimit(HygrelModel& m, int channel, bool enabled, int16_t upperTenths, int16_t lowerTenths);
void SetHygrelSampleInterval(HygrelModel& m, uint16_t seconds);

struct HygrelMoment {
    int year = 2025, month = 6, day = 2, hour = 8, minute = 0, second = 0;
};

// An 11-byte event record: packed start and end moments and the alarm id.
std::array<uint8_t, 11> HygrelEventRecord(const HygrelMoment& start, const HygrelMoment& end, uint8_t alarmId);

struct HygrelBatchSpec {
    int slot = 0;
    uint16_t batchId = 1;
    HygrelMoment start;
    uint16_t sampleTime = 500;
    uint8_t thermocouples = 3;  // bit 0 thermocouple 1, bit 1 thermocouple 2
    // Rows of one sample per recorded channel (air, humidity, then the
    // thermocouples recorded).
    std::vector<std::vector<int16_t>> rows;
    // Limits in tenths: thermocouple 1 lower/upper, thermocouple 2
    // lower/upper, air lower/upper, humidity lower/upper, Delta T.
    int16_t tc1Lower = 0, tc1Upper = 0, tc2Lower = 0, tc2Upper = 0;
    int16_t airLower = 0, airUpper = 0, rhLower = 0, rhUpper = 0, deltaT = 0;
    uint8_t tc1Enabled = 0, tc2Enabled = 0, airEnabled = 0, rhEnabled = 0, deltaTEnabled = 0;
    std::vector<std::array<uint8_t, 11>> events;
    // Sample count written into the header in place of rows.size() (a
    // damaged header), -1 to keep it.
    long headerSamples = -1;
    // Event count written into the header in place of events.size(), -1 to keep it.
    long headerEvents = -1;
};
void AddHygrelBatch(HygrelModel& m, const HygrelBatchSpec& batch);
// Batch 515 at one second a sample from the default start, thermocouple 1
// recorded: `rows` rows whose air rises from 20.0, humidity falls from 50.0
// and thermocouple falls from -4.0 by a tenth a row, from the start again
// every `wrap` rows.
HygrelBatchSpec SteppedHygrelBatch(int rows, int wrap = INT_MAX);

class HygrelEmulator : public ModelEmulator<HygrelModel> {
public:
    explicit HygrelEmulator(HygrelModel model);
    ~HygrelEmulator() override;

protected:
    size_t FrameLength(const std::vector<uint8_t>& bytes) const override;
    std::vector<uint8_t> Answer(const std::vector<uint8_t>& frame) override;

private:
    std::vector<uint8_t> Parameter(const std::vector<uint8_t>& f);
};

}  // namespace qrv::emu
