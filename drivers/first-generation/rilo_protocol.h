// The command layer of the first-generation protocol library: the memory
// image of the logger, the activities that fill it (header and data
// downloads), the user-settings write and live readings, and the dispatcher
// that advances the current activity one link event at a time.
//
// Reading the logger never writes to it: a calibration table or an identity
// that looks invalid is reported in the event log and left as it is.
#pragma once

#include "drivers/first-generation/rilo_link.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qrv::rilo {

constexpr size_t kImageSize = 66845;
constexpr size_t kSlotImageSize = 8311;
constexpr int kSeriesSlots = 8;

// Offsets in the memory image (also the layout of the dump file).
namespace image {
constexpr size_t kHeaderProgress = 0;
constexpr size_t kWriteProgress = 2;
constexpr size_t kFatalRead = 4;
constexpr size_t kHeaderSlot = 5;
constexpr size_t kClock = 6;    // day, month, year, hours, minutes, seconds (BCD)
constexpr size_t kConfig = 12;  // configuration bytes 0 to 12
constexpr size_t kFlags = kConfig + 0;
constexpr size_t kFatalCode = kConfig + 1;
constexpr size_t kIdNumber = kConfig + 2;
constexpr size_t kLastBatch = kConfig + 4;
constexpr size_t kLogInterval = kConfig + 6;
constexpr size_t kLogStart = kConfig + 8;
constexpr size_t kBlockSize = kConfig + 10;
constexpr size_t kLimitCount = kConfig + 12;
constexpr size_t kLimits = 25;       // configuration bytes 13 to 88
constexpr size_t kLimitTimes = 33;
constexpr size_t kCalibration = 41;  // 30 words, sensor by sensor
constexpr size_t kUserText = 101;    // 72 characters and a zero
constexpr size_t kDescription = 229; // 24 characters and a zero
constexpr size_t kSlots = 357;

// Within a series slot.
constexpr size_t kSlotDate = 0;        // day, month, year (BCD)
constexpr size_t kSlotTime = 3;        // hours, minutes, seconds (BCD)
constexpr size_t kSlotSeries = 6;
constexpr size_t kSlotInterval = 8;
constexpr size_t kSlotReadings = 10;
constexpr size_t kSlotSensorBits = 12;
constexpr size_t kSlotSensorCount = 13;
constexpr size_t kSlotLimitCount = 14;
constexpr size_t kSlotLimits = 15;
constexpr size_t kSlotLimitTimes = 23;
constexpr size_t kSlotLimitCounters = 31;
constexpr size_t kSlotDescription = 79;
constexpr size_t kSlotMaxima = 104;
constexpr size_t kSlotData = 116;
constexpr size_t kSlotDataSize = 8191;
constexpr size_t kSlotXor = 8307;
constexpr size_t kSlotXorOk = 8308;
constexpr size_t kSlotRead = 8309;
constexpr size_t kSlotStatus = 8310;
}  // namespace image

// Address of configuration byte `address` in the image, or -1 when the image
// keeps no copy of it.
long ImageOffsetOfConfig(int address);

class LoggerImage {
public:
    std::array<uint8_t, kImageSize> bytes{};

    uint8_t& At(size_t offset) { return bytes[offset]; }
    uint8_t At(size_t offset) const { return bytes[offset]; }
    uint16_t Word(size_t offset) const { return uint16_t(bytes[offset] | (bytes[offset + 1] << 8)); }
    void SetWord(size_t offset, uint16_t v)
    {
        bytes[offset] = uint8_t(v & 0xFF);
        bytes[offset + 1] = uint8_t(v >> 8);
    }
    size_t Slot(int k) const { return image::kSlots + size_t(k) * kSlotImageSize; }
    uint16_t SlotWord(int k, size_t offset) const { return Word(Slot(k) + offset); }
    uint8_t SlotByte(int k, size_t offset) const { return bytes[Slot(k) + offset]; }
    uint16_t SeriesNumber(int k) const { return SlotWord(k, image::kSlotSeries); }
    uint16_t Readings(int k) const { return SlotWord(k, image::kSlotReadings); }
    // Sensor bits 0-5 (sensors 1 to 6); the logger has no further sensors.
    uint8_t SensorBits(int k) const { return SlotByte(k, image::kSlotSensorBits) & 0x3F; }
    int SensorCount(int k) const { return SlotByte(k, image::kSlotSensorCount); }
    // round(sensor count × 1.5 × readings), halves up.
    uint32_t SlotByteCount(int k) const { return (3u * uint32_t(SensorCount(k)) * Readings(k) + 1) / 2; }
    uint16_t BlockSize() const { return Word(image::kBlockSize); }
    int16_t Calibration(int sensor, int point) const
    {
        return int16_t(Word(image::kCalibration + size_t(sensor * 5 + point) * 2));
    }
};

