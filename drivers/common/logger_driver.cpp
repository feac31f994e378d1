#include "drivers/common/logger_driver.h"

#include "platform/serial/port_names.h"
#include "platform/text/oledate.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace qrv::drivers {
namespace {

thread_local const CLoggerDriverApp* t_workerOf = nullptr;
// Set on a worker that leaves the live mode after the stop signal: its last
// command runs with the port's own time-outs, cut short by nothing.
thread_local bool t_leavingLiveMode = false;

// The current local date and time as an automation date.
double NowAsDate()
{
    return qrv::toOleDate(qrv::localNow());
}

}  // namespace

uint8_t FrameChecksum(const uint8_t* bytes, size_t count)
{
    uint8_t sum = 0x5A;
    for (size_t i = 0; i < count; ++i)
        sum ^= bytes[i];
    return sum;
}

CLoggerDriverApp::CLoggerDriverApp(int probePacks, long readingInterval)
    : m_nProbePacks(probePacks), m_nReadingInterval(readingInterval), m_nDefaultReadingInterval(readingInterval)
{
    m_dReadings.fill(kNoReading);
}

CLoggerDriverApp::~CLoggerDriverApp()
{
    // Derived classes have stopped the workers in ExitInstance already; this
    // only guards against a class that forgot to.
    StopWorkers();
}

void CLoggerDriverApp::ExitInstance()
{
    StopWorkers();
    ClearBatchTable();
    ClosePort();
}

bool CLoggerDriverApp::OnWorkerThread() const
{
    return t_workerOf == this;
}

void CLoggerDriverApp::SetTickSource(std::function<uint64_t()> ticks)
{
    m_tickSource = std::move(ticks);
}

