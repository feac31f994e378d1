// Live readings: what the logger's probes measure now, read through the
// logger link while it is open for real time.
//
// The link's exchanges run on the logger thread; CLiveReadings is their
// user-interface side. The program's idle pass calls ReadProbeValuesEx,
// which posts one read to the logger thread at most every 1.5 s and never
// waits for it; each new sample is kept (the last 24 reading words with
// their time stamp) and, while the live profile is fed, appended to it and
// saved at the first sample and whenever more than 60 s of readings have
// passed since the last save. A read that fails, or a logger that sends no
// new reading for too long, stops the live readings, saves the live profile
// with every reading taken so far and reports what failed.
#pragma once

#include "data/loggerlink.h"
#include "logger/dataloggercom.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CSrcDoc;

namespace qrv::logger {

class CLoggerThread;

// What the live profile is built from, read from the open link on the
// logger thread, so the document can ask it on the user-interface thread
// without reaching the serial port.
class CLiveLoggerInfo : public ::CDataloggerCom {
public:
    // Reads identity, probe count, firmware, live interval, capabilities
    // and the settings record of the open link (logger thread only).
    static std::shared_ptr<CLiveLoggerInfo> Read(CDataloggerComLink& link);

    int32_t GetSerialNumber() const override { return m_nSerial; }
    std::string GetLoggerName() const override { return m_strName; }
    int32_t GetNumberOfProbes() override { return m_nProbes; }
    bool GetFirmwareVersion(std::string& text) override
    {
        text = m_strFirmware;
        return m_bFirmware;
    }
    int32_t GetGenericValue1001() override { return m_nInterval; }
    bool HasFeature(int n) override { return n >= 0 && n < 32 && m_Features[size_t(n)]; }
    // The record was read with the snapshot.
    bool ReadSettings() override { return true; }
    const ::CLoggerSettings& GetSettings() const override { return m_Settings; }

    int32_t m_nSerial = 0;
    std::string m_strName;
    int32_t m_nProbes = 0;
    std::string m_strFirmware;
    bool m_bFirmware = false;
    int32_t m_nInterval = 0;  // milliseconds
    std::bitset<32> m_Features;
    ::CLoggerSettings m_Settings;
};

class CLiveReadings : public QObject {
    Q_OBJECT

public:
    // Milliseconds of a steady clock (the system tick count).
    using Clock = std::function<int64_t()>;
    // The least pause between two reads.
    static constexpr int64_t kReadPause = 1500;
    // Readings that span more than this many whole seconds since the last
    // save are saved again.
    static constexpr int64_t kSaveSpanSeconds = 60;
    // Idle passes further apart than this were held up (a modal dialog, a
    // busy program): the silence of the logger is counted from the next one.
    static constexpr int64_t kPassGap = 3000;

    explicit CLiveReadings(CLoggerThread& thread, QObject* parent = nullptr);
    ~CLiveReadings() override;

    // The main frame's current document (null: none).
    void SetDocumentSource(std::function<CSrcDoc*()> source) { m_Document = std::move(source); }
    // The logger activity indicator (1 reading, 0 idle).
    void SetActivitySink(std::function<void(int)> sink) { m_Activity = std::move(sink); }
    void SetClock(Clock clock) { m_Clock = std::move(clock); }
    // How long the logger may send no new reading before the live readings
    // count as failed; 0 (the default) takes four live intervals, at least
    // 15 s.
    void SetSilenceLimit(int64_t ms) { m_nSilenceLimit = ms; }
    int64_t SilenceLimit() const;

    // What a start brings back: Open's result (0 when live readings run)
    // and, when they run, what the live profile is built from.
    struct StartResult {
        int32_t result = 0;
        std::shared_ptr<CLiveLoggerInfo> logger;
    };
    // Opens the link on port index `port` for real time and starts the live
    // readings, on the logger thread; `done` gets the outcome on this thread
    // (not called when `context` is gone by then). A start while one runs
    // or while live readings run does nothing and returns false.
    bool Start(int32_t port, QObject* context, std::function<void(const StartResult&)> done);
    bool IsStarting() const { return m_bStarting; }
    // From now on each new sample goes into the live profile of `document`,
    // which is saved under `path`.
    void FeedLiveProfile(const std::string& path);
    bool IsFeedingProfile() const { return !m_strProfilePath.empty(); }
    // Stops the live readings and closes the link (queued on the logger
    // thread); the live profile is saved when it was fed. Nothing while no
    // live readings run.
    void Stop();

    bool IsRealTimeActive() const { return m_bRealTime != 0; }
    bool IsRealTimeValueReady() const { return m_bRealTime != 0 && m_bLiveValueValid != 0; }
    int32_t GetLiveValue(int n) const { return n >= 0 && n < CDataloggerComLink::kLiveWords ? m_LiveValues[size_t(n)] : 0; }
    DATE GetLiveTime() const { return m_LiveTime; }
    DATE GetLastSaveTime() const { return m_LastSaveTime; }
    // Reads posted and answered so far (for the window and tests).
    int ReadsAnswered() const { return m_nReadsAnswered; }

    // The idle pass: at most one read every 1.5 s, none while one is on its
    // way; the answer is handled when it arrives.
    int ReadProbeValuesEx();

    // Why live readings stopped by themselves.
    enum FailReason : int {
        kReadFailed = 1,   // the facade's read failed; the value is its result
        kNoNewReading = 2, // no new reading; the value is the silence in seconds
        kAppendFailed = 3, // the live profile took no more readings
    };

signals:
    // Live readings stopped by a failure.
    void Failed(int reason, qint64 value);
    // A new sample arrived.
    void SampleArrived();

private:
    int64_t Now() const;
    void Activity(int state);
    void OnRead(uint64_t session, HRESULT result, const std::array<int32_t, CDataloggerComLink::kLiveWords>& values,
                DATE time);
    // The live profile when it is the main frame's current document.
    CSrcDoc* LiveDocument() const;
    void SaveLiveProfile();
    void Fail(int reason, int64_t value);
    void StopLink();

    CLoggerThread& m_Thread;
    std::function<CSrcDoc*()> m_Document;
    std::function<void(int)> m_Activity;
    Clock m_Clock;
    int64_t m_nSilenceLimit = 0;

    int32_t m_bRealTime = 0;
    int32_t m_bLiveValueValid = 0;
    int64_t m_nNextLiveTick = 0;
    std::array<int32_t, CDataloggerComLink::kLiveWords> m_LiveValues{};
    DATE m_LiveTime = 0;
    DATE m_LastSaveTime = 0;

    bool m_bStarting = false;
    bool m_bReadPending = false;
    uint64_t m_nSession = 0;
    int32_t m_nInterval = 0;
    int64_t m_nReadPosted = 0;
    int64_t m_nLastNewTick = 0;
    int64_t m_nLastPass = 0;
    int m_nReadsAnswered = 0;
    std::string m_strProfilePath;
};

}  // namespace qrv::logger
