// The one link between the program and a datalogger: owns the logger facade,
// opens it on a serial port, waits until the logger is ready, reads its
// identity and capabilities and lists the batches it holds.
//
// The link is not thread-safe on its own: every call goes through the logger
// thread (loggerthread.h), which also owns the link's cancel flag.
#pragma once

#include "data/loggerlink.h"
#include "drivers/common/stop_event.h"
#include "drivers/facade/logger.h"
#include "logger/loggerwrite.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CProfileDocument;
class CProbeDocument;

namespace qrv::logger {

using com::DATE;

class CDownloadedRun;

// The logger's serial port as a zero-based index (0 is COM1), setting
// "Logger"/"ComPort".
int32_t GetComPort();
void SetComPort(int32_t index);

// Result of Open when no logger answered on the port.
constexpr int32_t kNoLoggerAnswered = int32_t(0x800401EAu);

// Status word bits.
constexpr uint32_t kStatusReplaceBattery = 8;
constexpr uint32_t kStatusInternalError4 = 4;
constexpr uint32_t kStatusInternalError12 = 1 | 2;

// Logger kinds.
enum LoggerKind : int32_t { kKindUnknown = 0, kKindFirstGen = 1, kKindSecondGen = 2, kKindDewPoint = 3, kKindFourth = 4 };

// One batch (recorded run) stored in the logger.
class CLoggerBatch {
public:
    virtual ~CLoggerBatch() = default;
    void Copy(const CLoggerBatch& other) { *this = other; }
    const std::string& GetDescription() const { return m_bstrDescription; }
    DATE GetStartTime() const { return m_StartTime; }
    // "<serial>-<batch>", for the fourth logger kind followed by
    // " @ yymmdd # HH.MM.SS" of the start time.
    std::string FormatBatchId() const;

    DATE m_StartTime = 0;
    std::string m_bstrDescription;
    int32_t m_nBatchId = 0;
    int32_t m_nSampleTime = 0;  // milliseconds
    int32_t m_nSamples = 0;
    int32_t m_nProbes = 0;
    int32_t m_nProbeMask = 0;
    int16_t m_nReady = 0;
    int32_t m_nSerial = 0;
    int32_t m_nKind = 0;
    std::string m_strName;
    int32_t m_nLimits = 0;
    int32_t m_LimitTemps[4] = {};
    int32_t m_LimitTimes[4] = {};
};

// One alarm limit of the logger.
class CLoggerSimpleLimit {
public:
    virtual ~CLoggerSimpleLimit() = default;
    void Copy(const CLoggerSimpleLimit& other) { *this = other; }

    uint8_t m_bEnabled = 0;
    double m_dLower = 0;
    double m_dUpper = 100.0;
    std::string m_strName;
    int32_t m_nValueKind = 0;  // 0 degrees Celsius, 1 a whole number
    double m_dMinimum = 0;     // smallest value offered for the bounds
    double m_dMaximum = 0;     // largest value offered for the bounds
};

// A paint type held in the logger, with the library file it was sent from.
class CLoggerPaintType : public ::CCureSpecification {
public:
    std::string m_strFile;
    uint8_t m_bDiffers = 0;   // the library file's window differs from the logger's
    uint8_t m_bFileRead = 0;  // the library file was read
};

// The logger's settings record: read by ReadSettings (ReadSetup fills the
// clock, interval and point count), edited by the user settings wizard.
class CLoggerSettings {
public:
    virtual ~CLoggerSettings() = default;

    DATE m_LoggerClock = 0;
    std::string m_bstrPaintType;    // the logger's paint-type text (a library path)
    std::string m_bstrDescription;  // the user's description text
    int32_t m_nInterval = 0;        // hundredths of a second
    int16_t m_nTemperatureUnit = 0;
    int32_t m_nPointCount = 0;
    ::CCureSpecification m_CustomSpec;  // the cure window of the logger's setup
    DATE m_ReadTime = 0;                // the PC's clock when the record was read
    int32_t m_bSyncClock = 0;
    int32_t m_bStartStopByTime = 0;
    int32_t m_bStartStopByTemperature = 0;
    int32_t m_nStartTemperature = 0;  // reading words
    int32_t m_nStopTemperature = 0;
    DATE m_StartTime = 0;
    DATE m_StopTime = 0;
    int32_t m_nMaxPaintTypes = 0;
    int32_t m_nSelectedPaintType = -1;  // the logger's number of it, -1 none
    std::vector<CLoggerPaintType> m_PaintTypes;
    std::vector<CLoggerSimpleLimit> m_SimpleLimits;
    std::vector<std::string> m_BatchNames;
};

// The per-logger file "<serial>.ini" in the paint-type folder that names,
// in section "Files", the library file each paint type came from.
std::string PaintTypeFilePath(int32_t serial);
// The file path stored for a paint-type name; empty when none (at most 1023
// characters, as the profile-string functions give).
std::string LookUpPaintTypeFile(int32_t serial, const std::string& name);
// Stores `name` -> `path` in the logger's paint-type file, keeping every
// other line; false when the file cannot be written.
bool SavePaintTypeFile(int32_t serial, const std::string& name, const std::string& path);

// Outcome of the wait for a logger to become ready.
enum class ReadyWait { Ready, Busy, NoAnswer, Cancelled };

class CDataloggerComLink : public ::CDataloggerCom {
public:
    // `facade` may be null: the link then exists but is not loaded.
    // `style` holds the LOGGER_STYLE_* bits the program allows.
    CDataloggerComLink(com::ComPtr<facade::IZLM_General3> facade, int32_t style);
    // Creates the facade by its class name; not loaded when that fails.
    static int32_t StyleFromFeatures(bool f0, bool f1, bool f2, bool f3);
    ~CDataloggerComLink() override;