uint64_t CLoggerDriverApp::TickCount() const
{
    if (m_tickSource)
        return m_tickSource();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

int CLoggerDriverApp::CancelFd() const
{
    if (OnWorkerThread())
        return m_pStopEvent.Fd();
    if (t_leavingLiveMode)
        return -1;
    return m_nCancelFd;
}

bool CLoggerDriverApp::Pause(int ms)
{
    if (OnWorkerThread())
        return m_pStopEvent.Wait(ms);
    return WaitForDescriptor(CancelFd(), ms);
}

bool CLoggerDriverApp::StopRequested() const
{
    if (OnWorkerThread())
        return m_pStopEvent.IsSet();
    return DescriptorSignalled(CancelFd());
}

bool CLoggerDriverApp::IsPortOpen()
{
    std::lock_guard lock(m_csPort);
    return m_hPort.IsOpen();
}

int CLoggerDriverApp::OffloadState()
{
    return m_nOffloadState;
}

long CLoggerDriverApp::PollingInterval() const
{
    // An interval of 0 or below (set so, or a logger reporting a sample
    // interval of 0) would poll without pause or never.
    const long interval = m_nReadingInterval;
    return interval > 0 ? interval : m_nDefaultReadingInterval;
}

HRESULT CLoggerDriverApp::OpenPort(long port, long& status, bool reopen)
{
    HRESULT result = E_FAIL;
    status = 0;
    m_nPort = port;
    if (!reopen) {
        // A second Open replaces the first: its workers end before the
        // tables they use are cleared.
        if (WorkersRunning() || IsPortOpen())
            ClosePort();
        ClearLoggerState();
        ClearBatchTable();
        // Another logger may answer now: its marker answer is learnt anew.
        std::lock_guard lock(m_csPort);
        m_markerReply.clear();
        m_bOutOfSync = false;
        m_nMarkersOutstanding = 0;
    }
    OnOpening();

    const std::string path = serial::DevicePathForPort(int(port));
    {
        std::lock_guard lock(m_csPort);
        const uint32_t err = path.empty() ? serial::kErrorFileNotFound : m_hPort.Open(path);
        if (err != 0) {
            status = long(err);
            return E_FAIL;
        }
    }

    bool configured = false;
    {
        std::lock_guard lock(m_csPort);
        serial::LineSettings line;
        if (m_hPort.GetLineSettings(line)) {
            line.baudRate = kDriverBaudRate;
            line.dataBits = 8;
            line.parity = serial::Parity::None;
            line.stopBits = 1;
            if (m_hPort.SetLineSettings(line))
                configured = true;
        }
        if (!configured) {
            status = long(m_hPort.LastError());
        } else {
            serial::Timeouts current;
            if (m_hPort.GetTimeouts(current))
                m_hPort.SetTimeouts(kDriverTimeouts);
        }
    }

    if (configured) {
        if (FAILED(Identify())) {
            result = E_HANDLE;
            status = 0;
        } else {
            result = S_OK;
            status = 1;
        }
    }

    if (!reopen) {
        if (result == S_OK)
            StartWorkers();
        else
            ClosePort();
    }
    return result;
}

long CLoggerDriverApp::ClosePort()
{
    StopWorkers();
    {
        std::lock_guard lock(m_csPort);
        m_hPort.Close();
    }
    ClearLoggerState();
    return 0;
}

long CLoggerDriverApp::ReopenPort()
{
    std::lock_guard portLock(m_csPort);
    std::lock_guard readingsLock(m_csReadings);
    m_hPort.Close();
    long status = 0;
    OpenPort(m_nPort, status, true);
    return 1;
}

long CLoggerDriverApp::StartWorkers()
{
    if (WorkersRunning())
        return 1;
    m_pStopEvent.Reset();
    {
        std::lock_guard lock(m_csPort);
        m_nOffloadState = kOffloadIdle;
    }
    if (m_bOffloadEnabled)
        m_pOffloadThread = std::thread([this] {
            t_workerOf = this;
            OffloadThread();
        });
    if (m_bRealTimeEnabled) {
        {
            std::lock_guard lock(m_csReadings);
            m_bValuesWanted = false;
        }
        m_pRealTimeThread = std::thread([this] {
            t_workerOf = this;
            RealTimeThread();
        });
    }
    return 1;
}

long CLoggerDriverApp::StopWorkers()
{
    m_pStopEvent.Set();
    // Every wait of a worker ends on the stop event, so the threads end
    // promptly; they are joined in any case, never left running over the
    // port and tables that the caller is about to free.
    if (m_pOffloadThread.joinable())
        m_pOffloadThread.join();
    if (m_pRealTimeThread.joinable())
        m_pRealTimeThread.join();
    return 1;
}

long CLoggerDriverApp::SetOption(long id, long value)
{
    switch (id) {
    case kOptionRealTimeThread:
        m_bRealTimeEnabled = value != 0;
        break;
    case kOptionReadingInterval:
        m_nReadingInterval = value;
        break;
    case kOptionOffloadThread:
        m_bOffloadEnabled = value != 0;
        break;
    case kOptionCancelEvent:
        m_nCancelFd = value >= 0 ? int(value) : -1;
        break;
    default:
        break;
    }
    return 0;
}

long CLoggerDriverApp::GetOption(long id, long& value) const
{
    switch (id) {
    case kOptionRealTimeThread:
        value = m_bRealTimeEnabled ? 1 : 0;
        break;
    case kOptionReadingInterval:
        value = m_nReadingInterval;
        break;
    case kOptionOffloadThread:
        value = m_bOffloadEnabled ? 1 : 0;
        break;
    case kOptionCancelEvent:
        value = m_nCancelFd;
        break;
    default:
        break;
    }
    return 0;
}

HRESULT CLoggerDriverApp::SetGenericValue(long id, long value)
{
    HRESULT hr = E_FAIL;
    if (id >= 1000 && id <= 1999) {
        SetOption(id - 1000, value);
        return S_OK;
    }
    if (SetDriverGenericValue(id, value, hr))
        return hr;
    return E_FAIL;
}

HRESULT CLoggerDriverApp::GetGenericValue(long id, long& value)
{
    HRESULT hr = E_FAIL;
    if (id >= 1001 && id <= 1999) {
        GetOption(id - 1000, value);
        return S_OK;
    }
    if (GetDriverGenericValue(id, value, hr))
        return hr;
    return E_FAIL;
}

ReadingsSnapshot CLoggerDriverApp::TakeReadings()
{
    std::lock_guard lock(m_csReadings);
    ReadingsSnapshot s;
    s.lastError = m_hrLastReading;
    m_bValuesWanted = true;
    for (size_t i = 0; i < s.slots.size(); ++i)
        s.slots[i] = m_dReadings[i];
    m_hrLastReading = S_OK;
    return s;
}

double CLoggerDriverApp::LastReadingTime()
{
    std::lock_guard lock(m_csReadings);
    return m_dtLastReading;
}

void CLoggerDriverApp::ClearProbeSlots()
{
    for (int slot = 1; slot <= 12; ++slot)
        SetReading(slot, kNoReading);
}

bool CLoggerDriverApp::ReadLiveSlots(int first, int last, int lastCleared, const SlotRead& read)
{
    HRESULT failure = S_OK;
    for (int slot = first; slot <= last; ++slot) {
        if (StopRequested())
            return false;
        double value = 0;
        bool got = false;
        const HRESULT hr = read(slot, value, got);
        std::lock_guard lock(m_csReadings);
        m_dReadings[size_t(slot)] = kNoReading;
        if (SUCCEEDED(hr)) {
            if (got)
                m_dReadings[size_t(slot)] = value;
            continue;
        }
        m_hrLastReading = hr;
        failure = hr;
        break;
    }
    if (failure == S_OK)
        return true;
    // A cycle cut short by the stop signal leaves the port alone.
    if (StopRequested())
        return false;
    for (int slot = 1; slot <= lastCleared; ++slot)
        SetReading(slot, kNoReading);
    ReopenPort();
    return false;
}

void CLoggerDriverApp::SetReading(int slot, double value)
{
    std::lock_guard lock(m_csReadings);
    m_dReadings[size_t(slot)] = value;
}

HRESULT CLoggerDriverApp::WriteFrame(const std::vector<uint8_t>& frame)
{
    std::lock_guard lock(m_csPort);
    if (!m_hPort.IsOpen())
        return E_HANDLE;
    m_hPort.Purge(true, true);
    std::vector<uint8_t> bytes = frame;
    bytes.push_back(FrameChecksum(frame.data(), frame.size()));
    size_t written = 0;
    if (!m_hPort.Write(bytes.data(), bytes.size(), written) || written != bytes.size())
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CLoggerDriverApp::ReadReply(size_t length, long minimum, std::vector<uint8_t>& reply)
{
    std::lock_guard lock(m_csPort);
    reply.assign(length + 1, 0);
    size_t received = 0;
    if (!m_hPort.Read(reply.data(), length, received, CancelFd())) {
        reply.clear();
        return E_INVALIDARG;
    }
    const size_t needed = minimum < 0 ? length : size_t(minimum);
    if (received < needed) {
        reply.clear();
        return E_ACCESSDENIED;
    }
    reply.resize(received);
    return S_OK;
}

HRESULT CLoggerDriverApp::CheckReplyHeader(uint8_t command, const std::vector<uint8_t>& reply)
{
    if (reply.empty() || reply[0] != uint8_t(~command))
        return E_POINTER;
    return S_OK;
}

HRESULT CLoggerDriverApp::CheckReplyChecksum(const std::vector<uint8_t>& reply)
{
    if (reply.size() < 2 || FrameChecksum(reply.data(), reply.size() - 1) != reply.back())
        return E_FAIL;
    return S_OK;
}

HRESULT CLoggerDriverApp::CheckReply(uint8_t command, const std::vector<uint8_t>& reply)
{
    const HRESULT hr = CheckReplyHeader(command, reply);
    return FAILED(hr) ? hr : CheckReplyChecksum(reply);
}

std::unique_lock<std::recursive_timed_mutex> CLoggerDriverApp::LockPort()
{
    std::unique_lock lock(m_csPort, std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(20)))
        if (StopRequested())
            break;
    return lock;
}

HRESULT CLoggerDriverApp::ExchangeCommand(const std::vector<uint8_t>& frame, const ReplySpec& spec,
                                          const ReplyCheck& check, std::vector<uint8_t>& reply)
{
    std::unique_lock<std::recursive_timed_mutex> heldAcross;
    if (spec.holdPortAcrossTries) {
        heldAcross = LockPort();
        if (!heldAcross.owns_lock())
            return kStopAborted;
    }
    HRESULT hr = E_FAIL;
    for (int attempt = 0; attempt < kCommandTries; ++attempt) {
        {
            const auto lock = LockPort();
            if (!lock.owns_lock())
                return kStopAborted;
            // A line that lost its place is found again before anything is
            // sent, so that no earlier request's answer is taken for this
            // one's.
            if (m_bOutOfSync && m_hPort.IsOpen()) {
                hr = Resync();
                if (FAILED(hr))
                    return hr;
            }
            hr = WriteFrame(frame);
            if (SUCCEEDED(hr)) {
                const auto written = std::chrono::steady_clock::now();
                if (spec.pauseBeforeReadMs > 0)
                    Pause(spec.pauseBeforeReadMs);
                hr = ReadReply(spec.length, spec.minimum, reply);
                while (FAILED(hr) && spec.waitMs > 0 && !StopRequested() &&
                       std::chrono::steady_clock::now() - written < std::chrono::milliseconds(spec.waitMs))
                    hr = ReadReply(spec.length, spec.minimum, reply);
            }
            if (SUCCEEDED(hr) && spec.checkUnderPortLock && check)
                hr = check(reply);
        }
        if (SUCCEEDED(hr) && !spec.checkUnderPortLock && check)
            hr = check(reply);
        if (SUCCEEDED(hr))
            return hr;
        if (hr == E_HANDLE)
            return hr;
        // The answer did not come, came short or came damaged: it may still
        // be under way, or belong to an earlier request. The next try (or
        // the next command) first finds the line's place again; that
        // exchange takes the place of a pause. A try cut short by a stop or
        // a cancel leaves its request unanswered on the line just the same.
        {
            const auto lock = LockPort();
            m_bOutOfSync = true;
            if (lock.owns_lock() && frame == MarkerFrame())
                ++m_nMarkersOutstanding;
        }
        if (StopRequested())
            return hr;
    }
    return hr;
}

void CLoggerDriverApp::SettleLine()
{
    std::lock_guard lock(m_csPort);
    if (!m_hPort.IsOpen())
        return;
    const auto start = std::chrono::steady_clock::now();
    auto lastByte = start;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (m_hPort.BytesWaiting() > 0) {
            m_hPort.Purge(false, true);
            lastByte = now;
        } else if (now - lastByte >= std::chrono::milliseconds(kSettleQuietMs)) {
            return;
        }
        if (now - start >= std::chrono::milliseconds(kSettleLimitMs))
            return;
        if (Pause(10))
            return;
    }
}

