// Sending the settings record over a scripted facade: the order and
// arguments of the writes, what the logger's refusals and failures make of
// the run (a failure with the step named, never the success line), names cut
// and checked before anything is sent, the paint-type count kept to what was
// sent, the wait for the logger's write status, cancelling, and the
// per-logger paint-type file with names that would break its lines.
#include "logger/dataloggercom.h"
#include "logger/loggerwrite.h"
#include "platform/com/date.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "tests/logger/scripted_facade.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

using namespace qrv;
using namespace qrv::logger;
using qrv::logger_test::ScriptedFacade;

// Drives CDataloggerComLink::SendSettings against a facade that records each write as text and
// answers with scripted results. The fixture opens a link with a sendable record; a test changes
// the record, the supported features or the answers, runs the send, and compares the recorded
// calls, the progress lines and the write report. The recorders keep adding to their lists, so a
// test that sends twice clears what it wants to look at afresh. Settings and paint-type files go
// to a temporary folder, which the last tests read back.
QRV_COM_MODULE()

namespace {

namespace fs = std::filesystem;

// Puts all lines into one text, so a test can search for a fragment without knowing which line
// holds it, and can print the whole run on a failure.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

// Every write the sequence makes is written to `calls`; `results` gives the
// answer of a call by its name (the first entry for its first call, ...;
// the last entry repeats).
class WriteFacade : public ScriptedFacade {
public:
    std::vector<std::string> calls;
    std::map<std::string, std::deque<HRESULT>> results;
    // Must hold at least one entry, as GetWriteLoggerStatus reads the front unchecked. The single
    // 1000 makes the logger ready at the first read.
    std::deque<int16_t> writeStatus{1000};
    int writeStatusReads = 0;
    int32_t paintCount = 0;
    std::function<void()> onCall;

