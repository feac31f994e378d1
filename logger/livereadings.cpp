/*
 * Runs live readings over a link owned by another thread: work is posted to the logger thread, and
 * its answers come back as plain values to the object that keeps the user-interface state. Start
 * must succeed before the idle pass does anything; each pass then either posts a read, waits, or
 * gives up on a silent logger. A session number, raised by each start and effective stop, lets
 * late answers be recognised and dropped. Failures go through the ordinary stop, so the link is
 * closed and a fed profile saved before the failure is reported.
 */
#include "logger/livereadings.h"

#include "data/srcdoc.h"
#include "logger/loggerthread.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qrv::logger {

using namespace facade;

namespace {

// Fills the reading words at each start, so values left from an earlier run are not taken for
// current ones.
constexpr int32_t kNoValue = int32_t(0x80000005u);

using LiveWords = std::array<int32_t, CDataloggerComLink::kLiveWords>;

// Carries one read's outcome between the threads by value, so the user-interface side does not
// touch the link's own buffers.
struct ReadAnswer {
    HRESULT result = S_OK;
    LiveWords values{};
    DATE time = 0;
};

}  // namespace

// --- The link's side (logger thread) ----------------------------------------------------

int32_t CDataloggerComLink::StartRealTime()
{
    m_LiveTime = 0;
    std::fill(std::begin(m_LiveValues), std::end(m_LiveValues), kNoValue);
    if (m_pFacade)
        m_pFacade->StartRealTimeReadings();
    m_bRealTime = 1;
    return 0;
}

int32_t CDataloggerComLink::StopRealTime()
{
    if (m_pFacade)
        m_pFacade->StopRealTimeReadings();
    m_bRealTime = 0;
    return 0;
}

HRESULT CDataloggerComLink::ReadProbeValuesEx()
{
    if (!m_pFacade)
        return E_FAIL;
    return m_pFacade->ReadProbeValuesEx(kLiveWords, m_LiveValues, &m_LiveTime);
}

// A single read outside live readings: real time is started and stopped around it. Success returns
// 1, not S_OK; a failed start or stop returns its HRESULT. The stored time stamp is not updated.
int32_t CDataloggerComLink::ReadProbeValues()
{
    if (!m_pFacade)
        return E_FAIL;
    HRESULT result = m_pFacade->StartRealTimeReadings();
    if (FAILED(result))
        return result;
    m_pFacade->ReadProbeValues(kLiveWords, m_LiveValues);
    result = m_pFacade->StopRealTimeReadings();
    if (FAILED(result))
        return result;
    return 1;
}

std::shared_ptr<CLiveLoggerInfo> CLiveLoggerInfo::Read(CDataloggerComLink& link)
{
    auto info = std::make_shared<CLiveLoggerInfo>();
    info->m_nSerial = link.GetSerialNumber();
    info->m_strName = link.GetLoggerName();
    info->m_nProbes = link.GetNumberOfProbes();
    info->m_bFirmware = link.GetFirmwareVersion(info->m_strFirmware);
    info->m_nInterval = link.GetGenericValue1001();
    for (int n = 0; n < 32; ++n)
        info->m_Features[size_t(n)] = link.HasFeature(n);
    link.ReadSettings();
    // Copied into the snapshot after the record has been read, so later queries need neither the
    // link nor its thread.
    info->m_Settings = link.GetSettings();
    return info;
}

// --- The user-interface side ------------------------------------------------------------

CLiveReadings::CLiveReadings(CLoggerThread& thread, QObject* parent) : QObject(parent), m_Thread(thread)
{
    m_LiveValues.fill(kNoValue);
}

// The owner keeps the logger thread alive until this is gone.
CLiveReadings::~CLiveReadings()
{
    if (m_bRealTime)
        StopLink();
}

