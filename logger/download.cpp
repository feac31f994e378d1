// Downloading one batch into a profile file.
#include "data/documenttype.h"
#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/profilechannels.h"
#include "logger/dataloggercom.h"
#include "logger/downloadedrun.h"
#include "ui/controls/runstart.h"
#include "platform/com/date.h"
#include "platform/com/taskmem.h"
#include "platform/file/folder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace qrv::logger {

using namespace facade;

namespace {

// Used for the file extension, in BeginDownload's fallback name and its path, and for InitNew, so
// the name on disk and the document's type agree.
constexpr int kProfileType = 6;
// Fills the probes that lie below the highest recorded one but were not recorded themselves, so
// that their channel still has a reading for each sample.
constexpr ReadingWord kNoReading = ReadingWord(0x80000005u);

// Owns one array that the logger interface allocates and hands back through &p; the destructor
// frees it on whichever path leaves the scope. Use a fresh one for each call, since a second call
// writing to the same p would lose the first array. Do not copy it: both copies would free the
// same pointer.
struct TaskArray {
    void* p = nullptr;
    ~TaskArray() { com::taskFree(p); }
};

}  // namespace

// Accepts "$3$" followed by a plain name. "$3$Primer" passes; "$3$" alone fails on its length, and
// "$3$a/b", "$3$..x" and "$3$a$b" fail on the name. FinishDownload sets the link in the profile
// only after this check.
bool IsPaintTypeLink(const std::string& link)
{
    static const std::string kPrefix = "$3$";
    if (link.size() <= kPrefix.size() || link.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    const std::string name = link.substr(kPrefix.size());
    return name.find("..") == std::string::npos && name.find_first_of("/\\$") == std::string::npos;
}

// Makes a user's text usable inside a file name; the result may be empty, and BeginDownload then
// adds no suffix.
std::string SafeBatchSuffix(const std::string& suffix)
{
    std::string out;
    // The unsigned type matters: as signed chars, bytes from 0x80 up, as in UTF-8 letters, would
    // be negative and be dropped as control characters.
    for (unsigned char c : suffix) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            continue;
        out += char(c);
    }
    // Runs after the separators are gone, because dropping them can bring dots together: "./."
    // becomes ".." above and is erased here. "a...b" ends as "a.b".
    for (size_t at; (at = out.find("..")) != std::string::npos;)
        out.erase(at, 2);
    return out;
}

// Spreads one chunk over the channel arrays from row m_nDone on. The values come row by row and
// hold the enabled probes only: with mask 0x5, three channels and the values 10, 20, 11, 21,
// channel 0 gets 10, 11, channel 2 gets 20, 21 and channel 1 gets -1. m_nEnabled must not be 0, as
// it is the divisor; both callers test it first.
void CDataloggerComLink::StoreRows(CDownloadedRun& job, const int32_t* values, uint32_t count, const DATE* times,
                                   uint32_t dates)
{
    // Whole rows only: five values for two enabled probes make two rows, and the fifth is ignored.
    const uint32_t rows = count / uint32_t(job.m_nEnabled);
    if (times)
        job.m_Times.assign(job.m_nSamples + 1, 0);
    size_t next = 0;
    // Each channel has room for m_nSamples + 1 rows, so index m_nSamples is the last valid one.
    // The test keeps a logger that sends more than it announced from writing past the buffer.
    for (uint32_t r = 0; r < rows && job.m_nDone <= job.m_nSamples; ++r) {
        // Time stamps only as far as the logger sent them.
        if (times && r < dates)
            job.m_Times[job.m_nDone] = times[r];
        for (int j = 0; j < job.m_nChannels; ++j)
            job.m_Channels[j][job.m_nDone] = (job.m_nProbeMask >> j) & 1 ? values[next++] : -1;
        ++job.m_nDone;
    }
}