    // The call is recorded before its answer is chosen, so refused calls are in the list too. A
    // name without scripted results gets S_OK. With {S_OK, 1} the first call succeeds and all
    // later ones of that name get 1.
    HRESULT Answer(const std::string& name, const std::string& args)
    {
        calls.push_back(name + "(" + args + ")");
        // Runs after the call is recorded, so a hook finds the current call in calls.back(), and
        // before the result is looked up, so it can still change the answer.
        if (onCall)
            onCall();
        auto it = results.find(name);
        if (it == results.end() || it->second.empty())
            return S_OK;
        const HRESULT hr = it->second.front();
        if (it->second.size() > 1)
            it->second.pop_front();
        return hr;
    }
    HRESULT WriteLoggerExtra(const BStr& name, const BStr& description, int16_t mode) override
    {
        return Answer("WriteLoggerExtra", std::string(name) + "," + std::string(description) + "," + std::to_string(mode));
    }
    HRESULT WriteLoggerSetup(int32_t valid, DATE, int32_t interval, int32_t points, int32_t n, int32_t* words) override
    {
        // The clock argument is left out of the text, since it differs from run to run and would
        // spoil an exact comparison.
        std::string args = std::to_string(valid) + "," + std::to_string(interval) + "," + std::to_string(points) + "," +
                           std::to_string(n);
        // Eight words are read whatever n says, so the caller's array must hold at least eight.
        for (int i = 0; i < 8; ++i)
            args += "," + std::to_string(words[i]);
        return Answer("WriteLoggerSetup", args);
    }
    HRESULT PutStartStopTemp(double start, double stop) override
    {
        // The conversion to int drops fractions: 45.9 would be recorded as 45. Tests that compare
        // this text should use whole numbers.
        return Answer("PutStartStopTemp", std::to_string(int(start)) + "," + std::to_string(int(stop)));
    }
    HRESULT PutStartStopTime(DATE start, DATE stop) override
    {
        return Answer("PutStartStopTime", std::to_string(start) + "," + std::to_string(stop));
    }
    HRESULT SetLoggerTextValue(int32_t n, const BStr& text) override
    {
        return Answer("SetLoggerTextValue", std::to_string(n) + "," + std::string(text));
    }
    HRESULT put_CurrentNumberOfPaintTypes(int32_t n) override
    {
        const HRESULT hr = Answer("put_CurrentNumberOfPaintTypes", std::to_string(n));
        // A refused count leaves the earlier one standing, so paintCount is what the logger itself
        // would hold.
        if (hr == S_OK)
            paintCount = n;
        return hr;
    }
    HRESULT SetPaintInformation(int32_t id, const BStr& name, int32_t points, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t, int32_t, int32_t) override
    {
        return Answer("SetPaintInformation", std::to_string(id) + "," + std::string(name) + "," + std::to_string(points));
    }
    HRESULT SetGenericValue(int32_t item, int32_t value) override
    {
        return Answer("SetGenericValue", std::to_string(item) + "," + std::to_string(value));
    }
    HRESULT SetSimpleLimit(int32_t id, int32_t enabled, double lower, double upper) override
    {
        return Answer("SetSimpleLimit", std::to_string(id) + "," + std::to_string(enabled) + "," +
                                            std::to_string(int(lower)) + "," + std::to_string(int(upper)));
    }
    HRESULT get_SimpleLimitAttribute(int32_t id, int32_t attribute, Variant* value) override
    {
        // Limit 0 alone has a name. The failure for the others is what makes the sender fall back
        // to the limit's number in its status line.
        if (attribute != 1 || id != 0)
            return E_FAIL;
        *value = Variant::bstr("Air");
        return S_OK;
    }
    HRESULT GetWriteLoggerStatus(int16_t* status) override
    {
        // Status reads are counted apart and do not enter `calls`, so polling cannot disturb a
        // comparison of the writes.
        ++writeStatusReads;
        *status = writeStatus.front();
        if (writeStatus.size() > 1)
            writeStatus.pop_front();
        return S_OK;
    }
};

// The progress as a recorder.
class Recorder : public ISettingsWriteProgress {
public:
    // The -1 tells a run that did not set a range from one that set it to 0.
    int range = -1, steps = 0;
    std::vector<std::string> lines;
    std::vector<std::string> errors;
    std::string warnings;
    // Called unchecked by IsCancelRequested, so a test that replaces it must assign a callable
    // function.
    std::function<bool()> cancel = [] { return false; };
    void ResetProgress(int n) override { range = n; }
    void StepProgress() override { ++steps; }
    bool IsCancelRequested() const override { return cancel(); }
    void StatusLine(const std::string& line) override { lines.push_back(line); }
    void ReportError(const std::string& text) override { errors.push_back(text); }
    // Texts of several calls run together without a separator, and a second run adds to those of
    // the first.
    void ShowWarnings(const std::string& text) override { warnings += text; }
};

// Builds a curve with falling temperatures: three points give the times 60000, 120000, 180000 with
// 200, 190, 180. The count is not checked against the size of the arrays.
CLoggerPaintType Paint(const std::string& name, int points)
{
    CLoggerPaintType p;
    p.m_Name = name;
    p.m_PointCount = points;
    for (int i = 0; i < points; ++i) {
        p.m_Times[i] = 60000 * (i + 1);
        p.m_Temperatures[i] = EncodeTemperature(200 - 10 * i);
    }
    return p;
}

// Gives each test an opened link and a record that can be sent as it stands, with two paint types
// of which the second comes from a library file.
class SettingsWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the first WriteSettingString, so that the settings written by the
        // tests land in the temporary folder.
        registry::Registry::instance().setFiles(dir.path() / "user.reg", dir.path() / "machine.reg", true);
        paintFolder = dir.path() / "PaintTypes";
        fs::create_directories(paintFolder);
        WriteSettingString("Path", "3", paintFolder.string() + "/");
        // The link takes over the reference through attach; this plain pointer is kept to script
        // and inspect the facade and is valid as long as the link lives.
        facade = new WriteFacade;
        facade->statuses = {1000};
        // The supported features decide which writes a run makes. Tests replace the set to reach
        // others: 18 brings in the batch names, 14 the limits.
        facade->features = {0, 2, 5, 6, 8, 11, 13};
        link = std::make_unique<CDataloggerComLink>(com::ComPtr<facade::IZLM_General3>::attach(facade),
                                                    facade::LOGGER_STYLE_PYROX);
        // Without a pause between polls the tests run fast, and the short confirm limit keeps the
        // test of a status that stands still from taking long.
        link->SetPollPause(std::chrono::milliseconds(0));
        link->SetWriteConfirmLimit(std::chrono::milliseconds(300));
        ASSERT_EQ(link->Open(0, false, false), 0);
        logger::CLoggerSettings& s = link->Settings();
        s.m_bstrDescription = "Line 3";
        s.m_bstrPaintType = "$3$Powder.prd";
        s.m_nInterval = 500;
        s.m_nTemperatureUnit = 1;
        s.m_CustomSpec.m_PointCount = 2;
        s.m_CustomSpec.m_Times[0] = 60000;
        s.m_CustomSpec.m_Times[1] = 120000;
        s.m_CustomSpec.m_Temperatures[0] = EncodeTemperature(180);
        s.m_CustomSpec.m_Temperatures[1] = EncodeTemperature(170);
        s.m_nMaxPaintTypes = 14;
        s.m_nSelectedPaintType = 2;
        s.m_PaintTypes = {Paint("Enamel", 3), Paint("Powder", 2)};
        s.m_PaintTypes[1].m_strFile = "$3$Powder 180.prd";
    }
    // The registry is one instance for the process, so it is turned away from this test's files
    // here, while the temporary folder still exists.
    void TearDown() override { registry::Registry::instance().configure("ZLM Curaval"); }

    // The calls of one name, in order.
    std::vector<std::string> Calls(const std::string& name) const
    {
        std::vector<std::string> out;
        // The opening parenthesis belongs to the prefix, so a call whose name merely begins with
        // the same letters does not match.
        for (const std::string& c : facade->calls)
            if (c.rfind(name + "(", 0) == 0)
                out.push_back(c);
        return out;
    }

    // Declared first and so destroyed last: the folder outlives the link.
    TempDir dir;
    fs::path paintFolder;
    WriteFacade* facade = nullptr;
    std::unique_ptr<CDataloggerComLink> link;
    Recorder progress;
};