bool CLoggerDriverApp::LineOutOfSync()
{
    return m_bOutOfSync;
}

void CLoggerDriverApp::SetMarkerReply(const std::vector<uint8_t>& reply)
{
    // A caller that cancelled while a worker held the port leaves it to be
    // learnt by the next exchange.
    const auto lock = LockPort();
    if (lock.owns_lock())
        m_markerReply = reply;
}

std::vector<uint8_t> CLoggerDriverApp::KnownMarkerReply()
{
    // Not known to a caller that cancelled while a worker held the port; its
    // exchange ends at once in any case.
    const auto lock = LockPort();
    if (!lock.owns_lock())
        return {};
    return m_markerReply;
}

bool CLoggerDriverApp::TakeWaiting(std::vector<uint8_t>& window)
{
    const long waiting = m_hPort.BytesWaiting();
    if (waiting <= 0)
        return !Pause(1);
    uint8_t buffer[512];
    size_t received = 0;
    if (!m_hPort.Read(buffer, std::min<size_t>(size_t(waiting), sizeof buffer), received))
        return false;
    window.insert(window.end(), buffer, buffer + received);
    return true;
}

size_t CLoggerDriverApp::FindMarkerReply(const std::vector<uint8_t>& window)
{
    if (!m_markerReply.empty()) {
        const auto at = std::search(window.begin(), window.end(), m_markerReply.begin(), m_markerReply.end());
        return at == window.end() ? 0 : size_t(at - window.begin()) + m_markerReply.size();
    }
    // Not known yet: two well-formed answers alike, one after the other,
    // are the markers' (no stale answer repeats itself that way).
    for (size_t i = 0; i < window.size(); ++i) {
        const size_t n = MarkerReplyLength(window.data() + i, window.size() - i);
        if (n == 0 || i + 2 * n > window.size())
            continue;
        if (std::equal(window.begin() + long(i), window.begin() + long(i + n), window.begin() + long(i + n))) {
            m_markerReply.assign(window.begin() + long(i), window.begin() + long(i + n));
            --m_nMarkersOutstanding;  // the first of the pair
            return i + 2 * n;
        }
    }
    return 0;
}