    bool IsLoaded() const { return m_bLoaded != 0; }
    bool IsOpen() const { return m_bOpen != 0; }
    // 0 open with identity read; 1 a logger answered but is not ready (the
    // link is open and must be closed); kNoLoggerAnswered when nothing
    // answered (when the port opened but no status could be read, the link
    // is open and must be closed); a negative facade result when no driver
    // could be opened. `portIndex` 0 is COM1.
    int32_t Open(int32_t portIndex, bool forDownload, bool realTime);
    // The facade's result, 1 when the link was not open.
    int32_t Close();
    // Number of batches now in m_Batches.
    int32_t ReadBatches();
    bool FindBatch(int32_t batchId, const CLoggerBatch** batch) const;
    std::string GetLoggerText(int32_t n);
    // One calibration detail of pack 0 as text: a text as it is, a date as
    // "1 March 2008", a number in decimal; false when none.
    bool GetCalibrationText(facade::ZLM_Calibration id, std::string& text);
    int32_t GetIntervalCount();
    int32_t GetInterval(int32_t n);

    // CDatalogger / CDataloggerCom
    int32_t GetSerialNumber() const override { return m_nSerial; }
    std::string GetLoggerName() const override { return m_strName; }
    int32_t GetNumberOfProbes() override;
    bool GetFirmwareVersion(std::string& text) override;
    int32_t GetGenericValue1001() override;
    bool HasFeature(int n) override;
    // Reads the settings record; the facade's results only skip steps, and a
    // failed setup read leaves everything but the emptied lists as it was.
    // Always true.
    bool ReadSettings() override;
    // What the data model uses of the record (filled by ReadSettings).
    const ::CLoggerSettings& GetSettings() const override { return m_LiveSettings; }
    // The facade's ReadLoggerSetup into the clock, interval and point count
    // (the lists emptied first); its result.
    int32_t ReadSetup(int32_t ignored = 0);
    CLoggerSettings& Settings() { return m_Settings; }
    const CLoggerSettings& Settings() const { return m_Settings; }
    // Sets the file path of a paint type from the logger's paint-type file.
    void LookUpPaintTypeFileName(CLoggerPaintType& paint) const;
    // Writes the paint type's name -> library file into that file.
    void SavePaintTypeFileName(const CLoggerPaintType& paint) const;

    // Sends the settings record to the logger, step by step, with a status
    // line each. 1 when it ran to its end, 0 when it stopped (cancelled,
    // refused before sending, or a step failed: then `progress` got the
    // error). LastWriteReport says how it ended.
    int32_t SendSettings(ISettingsWriteProgress& progress);
    const CSettingsWriteReport& LastWriteReport() const { return m_LastWrite; }
    // How long the logger may keep its write status unchanged before the
    // write counts as not confirmed (2 s in the program).
    void SetWriteConfirmLimit(std::chrono::milliseconds limit) { m_WriteConfirmLimit = limit; }

    bool IsBusy() const { return m_bBusy != 0; }
    int32_t GetLoggerKind() const { return m_nKind; }
    uint32_t GetStatusWord() const { return m_nStatusWord; }
    bool IsBatteryOk() const { return (m_nStatusWord & kStatusReplaceBattery) == 0; }
    bool IsStatusBit4Clear() const { return (m_nStatusWord & kStatusInternalError4) == 0; }
    bool AreStatusBits1And2Clear() const { return (m_nStatusWord & kStatusInternalError12) == 0; }
    int16_t GetBatteryPercent() const { return m_nBattery; }
    const com::Variant& GetCalibrationDate() const { return m_CalibrationDate; }
    int32_t GetLastResult() const { return m_nLastResult; }
    const std::vector<CLoggerBatch>& Batches() const { return m_Batches; }
    facade::IZLM_General3* Facade() const { return m_pFacade.get(); }

