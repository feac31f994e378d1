// The application object shared by the serial logger drivers: it owns the
// serial port, the command exchange with its two tries, the offload and
// real-time worker threads, the live readings and the driver options. A
// driver derives from it and supplies its command set, its identification
// at open and its live-value cycle.
//
// Threads: client calls arrive on one thread; the two workers run beside it.
// m_csPort serialises every command exchange and guards the offload state
// and the batch bookkeeping; m_csReadings guards the live readings. When both
// are held, m_csPort is taken first. Every wait a worker makes (pauses, serial
// reads) ends as soon as the stop event is signalled, and StopWorkers always
// joins the threads, so nothing a worker uses is freed while it still runs.
#pragma once

#include "drivers/common/stop_event.h"
#include "platform/base/hresult.h"
#include "platform/serial/serial_port.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qrv::drivers {

// Options set through generic values 1000 + id.
enum DriverOption : long {
    kOptionRealTimeThread = 0,
    kOptionReadingInterval = 1,
    kOptionOffloadThread = 2,
    // The caller's cancel event: a descriptor that becomes readable while the
    // caller wants its calls to end (-1: none). Every wait of a call made on
    // the caller's thread ends when it is signalled.
    kOptionCancelEvent = 3,
};

// States of the offload thread's batch scan.
enum OffloadState : int {
    kOffloadIdle = 0,
    kOffloadReadingHeaders = 1,
    kOffloadReadingData = 2,
    kOffloadFinished = 3,
};

constexpr int kReadingSlots = 14;
constexpr double kNoReading = -300.0;
constexpr int kCommandTries = 2;
constexpr int kRetryPauseMs = 100;
constexpr int kStopWaitMs = 10000;
// Result of an exchange or range read cut short by the stop signal.
constexpr HRESULT kStopAborted = HRESULT(0x800300FA);
// After a try whose reply did not come in time, what still arrives is
// discarded until the line has been quiet this long, so that a late reply is
// never taken for the answer to the next frame.
constexpr int kSettleQuietMs = 150;
constexpr int kSettleLimitMs = 3000;
// Resynchronisation after a failed try: how long the marker's answer is
// waited for in all, how long the line may stay silent before the marker is
// sent again, and how long the answers of further markers are waited for
// once the first has come.
constexpr int kResyncLimitMs = 4000;
// While the marker's answer is not known yet (identification at open) a
// line that does not answer is given up sooner.
constexpr int kResyncUnknownLimitMs = 1500;
constexpr int kMarkerRepeatMs = 1000;
constexpr int kMarkerDrainMs = 100;

// The port time-outs every driver uses.
constexpr serial::Timeouts kDriverTimeouts{250, 10, 750, 10, 250};
constexpr uint32_t kDriverBaudRate = 115200;

// A logger's clock as the interfaces hand it out.
struct LoggerClock {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int day = 1;
    int month = 1;
    int year = 2000;  // century × 100 + year in century
    friend bool operator==(const LoggerClock&, const LoggerClock&) = default;
};

// The checksum closing every frame and reply: 0x5A XOR all bytes before it.
uint8_t FrameChecksum(const uint8_t* bytes, size_t count);

// How one command's reply is read and when its tries end.
struct ReplySpec {
    size_t length = 0;
    long minimum = -1;              // fewest bytes accepted; -1 = all
    int pauseBeforeReadMs = 0;      // pause between the write and the read
    int waitMs = 0;                 // repeat the read until it succeeds or this time has passed since the write
    bool holdPortAcrossTries = false;
    bool checkUnderPortLock = false;
};

// Checks a reply; S_OK and S_FALSE end the tries, a failure costs one.
using ReplyCheck = std::function<HRESULT(const std::vector<uint8_t>& reply)>;

// What the client gets of the live readings (see TakeReadings).
struct ReadingsSnapshot {
    HRESULT lastError = S_OK;
    std::array<double, 13> slots{};  // slot 0 cold junction or air, 1..12 probes
};