HRESULT CLoggerDriverApp::Resync()
{
    std::lock_guard lock(m_csPort);
    std::vector<uint8_t> marker = MarkerFrame();
    if (marker.empty()) {
        // Without a marker the line can only be left to go quiet.
        Pause(kRetryPauseMs);
        SettleLine();
        m_bOutOfSync = false;
        return S_OK;
    }
    marker.push_back(FrameChecksum(marker.data(), marker.size()));
    // What is waiting now is stale.
    m_hPort.Purge(false, true);
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(m_markerReply.empty() ? kResyncUnknownLimitMs : kResyncLimitMs);
    auto lastActivity = start - std::chrono::milliseconds(kMarkerRepeatMs);
    std::vector<uint8_t> window;
    size_t end = 0;
    while (end == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start >= limit)
            return E_ACCESSDENIED;
        if (now - lastActivity >= std::chrono::milliseconds(kMarkerRepeatMs)) {
            // While the answer is not known, markers go in pairs.
            const int copies = m_markerReply.empty() ? 2 : 1;
            for (int i = 0; i < copies; ++i) {
                size_t written = 0;
                if (!m_hPort.Write(marker.data(), marker.size(), written) || written != marker.size())
                    return E_INVALIDARG;
                ++m_nMarkersOutstanding;
            }
            lastActivity = now;
        }
        const size_t before = window.size();
        if (!TakeWaiting(window))
            return StopRequested() ? kStopAborted : E_INVALIDARG;
        if (window.size() != before) {
            lastActivity = std::chrono::steady_clock::now();
            end = FindMarkerReply(window);
            // Only the tail can still hold the start of the answer.
            const size_t keep = 2 * std::max<size_t>(m_markerReply.size(), 64);
            if (end == 0 && window.size() > 4 * keep)
                window.erase(window.begin(), window.end() - long(keep));
        }
    }
    --m_nMarkersOutstanding;
    window.erase(window.begin(), window.begin() + long(end));
    // The answers of markers sent before (or of a marker request that
    // failed) come right behind; they are taken off the line too.
    auto quietSince = std::chrono::steady_clock::now();
    while (m_nMarkersOutstanding > 0 &&
           std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(kMarkerDrainMs)) {
        const size_t before = window.size();
        if (!TakeWaiting(window))
            break;
        if (window.size() == before)
            continue;
        quietSince = std::chrono::steady_clock::now();
        while (const size_t more = FindMarkerReply(window)) {
            window.erase(window.begin(), window.begin() + long(more));
            --m_nMarkersOutstanding;
        }
    }
    m_nMarkersOutstanding = 0;
    m_bOutOfSync = false;
    return S_OK;
}

