// The dew-point logger: its fixed-frame serial commands, parameters, blocks,
// live values, calibration records, limits, log memory and live-value cycle,
// on top of the shared driver skeleton and offload engine.
#pragma once

#include "drivers/common/batch_offload.h"
#include "platform/com/variant.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qrv::hygrel {

enum Command : uint8_t {
    kCmdParameter = 0x50,
    kCmdBlock = 0x51,
    kCmdValue = 0x52,
    kCmdCommand = 0x53,
    kCmdMemory = 0x58,
    kCmdRecord = 0x59,
};

enum ParameterId : int {
    kParamBattery = 0,
    kParamClockTime = 1,
    kParamClockDate = 2,
    kParamUnits = 3,
    kParamName1 = 5,
    kParamFirmware = 10,
    kParamLoggerType = 11,
    kParamLoggerId = 12,
    kParamName2 = 13,
};

enum BlockId : int {
    kBlockStart = 0,
    kBlockStop = 1,
    kBlockInterval = 2,
    kBlockFirstLimit = 3,
};

enum LoggerCommandCode : int {
    kEnterLiveMode = 2,
    kLeaveLiveMode = 3,
    kStartLogging = 4,
};

constexpr int kLiveStateValue = 16;
constexpr int kBlockBytes = 10;
constexpr int kRecordBytes = 20;

// Log memory.
constexpr long kSlotSize = 104856;
constexpr long kLogEnd = 524280;
constexpr int kHeaderSize = 88;
constexpr long kDataOffset = 200;
constexpr long kDataArea = 100256;
constexpr int kEventRecordSize = 11;
constexpr long kMaxEvents = 400;

constexpr int kLimitCount = 5;
constexpr int kChannelHumidity = 0;

using drivers::LoggerClock;

// The calibration record of the one probe pack.
struct DewPointCalibration {
    std::array<uint8_t, 76> bytes{};
    bool present = false;
    double gain = 0;
    double offset = 0;

    std::string Name() const;
    double Date() const;  // automation date of bytes 22..27, 0 when none
};

// A big-endian IEEE-754 single to a double (denormals, infinities and NaN
// as the logger's format wants them).
double DecodeBigEndianSingle(const uint8_t* bytes);

// The packed date of parameter 2 and back.
long PackDate(int day, int month, int century, int yearInCentury);

class CHygrelApp : public drivers::COffloadDriverApp {
public:
    CHygrelApp();
    ~CHygrelApp() override;

    // Single commands (each one ExchangeCommand).
    HRESULT ReadParameter(int id, com::Variant& value);
    HRESULT WriteParameter(int id, long value);
    HRESULT ExchangeBlock(bool write, int block, uint8_t (&data)[kBlockBytes]);
    // A live value in tenths as degrees or percent; `got` is false when the
    // logger answered without a value.
    HRESULT ReadValue(int id, double& value, bool& got);
    HRESULT SendCommand(int code);
    HRESULT ReadMemoryBlock(uint8_t* block, long address);
    HRESULT ReadRecord(int id, uint8_t (&data)[kRecordBytes]);

    HRESULT ReadVersion(std::string& text);
    HRESULT ReadName(std::string& name);
    HRESULT ReadLoggerClock(LoggerClock& clock);
    HRESULT WriteLoggerClock(const LoggerClock& clock);
    HRESULT ReadClock(LoggerClock& clock) { return ReadLoggerClock(clock); }
    HRESULT SetClock(const LoggerClock& clock) { return WriteLoggerClock(clock); }
    HRESULT GetSampleRate(long& sampleRate);
    HRESULT PutSampleRate(long sampleRate);
    HRESULT GetStartStopTime(double& start, double& stop);
    // Start no earlier than the logger's clock + 10 s; the stop must follow.
    HRESULT PutStartStopTime(double start, double stop);
    // Limits by client id (0 air, 1 humidity, 2 and 3 thermocouples, 4 Delta T)
    // in degrees Celsius or percent.
    HRESULT GetLimit(int id, long& enabled, double& lower, double& upper);
    HRESULT PutLimit(int id, long enabled, double lower, double upper);
    HRESULT PutTemperatureUnits(long units);

    int TemperatureUnits() const { return m_nTemperatureUnits; }
    int FirmwareMajor() const { return m_nFirmwareMajor; }
    int FirmwareMinor() const { return m_nFirmwareMinor; }
    int FirmwareBeta() const { return m_nFirmwareBeta; }
    std::string LoggerName();
    DewPointCalibration Calibration();
    void LoadDewPointCalibration();

protected:
    HRESULT Identify() override;
    void ClearLoggerState() override;
    bool EnterLiveMode() override;
    bool ReadLiveValues() override;
    void LeaveLiveMode() override;
    bool SetDriverGenericValue(long id, long value, HRESULT& hr) override;
    bool GetDriverGenericValue(long id, long& value, HRESULT& hr) override;
    HRESULT ReadLogBlock(long address, uint8_t* block) override;
    void ScanSlots() override;
    HRESULT ReadBatchExtras(drivers::BatchRecord& record, std::vector<uint8_t>& extras) override;
    // The firmware request is the marker: its answer (major, minor, beta)
    // stays the same while the logger is open.
    std::vector<uint8_t> MarkerFrame() const override;
    size_t MarkerReplyLength(const uint8_t* bytes, size_t available) const override;

private:
    HRESULT Exchange(uint8_t command, int id, const std::vector<uint8_t>& payload, size_t replyLength,
                     std::vector<uint8_t>& reply, bool testStatus);

    std::atomic<int> m_nFirmwareBeta{0};
    std::atomic<int> m_nTemperatureUnits{-1};
    std::string m_strNamePart1, m_strNamePart2;  // under m_csPort
    DewPointCalibration m_pCalibration;         // under m_csPort
};

}  // namespace qrv::hygrel
