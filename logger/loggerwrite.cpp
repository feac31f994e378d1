// Sending the settings record to the logger. Every name is cut and checked
// before the first call; a step the logger does not take (a failed call or a
// driver's refusal) ends the sequence as a failure with a status line naming
// the step, and the paint-type count is put back to what was really sent.
#include "logger/curespec.h"
#include "logger/dataloggercom.h"
#include "logger/loggerwrite.h"
#include "platform/com/date.h"
#include "platform/text/cp1252.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <thread>

namespace qrv::logger {

using namespace facade;

namespace {

// Write status of a logger that has taken its settings.
constexpr int16_t kWriteReady = LOGGER_FINISHED_WRITTING;

// The string table comes first and `english` steps in only when it has no text for `id`, so a
// missing entry still gives a readable line. The fallback is also used as a format string by
// Printf, so it must take the same arguments as the table's text.
std::string Text(int id, const char* english)
{
    std::string text = LoadResourceString(id);
    return text.empty() ? std::string(english) : text;
}

// The result holds at most 2047 bytes, as vsnprintf cuts longer text and ends it with a zero. A
// formatting error gives an empty string. Arguments must be plain C values, hence the c_str() and
// int() at the calls.
std::string Printf(const std::string& format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format.c_str(), args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer);
}

// Characters the logger's 8-bit texts can hold: code page 1252 without the
// control characters.
bool LoggerCanHold(const std::string& text)
{
    if (!fitsCp1252(text))
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass this test because they belong to multi-byte UTF-8 characters,
        // which fitsCp1252 has already looked at.
        if (b < 0x20 || b == 0x7F)
            return false;
        // U+0080..U+009F, the C1 controls.
        if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return false;
    }
    return true;
}

}  // namespace

// Steps from lead byte to lead byte, so a multi-byte character is never split. Cutting "Größe" to
// 3 characters passes 1 + 1 + 2 bytes and returns the 4 bytes of "Grö". A stray continuation byte
// counts as one character of one byte.
std::string CutToCharacters(const std::string& text, size_t count)
{
    size_t at = 0, characters = 0;
    while (at < text.size() && characters < count) {
        const auto lead = static_cast<unsigned char>(text[at]);
        at += lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        ++characters;
    }
    // A sequence broken off at the end of the text can carry `at` past the last byte, hence the
    // limit.
    return text.substr(0, std::min(at, text.size()));
}

// Works on the record in place and stops at the first name that fails, so the names before it stay
// cut. Each name is cut before it is checked: a bad character beyond the length limit is dropped
// and does not stop the write.
std::string PrepareSettingsForWrite(CLoggerSettings& s)
{
    s.m_bstrDescription = CutToCharacters(s.m_bstrDescription, kDescriptionLength);
    if (!LoggerCanHold(s.m_bstrDescription))
        return Printf(Text(IDS_WRITE_BAD_DESCRIPTION, "The description '%s' has characters the logger cannot hold."),
                      s.m_bstrDescription.c_str());
    for (CLoggerPaintType& paint : s.m_PaintTypes) {
        paint.m_Name = CutToCharacters(paint.m_Name, kPaintTypeNameLength);
        if (!LoggerCanHold(paint.m_Name))
            return Printf(Text(IDS_WRITE_BAD_PAINT_NAME, "The Paint-Type name '%s' has characters the logger cannot hold."),
                          paint.m_Name.c_str());
    }
    for (std::string& name : s.m_BatchNames) {
        name = CutToCharacters(name, kBatchNameLength);
        if (!LoggerCanHold(name))
            return Printf(Text(IDS_WRITE_BAD_BATCH_NAME, "The batch name '%s' has characters the logger cannot hold."),
                          name.c_str());
    }
    return {};
}

// Records the paint's file under the serial number and the name as cut for the logger.
// SetPaintInformation carries no file name, so SendSettings calls this for each paint type the
// logger has accepted.
void CDataloggerComLink::SavePaintTypeFileName(const CLoggerPaintType& paint) const
{
    SavePaintTypeFile(m_nSerial, paint.m_Name, paint.m_strFile);
}