int CLoggerDriverApp::OffloadThread()
{
    m_nRequestedBatch = -1;
    int timeout = 1;
    for (;;) {
        if (m_pStopEvent.Wait(timeout))
            return 0;
        const int state = m_nOffloadState;
        switch (state) {
        case kOffloadIdle:
            {
                std::lock_guard lock(m_csPort);
                m_nOffloadState = kOffloadReadingHeaders;
            }
            ReadHeaders();
            {
                std::lock_guard lock(m_csPort);
                m_nOffloadState = kOffloadReadingData;
            }
            timeout = 1;
            break;
        case kOffloadReadingHeaders:
        case kOffloadReadingData:
            if (!OffloadPass()) {
                std::lock_guard lock(m_csPort);
                m_nOffloadState = kOffloadFinished;
                timeout = 500;
            }
            break;
        default:
            break;
        }
    }
}

int CLoggerDriverApp::RealTimeThread()
{
    int timeout = 100;
    {
        std::lock_guard lock(m_csReadings);
        m_dReadings.fill(kNoReading);
        m_dtLastReading = 0;
        m_hrLastReading = S_OK;
    }
    const bool entered = EnterLiveMode();
    for (;;) {
        if (m_pStopEvent.Wait(timeout))
            break;
        {
            std::lock_guard lock(m_csReadings);
            if (!m_bValuesWanted)
                continue;
            timeout = int(std::min<long>(PollingInterval(), 0x7FFFFFFF));
        }
        if (!ReadLiveValues())
            continue;
        std::lock_guard lock(m_csReadings);
        m_dtLastReading = NowAsDate();
    }
    // Leaving the live mode is the logger's last command; it runs with the
    // port's own time-outs rather than being cut short by the stop signal.
    if (entered) {
        t_workerOf = nullptr;
        t_leavingLiveMode = true;
        LeaveLiveMode();
    }
    return 0;
}

}  // namespace qrv::drivers