// Prepares the profile, waits for the logger and stores the first chunk; DownloadNextBlock then
// continues from m_nDone. Returns 0 when the wait succeeded, -1 without a connection or batch, or
// one of the kWait codes, which also goes into m_nFailures. job.m_strPath is the user's name
// suffix on entry and the full target path afterwards.
int32_t CDataloggerComLink::BeginDownload(CDownloadedRun& job, int32_t serial, int32_t batchId,
                                          const std::string& folder, std::string& fileName,
                                          const std::string& templatePath)
{
    // A name for the caller to show if the batch is not found; otherwise the batch's own stem
    // replaces it below.
    fileName = std::to_string(serial) + "-" + std::to_string(batchId) + "." + DocumentExtension(kProfileType);
    const CLoggerBatch* batch = nullptr;
    if (!m_pFacade || !FindBatch(batchId, &batch))
        return -1;
    const std::string stem = batch->FormatBatchId();
    fileName = stem;
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += stem;
    // Must be read before job.m_strPath is overwritten with the finished path. A suffix equal to
    // the stem is left out, so the name does not repeat itself.
    const std::string suffix = SafeBatchSuffix(job.m_strPath);
    if (!suffix.empty() && suffix != stem)
        path += "__" + suffix;
    path += "." + DocumentExtension(kProfileType);

    CProfileDocument& profile = job.m_Profile;
    profile.Clear();
    profile.InitNew(kProfileType, path, 0, 0, 0);
    // These loggers get the default result columns even when a template path was given.
    if (HasFeature(16) || HasFeature(12))
        CProfileChannels::AddDefaultResultColumns(profile, 1);
    else if (!templatePath.empty())
        CProfileChannels::ApplyTemplate(profile, false, -1, templatePath);
    job.m_strPath = path;
    if (job.m_pProgress)
        job.m_pProgress->SetText(path);

    // The channel count reaches up to the highest recorded probe, gaps included: mask 0x5 gives
    // enabled = 2 and channels = 3. An empty mask gives six channels with enabled = 0, and then no
    // logger values are stored.
    const int32_t mask = batch->m_nProbeMask & 0xFFF;
    int channels = 0, enabled = 0;
    for (int n = 0; n < 12; ++n) {
        if ((mask >> n) & 1) {
            ++enabled;
            channels = n + 1;
        }
    }
    if (channels == 0)
        channels = 6;
    profile.SetProbeCount(channels);
    profile.SetSampleCount(batch->m_nSamples);
    profile.SetSampleInterval(batch->m_nSampleTime);
    profile.SetDateTime(ZLM_START_RUN_DATE_TIME, batch->m_StartTime);
    profile.SetDateTime(ZLM_DOWNLOAD_DATE_TIME, com::nowLocal());
    profile.SetInfo(ZLM_METHOD_OF_FILE_CREATION, kCreatedByDownload);
    if (HasFeature(13))
        profile.SetInfo(ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE, 1);
    profile.SetInfoText(ZLM_LOGGER_SERIAL_ID, std::to_string(serial));
    profile.SetInfoText(ZLM_LOGGER_BATCH_ID, std::to_string(batchId));
    if (const DATE* calibrated = m_CalibrationDate.asDate())
        profile.SetDateTime(8, *calibrated);
    com::BStr text;
    if (SUCCEEDED(m_pFacade->get_strFirmwareVersion(&text)))
        profile.SetInfoText(ZLM_LOGGER_FIRMWARE_VERSION, text);
    text.clear();
    if (SUCCEEDED(m_pFacade->get_strLoggerName(&text)))
        profile.SetInfoText(ZLM_LOGGER_TYPE, text);
    profile.SetInfoText(ZLM_PROGRAM_TITLE, m_strProductTitle);
    profile.SetInfoText(ZLM_PROGRAM_VERSION, m_strVersionText);

    job.m_nSamples = std::max(batch->m_nSamples, 0);
    job.m_nChannels = channels;
    job.m_nEnabled = enabled;
    job.m_nProbeMask = mask;
    // One block holds all channels one after another, each m_nSamples + 1 long: with 3 channels
    // and 4 samples it has 15 entries and channel 2 starts at entry 10. m_Channels points into it,
    // so m_Buffer must not be resized while rows are still being stored or read. Rows that never
    // arrive keep the -1.
    job.m_Buffer.assign(size_t(channels) * (job.m_nSamples + 1), -1);
    for (int n = 0; n < 12; ++n)
        job.m_Channels[n] = n < channels ? job.m_Buffer.data() + size_t(n) * (job.m_nSamples + 1) : nullptr;
    job.m_nDone = 0;

    // Wait until the logger has the batch ready.
    if (job.m_pProgress)
        job.m_pProgress->SetFinished(false);
    // A logger that stops answering (switched off, unplugged) would keep this
    // wait going for ever: it ends when the answer has not moved for the time
    // limit, counting failed calls as no answer.
    int16_t status = 0;
    // Differs from the initial status of 0, so a first answer of 0 already counts as a movement.
    int16_t lastStatus = -1;
    auto lastMove = std::chrono::steady_clock::now();
    while (status < LOGGER_FINISHED_OFFLOADING) {
        const bool answered = SUCCEEDED(m_pFacade->IsOffloadBatchReady(uint32_t(batchId), &status));
        // A status of 455 shows as 45 percent. A false result means that the progress window has
        // gone, which ends the wait like a cancellation, but with its own code.
        if (answered && job.m_pProgress && !job.m_pProgress->SetPercent(status / 10)) {
            job.m_bAbandoned = true;
            return job.m_nFailures = kWaitWindowGone;
        }
        if (Cancelled()) {
            job.m_bAbandoned = true;
            return job.m_nFailures = kWaitStopped;
        }
        // The steady clock keeps a change of the system time from ending or stretching the wait.
        const auto now = std::chrono::steady_clock::now();
        if (answered && status != lastStatus) {
            lastStatus = status;
            lastMove = now;
        } else if (now - lastMove >= m_ReadyTimeLimit) {
            job.m_bAbandoned = true;
            return job.m_nFailures = kWaitTimedOut;
        }
        // No pause once the batch is ready. The pause itself reports a cancellation, so the user
        // need not wait for the next poll.
        if (status < LOGGER_FINISHED_OFFLOADING && PauseUnlessCancelled(m_PollPause)) {
            job.m_bAbandoned = true;
            return job.m_nFailures = kWaitStopped;
        }
    }

    // The first chunk.
    int32_t synch = 0;
    // synch starts at 0, so if the call does not fill it in, the batch is read as an asynchronous
    // one, with a time stamp for each row.
    m_pFacade->GetRunInformation(batchId, 1001, &synch);
    job.m_bAsynch = synch == 0;
    uint32_t count = 0, dates = 0;
    TaskArray values, times;
    int16_t flag = 0;
    HRESULT result;
    if (!job.m_bAsynch) {
        result = m_pFacade->GetFirstValueChunck(uint32_t(batchId), &count, reinterpret_cast<int32_t**>(&values.p),
                                                &flag);
    } else {
        result = m_pFacade->GetAsynchChunck(uint32_t(batchId), &count, reinterpret_cast<int32_t**>(&values.p),
                                            &dates, reinterpret_cast<DATE**>(&times.p));
        // Provisional values: only the first row of an asynchronous run becomes an ordinary
        // sample, and FinishDownload adds the others as a time-stamped block. This call delivers
        // no flag, so it is set by hand to pass the test below.
        profile.SetSampleInterval(1);
        profile.SetSampleCount(1);
        flag = 1;
    }
    if (SUCCEEDED(result)) {
        if (flag != 0 && enabled != 0) {
            const DATE* stamps = static_cast<const DATE*>(times.p);
            StoreRows(job, static_cast<const int32_t*>(values.p), values.p ? count : 0,
                      job.m_bAsynch ? stamps : nullptr, stamps ? dates : 0);
            // Only rows that were both stored and stamped count. Without stamps this is 0, which
            // also keeps the empty m_Times from being indexed.
            const int32_t stored = std::min<int32_t>(job.m_nDone, int32_t(stamps ? dates : 0));
            if (job.m_bAsynch && stored > 1) {
                // A DATE counts days, hence the 86400 seconds. The span runs from the first to the
                // last stamp, and the 0.5 rounds it to whole seconds: 29.9998 s becomes 30, and
                // the interval 30001.
                const double seconds = (job.m_Times[stored - 1] - job.m_Times[0]) * 86400.0;
                profile.SetSampleInterval(int32_t(seconds + 0.5) * 1000 + 1);
            }
        } else {
            for (int j = 0; j < channels; ++j)
                job.m_Channels[j][job.m_nDone] = -1;
        }
    }
    return 0;
}