// Runs on the thread that owns the link and reports through `progress` as it goes. Returns 1 when
// the sequence reaches its end and 0 after a failure. A cancel found between two steps returns 0
// at once, without the warnings that `end` would show. Settings sent before a stop stay in the
// logger; only the paint-type count is put back.
int32_t CDataloggerComLink::SendSettings(ISettingsWriteProgress& progress)
{
    // A fresh report, so nothing of an earlier write shows up in this one.
    m_LastWrite = CSettingsWriteReport();
    CSettingsWriteReport& report = m_LastWrite;
    CLoggerSettings& s = m_Settings;
    IZLM_General3* f = m_pFacade.get();

    auto status = [&](const std::string& line) {
        report.m_Lines.push_back(line);
        progress.StatusLine(line);
    };
    // Asking also records the cancel in the report, so a caller that gets true only has to leave.
    auto cancelled = [&] {
        if (!progress.IsCancelRequested())
            return false;
        report.m_bCancelled = true;
        return true;
    };
    // Records and shows the error but does not end the sequence; the caller must still return.
    auto fail = [&](const std::string& text) {
        report.m_bFailed = true;
        report.m_strError = text;
        progress.ReportError(text);
    };

    if (!f) {
        fail(Text(1372, "Logger communication error."));
        return 0;
    }
    // The minimum is written into the record itself, so what is kept agrees with what is sent: an
    // interval of 50 becomes 100 in both.
    if (s.m_nInterval < 100)
        s.m_nInterval = 100;
    int32_t flag = 1;

    // The clock to send: the PC's, or the logger's own running on.
    const DATE now = com::nowLocal();
    // Without synchronising, the logger's clock is advanced by the PC time that has passed since
    // it was read. A clock that showed 10:00 when the PC showed 10:05 is sent as 10:15 once the PC
    // shows 10:20, so its offset is kept.
    const DATE clock = s.m_bSyncClock ? now : s.m_LoggerClock + (now - s.m_ReadTime);

    const bool cap2 = HasFeature(2), cap5 = HasFeature(5), cap6 = HasFeature(6), cap13 = HasFeature(13),
               cap14 = HasFeature(14), cap18 = HasFeature(18);
    // The first 2 steps are the units and the setup, the last 2 the start mode and the confirmed
    // end. All batch names together count as one step, while paint types and limits count singly:
    // three paint types and two limits alone give 2 + 3 + 2 + 2 = 9. A new step in the sequence
    // needs its share here.
    int range = 2;
    range += cap6 && s.m_bStartStopByTemperature ? 1 : 0;
    range += cap5 && s.m_bStartStopByTime ? 1 : 0;
    range += cap13 && s.m_nMaxPaintTypes >= 1 ? int(s.m_PaintTypes.size()) : 0;
    range += cap14 ? int(s.m_SimpleLimits.size()) : 0;
    range += cap18 ? 1 : 0;
    range += 2;
    (void)cap2;

    if (cancelled())
        return 0;

    // Every name is cut to its length and checked before anything is sent.
    const std::string problem = PrepareSettingsForWrite(s);
    // The reason goes out as a status line and again in the error text, where a second line adds
    // that the logger is unchanged.
    if (!problem.empty()) {
        status(problem);
        fail(problem + "\n" + Text(IDS_WRITE_NOTHING_SENT, "Nothing was sent to the logger."));
        return 0;
    }

    Activity(2);
    // Its destructor calls Activity(0) on every return from here on, cancels included. The returns
    // above come before Activity(2) and need no such call.
    struct IndicatorOff {
        CDataloggerComLink* link;
        ~IndicatorOff() { link->Activity(0); }
    } indicatorOff{this};

    status(Text(1374, "Setting logger temperature mode"));
    progress.ResetProgress(range);

    // A step's result: 0 goes on; anything else ends the sequence, with the
    // step's own line and the error text.
    HRESULT result = S_OK;
    // Returns true when the caller must stop. Negative results are failed calls and positive ones
    // are refusals by the driver: 3 gives "(answer 3)", while 0x80004005 is shown as an error
    // code. The cancel is asked first, so a step broken off by the user leaves neither a status
    // line nor an error.
    auto failed = [&](HRESULT hr, const std::string& line) {
        result = hr;
        if (hr == S_OK)
            return false;
        // A step cut short by Cancel is no failure of the logger.
        if (cancelled())
            return true;
        report.m_nResult = hr;
        status(line);
        if (hr < 0) {
            // E_INVALIDARG and E_ACCESSDENIED get the general communication text, without a code.
            if (hr == HRESULT(0x80070057) || hr == HRESULT(0x80070005))
                fail(Text(1372, "Logger communication error."));
            else
                fail(Printf(Text(1373, "Logger communications failure error 0x%x"), unsigned(hr)));
        } else {
            fail(Printf(Text(IDS_WRITE_REFUSED, "The logger did not take the settings (answer %d)."), int(hr)));
        }
        return true;
    };
    // Warnings gathered before a failure are still shown, joined into one text.
    auto end = [&] {
        if (!report.m_Warnings.empty()) {
            std::string text = "Warning:\n\n";
            for (const std::string& w : report.m_Warnings)
                text += "    " + w + "\n";
            text += "\n";
            progress.ShowWarnings(text);
        }
        return report.m_bFailed ? 0 : flag;
    };

    // Units with the texts. The driver's 1 is a refusal of the units only.
    result = f->WriteLoggerExtra(com::BStr(s.m_bstrDescription), com::BStr(s.m_bstrPaintType), s.m_nTemperatureUnit);
    // A failed call ends here before the bar moves. Results of 0 and above go on to the tests
    // below.
    if (result < 0) {
        failed(result, Text(1396, "Logger failed to set temperature units."));
        return end();
    }
    progress.StepProgress();
    // The 1 must be caught before `failed` sees it, since `failed` ends the sequence on anything
    // but 0.
    if (result == 1)
        status(Text(1395, "Warning: Logger failed to set temperature units."));
    else if (result != S_OK && failed(result, Text(1396, "Logger failed to set temperature units.")))
        return end();
    result = S_OK;

    status(Text(1375, "Setting interval time"));
    {
        // Four times followed by four temperatures, so point i lies in words[i] and words[4 + i].
        // All eight are passed whatever the point count, and the temperatures lose any fraction in
        // the cast.
        int32_t words[8];
        for (int i = 0; i < 4; ++i) {
            words[i] = s.m_CustomSpec.m_Times[i];
            words[4 + i] = int32_t(s.m_CustomSpec.m_Temperatures[i]);
        }
        if (failed(f->WriteLoggerSetup(s.m_bSyncClock, clock, s.m_nInterval, s.m_CustomSpec.m_PointCount, 8, words),
                   Text(IDS_WRITE_SETUP_FAILED, "Failed to set interval time and clock.")))
            return end();
    }
    progress.StepProgress();

    if (cap6 && s.m_bStartStopByTemperature) {
        status(Text(1376, "Setting Start/Stop temperature"));
        // The record keeps these limits as encoded reading words; the driver is given decoded
        // temperatures.
        if (failed(f->PutStartStopTemp(DecodeTemperature(ReadingWord(uint32_t(s.m_nStartTemperature))),
                                       DecodeTemperature(ReadingWord(uint32_t(s.m_nStopTemperature)))),
                   Text(IDS_WRITE_START_TEMP_FAILED, "Failed to set Start/Stop temperature.")))
            return end();
        progress.StepProgress();
    }
    if (cap5 && s.m_bStartStopByTime) {
        status(Text(1377, "Setting start time"));
        if (failed(f->PutStartStopTime(s.m_StartTime, s.m_StopTime),
                   Text(IDS_WRITE_START_TIME_FAILED, "Failed to set start time.")))
            return end();
        progress.StepProgress();
    }

    if (cap18) {
        for (size_t i = 0; i < s.m_BatchNames.size(); ++i) {
            const std::string& name = s.m_BatchNames[i];
            status(Printf(Text(1421, "Sending batch name '%s'"), name.c_str()));
            // Batch names are numbered from 0 here, unlike the paint types below, which start at
            // 1.
            if (failed(f->SetLoggerTextValue(int32_t(i), com::BStr(name)),
                       Printf(Text(IDS_WRITE_BATCH_NAME_FAILED, "Failed to send batch name '%s'."), name.c_str())))
                return end();
        }
        progress.StepProgress();
        // This call with index -1 and an empty text follows the last name, and is made even when
        // the list is empty. A name that fails ends the sequence before it.
        if (failed(f->SetLoggerTextValue(-1, com::BStr()),
                   Printf(Text(IDS_WRITE_BATCH_NAME_FAILED, "Failed to send batch name '%s'."), "")))
            return end();
    }

    if (cap13) {
        if (cancelled())
            return 0;
        // With no room for paint types, neither the list nor the selection is sent.
        if (s.m_nMaxPaintTypes >= 1) {
            // Paint types beyond the logger's maximum are left out: of 12 in the record and a
            // maximum of 8, the first 8 are taken.
            const int32_t n = std::min<int32_t>(int32_t(s.m_PaintTypes.size()), s.m_nMaxPaintTypes);
            if (failed(f->put_CurrentNumberOfPaintTypes(n),
                       Text(IDS_WRITE_PAINT_COUNT_FAILED, "Failed to send the number of Paint-Types.")))
                return end();
            // The number the next accepted paint type gets. It moves on only after a success, so
            // ignored entries leave no gap: if the second of three is invalid, the third is sent
            // as number 2.
            int32_t number = 1;
            // The logger's count is put back to the paint types really sent
            // when the list stops part way, so it never names a half-sent one.
            auto keepSent = [&] {
                // The result is not looked at, because the sequence is already ending with its own
                // outcome. If five were announced and the write stops after two were accepted,
                // `number` is 3 and the count becomes 2.
                if (number - 1 != n)
                    f->put_CurrentNumberOfPaintTypes(number - 1);
            };
            for (int32_t i = 1; i <= n; ++i) {
                if (cancelled()) {
                    keepSent();
                    return 0;
                }
                const CLoggerPaintType& paint = s.m_PaintTypes[size_t(i - 1)];
                if (IsValidCure(paint)) {
                    const int32_t* t = paint.m_Times;
                    const auto* c = paint.m_Temperatures;
                    const HRESULT hr =
                        f->SetPaintInformation(number, com::BStr(paint.m_Name), paint.m_PointCount, t[0], t[1], t[2],
                                               t[3], int32_t(c[0]), int32_t(c[1]), int32_t(c[2]), int32_t(c[3]));
                    // The file name is recorded and the number moved on only once the logger has
                    // accepted the paint type.
                    if (hr == S_OK) {
                        SavePaintTypeFileName(paint);
                        ++number;
                        progress.StepProgress();
                        status(Printf(Text(1379, "Setting Paint-Type '%s'"), paint.m_Name.c_str()));
                    } else {
                        // The result is not 0 here, so `failed` returns true in every case and its
                        // answer needs no test.
                        failed(hr, Printf(Text(1391, "Failed to send Paint-Type '%s'"), paint.m_Name.c_str()));
                        keepSent();
                        return end();
                    }
                } else {
                    // An invalid cure does not stop the write. It still moves the bar, and its
                    // line is shown again with the warnings at the end.
                    progress.StepProgress();
                    const std::string line = Printf(Text(1380, "Ignoring invalid Paint-Type '%s'"), paint.m_Name.c_str());
                    status(line);
                    report.m_Warnings.push_back(line);
                }
            }
            const int32_t sent = number - 1;
            // True only when entries were ignored, since a failure or cancel has left the loop
            // already. Three announced with one invalid gives 2, which replaces the 3 sent before.
            if (sent != n) {
                if (failed(f->put_CurrentNumberOfPaintTypes(sent),
                           Text(IDS_WRITE_PAINT_COUNT_FAILED, "Failed to send the number of Paint-Types.")))
                    return end();
                progress.StepProgress();
            }
            status(Text(1381, "Setting selected Paint-Type"));
            // Failing to set the selection is only a warning, and the write goes on.
            if (FAILED(f->SetGenericValue(1, s.m_nSelectedPaintType)))
                report.m_Warnings.push_back("Failed to set Active cure specification.");
        }
    }

    if (cap14) {
        for (size_t i = 0; i < s.m_SimpleLimits.size(); ++i) {
            if (cancelled())
                return 0;
            const CLoggerSimpleLimit& limit = s.m_SimpleLimits[i];
            const HRESULT hr = f->SetSimpleLimit(int32_t(i), limit.m_bEnabled, limit.m_dLower, limit.m_dUpper);
            if (failed(hr, Printf(Text(1393, "Failed to set Setting Limit %d."), int(i))))
                return end();
            com::Variant name;
            std::string text;
            // The limit's name is read back just for the status line. If the logger gives none,
            // the position counted from 1 is shown, so index 0 appears as "1".
            if (SUCCEEDED(f->get_SimpleLimitAttribute(int32_t(i), 1, &name)) && name.asBstr())
                text = *name.asBstr();
            else
                text = Printf("%ld", long(i) + 1);
            status(Printf(Text(1382, "Setting Limit '%s'"), text.c_str()));
            progress.StepProgress();
        }
    }

    if (cancelled())
        return 0;
    {
        // Time goes before temperature: with both switches on, 1 is sent.
        const int32_t mode = s.m_bStartStopByTime ? 1 : s.m_bStartStopByTemperature ? 2 : 0;
        if (failed(f->SetGenericValue(2, mode), Text(IDS_WRITE_START_MODE_FAILED, "Failed to set the start mode.")))
            return end();
        progress.StepProgress();
    }
    // Everything has been sent by now, so a cancel from here on only gives up waiting for the
    // confirmation.
    if (cancelled())
        return 0;

    // The logger is ready again when its write status reads 1000; the
    // first-generation logger counts up to it while it writes, so the wait
    // ends only when the status stands still for the whole limit.
    status(Text(1383, "Wait for logger re-initialization"));
    {
        int16_t state = -1, last = -1;
        auto deadline = std::chrono::steady_clock::now() + m_WriteConfirmLimit;
        for (;;) {
            const HRESULT hr = f->GetWriteLoggerStatus(&state);
            if (FAILED(hr)) {
                failed(hr, Text(IDS_WRITE_STATUS_FAILED, "Failed to read the logger's write status."));
                return end();
            }
            if (state == kWriteReady)
                break;
            // Each new value starts the limit afresh. With a limit of 5 seconds, a status that
            // changes every second can go on for minutes, while one that stays at 400 ends the
            // wait after 5 seconds.
            if (state != last) {
                last = state;
                deadline = std::chrono::steady_clock::now() + m_WriteConfirmLimit;
            }
            if (cancelled())
                return 0;
            // Tested after the status, so a logger that becomes ready in the last read still
            // counts as confirmed.
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (state != kWriteReady) {
            flag = 0;
            // Milliseconds rounded up to whole seconds: 2500 gives 3 and 5000 gives 5.
            const long seconds = long((m_WriteConfirmLimit.count() + 999) / 1000);
            status(Printf(Text(1394, "Warning: Logger status still not zero after %d seconds."), int(seconds)));
            fail(Text(IDS_WRITE_NOT_CONFIRMED, "The logger did not confirm that it took the settings."));
            return end();
        }
    }
    status(Text(1384, "Successfully sent setup."));
    progress.StepProgress();
    return end();
}

}  // namespace qrv::logger