// The first slot of a series: among the slots with that number, the earliest
// start (BCD years below 0x90 count as the next century); ties go to the lower
// slot. -1 when no slot holds the series.
int FirstSlotOfSeries(const LoggerImage& image, uint16_t series);

// What a user-settings write asks for.
struct UserWriteRequest {
    uint8_t clock[6] = {};  // day, month, year, hours, minutes, seconds (BCD)
    uint8_t flags = 0;
    uint16_t logInterval = 0;
    uint8_t limitCount = 0;
    int16_t limits[4] = {};
    uint16_t limitTimes[4] = {};
    uint8_t userText[72] = {};
    uint8_t description[24] = {};
};

// What a factory-settings write asks for.
struct FactoryWriteRequest {
    uint16_t idNumber = 0;
    int16_t calibration[30] = {};  // 6 sensors x 5 points, sensor by sensor
};

// Activity bits.
enum : uint16_t {
    kActHeader = 0x0001,
    kActUserWrite = 0x0004,
    kActFactoryWrite = 0x0008,
    kActRestartClock = 0x0010,
    kActClearSeries = 0x0020,
    kActUploadPrinter = 0x0040,
    kActLive = 0x0080,
    kActData = 0x0100,
};
// The writes, in the order a pending one is started.
constexpr uint16_t kWriteActivities[] = {kActRestartClock, kActClearSeries, kActUploadPrinter, kActFactoryWrite,
                                         kActUserWrite};

// The printer lines the upload writes: 20 lines of 24 characters.
std::string DefaultPrinterText(int deviceType);

// Link events given to activities.
enum : int { kEventPacket = 100, kEventReset = 200, kEventIdle = 300 };

class RiloProtocol {
public:
    RiloProtocol(TickClock& clock, EventLog& log, PortTable& ports);
    ~RiloProtocol();
    RiloProtocol(const RiloProtocol&) = delete;
    RiloProtocol& operator=(const RiloProtocol&) = delete;

    // Opens the link on the port (response time-out in ticks) and starts the
    // header download. False when the port cannot be opened.
    bool Open(int port, int deviceType, uint32_t responseTimeout = 25);
    // Stops live readings, waits up to 20 ticks for the activities, closes.
    void Close();
    bool IsOpen() const { return m_link != nullptr; }
    int DeviceType() const { return m_deviceType; }

    // One dispatcher call.
    void DoComm();

    const LoggerImage& Image() const { return m_image; }
    uint16_t HeaderProgress() const { return m_image.Word(image::kHeaderProgress); }
    uint16_t WriteProgress() const { return m_image.Word(image::kWriteProgress); }
    uint16_t ActiveBits() const { return m_active; }
    uint16_t PendingBits() const { return m_pending; }
    // Write requests still pending (not yet started).
    int PendingWrites() const;

    void RequestUserWrite(const UserWriteRequest& request);
    void RequestFactoryWrite(const FactoryWriteRequest& request);
    void RequestClockRestart();
    void RequestClearSeries();
    void RequestPrinterUpload();
    // The ID number and calibration table a factory write would send (the
    // ones read, until a factory write is requested).
    const FactoryWriteRequest& FactoryRequest() const { return m_factoryRequest; }
    // Sends the reset command at once, outside any activity.
    void SendReset();
    // Puts up to a whole image's bytes over the image from its start.
    void LoadImage(const uint8_t* bytes, size_t count);