// Fetches at most one chunk per call and returns the rows that were outstanding before it. With
// 100 samples and 99 stored, remaining is 0: this call fetches once more and then finishes. With
// 100 stored it is -1, and the call finishes without fetching. Failed fetches leave m_nDone alone,
// so the next call tries again from the same row.
int32_t CDataloggerComLink::DownloadNextBlock(CDownloadedRun& job, int32_t batchId)
{
    int32_t remaining = job.m_nSamples - job.m_nDone - 1;
    if (!job.HasBuffer() || job.IsAbandoned())
        remaining = -1;
    // A download that the user stopped (Escape, closing) or whose window has
    // gone ends here, nothing written: a logger that stopped answering would
    // otherwise hold the logger thread for every chunk's retries.
    if (remaining >= 0 && ((m_pCancel && *m_pCancel) ||
                           (job.m_pProgress && job.m_nSamples > 0 &&
                            !job.m_pProgress->SetPercent(int(int64_t(job.m_nDone) * 100 / job.m_nSamples))))) {
        job.m_bAbandoned = true;
        remaining = -1;
    }
    if (remaining >= 0) {
        uint32_t count = 0;
        TaskArray values;
        int16_t flag = 0;
        // Paired with Activity(0) below; do not return between the two.
        Activity(1);
        const HRESULT result =
            m_pFacade->GetNextValueChunck(uint32_t(batchId), &count, reinterpret_cast<int32_t**>(&values.p), &flag);
        // An empty answer counts as a failure like an error code does. A good chunk resets the
        // counter, so it holds the failures in a row.
        if (FAILED(result) || count == 0 || !values.p) {
            ++job.m_nFailures;
        } else {
            job.m_nFailures = 0;
            if (flag != 0 && job.m_nEnabled != 0) {
                StoreRows(job, static_cast<const int32_t*>(values.p), count, nullptr, 0);
            } else if (job.m_nDone <= job.m_nSamples) {
                // A chunk without usable values still takes up one row of -1, so m_nDone moves on
                // and the download can reach its end.
                for (int j = 0; j < job.m_nChannels; ++j)
                    job.m_Channels[j][job.m_nDone] = -1;
                ++job.m_nDone;
            }
        }
        Activity(0);
    }
    if (remaining == 0 || remaining == -1)
        FinishDownload(job, batchId);
    return remaining;
}