class CLoggerDriverApp {
public:
    CLoggerDriverApp(int probePacks, long readingInterval);
    virtual ~CLoggerDriverApp();
    CLoggerDriverApp(const CLoggerDriverApp&) = delete;
    CLoggerDriverApp& operator=(const CLoggerDriverApp&) = delete;

    // Empties the batch table and closes the port. Derived classes call it
    // from their destructor, while their members still exist.
    void ExitInstance();

    HRESULT OpenPort(long port, long& status, bool reopen);
    long ClosePort();
    long ReopenPort();
    long StartWorkers();
    long StopWorkers();

    long SetOption(long id, long value);
    long GetOption(long id, long& value) const;
    HRESULT SetGenericValue(long id, long value);
    HRESULT GetGenericValue(long id, long& value);

    // Sets the wanted flag and hands out the live readings and the error of
    // the last failed cycle, which is cleared.
    ReadingsSnapshot TakeReadings();
    double LastReadingTime();

    bool IsPortOpen();
    bool WorkersRunning() const { return m_pOffloadThread.joinable() || m_pRealTimeThread.joinable(); }
    int OffloadState();

    // The clock of wake-up and keep-alive timing, in milliseconds; tests
    // replace it.
    void SetTickSource(std::function<uint64_t()> ticks);
    uint64_t TickCount() const;

    // The one exchange pattern of every command: at most two tries, each a
    // write of the frame (checksum appended) and a read of the reply under
    // m_csPort, then the check; 100 ms pause after a failed try.
    HRESULT ExchangeCommand(const std::vector<uint8_t>& frame, const ReplySpec& spec, const ReplyCheck& check,
                            std::vector<uint8_t>& reply);
    // Discards both queues, appends the checksum and writes the frame.
    HRESULT WriteFrame(const std::vector<uint8_t>& frame);
    // One read of `length` bytes; `reply` holds what was received.
    HRESULT ReadReply(size_t length, long minimum, std::vector<uint8_t>& reply);
    // First byte the complement of the command, last byte the checksum.
    static HRESULT CheckReply(uint8_t command, const std::vector<uint8_t>& reply);
    static HRESULT CheckReplyHeader(uint8_t command, const std::vector<uint8_t>& reply);
    static HRESULT CheckReplyChecksum(const std::vector<uint8_t>& reply);

    // Takes m_csPort for an exchange. A worker may hold the port through a
    // whole failed try on a silent line, so the wait for it ends on the
    // calling thread's stop or cancel: the lock is then not held.
    std::unique_lock<std::recursive_timed_mutex> LockPort();

    // True while the line has lost its place: a try failed and no marker
    // has been answered since.
    bool LineOutOfSync();

    // Waits; on a worker thread the wait ends when the workers are told to
    // stop, on the caller's thread when the caller cancels (then true is
    // returned).
    bool Pause(int ms);
    // True when the calling thread's waits are to end: a worker's because
    // the workers are told to stop, the caller's because it cancelled.
    bool StopRequested() const;

    std::recursive_timed_mutex m_csPort;
    std::recursive_mutex m_csReadings;

protected:
    // Identification after the port is set up (step of OpenPort); a failure
    // makes OpenPort return E_HANDLE.
    virtual HRESULT Identify() = 0;
    // Drops what was learnt of the logger (calibration, firmware).
    virtual void ClearLoggerState() = 0;
    // Called by every OpenPort before the device is opened.
    virtual void OnOpening() {}
    // Empties the batch table; runs only while no worker runs.
    virtual void ClearBatchTable() {}
    // Offload thread steps (batch header scan, one data pass → work left).
    virtual void ReadHeaders() {}
    virtual bool OffloadPass() { return false; }
    // Real-time thread: enter the logger's live mode when needed (true when
    // entered here), one live-value cycle, leave the live mode again.
    virtual bool EnterLiveMode() { return false; }
    // One cycle; true when it read new values (only then does the time of
    // the last reading move).
    virtual bool ReadLiveValues() = 0;
    virtual void LeaveLiveMode() {}
    // Driver-specific generic values; return false for ids the driver does
    // not know.
    virtual bool SetDriverGenericValue(long id, long value, HRESULT& hr) { return false; }
    virtual bool GetDriverGenericValue(long id, long& value, HRESULT& hr) { return false; }