// 'Broken' has a single point and is skipped, so the logger is told of three paint types first and
// of two at the end. The ones that go are numbered 1 and 2 without a gap.
TEST_F(SettingsWriteTest, AWholeRecordGoesOutInTheSequencesOrder)
{
    logger::CLoggerSettings& s = link->Settings();
    s.m_nInterval = 50;  // below a second: one second is sent and kept
    s.m_bStartStopByTemperature = 1;
    s.m_nStartTemperature = int32_t(EncodeTemperature(45));
    s.m_nStopTemperature = int32_t(EncodeTemperature(40));
    s.m_PaintTypes = {Paint("Enamel", 3), Paint("Broken", 1), Paint("Powder", 2)};
    s.m_PaintTypes[2].m_strFile = "$3$Powder 180.prd";

    // The bound of 250 ms lies below the confirm limit of 300 ms, so a run that waited out the
    // limit would be noticed.
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(link->SendSettings(progress), 1);
    // A logger that answers 1000 at once is ready: no wait.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(250));
    EXPECT_EQ(facade->writeStatusReads, 1);
    EXPECT_EQ(s.m_nInterval, 100);

    // In WriteLoggerSetup the 0 is the valid argument, 100 the interval, 2 the number of points
    // and 8 the number of words. The words are four times followed by four temperatures, with
    // unused places filled with 0.
    const std::vector<std::string> expected = {
        "WriteLoggerExtra(Line 3,$3$Powder.prd,1)",
        "WriteLoggerSetup(0,100,2,8,60000,120000,0,0," + std::to_string(int32_t(EncodeTemperature(180))) + "," +
            std::to_string(int32_t(EncodeTemperature(170))) + ",0,0)",
        "PutStartStopTemp(45,40)",
        "put_CurrentNumberOfPaintTypes(3)",
        "SetPaintInformation(1,Enamel,3)",
        "SetPaintInformation(2,Powder,2)",
        "put_CurrentNumberOfPaintTypes(2)",
        "SetGenericValue(1,2)",
        "SetGenericValue(2,2)",
    };
    EXPECT_EQ(facade->calls, expected);
    const CSettingsWriteReport& r = link->LastWriteReport();
    EXPECT_FALSE(r.m_bFailed);
    EXPECT_TRUE(progress.errors.empty());
    ASSERT_FALSE(r.m_Lines.empty());
    EXPECT_EQ(r.m_Lines.back(), "Successfully sent setup.");
    // The report and the progress must hold the same lines in the same order.
    EXPECT_EQ(r.m_Lines, progress.lines);
    EXPECT_NE(Joined(r.m_Lines).find("Ignoring invalid Paint-Type 'Broken'"), std::string::npos);
    EXPECT_NE(progress.warnings.find("Ignoring invalid Paint-Type 'Broken'"), std::string::npos);
    EXPECT_EQ(progress.warnings.rfind("Warning:\n\n", 0), 0u);
    // Range: 2 + start temperature + 3 paint types + 2.
    EXPECT_EQ(progress.range, 8);
    // The paint type sent from a library file is remembered by the logger's serial number.
    EXPECT_EQ(LookUpPaintTypeFile(link->GetSerialNumber(), "Powder"), "$3$Powder 180.prd");
}

