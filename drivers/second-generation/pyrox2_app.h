// The second-generation logger: its serial command set, memories, clock,
// calibration, wake-up and keep-alive rules and the live-value cycle, on top
// of the shared driver skeleton.
#pragma once

#include "drivers/common/batch_offload.h"
#include "drivers/second-generation/type_k.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qrv::pyrox2 {


enum Command : uint8_t {
    kCmdReadConfigByte = 0x52,   // 'R'
    kCmdWriteConfigByte = 0x53,  // 'S'
    kCmdReadMemory0 = 0x54,      // 'T' calibration of pack 0
    kCmdReadMemory1 = 0x56,      // 'V' calibration of pack 1
    kCmdReadLogBlock = 0x5C,     // '\'
    kCmdReadClock = 0x58,        // 'X'
    kCmdSetClock = 0x59,         // 'Y'
    kCmdReadVersion = 0x5A,      // 'Z'
    kCmdSetupParameter = 0x5B,   // '['
    kCmdReadAdc = 0x5E,          // '^'
    kCmdRealTimeMode = 0x5F,     // '_'
};

// Configuration memory.
constexpr int kPaintTypeSize = 40;
constexpr int kPaintCountAddress = 600;
constexpr int kLoggerNameAddress = 601;
constexpr int kLoggerNameLength = 21;
constexpr int kLoggerTypeAddress = 622;
constexpr int kLoggerIdAddress = 623;
constexpr int kLoggerIdLength = 10;
constexpr int kSlotModeAddress = 639;

// Calibration memories.
constexpr int kCalibrationSize = 77;

// Log memory.
constexpr long kLogSlotSize = 51200;
constexpr int kLogSlots = 10;
constexpr int kLogHeaderSize = 226;
constexpr long kLogDataOffset = 600;
constexpr int kLogBlockSize = 32;
// Samples a slot can hold after its data start.
constexpr long kLogSlotSamples = (kLogSlotSize - kLogDataOffset) / 2;

// Setup parameters.
enum SetupParameterId : int {
    kParamSampleInterval = 0,
    kParamStartYear = 1,
    kParamStartMonthDay = 2,
    kParamStartHourMinute = 3,
    kParamStopYear = 4,
    kParamStopMonthDay = 5,
    kParamStopHourMinute = 6,
    kParamStartTemperature = 7,
    kParamStopTemperature = 8,
    kParamUnits = 10,
    kParamGeneric1 = 11,
    kParamBattery = 12,
    kParamWakeUp = 13,
    kParamProbeValue = 14,
    kParamKeepAlive = 15,
};

constexpr int kWakeUpWaitMs = 5000;
constexpr uint64_t kWakeRepeatMs = 10000;
constexpr uint64_t kKeepAliveRepeatMs = 15000;
constexpr uint64_t kReprobeMs = 5000;

using ClockValue = drivers::LoggerClock;

// The calibration record of one probe pack as read from its memory space.
struct CalibrationRecord {
    std::array<uint8_t, kCalibrationSize> bytes{};
    bool loaded = false;
    double gain = 1.0;
    double offset = 0.0;

    std::string Text0() const;
    std::string Text1() const;
    int ColdJunctionOffset() const { return int(int8_t(bytes[59])); }
    // The calibration date (bytes 22..27) as an automation date.
    double Date() const;
};

class CPyrox2App : public drivers::COffloadDriverApp {
public:
    CPyrox2App();
    ~CPyrox2App() override;

    // Single commands.
    HRESULT ReadConfigByte(int address, uint8_t& value);
    HRESULT WriteConfigByte(int address, uint8_t value);
    HRESULT ReadMemoryByte(int space, int address, uint8_t& value);
    HRESULT ReadLogBlock(long address, uint8_t* block) override;
    HRESULT ReadClock(ClockValue& clock);
    HRESULT SetClock(const ClockValue& clock);
    // Reads the firmware version into the firmware members; `text` becomes
    // "V: major.minor".
    HRESULT ReadVersion(std::string& text);
    HRESULT ReadSetupParameter(int id, uint16_t& value, int waitMs = 0);
    HRESULT ReadSetupParameterWithData(int id, uint16_t data, uint16_t& value);
    HRESULT WriteSetupParameter(int id, uint16_t value);
    HRESULT ReadAdc(int channel, uint16_t& value);
    HRESULT RealTimeMode(int mode, uint16_t& value);

    // One command per byte, stopping at the first failure.
    HRESULT ReadConfigRange(int address, int length, std::vector<uint8_t>& bytes);
    HRESULT WriteConfigRange(const uint8_t* bytes, int address, int length);
    HRESULT ReadMemoryRange(int space, int address, int length, std::vector<uint8_t>& bytes);

    HRESULT LoadCalibration();
    HRESULT WakeLogger();
    HRESULT KeepAlive();
    // Live value of a probe (1..12) in tenths of a degree, firmware 5 and later.
    HRESULT ReadProbeParameter(int probe, long& value);
    // 6 or 12 probes, -1 when the logger does not answer.
    int ProbeCountFromAdc();

    // Settings the interface reads and writes through setup parameters. A
    // write that the logger does not confirm is a failure.
    HRESULT GetSampleRate(long& sampleRate);
    HRESULT PutSampleRate(long sampleRate);
    HRESULT GetTemperatureUnits(long& units);
    HRESULT PutTemperatureUnits(long units);

    int FirmwareMajor() const { return m_nFirmwareMajor; }
    int FirmwareMinor() const { return m_nFirmwareMinor; }
    int ProbePacks() const { return m_nProbePacks; }
    std::string LoggerName();
    bool CalibrationLoaded() const { return m_bCalibrationLoaded; }
    const CalibrationRecord& Calibration(int pack) const { return m_pCalibration[size_t(pack & 1)]; }
    // The conversion state of a pack at a cold junction in tenths.
    ConversionState PackConversion(int pack, long coldJunctionTenths) const;
    // Version text parsing: firmware major and minor of a 'Z' reply's text.
    static void ParseVersionText(const std::string& text, int& major, int& minor);

protected:
    HRESULT Identify() override;
    void ClearLoggerState() override;
    void OnOpening() override;
    bool EnterLiveMode() override;
    bool ReadLiveValues() override;
    void ScanSlots() override;
    void LeaveLiveMode() override;
    bool SetDriverGenericValue(long id, long value, HRESULT& hr) override;
    bool GetDriverGenericValue(long id, long& value, HRESULT& hr) override;
    // The version request is the marker: only it is answered with 0xA5.
    std::vector<uint8_t> MarkerFrame() const override;
    size_t MarkerReplyLength(const uint8_t* bytes, size_t available) const override;

private:
    HRESULT SetupParameter(int id, bool read, uint16_t data, uint16_t* value, int waitMs);
    bool FirmwareAtLeast5() const { return m_nFirmwareMajor >= 5; }
    bool ReadProbeValuesCycle();
    bool ReadRawValuesCycle();

    std::atomic<bool> m_bWakePending{true};
    std::atomic<uint64_t> m_nNextWake{0};
    std::atomic<uint64_t> m_nNextKeepAlive{0};
    // Written only by LoadCalibration (under m_csPort) and cleared while no
    // worker runs; read once loaded.
    std::array<CalibrationRecord, 2> m_pCalibration;
    std::atomic<bool> m_bCalibrationLoaded{false};
    uint32_t m_nChannelMask = 0xFFFFFFFFu;
    uint64_t m_nNextReprobe = 0;
};

}  // namespace qrv::pyrox2