// Needs the probe count from BeginDownload. It runs after FinishDownload has entered the user's
// probe names, so the names set here replace those for channels 2 and 3.
void CDataloggerComLink::SetDewPointLayout(CProfileDocument& profile, CProbeDocument& layout, int32_t batchId)
{
    // The dew-point logger records air temperature and humidity first; the
    // fourth logger family has them the other way round.
    const bool fourth = !HasFeature(12);
    const int air = fourth ? 1 : 0;
    const int humidity = fourth ? 0 : 1;
    layout.SetLayoutValue(6, 4);
    layout.SetChannelKind(air, kReadingKindTemperature);
    layout.SetAirProbe(air, true);
    layout.SetProbeColour(air, 1, 0x3232FF);
    layout.SetAirTemperatureChannel(air, true);
    layout.SetSpecialChannel(air, true);
    layout.SetChannelKind(humidity, kReadingKindHumidity);
    layout.SetSpecialChannel(humidity, true);
    layout.SetProbeColour(humidity, 1, 0xFF3232);
    layout.SetAirProbe(humidity, true);
    layout.SetChannelKind(2, kReadingKindTemperature);
    layout.SetProbeColour(2, 1, 0);
    layout.SetChannelKind(3, kReadingKindTemperature);
    layout.SetProbeColour(3, 1, 0x40FF00);
    const int probes = profile.GetProbeCount();
    if (fourth) {
        // Surface and enclosure thermocouples: with three probes the one
        // thermocouple is the enclosure's when the back pack is connected.
        if (probes == 3) {
            int32_t backPack = 0;
            if (SUCCEEDED(m_pFacade->GetRunInformation(batchId, PYROX4_BACK_PACKCONNECTED, &backPack)))
                layout.SetProbeName(2, backPack != 0 ? "Te\u00B0" : "Ts\u00B0");
        } else {
            layout.SetProbeName(2, "Ts\u00B0");
            layout.SetProbeName(3, "Te\u00B0");
        }
    }
    // The derived dew-point and Delta-T channels follow the recorded ones.
    const int derived = (probes == 2 || probes == 3) ? probes : 4;
    layout.SetProbeColour(derived, 1, 0xFF00FF);
    layout.SetProbeEnabled(derived, true);
    layout.SetProbeEnabled(derived + 1, true);
}

