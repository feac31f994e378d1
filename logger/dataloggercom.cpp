/*
 * Drives a logger through the facade interface and keeps what it learns in the link's members.
 * Open closes an earlier session, hands the port's device to the driver modules, waits until the
 * logger is ready and reads its identity; ReadBatches then copies the serial number and kind found
 * there into its records. The wait and the batch loop stop early when the cancel flag is set. Most
 * getters turn a missing facade or a failed call into zero, false or empty text, so callers need
 * no check of their own.
 */
#include "logger/dataloggercom.h"

#include "platform/com/date.h"
#include "platform/companion/runlog.h"
#include "platform/serial/port_names.h"
#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <ctime>
#include <thread>

namespace qrv::logger {

using namespace facade;

namespace {

// The driver modules find a port's device through the environment or their
// own view of the settings; a device the user named in the program's
// "SerialPorts" settings is handed to them through the environment. A value
// set by hand (not by this bridge) is left alone.
void BridgePortSetting(int port)
{
    // The map remembers what this function exported for each port, and the lock covers it together
    // with the check and the write of the variable.
    static std::mutex guard;
    static std::map<int, std::string> exported;
    std::lock_guard lock(guard);
    const std::string name = "COM" + std::to_string(port);
    const std::string path = ReadSettingString(serial::kPortSettingSection, name);
    if (path.empty())
        return;
    const std::string variable = "QRV_SERIAL_" + name;
    const char* now = std::getenv(variable.c_str());
    const auto mine = exported.find(port);
    // A value that differs from the last export was set by someone else and wins. If the user
    // changes the setting from one device to another, the variable still equals the old export and
    // is replaced.
    if (now && *now && (mine == exported.end() || mine->second != now))
        return;
    ::setenv(variable.c_str(), path.c_str(), 1);
    exported[port] = path;
}

}  // namespace

int32_t GetComPort() { return ReadSettingInt("Logger", "ComPort", 0); }

void SetComPort(int32_t index) { WriteSettingInt("Logger", "ComPort", index); }

// Gives "1234-7", and for the fourth kind with a valid start time "1234-7 @ 240305 # 14.07.09",
// that is year, month, day and then the time. The first part is copied to stem before the buffer
// is used again.
std::string CLoggerBatch::FormatBatchId() const
{
    char text[80];
    std::snprintf(text, sizeof text, "%ld-%ld", long(m_nSerial), long(m_nBatchId));
    std::string stem = text;
    CivilTime t{};
    if (m_nKind == kKindFourth && com::splitDate(m_StartTime, t)) {
        std::snprintf(text, sizeof text, " @ %02d%02d%02d # %02d.%02d.%02d", t.year % 100, t.month, t.day, t.hour,
                      t.minute, t.second);
        stem += text;
    }
    return stem;
}

CDataloggerComLink::CDataloggerComLink(com::ComPtr<IZLM_General3> facade, int32_t style)
    : m_pFacade(std::move(facade)), m_nStyle(style)
{
    m_bLoaded = m_pFacade ? 1 : 0;
    m_nLastResult = m_pFacade ? S_OK : E_FAIL;
}

// The flags are independent bits and may be combined. Note that the third argument sets the
// HYGRANT4 bit and the fourth the GLOSS bit.
int32_t CDataloggerComLink::StyleFromFeatures(bool f0, bool f1, bool f2, bool f3)
{
    return (f0 ? LOGGER_STYLE_PYROX : 0) | (f1 ? LOGGER_STYLE_HYGRANT : 0) | (f3 ? LOGGER_STYLE_GLOSS : 0) |
           (f2 ? LOGGER_STYLE_HYGRANT4 : 0);
}

void CDataloggerComLink::SetCancelFlag(const std::atomic<bool>* flag, const drivers::StopEvent* event)
{
    m_pCancel = flag;
    m_pCancelEvent = event;
    // The driver gets the event's descriptor so that it can be told of a cancel too; -1 takes it
    // away.
    if (m_pFacade)
        m_pFacade->SetGenericValue(facade::kOptionCancelEvent, event ? event->Fd() : -1);
}

// Returns true when cancelled. Without an event the thread sleeps for the full pause, and the flag
// is looked at only afterwards.
bool CDataloggerComLink::PauseUnlessCancelled(std::chrono::milliseconds pause) const
{
    if (m_pCancelEvent)
        return m_pCancelEvent->Wait(int(pause.count())) || Cancelled();
    std::this_thread::sleep_for(pause);
    return Cancelled();
}

// The facade is released without closing it: the owner closes the link first.
CDataloggerComLink::~CDataloggerComLink() = default;

int32_t CDataloggerComLink::Open(int32_t portIndex, bool forDownload, bool realTime)
{
    // Ends a session still open, so that reopening does not leave the earlier one behind in the
    // facade.
    Close();
    if (!m_pFacade)
        return m_nLastResult = E_FAIL;
    int32_t style = m_nStyle;
    if (realTime)
        style |= LOGGER_ENABLE_REALTIME;
    if (forDownload)
        style |= LOGGER_ENABLE_DOWNLOAD;
    int32_t status = 0;
    // Has to come before OpenEx, as the driver modules look up the device while opening. Port
    // indexes start at 0 and port numbers at 1, hence the added 1.
    BridgePortSetting(portIndex + 1);
    HRESULT result = m_pFacade->OpenEx(ZLM_LoggerOpenAttributes(style), portIndex + 1, &status);
    if (SUCCEEDED(result)) {
        // The outcome is narrowed step by step: no logger until the status is 1, then 1 for a
        // logger that is not ready, and 0 once its identity is read. A busy logger and a cancelled
        // wait both leave 1.
        result = kNoLoggerAnswered;
        if (status == 1) {
            result = 1;
            m_bBusy = 0;
            // A logger with this feature is not polled for readiness unless a download is wanted.
            const bool skipWait = HasFeature(11) && !forDownload;
            const ReadyWait wait = skipWait ? ReadyWait::Ready : WaitUntilReady();
            if (wait == ReadyWait::Ready) {
                ReadIdentity();
                result = 0;
            } else if (wait == ReadyWait::NoAnswer) {
                // The port opened, but no logger answers on it.
                result = kNoLoggerAnswered;
            }
            // Set for a failed or cancelled wait too, since the facade holds the port by then and
            // Close must reach it.
            m_bOpen = 1;
        }
    }
    char note[160];
    std::snprintf(note, sizeof note, "logger port COM%d (%s): result 0x%08X, status %d, kind %d, serial %d",
                  int(portIndex + 1), qrv::serial::DevicePathForPort(portIndex + 1).c_str(), unsigned(result),
                  int(status), int(m_nKind), int(m_nSerial));
    qrv::companion::NoteInRunLog(note);
    return m_nLastResult = result;
}

// Polls the status until it reaches the finished value, stops changing or the wait is cancelled. A
// changed status is read again at once and restarts the count; a repeated one is followed by a
// pause. A status that never changes ends the loop at its eleventh repeat, after ten pauses.
ReadyWait CDataloggerComLink::WaitUntilReady()
{
    m_bBusy = 0;
    int16_t last = -1;
    int unchanged = 0;
    int16_t status = 1;
    bool answered = false;
    while (status < LOGGER_FINISHED_OFFLOADING) {
        if (Cancelled())
            return ReadyWait::Cancelled;
        // A port where no status can be read has no logger on it; a read that
        // fails after real answers leaves the status as it was.
        Activity(1);
        const HRESULT read = m_pFacade->GetStatus(&status);
        Activity(0);
        // A failure before the first answer means no logger. Later failures count as an unchanged
        // status, so a lost connection also runs into the limit.
        if (FAILED(read) && !answered)
            return ReadyWait::NoAnswer;
        answered = answered || SUCCEEDED(read);
        if (status == last) {
            if (++unchanged > 10)
                break;
            if (PauseUnlessCancelled(m_PollPause))
                return ReadyWait::Cancelled;
        } else {
            last = status;
            unchanged = 0;
        }
    }
    // Computed from the last status seen, so it is set for a ready logger as well when the
    // finished value is above 0.
    m_bBusy = status > 0 ? 1 : 0;
    if (status == LOGGER_FINISHED_OFFLOADING)
        return ReadyWait::Ready;
    return ReadyWait::Busy;
}

void CDataloggerComLink::ReadIdentity()
{
    Activity(1);
    // Starts from the present values, and these are kept when the call fails.
    int32_t serial = m_nSerial;
    uint32_t word = m_nStatusWord;
    if (SUCCEEDED(m_pFacade->GetSerialNumber(&serial, &word))) {
        m_nSerial = serial;
        m_nStatusWord = word;
    }
    com::BStr name;
    if (SUCCEEDED(m_pFacade->get_strLoggerName(&name)))
        m_strName = name;
    // The tests run from the oldest kind to the newest, and a later match overrides an earlier
    // one. With none of these features the kind stays as it was.
    if (HasFeature(7))
        m_nKind = kKindFirstGen;
    if (HasFeature(8) || HasFeature(9))
        m_nKind = kKindSecondGen;
    if (HasFeature(12))
        m_nKind = kKindDewPoint;
    if (HasFeature(16))
        m_nKind = kKindFourth;
    int32_t value = 0;
    if (SUCCEEDED(m_pFacade->GetGenericValue(0, &value))) {
        m_nBattery = int16_t(value);
        // A battery below 10 percent adds the bit to the status word. This must follow the serial
        // number call above, which overwrites the whole word.
        if (m_nBattery < 10)
            m_nStatusWord |= kStatusReplaceBattery;
    }
    // The value is a whole number of days, which is the date form of DATE without a time of day.
    if (SUCCEEDED(m_pFacade->GetGenericValue(2, &value)))
        m_CalibrationDate = com::Variant::date(DATE(value));
    Activity(0);
}

int32_t CDataloggerComLink::Close()
{
    // A second call does nothing and returns 1, so callers may close without knowing the state.
    if (!m_bOpen)
        return 1;
    const HRESULT result = m_pFacade->Close();
    // Cleared even if the facade reports a failure, so the close is not tried again.
    m_bOpen = 0;
    char note[64];
    std::snprintf(note, sizeof note, "logger closed: result 0x%08X", unsigned(result));
    qrv::companion::NoteInRunLog(note);
    return result;
}

// Fills the list anew, which ends the life of pointers handed out by FindBatch. One record is
// reused for the whole run: serial number and kind are set once, the rest is overwritten by each
// details call and copied into the list.
int32_t CDataloggerComLink::ReadBatches()
{
    m_Batches.clear();
    if (!m_pFacade)
        return 0;
    CLoggerBatch record;
    record.m_nSerial = m_nSerial;
    record.m_nKind = m_nKind;
    auto readDetails = [&](bool first) {
        uint32_t id = 0, sampleTime = 0, samples = 0, probes = 0, mask = 0;
        com::BStr description;
        int16_t more = 0;
        int32_t* t = record.m_LimitTemps;
        int32_t* s = record.m_LimitTimes;
        const HRESULT r = first ? m_pFacade->GetFirstOffloadFileDetails(
                                      &record.m_StartTime, &id, &sampleTime, &samples, &probes, &mask, &description,
                                      &record.m_nLimits, &t[0], &t[1], &t[2], &t[3], &s[0], &s[1], &s[2], &s[3], &more)
                                : m_pFacade->GetNextOffloadFileDetails(
                                      &record.m_StartTime, &id, &sampleTime, &samples, &probes, &mask, &description,
                                      &record.m_nLimits, &t[0], &t[1], &t[2], &t[3], &s[0], &s[1], &s[2], &s[3], &more);
        record.m_nBatchId = int32_t(id);
        record.m_nSampleTime = int32_t(sampleTime);
        record.m_nSamples = int32_t(samples);
        record.m_nProbes = int32_t(probes);
        record.m_nProbeMask = int32_t(mask);
        record.m_bstrDescription = description;
        // Only a successful call with more equal to 1 delivers a batch; the call that ends the run
        // also writes into the record, but that content is not stored.
        return SUCCEEDED(r) && more == 1;
    };
    bool more = readDetails(true);
    while (more && !Cancelled()) {
        record.m_strName = GetLoggerText(record.m_nBatchId);
        int16_t ready = 0;
        // A failed query counts as not ready.
        record.m_nReady = SUCCEEDED(m_pFacade->IsOffloadBatchReady(uint32_t(record.m_nBatchId) | 0x80000000u, &ready))
                              ? ready
                              : 0;
        m_Batches.push_back(record);
        more = readDetails(false);
    }
    qrv::companion::NoteInRunLog("logger batches: " + std::to_string(m_Batches.size()));
    return int32_t(m_Batches.size());
}

// The pointer refers into m_Batches and lasts until the next ReadBatches. Pass null to ask only
// whether the batch exists; on false it is left untouched.
bool CDataloggerComLink::FindBatch(int32_t batchId, const CLoggerBatch** batch) const
{
    for (const CLoggerBatch& b : m_Batches) {
        if (b.m_nBatchId == batchId) {
            if (batch)
                *batch = &b;
            return true;
        }
    }
    return false;
}

std::string CDataloggerComLink::GetLoggerText(int32_t n)
{
    com::BStr text;
    if (!m_pFacade || FAILED(m_pFacade->GetLoggerTextVal(n, &text)))
        return {};
    return text;
}

// Returns false for an empty text too. When the facade call fails, text keeps its old content.
bool CDataloggerComLink::GetCalibrationText(ZLM_Calibration id, std::string& text)
{
    com::Variant value;
    if (!m_pFacade || FAILED(m_pFacade->GetCallibrationDetails(0, id, &value)))
        return false;
    CivilTime t{};
    int32_t number = 0;
    double real = 0;
    if (const com::BStr* s = value.asBstr())
        text = *s;
    else if (const DATE* d = value.asDate(); d && com::splitDate(*d, t)) {
        std::tm when{};
        // std::tm counts months from 0 and years from 1900.
        when.tm_mday = t.day;
        when.tm_mon = t.month - 1;
        when.tm_year = t.year - 1900;
        char buffer[64];
        text.assign(buffer, std::strftime(buffer, sizeof buffer, "%d %B %Y", &when));
    }
    else if (value.toInt32(number) && value.toDouble(real) && real == double(number))
        text = std::to_string(number);
    else if (value.toDouble(real))
        text = std::to_string(real);
    else
        text.clear();
    return !text.empty();
}

int32_t CDataloggerComLink::GenericValueOr0(int32_t n)
{
    int32_t value = 0;
    return m_pFacade && SUCCEEDED(m_pFacade->GetGenericValue(n, &value)) ? value : 0;
}

int32_t CDataloggerComLink::GetIntervalCount() { return GenericValueOr0(2000); }

// n starts at 0: the count sits at 2000 and the intervals follow from 2001.
int32_t CDataloggerComLink::GetInterval(int32_t n) { return GenericValueOr0(2001 + n); }

int32_t CDataloggerComLink::GetNumberOfProbes()
{
    int32_t value = 0;
    return m_pFacade && SUCCEEDED(m_pFacade->GetNumberOfProbes(&value)) ? value : 0;
}

bool CDataloggerComLink::GetFirmwareVersion(std::string& text)
{
    com::BStr version;
    if (!m_pFacade || FAILED(m_pFacade->get_strFirmwareVersion(&version)))
        return false;
    text = version;
    return true;
}

int32_t CDataloggerComLink::GetGenericValue1001() { return GenericValueOr0(1001); }

// Asks the facade on each call, and a failed query reads as not supported. It can be used before
// ReadIdentity, as Open does.
bool CDataloggerComLink::HasFeature(int n)
{
    int32_t answer = 0;
    return m_pFacade && SUCCEEDED(m_pFacade->bIsSupported(n, &answer)) && answer != 0;
}

}  // namespace qrv::logger