int64_t CLiveReadings::Now() const
{
    if (m_Clock)
        return m_Clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t CLiveReadings::SilenceLimit() const
{
    if (m_nSilenceLimit > 0)
        return m_nSilenceLimit;
    // An interval of 1000 ms gives 4000, raised to 15000; 5000 ms gives 20000. A negative interval
    // counts as 0, and widening before the multiplication keeps large intervals from overflowing.
    return std::max<int64_t>(15000, 4 * int64_t(std::max(m_nInterval, 0)));
}

void CLiveReadings::Activity(int state)
{
    if (m_Activity)
        m_Activity(state);
}

bool CLiveReadings::Start(int32_t port, QObject* context, std::function<void(const StartResult&)> done)
{
    if (m_bStarting || m_bRealTime)
        return false;
    m_bStarting = true;
    // The answer compares this number with the current one; a Stop in between raises it, which
    // marks the start as abandoned.
    const uint64_t session = ++m_nSession;
    QPointer<QObject> guard(context);
    m_Thread.CallThen(
        [port](CDataloggerComLink& link) {
            StartResult r;
            r.result = link.Open(port, false, true);
            if (r.result == 0) {
                link.StartRealTime();
                r.logger = CLiveLoggerInfo::Read(link);
            } else {
                // A logger that answered but is not ready leaves the link open.
                link.Close();
            }
            return r;
        },
        this,
        [this, session, guard, done = std::move(done)](const StartResult& r) {
            if (session != m_nSession) {
                // Stopped while starting: what came up goes down again.
                if (r.result == 0)
                    StopLink();
                return;
            }
            m_bStarting = false;
            if (r.result == 0) {
                const int64_t now = Now();
                m_bRealTime = 1;
                m_bLiveValueValid = 0;
                // The first read waits a full pause after the start's answer.
                m_nNextLiveTick = now + kReadPause;
                m_LiveTime = 0;
                // Zero makes the first sample's span exceed a day, which forces a save at once.
                m_LastSaveTime = 0;
                m_LiveValues.fill(kNoValue);
                m_nInterval = r.logger ? r.logger->m_nInterval : 0;
                m_nLastNewTick = now;
                m_nLastPass = 0;
                m_bReadPending = false;
                // A start forgets the profile path, so FeedLiveProfile has to be called after this
                // point, for instance from the done callback.
                m_strProfilePath.clear();
            }
            if (guard) {
                if (done)
                    done(r);
            } else if (r.result == 0) {
                // The window that asked is gone.
                Stop();
            }
        });
    return true;
}

void CLiveReadings::FeedLiveProfile(const std::string& path) { m_strProfilePath = path; }

void CLiveReadings::StopLink()
{
    // The work captures nothing of this object, so it can still run after the destructor has
    // queued it.
    m_Thread.Post([](CDataloggerComLink& link) {
        if (link.IsRealTimeActive())
            link.StopRealTime();
        link.Close();
    });
}

void CLiveReadings::Stop()
{
    if (m_bStarting) {
        // The start's answer closes the link again.
        m_bStarting = false;
        ++m_nSession;
        return;
    }
    if (!m_bRealTime)
        return;
    m_bRealTime = 0;
    m_bLiveValueValid = 0;
    m_bReadPending = false;
    // A read still on its way now belongs to an old session and its answer is ignored.
    ++m_nSession;
    StopLink();
    // Must come before the path is cleared, because LiveDocument finds no document without it.
    SaveLiveProfile();
    m_strProfilePath.clear();
    Activity(0);
}

void CLiveReadings::Fail(int reason, int64_t value)
{
    // Stopping comes first, so receivers of the signal find live readings ended and may start them
    // again.
    Stop();
    emit Failed(reason, qint64(value));
}

CSrcDoc* CLiveReadings::LiveDocument() const
{
    if (m_strProfilePath.empty() || !m_Document)
        return nullptr;
    CSrcDoc* doc = m_Document();
    // Another document opened meanwhile is never written by the live readings.
    if (!doc || doc->GetPathName() != m_strProfilePath)
        return nullptr;
    return doc;
}

void CLiveReadings::SaveLiveProfile()
{
    if (CSrcDoc* doc = LiveDocument())
        doc->SaveToFile(doc->GetPathName());
}

int CLiveReadings::ReadProbeValuesEx()
{
    if (!m_bRealTime)
        return 0;
    const int64_t now = Now();
    // Zero means no pass has run yet. With passes at 10000 and 14000 the gap of 4000 exceeds 3000,
    // so both silence counters restart at 14000 and the delay is not blamed on the logger.
    if (m_nLastPass != 0 && now - m_nLastPass > kPassGap) {
        // The passes were held up: the logger's silence counts from here.
        m_nLastNewTick = now;
        m_nReadPosted = now;
    }
    m_nLastPass = now;
    if (m_bReadPending) {
        // A read that does not come back is a logger that does not answer.
        if (now - m_nReadPosted > SilenceLimit())
            Fail(kNoNewReading, (now - m_nLastNewTick) / 1000);
        return 0;
    }
    if (now < m_nNextLiveTick) {
        Activity(0);
        return 0;
    }
    Activity(1);
    // The pause is counted from posting, not from the answer, so a slow read does not add to it.
    m_nNextLiveTick = now + kReadPause;
    m_bReadPending = true;
    m_nReadPosted = now;
    const uint64_t session = m_nSession;
    m_Thread.CallThen(
        [](CDataloggerComLink& link) {
            ReadAnswer a;
            a.result = link.ReadProbeValuesEx();
            std::copy(link.LiveValues(), link.LiveValues() + CDataloggerComLink::kLiveWords, a.values.begin());
            a.time = link.GetLiveTime();
            return a;
        },
        this, [this, session](const ReadAnswer& a) { OnRead(session, a.result, a.values, a.time); });
    return 0;
}

void CLiveReadings::OnRead(uint64_t session, HRESULT result, const LiveWords& values, DATE time)
{
    if (session != m_nSession || !m_bRealTime)
        return;  // an answer for live readings that have stopped since
    m_bReadPending = false;
    ++m_nReadsAnswered;
    if (FAILED(result)) {
        Fail(kReadFailed, int64_t(result));
        return;
    }
    const DATE previous = m_LiveTime;
    m_LiveValues = values;
    m_LiveTime = time;
    m_bLiveValueValid = 1;
    const int64_t now = Now();
    // An unchanged or zero time stamp means no new sample: the words are kept, but nothing is
    // appended or signalled, and the silence keeps counting.
    if (time == previous || time == 0) {
        if (now - m_nLastNewTick > SilenceLimit())
            Fail(kNoNewReading, (now - m_nLastNewTick) / 1000);
        return;
    }
    m_nLastNewTick = now;
    bool save = false;
    if (CSrcDoc* doc = LiveDocument()) {
        uint32_t words[CDataloggerComLink::kLiveWords];
        std::copy(values.begin(), values.end(), words);
        if (!doc->AppendLiveReadings(time, words, CDataloggerComLink::kLiveWords)) {
            // Stopping still saves the document, with the readings appended before this one.
            Fail(kAppendFailed, 0);
            return;
        }
        // Whole seconds of readings since the last save, fractions cut off.
        const double span = time - m_LastSaveTime;
        // Rounding to milliseconds first absorbs the error of fractional days. A span of 60.999 s
        // gives 60 and does not save; 61 s does.
        const int64_t seconds = std::llround(span * 86400000.0) / 1000;
        if (span > 1.0 || seconds > kSaveSpanSeconds) {
            m_LastSaveTime = time;
            save = true;
        }
    }
    if (save)
        SaveLiveProfile();
    emit SampleArrived();
}

}  // namespace qrv::logger