    // Download of one batch into a profile file. BeginDownload: 0 the first
    // chunk is stored; -1 the batch is not in the list; kWaitWindowGone or
    // kWaitStopped when the wait for the batch was given up, kWaitTimedOut
    // when the logger's answer did not move for the ready time limit (the
    // job is then abandoned). DownloadNextBlock: samples - done - 1 as it was before the
    // chunk; finishes the download itself at 0 or -1. FinishDownload writes
    // the profile (unless abandoned) and always returns -1.
    int32_t BeginDownload(CDownloadedRun& job, int32_t serial, int32_t batchId, const std::string& folder,
                          std::string& fileName, const std::string& templatePath);
    int32_t DownloadNextBlock(CDownloadedRun& job, int32_t batchId);
    int32_t FinishDownload(CDownloadedRun& job, int32_t batchId);

    // The program's title and version text written into downloaded profiles.
    void SetProductTexts(std::string title, std::string version)
    {
        m_strProductTitle = std::move(title);
        m_strVersionText = std::move(version);
    }
    // Called with each profile file written and its run's start time.
    void SetRecentDownloadSink(std::function<void(const std::string&, DATE)> sink) { m_RecentSink = std::move(sink); }

    // Called with 1 before and 0 after each facade call that talks to the
    // logger, on the thread the link runs on; none by default.
    void SetActivitySink(std::function<void(int)> sink) { m_ActivitySink = std::move(sink); }

    // Set by the logger thread: a set flag ends waits at once; the event,
    // signalled with it, is handed to the facade so that the drivers' waits
    // on this thread end too.
    void SetCancelFlag(const std::atomic<bool>* flag, const drivers::StopEvent* event = nullptr);
    // Pause between two equal status reads (200 ms in the program).
    void SetPollPause(std::chrono::milliseconds pause) { m_PollPause = pause; }
    // How long the wait for a batch goes on while the logger's answer stays
    // the same or fails (two minutes in the program: a logger reading out an earlier
    // batch first may stay at 0 % a while).
    void SetReadyTimeLimit(std::chrono::milliseconds limit) { m_ReadyTimeLimit = limit; }

    ReadyWait WaitUntilReady();

    // Live readings (livereadings.cpp). StartRealTime forgets the last
    // reading and starts the facade's live readings; StopRealTime stops
    // them; neither examines the facade's answer. ReadProbeValuesEx reads
    // the facade once into the kept values and time stamp (left as they were
    // when the logger had no new reading) and gives the facade's result.
    // ReadProbeValues reads once without a time stamp, between a start and
    // a stop of the facade's live readings: 1, or the first failing result.
    static constexpr int kLiveWords = 24;
    int32_t StartRealTime();
    int32_t StopRealTime();
    bool IsRealTimeActive() const { return m_bOpen != 0 && m_bRealTime != 0; }
    HRESULT ReadProbeValuesEx();
    int32_t ReadProbeValues();
    const int32_t* LiveValues() const { return m_LiveValues; }
    DATE GetLiveTime() const { return m_LiveTime; }

private:
    bool Cancelled() const { return m_pCancel && m_pCancel->load(); }
    // Waits `pause`, ending early on a cancel; true when cancelled.
    bool PauseUnlessCancelled(std::chrono::milliseconds pause) const;
    void Activity(int state)
    {
        if (m_ActivitySink)
            m_ActivitySink(state);
    }
    // Empties the record's lists, no paint type selected, interval and point
    // count 0.
    void ClearSetupFields();
    void ReadPaintTypes();
    void ReadSimpleLimits();
    void FillLiveSettings();
    void ReadIdentity();
    // Facade generic value n; 0 when the call fails.
    int32_t GenericValueOr0(int32_t n);
    // The probe layout of a dew-point logger's download.
    void SetDewPointLayout(CProfileDocument& profile, CProbeDocument& layout, int32_t batchId);
    void StoreRows(CDownloadedRun& job, const int32_t* values, uint32_t count, const DATE* times, uint32_t dates);

    std::vector<CLoggerBatch> m_Batches;
    int32_t m_nKind = 0;
    int32_t m_nLastResult = 0;
    int32_t m_bOpen = 0;
    int32_t m_bLoaded = 0;
    int32_t m_nSerial = 0;
    uint32_t m_nStatusWord = 0;
    int32_t m_bBusy = 0;
    int16_t m_nBattery = -1;
    com::Variant m_CalibrationDate;
    std::string m_strName;
    int32_t m_bRealTime = 0;
    int32_t m_LiveValues[kLiveWords] = {};
    DATE m_LiveTime = 0;

    CLoggerSettings m_Settings;
    ::CLoggerSettings m_LiveSettings;
    com::ComPtr<facade::IZLM_General3> m_pFacade;
    int32_t m_nStyle = 0;

    const std::atomic<bool>* m_pCancel = nullptr;
    const drivers::StopEvent* m_pCancelEvent = nullptr;
    std::chrono::milliseconds m_PollPause{200};
    std::chrono::milliseconds m_ReadyTimeLimit{120000};
    std::string m_strProductTitle;
    std::string m_strVersionText;
    std::function<void(const std::string&, DATE)> m_RecentSink;
    std::function<void(int)> m_ActivitySink;
    CSettingsWriteReport m_LastWrite;
    std::chrono::milliseconds m_WriteConfirmLimit{2000};
};

}  // namespace qrv::logger