// Turns the stored rows into profile readings, adds what the logger knows about the run and writes
// the file. It returns -1 in all cases; success shows only in job.m_bSaved. The progress display
// is told first, so an abandoned download ends it too, although nothing is written.
int32_t CDataloggerComLink::FinishDownload(CDownloadedRun& job, int32_t batchId)
{
    if (job.m_pProgress)
        job.m_pProgress->SetFinished(true);
    const CLoggerBatch* batch = nullptr;
    if (!FindBatch(batchId, &batch) || !job.HasBuffer() || job.IsAbandoned())
        return -1;
    CProfileDocument& profile = job.m_Profile;

    if (HasFeature(15)) {
        uint32_t count = 0;
        _AlarmData* alarms = nullptr;
        if (SUCCEEDED(m_pFacade->GetAlarmData(uint32_t(batchId), &count, &alarms)) && alarms) {
            for (uint32_t i = 0; i < count; ++i) {
                CGraphEvents event;
                event.m_Text = alarms[i].m_AlarmText;
                event.m_Start = alarms[i].m_StartTime;
                event.m_End = alarms[i].m_EndTime;
                event.m_Probe = uint16_t(alarms[i].m_RelatedProbeId);
                event.m_Code = alarms[i].m_AlarmId;
                event.m_Transient = 0;
                // Alarms of a type other than these three keep the colour class that CGraphEvents
                // starts with.
                if (alarms[i].m_Type == ALARM_IGNORE || alarms[i].m_Type == ALARM_WARNING)
                    event.m_ColourClass = 0;
                else if (alarms[i].m_Type == ALARM_ERROR)
                    event.m_ColourClass = 1;
                profile.GetEvents().push_back(event);
            }
            // The events have taken over the fields they need, so the logger's array can be
            // released here.
            com::taskDeleteArray(alarms, count);
        }
    }
    com::BStr name, description;
    int16_t temperatureMode = 0;
    m_pFacade->ReadLoggerExtra(&name, &description, &temperatureMode);

    const int32_t samples = job.m_nSamples;
    CProbeDocument* layout = profile.GetProbeDocument();
    std::vector<AsynchSample> entries;
    for (int n = 0; n < 12; ++n) {
        const bool recorded = (job.m_nProbeMask >> n) & 1;
        ReadingWord* readings = nullptr;
        if (n < job.m_nChannels && profile.AllocateProbe(n, readings) && readings) {
            const int32_t* stored = job.m_Channels[n];
            if (!job.m_bAsynch) {
                // Copies the announced number of samples, not m_nDone: rows that were not received
                // come through as -1.
                for (int32_t k = 0; k < samples; ++k)
                    readings[k] = recorded ? ReadingWord(stored[k]) : kNoReading;
            } else {
                readings[0] = recorded ? ReadingWord(stored[0]) : kNoReading;
                // Keeps the loop below within both the stored rows and the time stamps.
                const int32_t stamped = std::min<int32_t>(job.m_nDone, int32_t(job.m_Times.size()));
                if (samples >= 2 && stamped >= 2) {
                    entries.clear();
                    // Starts at 1 because row 0 is already in readings[0]. Offsets are in
                    // milliseconds, so a row 90 s after the start gets 90000; widening to 64 bits
                    // before the multiplication avoids an overflow.
                    for (int32_t k = 1; k < stamped && k < samples; ++k)
                        entries.push_back({int64_t(profile.GetSecondsSinceStart(job.m_Times[k])) * 1000,
                                           recorded ? ReadingWord(stored[k]) : kNoReading});
                    const int32_t first = profile.GetSampleAtDateTime(job.m_Times[0]);
                    const int32_t last = profile.GetSampleAtDateTime(job.m_Times[0] + 1.0);
                    profile.AddAsynchBlock(n, first, last, int32_t(entries.size()), entries.data());
                }
            }
            profile.FreeProbe(n, readings, true);
        }
        if (layout && n < job.m_nChannels) {
            layout->SetProbeEnabled(n, recorded);
            // An empty name leaves the one the layout already has.
            if (!job.m_ProbeNames[n].empty())
                layout->SetProbeName(n, job.m_ProbeNames[n]);
        }
    }
    // From here on the pointers in m_Channels are stale, so nothing below may read them. clear()
    // alone would keep the memory, hence the shrink.
    job.m_Buffer.clear();
    job.m_Buffer.shrink_to_fit();
    job.m_Times.clear();

    profile.SetInfoText(ZLM_OPERATOR_NAME, job.m_strOperator);
    for (int i = 0; i < 10; ++i)
        profile.SetDetailText(i, job.m_DetailTexts[i]);

    // The paint type the logger ran with: its cure limits become result
    // columns and cure points of the linked paint type.
    if (HasFeature(13)) {
        if (IsPaintTypeLink(job.m_strPaintTypeLink))
            profile.SetLink(1, job.m_strPaintTypeLink);
        int used = 0;
        double highest = 0, lowest = 0;
        // At most four limits are taken. Unusable ones are skipped and the rest close up: if the
        // second of three is an error reading, the first and third become cure points 0 and 1,
        // each with its own time.
        for (int i = 0; i < std::min(batch->m_nLimits, 4); ++i) {
            const ReadingWord word = ReadingWord(batch->m_LimitTemps[i]);
            if (IsErrorReading(word) || ReadingKind(word) != kReadingKindTemperature)
                continue;
            const double celsius = DecodeTemperature(word);
            if (celsius <= -50)
                continue;
            // The automatic columns go only once a usable limit is found, so a batch without one
            // keeps them. Both extremes start from that first limit; starting from 0, the lowest
            // of 160 and 200 would come out as 0.
            if (used == 0) {
                CProfileChannels::RemoveAutoResultColumns(profile);
                highest = lowest = celsius;
            }
            highest = std::max(highest, celsius);
            lowest = std::min(lowest, celsius);
            ++used;
            if (CProductDocument* paint = profile.GetLinkedProductDocument()) {
                // Raises value 3 to the points used so far, but never lowers a larger one.
                paint->SetValue(3, std::max(paint->GetValue(3), used));
                paint->SetCurePoint(used - 1, batch->m_LimitTimes[i], int32_t(word));
            }
            CProfileChannels::AddAutoResultColumn(profile, 0, -1, int32_t(word), batch->m_LimitTimes[i], 1260);
        }
        if (used > 0) {
            if (CProductDocument* paint = profile.GetLinkedProductDocument()) {
                paint->SetValue(6, int32_t(EncodeTemperature(highest)));
                paint->SetValue(5, int32_t(EncodeTemperature(lowest)));
            }
        }
    }

    profile.SetTemperatureUnit(temperatureMode);
    if (COvenDocument* oven = profile.GetOvenDocument())
        oven->SetTemperatureUnit(temperatureMode);

    const char* model = "Unknown";
    if (HasFeature(12) || HasFeature(16)) {
        // The dew-point logger's alarm limits of probes 0-3 and its Delta-T limit.
        for (int i = 0; i < 4; ++i) {
            // Each probe has three consecutive numbers: probe 2 uses 6, 7 and 8. Numbers 12 and 13
            // after the loop hold the Delta-T switch and limit. Values the logger does not supply
            // stay 0, which leaves the limit disabled.
            int32_t enabled = 0, lower = 0, upper = 0;
            m_pFacade->GetRunInformation(batchId, 3 * i, &enabled);
            m_pFacade->GetRunInformation(batchId, 3 * i + 1, &lower);
            m_pFacade->GetRunInformation(batchId, 3 * i + 2, &upper);
            CLoggerLimit limit;
            limit.m_Enabled = enabled != 0;
            limit.m_Low = ReadingWord(lower);
            limit.m_High = ReadingWord(upper);
            limit.m_Probe = i;
            profile.GetLoggerLimits().push_back(limit);
        }
        // Defaults in case the logger supplies neither value: the check is on, with a limit of
        // 3.0.
        int32_t deltaTOn = 1;
        int32_t deltaT = int32_t(EncodeTemperature(3.0));
        m_pFacade->GetRunInformation(batchId, 12, &deltaTOn);
        m_pFacade->GetRunInformation(batchId, 13, &deltaT);
        profile.SetInfo(ZLM_SHOW_LOGGER_LIMITS, 1);
        profile.SetInfo(ZLM_DELTA_T_LIMIT, deltaT);
        profile.SetInfo(ZLM_DELTA_T_CHECKED, deltaTOn);
        profile.SetInfo(ZLM_LOGGER_KIND, 1);
        if (layout)
            SetDewPointLayout(profile, *layout, batchId);
        model = "Hygrant Monitor";
    } else if (HasFeature(7) || HasFeature(8) || HasFeature(9)) {
        model = HasFeature(7) ? "Pyrox" : HasFeature(8) ? "Pyrox/215" : "Varnok 215";
        // Sample times count from where the run entered the oven.
        profile.SetOvenStartSample(int32_t(FindRunStart(profile)));
    }
    std::string loggerName;
    // The name reported by the logger in BeginDownload wins; the model chosen from the features
    // only fills a gap.
    if (!profile.GetInfoText(ZLM_LOGGER_TYPE, loggerName) || loggerName.empty())
        profile.SetInfoText(ZLM_LOGGER_TYPE, model);
    profile.SetInfoText(ZLM_PROGRAM_TITLE, m_strProductTitle);
    profile.SetInfoText(ZLM_PROGRAM_VERSION, m_strVersionText);
    if (HasFeature(16)) {
        profile.AddDerivedChannels();
        CProfileChannels::BuildLimitEvents(profile);
    }

    // A file that could not be written is no download.
    if (job.m_pFolder) {
        // The folder object already stands for the directory, so only the last part of the path is
        // used. The file is committed only after a complete write.
        const std::string name = std::filesystem::path(job.m_strPath).filename().string();
        try {
            qrv::FolderFile out(*job.m_pFolder, name);
            job.m_bSaved = profile.Write(out.file());
            if (job.m_bSaved)
                out.commit();
        } catch (const qrv::FileError&) {
            // Also needed for a FileError raised by commit, when m_bSaved is already true.
            job.m_bSaved = false;
        }
        // Takes the folder's present path, so that the recent list and the caller get the place
        // where the file now is.
        if (job.m_bSaved)
            job.m_strPath = (job.m_pFolder->currentPath() / name).string();
    } else {
        job.m_bSaved = profile.SaveAs(job.m_strPath);
    }
    if (job.m_bSaved && m_RecentSink)
        m_RecentSink(job.m_strPath, batch->m_StartTime);
    return -1;
}

}  // namespace qrv::logger
