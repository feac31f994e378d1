// An emulated second-generation thermocouple logger on a pseudo-terminal.
//
// The device model holds what the logger keeps: configuration memory, two
// calibration memories, the clock, setup parameters, the log memory with its
// batches, and the live values of the ADC channels and probes. The emulator
// parses the frames arriving on the master side, answers them from the model
// (writes change the model, so later reads see them), logs every frame, and
// can be told to misbehave for chosen commands.
#pragma once

#include "tests/emulators/logger_emulator.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qrv::emu {

struct Pyrox2Clock {
    int hour = 12;
    int minute = 0;
    int second = 0;
    int day = 1;
    int month = 1;
    int year = 2024;
};

struct Pyrox2Model {
    static constexpr size_t kConfigSize = 1024;
    static constexpr size_t kCalibrationSize = 256;
    static constexpr size_t kLogSize = 10 * 51200;

    std::array<uint8_t, kConfigSize> config{};
    std::array<std::array<uint8_t, kCalibrationSize>, 2> calibration{};
    std::vector<uint8_t> log = std::vector<uint8_t>(kLogSize, 0);
    Pyrox2Clock clock;
    std::map<int, uint16_t> parameters;     // setup parameters by id
    std::array<uint16_t, 13> adc{};         // channel 0 cold junction, 1..12 probes
    std::array<int16_t, 12> probeTenths{};  // live probe values (firmware 5 and later)
    std::string versionText = "PX2 40";
    int versionLengthOverride = -1;          // length byte sent instead of the text's
    int firmwareMajor = 4;                   // which parameters the logger knows
    uint16_t realTimeMode = 0;               // 0 off, 1 on
    bool memory0RepliesWithSpace1Header = false;
    bool refuseParameterWrites = false;
    std::optional<uint8_t> configWriteStatus;  // status sent for every config write
    int wakeUps = 0;
    int keepAlives = 0;
};

// ---- fixture builders --------------------------------------------------------

// A logger of the given firmware with a name, serial number, one probe pack
// (six probes) or two, a sample interval of 2 s and a clock.
Pyrox2Model MakePyrox2(int firmwareMajor, int firmwareMinor, int probes = 12);
// The version text the logger gives: "<name> <major><minor>" up to firmware 9,
// "<name> 0 :V<major>.<minor>" from firmware 10.
std::string Pyrox2VersionText(int major, int minor);
void SetLoggerName(Pyrox2Model& m, const std::string& name);
void SetSerialNumber(Pyrox2Model& m, uint16_t serial);
void SetLoggerType(Pyrox2Model& m, uint8_t type);
void SetSampleInterval(Pyrox2Model& m, uint16_t seconds);
void SetSingleSlot(Pyrox2Model& m, bool single);
struct PaintTypeSpec {
    std::string name;
    std::array<uint16_t, 4> temps{};
    std::array<uint16_t, 4> times{};
    uint8_t entries = 0;
};
void SetPaintTypes(Pyrox2Model& m, const std::vector<PaintTypeSpec>& types);
struct CalibrationSpec {
    std::string text0 = "Cal A";
    std::string text1 = "Lab";
    int month = 3, day = 1, year = 2008, hour = 10, minute = 20, second = 30;
    int16_t gainInteger = 1;
    uint32_t gainMillionths = 0;  // below 1 000 000
    int16_t offsetInteger = 0;
    uint32_t offsetMillionths = 0;
    int8_t coldJunctionOffset = 0;  // tenths of a degree
};
void SetCalibration(Pyrox2Model& m, int pack, const CalibrationSpec& spec);
struct BatchSpec {
    int slot = 0;
    uint16_t batchId = 1;
    int day = 1, month = 1, year = 2024, hour = 8, minute = 0, second = 0;
    uint16_t sampleTime = 100;
    uint16_t probeMask = 0x003F;
    std::string description;
    std::vector<int16_t> samples;  // rows of one sample per recorded probe
};
void AddBatch(Pyrox2Model& m, const BatchSpec& batch);
// A batch of two probes and `rows` rows at two seconds, long enough to be
// still coming over a slow line when a test stops the logger.
BatchSpec LongTwoProbeBatch(uint16_t batchId, int rows);

// ---- the emulator --------------------------------------------------------------

class Pyrox2Emulator : public ModelEmulator<Pyrox2Model> {
public:
    explicit Pyrox2Emulator(Pyrox2Model model);
    ~Pyrox2Emulator() override;

protected:
    size_t FrameLength(const std::vector<uint8_t>& bytes) const override;
    std::vector<uint8_t> Answer(const std::vector<uint8_t>& frame) override;
};

// The checksum of the wire format: 0x5A XOR every byte before it.
uint8_t Pyrox2Checksum(const uint8_t* bytes, size_t count);

}  // namespace qrv::emu