TEST_F(SettingsWriteTest, WithoutSynchronisingTheLoggersOwnClockRunsOn)
{
    // WriteFacade does not record the clock, so this one keeps it before passing the call on.
    struct ClockFacade : WriteFacade {
        DATE sent = 0;
        HRESULT WriteLoggerSetup(int32_t v, DATE clock, int32_t i, int32_t p, int32_t n, int32_t* w) override
        {
            sent = clock;
            return WriteFacade::WriteLoggerSetup(v, clock, i, p, n, w);
        }
    };
    auto* clockFacade = new ClockFacade;
    clockFacade->statuses = {1000};
    clockFacade->features = {0, 4};
    CDataloggerComLink other(com::ComPtr<facade::IZLM_General3>::attach(clockFacade), facade::LOGGER_STYLE_PYROX);
    ASSERT_EQ(other.Open(0, false, false), 0);
    logger::CLoggerSettings& s = other.Settings();
    const DATE now = com::nowLocal();
    s.m_ReadTime = now - 5.0 / 1440;          // read five minutes ago
    s.m_LoggerClock = now - 2.0 / 24 - 5.0 / 1440;  // two hours behind the PC then
    s.m_bSyncClock = 0;
    EXPECT_EQ(other.SendSettings(progress), 1);
    // The expected time keeps the logger's distance from the PC at reading, m_LoggerClock -
    // m_ReadTime = -2 hours, and adds it to the present. The five minutes since the reading must
    // not show. A DATE counts days, so 2.0 / 86400 allows two seconds.
    EXPECT_NEAR(clockFacade->sent, now - 2.0 / 24, 2.0 / 86400);
    s.m_bSyncClock = 1;
    EXPECT_EQ(other.SendSettings(progress), 1);
    // Compared with a fresh time, as the PC's clock has moved on since `now` was taken.
    EXPECT_NEAR(clockFacade->sent, com::nowLocal(), 2.0 / 86400);
}

// A step the logger does not take ends the run as a failure, with its line.
struct FailingStep {
    const char* call;
    HRESULT result;
    const char* line;    // the status line naming the step
    const char* error;   // the text handed to the dialog
    // Shows that the run stops at the failing step: a retry or a further write would raise the
    // number.
    size_t callsMade;    // calls made in all, the failing one included
};

class SettingsWriteFailure : public SettingsWriteTest, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(SettingsWriteFailure, IsReportedWithTheStepAndNeverAsSuccess)
{
    const FailingStep& c = GetParam();
    // The single entry repeats, so the step would fail again if it were tried a second time.
    facade->results[c.call] = {c.result};
    // Brings PutStartStopTime into the sequence as the third call. After it come the count, two
    // paint types and the count again, which makes SetGenericValue the eighth.
    link->Settings().m_bStartStopByTime = 1;
    EXPECT_EQ(link->SendSettings(progress), 0);
    const CSettingsWriteReport& r = link->LastWriteReport();
    EXPECT_TRUE(r.m_bFailed);
    EXPECT_EQ(r.m_nResult, c.result);
    ASSERT_EQ(progress.errors.size(), 1u);
    EXPECT_EQ(progress.errors[0], c.error);
    const std::string lines = Joined(r.m_Lines);
    EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Successfully sent setup."), std::string::npos) << lines;
    EXPECT_EQ(facade->calls.size(), c.callsMade) << Joined(facade->calls);
}