    void StartLive(bool calibrationMode);
    // Requests the stop and runs the dispatcher until nothing is active or
    // more than 20 ticks have passed; the ticks waited.
    uint32_t StopLive();
    // Raw readings and calibrated values of the last full answer; false
    // before the first answer since the start and from a request that got no
    // reply until the logger answers again.
    bool LiveValues(int16_t raw[6], int16_t calibrated[6]) const;

    // The data download's position, for its progress.
    int DataStartSlot() const { return m_dataStartSlot; }
    int DataCurrentSlot() const { return (m_active & kActData) ? m_data.slot : -1; }
    uint32_t DataFetched() const { return m_data.stored; }
    // True when the data download gave up: its retry budget passed without
    // a good answer.
    bool DataFailed() const { return m_dataFailed; }

    uint32_t Now() { return m_clock.Now(); }
    EventLog& Log() { return m_log; }

private:
    // A multi-packet answer being collected.
    struct Transfer {
        int sendStep = 0;
        int packets = 0;
        int received = 0;
        std::array<uint8_t, 256> buffer{};
    };
    struct DataState {
        int step = 0;
        int slot = 0;
        uint32_t address = 0;
        uint32_t total = 0;
        uint32_t fetched = 0;
        uint32_t stored = 0;
        uint32_t chunk = 0;
        uint32_t chunkDone = 0;
        uint8_t runningXor = 0;
    };
    struct WriteItem {
        int step;
        int sub;
        bool clock;       // clock register (command 6) or configuration byte (command 5)
        int address;
        uint8_t value;
        long imageOffset; // byte the image compares with; -1 none
        bool deferImage;  // low byte of a word: the image takes it with the high byte
        long lowOffset = -1;  // high byte of a word: its low byte, taken with it
        uint8_t lowValue = 0;
        int progress = -1;    // write progress while this item is sent; -1 by the user write's steps
    };

    void Send(int command, uint16_t value, uint8_t byte);
    int SelectActivity();
    int CallActivity(int activity, int event);
    void ResetActivities();

    int DownloadHeaders(int event);
    int HeaderSend(int step, int command, uint16_t value, uint8_t count);
    int HeaderReceive(int event, int firstStep, int lastStep);
    void HeaderAnswer(int sendStep);
    int DownloadFailure(int sendStep, int& step);
    void CheckCalibration();
    void SetHeaderProgress();

    int DownloadData(int event);
    int RealTimeUpdate(int event);
    int WriteUserSettings(int event);
    // A write activity: its items built when it starts, then sent one by one.
    int RunWrite(int event, uint16_t activity);
    void BuildFactoryWrite();
    void BuildClockRestart();
    void BuildClearSeries();
    void BuildPrinterUpload();
    int WriteFailure();
    void BuildUserWrite();
    int NextWrite();
    void ApplyWrite(const WriteItem& item);

    TickClock& m_clock;
    EventLog& m_log;
    PortTable& m_ports;
    DataLink m_dataLink;
    RiloLink* m_link = nullptr;
    int m_deviceType = 0;

    LoggerImage m_image;
    UserWriteRequest m_userRequest;
    FactoryWriteRequest m_factoryRequest;
    uint16_t m_writeActivity = kActUserWrite;  // the write whose items are in m_writeItems

    uint16_t m_active = 0;
    uint16_t m_pending = 0;
    int m_current = 0;  // activity bit being run, 0 none
    bool m_busy = false;
    int m_failures = 0;

    int m_headerStep = 0;
    Transfer m_transfer;
    DataState m_data;
    int m_dataStartSlot = -1;
    bool m_dataFailed = false;

    int m_liveStep = 0;
    int m_liveSendStep = 0;
    bool m_stopRequested = false;
    uint8_t m_liveFlags = 0;
    uint32_t m_liveLastAnswer = 0;
    bool m_liveValid = false;
    int16_t m_liveRaw[6] = {};
    int16_t m_liveCalibrated[6] = {};

    std::vector<WriteItem> m_writeItems;
    size_t m_writeIndex = 0;
    bool m_writeAwaiting = false;
};

}  // namespace qrv::rilo