    // Resynchronisation. The protocols number no requests, so after a try
    // that timed out or brought a malformed reply the line is found again
    // by a marker: a request whose answer no other request gives. Its frame
    // (without checksum); empty when the driver has none.
    virtual std::vector<uint8_t> MarkerFrame() const { return {}; }
    // Length of a well-formed marker answer at the start of `bytes`, 0 when
    // none starts there (used until the answer is known).
    virtual size_t MarkerReplyLength(const uint8_t* /*bytes*/, size_t /*available*/) const { return 0; }
    // The marker's answer as the logger gave it to an ordinary exchange,
    // and as known (empty before it is).
    void SetMarkerReply(const std::vector<uint8_t>& reply);
    std::vector<uint8_t> KnownMarkerReply();

    // Sets every probe slot (1..12) to kNoReading, one lock each.
    void ClearProbeSlots();
    // Reads the slots first..last of one live cycle: each slot becomes
    // kNoReading, then the value read (when the logger gave one). The first
    // failed read is kept for the client and ends the cycle, which then sets
    // slots 1..lastCleared to kNoReading and reopens the port. The cycle is
    // judged by its own reads only; true when all of them succeeded.
    using SlotRead = std::function<HRESULT(int slot, double& value, bool& got)>;
    bool ReadLiveSlots(int first, int last, int lastCleared, const SlotRead& read);
    void SetReading(int slot, double value);

    // State of the application object (guarded as noted in the class text).
    std::atomic<long> m_nRequestedBatch{-1};
    serial::SerialPort m_hPort;
    bool m_bValuesWanted = false;
    std::atomic<int> m_nOffloadState{kOffloadIdle};
    std::string m_strLoggerName;  // under m_csPort
    // Written by the identification (client thread at open, real-time thread
    // when it reopens the port), read by both.
    std::atomic<int> m_nFirmwareMajor{-1};
    std::atomic<int> m_nFirmwareMinor{0};
    std::atomic<int> m_nProbePacks;
    std::atomic<long> m_nReadingInterval;
    // The polling interval used while the option or the logger gives none.
    const long m_nDefaultReadingInterval;
    std::atomic<bool> m_bOffloadEnabled{true};
    std::atomic<bool> m_bRealTimeEnabled{true};
    std::atomic<int> m_nCancelFd{-1};
    long m_nPort = 0;
    std::thread m_pOffloadThread;
    std::thread m_pRealTimeThread;
    StopEvent m_pStopEvent{true};
    double m_dtLastReading = 0;
    std::array<double, kReadingSlots> m_dReadings;
    HRESULT m_hrLastReading = S_OK;

private:
    int OffloadThread();
    int RealTimeThread();
    bool OnWorkerThread() const;
    // The descriptor that ends the calling thread's waits (-1: none).
    int CancelFd() const;
    // Discards what arrives until the line has been quiet (see kSettleQuietMs).
    void SettleLine();
    // Sends the marker and discards everything up to its answer (and the
    // answers of markers still under way); fails when no answer came within
    // kResyncLimitMs. Runs under m_csPort.
    HRESULT Resync();
    // Appends what is waiting on the line to `window` (at most `limit`
    // bytes waiting are taken); false when the wait was stopped.
    bool TakeWaiting(std::vector<uint8_t>& window);
    // Where the marker's answer ends in `window` (0 when it is not there);
    // learns the answer from two identical ones in a row while unknown.
    size_t FindMarkerReply(const std::vector<uint8_t>& window);

    // Set under m_csPort, except by an exchange cut short while waiting for
    // the port.
    std::atomic<bool> m_bOutOfSync{false};
    // Under m_csPort.
    std::vector<uint8_t> m_markerReply;
    int m_nMarkersOutstanding = 0;
    long PollingInterval() const;

    std::function<uint64_t()> m_tickSource;
};

}  // namespace qrv::drivers