// The error text depends on the result: E_FAIL is shown with its code, 0x80070005 as a plain
// communication error, and a positive answer with its number. The index in the test name keeps
// names unique where one call has several cases.
INSTANTIATE_TEST_SUITE_P(
    Steps, SettingsWriteFailure,
    ::testing::Values(
        FailingStep{"WriteLoggerExtra", E_FAIL, "Logger failed to set temperature units.",
                    "Logger communications failure error 0x80004005", 1},
        FailingStep{"WriteLoggerExtra", 2, "Logger failed to set temperature units.",
                    "The logger did not take the settings (answer 2).", 1},
        FailingStep{"WriteLoggerSetup", HRESULT(0x80070005), "Failed to set interval time and clock.",
                    "Logger communication error.", 2},
        // A driver's soft refusal is a failure too.
        FailingStep{"WriteLoggerSetup", 1, "Failed to set interval time and clock.",
                    "The logger did not take the settings (answer 1).", 2},
        FailingStep{"PutStartStopTime", 1, "Failed to set start time.",
                    "The logger did not take the settings (answer 1).", 3},
        FailingStep{"SetGenericValue", 1, "Failed to set the start mode.",
                    "The logger did not take the settings (answer 1).", 8}),
    [](const auto& info) { return std::string(info.param.call) + "_" + std::to_string(info.index); });

// The answer 1 to this write lets the run go on, whereas 2 and E_FAIL, tried in the failing steps,
// end it. Other writes fail on 1 already.
TEST_F(SettingsWriteTest, ARefusedUnitsWriteIsOnlyAWarning)
{
    facade->results["WriteLoggerExtra"] = {1};
    EXPECT_EQ(link->SendSettings(progress), 1);
    EXPECT_FALSE(link->LastWriteReport().m_bFailed);
    EXPECT_NE(Joined(progress.lines).find("Warning: Logger failed to set temperature units."), std::string::npos);
}

TEST_F(SettingsWriteTest, APaintTypeTheLoggerRefusesLeavesTheCountAtThoseSent)
{
    link->Settings().m_PaintTypes.push_back(Paint("Primer", 2));
    // Enamel is taken and Powder refused. Primer, third in the list, must not be tried, and the
    // count announced earlier has to be brought down to 1.
    facade->results["SetPaintInformation"] = {S_OK, 1};
    EXPECT_EQ(link->SendSettings(progress), 0);
    EXPECT_EQ(Calls("SetPaintInformation"),
              (std::vector<std::string>{"SetPaintInformation(1,Enamel,3)", "SetPaintInformation(2,Powder,2)"}));
    EXPECT_EQ(facade->paintCount, 1);  // the logger names only the one it holds
    EXPECT_NE(Joined(progress.lines).find("Failed to send Paint-Type 'Powder'"), std::string::npos);
    EXPECT_TRUE(Calls("SetGenericValue").empty());
    // Nothing is remembered for the paint type that did not go.
    EXPECT_EQ(LookUpPaintTypeFile(link->GetSerialNumber(), "Powder"), "");
}

// 'Polyester powder' has 16 characters and goes out as the first 11, 'Polyester p'. The
// description is cut from 120 to 100.
TEST_F(SettingsWriteTest, NamesAreCutToTheLoggersLengths)
{
    logger::CLoggerSettings& s = link->Settings();
    s.m_PaintTypes = {Paint("Polyester powder", 2)};
    s.m_bstrDescription = std::string(120, 'd');
    EXPECT_EQ(link->SendSettings(progress), 1);
    EXPECT_EQ(Calls("SetPaintInformation"), (std::vector<std::string>{"SetPaintInformation(1,Polyester p,2)"}));
    // The record itself is shortened, not just the text that is sent.
    EXPECT_EQ(s.m_bstrDescription.size(), 100u);
    // The cut counts characters, not bytes: the result has 11 characters but takes 13 bytes in
    // UTF-8, because ü and Ö need two each. A cut by bytes could split a letter.
    EXPECT_EQ(CutToCharacters("Grün-Lack-Ölbad", 11), "Grün-Lack-Ö");
}

TEST_F(SettingsWriteTest, ANameTheLoggerCannotHoldStopsTheRunBeforeAnythingIsSent)
{
    // One name holds a control character, the other a character outside the logger's set; both are
    // refused rather than replaced.
    for (const std::string name : {std::string("Tab\there"), std::string("Lack \u4E2D")}) {
        // Both recorders still hold the previous pass, which would spoil the checks for no calls
        // and exactly one error.
        facade->calls.clear();
        progress.errors.clear();
        link->Settings().m_PaintTypes = {Paint(name, 2)};
        EXPECT_EQ(link->SendSettings(progress), 0) << name;
        EXPECT_TRUE(facade->calls.empty()) << Joined(facade->calls);
        EXPECT_TRUE(link->LastWriteReport().m_bFailed);
        ASSERT_EQ(progress.errors.size(), 1u);
        EXPECT_NE(progress.errors[0].find("Nothing was sent to the logger."), std::string::npos);
    }
}

TEST_F(SettingsWriteTest, BatchNamesAreCheckedCutSentAndClosed)
{
    facade->features = {0, 18};
    logger::CLoggerSettings& s = link->Settings();
    // 'Monday shift' has 12 characters and is cut to 10. Names are numbered from 0, and a write
    // with number -1 and an empty text closes the list.
    s.m_BatchNames = {"Monday shift", "B"};
    EXPECT_EQ(link->SendSettings(progress), 1);
    EXPECT_EQ(Calls("SetLoggerTextValue"),
              (std::vector<std::string>{"SetLoggerTextValue(0,Monday shi)", "SetLoggerTextValue(1,B)",
                                        "SetLoggerTextValue(-1,)"}));
    // No names: only the end of the list.
    facade->calls.clear();
    s.m_BatchNames.clear();
    EXPECT_EQ(link->SendSettings(progress), 1);
    EXPECT_EQ(Calls("SetLoggerTextValue"), (std::vector<std::string>{"SetLoggerTextValue(-1,)"}));
    // One the logger cannot hold: nothing goes.
    facade->calls.clear();
    s.m_BatchNames = {"ok", "bad\nname"};
    // The bad name is the second one, yet the good first one is not sent either: all names are
    // checked before the first write.
    EXPECT_EQ(link->SendSettings(progress), 0);
    EXPECT_TRUE(facade->calls.empty());
}

TEST_F(SettingsWriteTest, LimitsAreNamedByTheirAttributeOrNumber)
{
    facade->features = {0, 14};
    logger::CLoggerSettings& s = link->Settings();
    s.m_SimpleLimits.resize(3);
    s.m_SimpleLimits[1].m_bEnabled = 1;
    s.m_SimpleLimits[1].m_dLower = 10;
    s.m_SimpleLimits[1].m_dUpper = 40;
    // The first two limits are taken and the third fails, so the run gets far enough to name both
    // a limit with a name and one without.
    facade->results["SetSimpleLimit"] = {S_OK, S_OK, E_FAIL};
    EXPECT_EQ(link->SendSettings(progress), 0);
    // Disabled limits are written too, with enabled 0 and the untouched default bounds 0 and 100.
    EXPECT_EQ(Calls("SetSimpleLimit"), (std::vector<std::string>{"SetSimpleLimit(0,0,0,100)", "SetSimpleLimit(1,1,10,40)",
                                                                 "SetSimpleLimit(2,0,0,100)"}));
    const std::string lines = Joined(progress.lines);
    EXPECT_NE(lines.find("Setting Limit 'Air'"), std::string::npos);
    EXPECT_NE(lines.find("Setting Limit '2'"), std::string::npos);
    EXPECT_NE(lines.find("Failed to set Setting Limit 2."), std::string::npos);
}

TEST_F(SettingsWriteTest, TheWriteStatusIsWaitedForWhileItMovesAndAStillOneFails)
{
    // Counting up to ready: success.
    facade->writeStatus = {0, 100, 500, 900, 1000};
    EXPECT_EQ(link->SendSettings(progress), 1);
    // One read for each scripted value, 0, 100, 500, 900 and 1000; polling ends with the first
    // 1000.
    EXPECT_EQ(facade->writeStatusReads, 5);
    // Standing still short of ready: the warning line and a failure.
    facade->writeStatus = {500};
    facade->calls.clear();
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(link->SendSettings(progress), 0);
    // The status stays at 500, so the run must use up the whole 300 ms confirm limit before it
    // gives up. The warning line gives this as 1 seconds.
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(300));
    EXPECT_TRUE(link->LastWriteReport().m_bFailed);
    const std::string lines = Joined(link->LastWriteReport().m_Lines);
    EXPECT_NE(lines.find("Warning: Logger status still not zero after 1 seconds."), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Successfully sent setup."), std::string::npos);
}

TEST_F(SettingsWriteTest, ACancelEndsTheRunAtTheNextCheckAndKeepsThePaintCountTrue)
{
    int sent = 0;
    // Counts the paint types as they go out: the comparison is true for a SetPaintInformation call
    // and adds 1, otherwise 0.
    facade->onCall = [&] { sent += facade->calls.back().rfind("SetPaintInformation", 0) == 0; };
    // Turns true once Enamel has gone, so the next check ends the run before Powder.
    progress.cancel = [&] { return sent >= 1; };
    EXPECT_EQ(link->SendSettings(progress), 0);
    EXPECT_TRUE(link->LastWriteReport().m_bCancelled);
    // A cancel returns 0 like a failure, but it is reported apart from one and brings up no error
    // text.
    EXPECT_FALSE(link->LastWriteReport().m_bFailed);
    EXPECT_TRUE(progress.errors.empty());
    // Two paint types were announced before the cancel, so the run still has to write the
    // corrected count after it.
    EXPECT_EQ(facade->paintCount, 1);
    EXPECT_TRUE(Calls("SetGenericValue").empty());
}

TEST_F(SettingsWriteTest, ThePaintTypeFileKeepsOtherLinesAndNamesThatLookLikeSyntax)
{
    // Powder in [Other] must be neither found nor changed, Enamel in [Files] is there to be
    // replaced, and [Tail] shows that text after the section survives.
    std::ofstream(paintFolder / "77.ini", std::ios::binary)
        << "; written elsewhere\r\n[Other]\r\nPowder=elsewhere\r\n[Files]\r\nEnamel=$3$Enamel.prd\r\n\r\n[Tail]\r\nx=1\r\n";
    // Written plainly, these names would be misread: '=' would end the key early, '[' open a
    // section, ';' start a comment, a leading blank be lost and a line break split the entry.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"Powder", "$3$Powder 180.prd"}, {"a=b", "$3$ab.prd"},   {"[x]", "$3$x.prd"},
        {";c", "$3$c.prd"},              {" lead", "$3$l.prd"}, {"back\\slash", "$3$b.prd"},
        {"two\nlines", "$3$t.prd"},       {"Enamel", "$3$Enamel 2.prd"},
    };
    for (const auto& [name, path] : entries)
        ASSERT_TRUE(SavePaintTypeFile(77, name, path)) << name;
    // Read back after all entries are saved, so damage done to an earlier entry by a later save
    // shows up.
    for (const auto& [name, path] : entries)
        EXPECT_EQ(LookUpPaintTypeFile(77, name), path) << name;
    // Fails if 'a=b' were stored unescaped, since its line would then read as key 'a'. The next
    // check does the same for the leading blank of ' lead'.
    EXPECT_EQ(LookUpPaintTypeFile(77, "a"), "");
    EXPECT_EQ(LookUpPaintTypeFile(77, "lead"), "");
    // A path with a line break cannot add a line.
    ASSERT_TRUE(SavePaintTypeFile(77, "Evil", "$3$e.prd\n[Files]\nPowder=hijacked"));
    EXPECT_EQ(LookUpPaintTypeFile(77, "Powder"), "$3$Powder 180.prd");

    // Binary mode keeps the \r\n line ends as they are in the file, so the comparison covers them
    // on every platform.
    std::ifstream in(paintFolder / "77.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Searching at position 0 checks the start of the file: Enamel is replaced where it stood,
    // still first in its section, and the lines above are unchanged.
    EXPECT_EQ(text.rfind("; written elsewhere\r\n[Other]\r\nPowder=elsewhere\r\n[Files]\r\nEnamel=$3$Enamel 2.prd\r\n", 0),
              0u)
        << text;
    // The new entries go in above the blank line that ends the section, so [Tail] keeps its
    // distance.
    EXPECT_NE(text.find("\r\n\r\n[Tail]\r\nx=1\r\n"), std::string::npos) << text;
}

}  // namespace
