// Reading the logger's settings record over a scripted facade: what a failed
// setup read leaves, paint types matched with their library files (missing,
// damaged, the same or another window), limits and batch names; the activity
// indicator around each call that talks to the logger; and the record read
// from the second-generation logger emulator on a pseudo-terminal.
#include "data/productdocument.h"
#include "logger/curespec.h"
#include "logger/dataloggercom.h"
#include "logger/downloadedrun.h"
#include "platform/com/classregistry.h"
#include "platform/com/date.h"
#include "platform/com/server.h"
#include "platform/file/file.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "tests/emulators/pyrox2_emulator.h"
#include "tests/logger/scripted_facade.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

using namespace qrv;
using namespace qrv::logger;
using qrv::logger_test::Batch;
using qrv::logger_test::ScriptedFacade;

// The facade's object is created inside this executable instead of a loaded driver, so the
// executable itself has to be a COM module.
QRV_COM_MODULE()

namespace {

namespace fs = std::filesystem;

fs::path Examples() { return fs::path(QRV_SOURCE_DIR) / "examples"; }

// A cure window in the facade's units: times in hundredths of a second (6000 is one minute),
// temperatures as encoded reading words, both held as int32_t because the facade's out parameters
// are. `points` says how many of the four entries count.
struct Paint {
    std::string name;
    int32_t points;
    int32_t times[4];
    int32_t temps[4];
};

// A logger with a setup, texts, paint types and limits; every call that
// talks to the logger is written to `log`.
class SettingsFacade : public ScriptedFacade {
public:
    // The fixture's activity sink writes its "indicator 1" and "indicator 0" entries here too, so
    // one comparison checks both which calls were made and where the indicator changed between
    // them.
    std::vector<std::string> log;
    // ReadLoggerSetup
    HRESULT setupResult = S_OK;
    // Only ReadLoggerSetup reports this number. GetSerialNumber is answered by the base class, so
    // a test can change this one without changing the identity the link got on opening.
    int32_t serial = 4711;
    DATE clock = 46015.5;  // 2025-12-24 12:00
    int32_t interval = 200;
    int32_t pointCount = 3;
    // The first four words are the times of the setup's own window, the last four its
    // temperatures. words[1] = 12000 becomes m_CustomSpec.m_Times[1], and words[4] becomes
    // m_Temperatures[0].
    int32_t words[8] = {6000, 12000, 18000, 0, 0, 0, 0, 0};
    // ReadLoggerExtra: the name slot, the description slot
    std::optional<std::string> extraName = "Night shift";
    // An empty optional leaves the caller's string as it was passed in. The $3$ prefix refers to
    // the folder stored as setting "3" under "Path", which the fixture points at its own paint
    // folder.
    std::optional<std::string> extraDescription = "$3$Polyester powder 180.prd";
    int16_t unit = 1;
    // Paint types: numbers 1.. in order; a number in `failing` fails.
    int32_t maxPaintTypes = 14;
    // Entry 0 here is paint type number 1, since the logger keeps number 0 for the setup's own
    // window.
    std::vector<Paint> paints;
    std::set<int32_t> failing;
    // Limits: enabled, lower, upper, and the attributes 1..4.
    struct Limit {
        bool enabled;
        double lower, upper;
        // Keyed by attribute number: 1 is the name, 2 the value kind, 3 the minimum and 4 the
        // maximum. A key that is absent makes the attribute call fail, which is how a test leaves
        // one out.
        std::map<int32_t, com::Variant> attributes;
    };
    std::vector<Limit> limits;

    HRESULT ReadLoggerSetup(int32_t* s, DATE* rtc, int32_t* lInterval, int32_t* size, int32_t, int32_t* array) override
    {
        log.push_back("ReadLoggerSetup");
        // A driver may fill some values before it fails.
        *s = serial;
        *rtc = clock;
        *lInterval = interval;
        *size = pointCount;
        // Eight words are written whatever the unnamed argument says, so the caller's array must
        // have room for eight.
        std::copy(words, words + 8, array);
        return setupResult;
    }
    HRESULT ReadLoggerExtra(BStr* name, BStr* description, int16_t* mode) override
    {
        log.push_back("ReadLoggerExtra");
        if (extraName)
            *name = *extraName;
        if (extraDescription)
            *description = *extraDescription;
        *mode = unit;
        return S_OK;
    }
    // These are plain degrees, unlike the paint types' reading words, so the link has to encode
    // them: 45.0 ends up in the record as EncodeTemperature(45.0).
    HRESULT GetStartStopTemp(double* start, double* stop) override
    {
        *start = 45.0;
        *stop = 40.0;
        return S_OK;
    }
    HRESULT GetStartStopTime(DATE* start, DATE* stop) override
    {
        *start = 46016.25;
        *stop = 46016.5;
        return S_OK;
    }
    HRESULT get_MaxNumberOfPaintTypes(int32_t* value) override
    {
        *value = maxPaintTypes;
        return S_OK;
    }
    // The count includes number 0, so it is one more than the list. With three paints it answers
    // 4, and the link then asks for numbers 1 to 3.
    HRESULT get_CurrentNumberOfPaintTypes(int32_t* value) override
    {
        *value = int32_t(paints.size()) + 1;  // number 0 is the setup's own window
        return S_OK;
    }
    HRESULT GetPaintInformation(int32_t id, BStr* name, int32_t* points, int32_t* t1, int32_t* t2, int32_t* t3,
                                int32_t* t4, int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4) override
    {
        log.push_back("GetPaintInformation " + std::to_string(id));
        // The range is tested before the list is indexed, and a failing number returns before any
        // out parameter is written, so the caller keeps what it passed in.
        if (id < 1 || size_t(id) > paints.size() || failing.count(id))
            return E_FAIL;
        const Paint& p = paints[size_t(id - 1)];
        *name = p.name;
        *points = p.points;
        int32_t* times[4] = {t1, t2, t3, t4};
        int32_t* temps[4] = {c1, c2, c3, c4};
        for (int i = 0; i < 4; ++i) {
            *times[i] = p.times[i];
            *temps[i] = p.temps[i];
        }
        return S_OK;
    }
    HRESULT get_NumberOfSimpleLimits(int32_t* value) override
    {
        *value = int32_t(limits.size());
        return S_OK;
    }
    // Limits are numbered from 0, unlike paint types. An enabled limit answers 7 instead of 1, so
    // the link must take a nonzero value as enabled and not compare with 1.
    HRESULT GetSimpleLimit(int32_t id, int32_t* enabled, double* lower, double* upper) override
    {
        // at() throws for a number past the end, so a link that asks for more limits than were
        // counted fails the test loudly and does not get an ordinary error result.
        const Limit& l = limits.at(size_t(id));
        *enabled = l.enabled ? 7 : 0;
        *lower = l.lower;
        *upper = l.upper;
        return S_OK;
    }
    HRESULT get_SimpleLimitAttribute(int32_t id, int32_t attribute, Variant* value) override
    {
        const auto& a = limits.at(size_t(id)).attributes;
        const auto it = a.find(attribute);
        if (it == a.end())
            return E_FAIL;
        *value = it->second;
        return S_OK;
    }
    HRESULT GetLoggerTextVal(int32_t n, BStr* text) override
    {
        // One text in the middle fails, which shows that the reader keeps an empty name at index 2
        // and goes on: "Batch 3" must still stand at index 3.
        if (n == 2)
            return E_FAIL;
        *text = "Batch " + std::to_string(n);
        return S_OK;
    }
    HRESULT GetStatus(int16_t* status) override
    {
        log.push_back("GetStatus");
        return ScriptedFacade::GetStatus(status);
    }
    HRESULT GetSerialNumber(int32_t* s, uint32_t* word) override
    {
        log.push_back("GetSerialNumber");
        return ScriptedFacade::GetSerialNumber(s, word);
    }
    // Logged before the base class answers, so a chunk scripted to fail leaves the same entry as
    // one that arrives.
    HRESULT GetNextValueChunck(uint32_t id, uint32_t* count, int32_t** values, int16_t* result) override
    {
        log.push_back("GetNextValueChunck");
        return ScriptedFacade::GetNextValueChunck(id, count, values, result);
    }
};

// Each test gets a link over a fresh SettingsFacade, with settings and paint library in a
// temporary folder. Tests change the facade's public fields and then read through the link.
class LoggerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must come before the first setting is written, so that the paint folder's path goes
        // into the temporary registry files. TearDown configures the registry again before the
        // folder object is destroyed.
        registry::Registry::instance().setFiles(dir.path() / "user.reg", dir.path() / "machine.reg", true);
        paintFolder = dir.path() / "PaintTypes";
        fs::create_directories(paintFolder);
        WriteSettingString("Path", "3", paintFolder.string() + "/");
        // attach takes over the reference the new object starts with, so the link owns the facade.
        // The raw pointer kept here is for scripting only and is valid as long as the link holds
        // its reference.
        facade = new SettingsFacade;
        facade->statuses = {1000};
        // Feature 13 is what makes the link read paint types, and generic value 1 is the selected
        // paint type, here number 2. Tests of limits, batch names or start and stop conditions add
        // further features.
        facade->features = {8, 13};
        facade->generic = {{1, 2}};
        link = std::make_unique<CDataloggerComLink>(com::ComPtr<facade::IZLM_General3>::attach(facade),
                                                    facade::LOGGER_STYLE_PYROX);
        // Without a pause between status polls, a script of several statuses runs through at once.
        link->SetPollPause(std::chrono::milliseconds(0));
        link->SetActivitySink([this](int state) { facade->log.push_back("indicator " + std::to_string(state)); });
    }
    void TearDown() override { registry::Registry::instance().configure("ZLM Curaval"); }

    // The logger's paint-type file, as the program on the other system
    // writes it.
    void WriteIni(const std::string& text) { std::ofstream(paintFolder / "4711.ini", std::ios::binary) << text; }

    // Declared first and so destroyed last, after the link has released the facade.
    TempDir dir;
    fs::path paintFolder;
    SettingsFacade* facade = nullptr;
    std::unique_ptr<CDataloggerComLink> link;
};

// The window of the example paint type as the library gives it.
CCureSpecification LibraryWindow(const fs::path& file)
{
    File in(file.string(), File::Read);
    // The read is checked with EXPECT because the ASSERT macros return without a value and cannot
    // be used in a function that has a result.
    CProductDocument document;
    EXPECT_TRUE(document.Read(in, 4));
    return CreateCureFromProduct(document);
}

Paint AsPaint(const std::string& name, const CCureSpecification& spec)
{
    // The inverse of what the link does with GetPaintInformation: the window is turned into the
    // logger's answer, its unsigned reading words passed as int32_t.
    Paint p{name, spec.m_PointCount, {}, {}};
    for (int i = 0; i < 4; ++i) {
        p.times[i] = spec.m_Times[i];
        p.temps[i] = int32_t(spec.m_Temperatures[i]);
    }
    return p;
}

TEST_F(LoggerSettingsTest, AFailedSetupReadLeavesAllButTheEmptiedLists)
{
    facade->paints = {{"Enamel", 2, {6000, 12000}, {int32_t(EncodeTemperature(160)), int32_t(EncodeTemperature(150))}}};
    // Enough features that the first read fills the paint types, limits, batch names and start and
    // stop values. A field that was empty beforehand could not show whether the failed read kept
    // it.
    facade->features = {8, 5, 6, 13, 14, 18};
    facade->limits = {{true, 10, 90, {}}};
    ASSERT_EQ(link->Open(0, false, false), 0);
    link->ReadSettings();
    // A copy, because the second read changes the link's own record and there would be nothing
    // left to compare with.
    const logger::CLoggerSettings before = link->Settings();
    ASSERT_EQ(before.m_PaintTypes.size(), 1u);
    ASSERT_EQ(before.m_SimpleLimits.size(), 1u);

    // The next read fails after the driver wrote other values.
    facade->setupResult = E_FAIL;
    // Each value differs from the first read's, so any that leaked out of the failed call would
    // show up in the comparisons below.
    facade->serial = 99;
    facade->clock = 1.0;
    facade->interval = 5;
    facade->words[0] = 1;
    facade->extraDescription = "$3$Other.prd";
    facade->log.clear();
    // The result is true although ReadLoggerSetup failed. What tells a caller about the failure is
    // the record itself, with its empty lists and an interval and point count of 0.
    EXPECT_TRUE(link->ReadSettings());
    const logger::CLoggerSettings& after = link->Settings();
    EXPECT_TRUE(after.m_PaintTypes.empty());
    EXPECT_TRUE(after.m_SimpleLimits.empty());
    EXPECT_EQ(after.m_nSelectedPaintType, -1);
    // Zero, neither the earlier 200 nor the 5 the driver wrote: interval and point count are reset
    // for the read and take new values only when it succeeds. The clock, in contrast, keeps its
    // last good value.
    EXPECT_EQ(after.m_nInterval, 0);
    EXPECT_EQ(after.m_nPointCount, 0);
    EXPECT_EQ(after.m_LoggerClock, before.m_LoggerClock);
    EXPECT_EQ(after.m_ReadTime, before.m_ReadTime);
    EXPECT_EQ(after.m_bstrPaintType, before.m_bstrPaintType);
    EXPECT_EQ(after.m_bstrDescription, before.m_bstrDescription);
    EXPECT_EQ(after.m_nTemperatureUnit, before.m_nTemperatureUnit);
    EXPECT_EQ(after.m_nStartTemperature, before.m_nStartTemperature);
    EXPECT_EQ(after.m_StartTime, before.m_StartTime);
    EXPECT_EQ(after.m_BatchNames, before.m_BatchNames);
    EXPECT_EQ(after.m_CustomSpec.m_Times[0], before.m_CustomSpec.m_Times[0]);
    // Still the number learned on opening; the 99 from the failed setup read is not taken over.
    EXPECT_EQ(link->GetSerialNumber(), 4711);
    // Nothing else was asked of the logger.
    EXPECT_EQ(facade->log, (std::vector<std::string>{"indicator 1", "ReadLoggerSetup", "indicator 0"}));
    // What the live profile reads follows the record.
    EXPECT_TRUE(link->GetSettings().m_PaintTypes.empty());
    EXPECT_TRUE(link->GetSettings().m_AlarmLimits.empty());
}

TEST_F(LoggerSettingsTest, ARecordReadWhole)
{
    facade->features = {8, 5, 6, 13, 14, 18};
    facade->paints = {{"Enamel", 2, {6000, 12000}, {int32_t(EncodeTemperature(160)), int32_t(EncodeTemperature(150))}},
                      {"Broken", 2, {}, {}},
                      {"Primer", 3, {3000, 6000, 9000}, {0, 0, 0}}};
    facade->failing = {2};
    facade->limits = {
        {true, 20, 80, {{1, com::Variant::bstr("Zone A")}, {2, com::Variant::i4(1)}, {3, com::Variant::r8(-5)},
                        {4, com::Variant::r8(250)}}},
        {false, 1, 2, {{1, com::Variant::i4(7)}, {3, com::Variant::bstr("low")}}},
    };
    facade->words[4] = int32_t(EncodeTemperature(200));
    // The explicit length keeps the padding: 11 characters and three NULs make 14. Built from the
    // literal alone, the string would end at the first NUL and the trimming would go untested.
    facade->extraName = std::string("Night shift\0\0\0", 14);  // a field padded with NULs
    ASSERT_EQ(link->Open(0, false, false), 0);
    // The read time comes from this computer's clock and not the logger's, which is why it is
    // compared with a moment taken just before the read.
    const DATE before = com::nowLocal();
    link->ReadSettings();
    const logger::CLoggerSettings& s = link->Settings();
    EXPECT_EQ(s.m_LoggerClock, 46015.5);
    EXPECT_EQ(s.m_nInterval, 200);
    EXPECT_EQ(s.m_nPointCount, 3);
    EXPECT_GE(s.m_ReadTime, before);
    // The facade's name slot is the description, its description slot the paint type.
    EXPECT_EQ(s.m_bstrDescription, "Night shift");
    EXPECT_EQ(s.m_bstrPaintType, "$3$Polyester powder 180.prd");
    EXPECT_EQ(s.m_nTemperatureUnit, 1);
    EXPECT_EQ(s.m_nStartTemperature, int32_t(EncodeTemperature(45.0)));
    EXPECT_EQ(s.m_nStopTemperature, int32_t(EncodeTemperature(40.0)));
    EXPECT_EQ(s.m_StartTime, 46016.25);
    EXPECT_EQ(s.m_StopTime, 46016.5);
    EXPECT_EQ(s.m_nMaxPaintTypes, 14);
    // This is the logger's own number, kept as it was answered. It is not an index into
    // m_PaintTypes, where leaving out the failing number 2 has moved "Primer" to index 1.
    EXPECT_EQ(s.m_nSelectedPaintType, 2);
    // Numbers 1 to 3 asked; the failing one is skipped.
    ASSERT_EQ(s.m_PaintTypes.size(), 2u);
    EXPECT_EQ(s.m_PaintTypes[0].m_Name, "Enamel");
    EXPECT_EQ(s.m_PaintTypes[0].m_Times[1], 12000);
    EXPECT_EQ(s.m_PaintTypes[1].m_Name, "Primer");
    EXPECT_EQ(s.m_PaintTypes[1].m_PointCount, 3);
    EXPECT_EQ(s.m_BatchNames, (std::vector<std::string>{"Batch 0", "Batch 1", "", "Batch 3", "Batch 4", "Batch 5",
                                                         "Batch 6", "Batch 7"}));
    ASSERT_EQ(s.m_SimpleLimits.size(), 2u);
    const CLoggerSimpleLimit& a = s.m_SimpleLimits[0];
    EXPECT_TRUE(a.m_bEnabled);
    EXPECT_EQ(a.m_dLower, 20);
    EXPECT_EQ(a.m_dUpper, 80);
    EXPECT_EQ(a.m_strName, "Zone A");
    EXPECT_EQ(a.m_nValueKind, 1);
    EXPECT_EQ(a.m_dMinimum, -5);
    EXPECT_EQ(a.m_dMaximum, 250);
    // The second limit covers odd answers: an integer name becomes the text "7", the absent kind
    // attribute gives 0, and a text given as minimum leaves it at 0.
    const CLoggerSimpleLimit& b = s.m_SimpleLimits[1];
    EXPECT_FALSE(b.m_bEnabled);
    EXPECT_EQ(b.m_strName, "7");
    EXPECT_EQ(b.m_nValueKind, 0);
    EXPECT_EQ(b.m_dMinimum, 0);  // a text is no bound
    // The setup words are the custom window.
    EXPECT_EQ(s.m_CustomSpec.m_Times[2], 18000);
    EXPECT_EQ(s.m_CustomSpec.m_Temperatures[0], EncodeTemperature(200));

    // What the live profile reads.
    const ::CLoggerSettings& live = link->GetSettings();
    // This is the global CLoggerSettings, a different type from logger::CLoggerSettings. Both
    // names are visible here, so each use has to be qualified.
    EXPECT_EQ(live.m_TemperatureUnit, 1);
    EXPECT_TRUE(live.m_HoldsPaintTypes);
    EXPECT_EQ(live.m_SelectedPaintType, 2);
    ASSERT_EQ(live.m_PaintTypes.size(), 2u);
    EXPECT_EQ(live.m_PaintTypes[1].m_Name, "Primer");
    EXPECT_EQ(live.m_CurePoints.m_PointCount, 3);
    EXPECT_EQ(live.m_CurePoints.m_Times[1], 12000);
    ASSERT_EQ(live.m_AlarmLimits.size(), 2u);
    EXPECT_EQ(live.m_AlarmLimits[0].m_Kind, 1);
    // The high alarm is the limit's upper value, 80, and not its maximum of 250.
    EXPECT_EQ(live.m_AlarmLimits[0].m_High, 80);
}

TEST_F(LoggerSettingsTest, WithoutTheCapabilitiesTheirStepsAreSkipped)
{
    facade->features = {8};
    facade->paints = {{"Enamel", 2, {6000, 12000}, {}}};
    facade->generic = {};  // no selected paint type either
    ASSERT_EQ(link->Open(0, false, false), 0);
    link->ReadSettings();
    const logger::CLoggerSettings& s = link->Settings();
    EXPECT_TRUE(s.m_PaintTypes.empty());
    EXPECT_EQ(s.m_nMaxPaintTypes, 0);
    EXPECT_EQ(s.m_nSelectedPaintType, -1);
    EXPECT_TRUE(s.m_BatchNames.empty());
    EXPECT_TRUE(s.m_SimpleLimits.empty());
    EXPECT_EQ(s.m_nStartTemperature, 0);
    EXPECT_EQ(s.m_StartTime, 0);
    EXPECT_FALSE(link->GetSettings().m_HoldsPaintTypes);

    // With paint types but no answer for the selected one: none selected.
    facade->features = {8, 13};
    // The same open link is read again, so the added feature takes effect on the next read without
    // another Open.
    link->ReadSettings();
    EXPECT_EQ(link->Settings().m_PaintTypes.size(), 1u);
    EXPECT_EQ(link->Settings().m_nSelectedPaintType, -1);
}

TEST_F(LoggerSettingsTest, PaintTypesTakeTheirLibraryWindowOnlyFromAFileThatReads)
{
    const fs::path example = Examples() / "PaintTypes" / "Polyester powder 180.prd";
    fs::copy_file(example, paintFolder / "Powder.prd");
    {
        std::ofstream damaged(paintFolder / "Damaged.prd", std::ios::binary);
        damaged << "QRV\x01 not a block file at all";
    }
    const CCureSpecification library = LibraryWindow(example);
    ASSERT_GE(library.m_PointCount, 2);
    CCureSpecification other = library;
    // Only one time is changed, which is enough for the windows to count as different and lets the
    // result show whose window was taken.
    other.m_Times[0] += 6000;  // another minute at the first point
    const Paint logger = AsPaint("", other);

    // The texts also vary the file's form: section and key names match in either case, a line
    // starting with a semicolon is passed over, and spaces around the equals sign are dropped.
    struct Case {
        const char* name;
        const char* ini;  // the entry for the paint type "Powder"
        bool sameWindow;  // the logger holds the library's window
        bool fileRead;
        bool differs;
        // The reference is kept even when the file is missing or damaged. It is empty only when
        // the [Files] section has no entry for the paint type.
        const char* file;
    } cases[] = {
        {"no paint-type file", nullptr, false, false, false, ""},
        {"not named in the file", "[Files]\r\nOther=$3$Powder.prd\r\n", false, false, false, ""},
        {"named in another section", "[Paths]\r\nPowder=$3$Powder.prd\r\n", false, false, false, ""},
        {"library file missing", "[Files]\r\nPowder=$3$Gone.prd\r\n", false, false, false, "$3$Gone.prd"},
        {"library file damaged", "[Files]\r\npowder=$3$Damaged.prd\r\n", false, false, false, "$3$Damaged.prd"},
        {"the same window", "[files]\r\nPowder=$3$Powder.prd\r\n", true, true, false, "$3$Powder.prd"},
        {"another window", "; written by the program\r\n[Files]\r\nPowder = $3$Powder.prd\r\n", false, true, true,
         "$3$Powder.prd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the previous case's file has to go first. Removing a file
        // that does not exist is no error, which covers the first pass.
        fs::remove(paintFolder / "4711.ini");
        if (c.ini)
            WriteIni(c.ini);
        Paint p = c.sameWindow ? AsPaint("Powder", library) : logger;
        p.name = "Powder";
        facade->paints = {p};
        ASSERT_EQ(link->Open(0, false, false), 0);
        link->ReadSettings();
        ASSERT_EQ(link->Settings().m_PaintTypes.size(), 1u);
        const CLoggerPaintType& got = link->Settings().m_PaintTypes[0];
        EXPECT_EQ(got.m_Name, "Powder");
        EXPECT_EQ(got.m_strFile, c.file);
        EXPECT_EQ(got.m_bFileRead, c.fileRead ? 1 : 0);
        EXPECT_EQ(got.m_bDiffers, c.differs ? 1 : 0);
        // The library's window where the file was read, else the logger's.
        const CCureSpecification& expected = c.fileRead ? library : other;
        EXPECT_EQ(got.m_PointCount, expected.m_PointCount);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got.m_Times[i], expected.m_Times[i]) << i;
            EXPECT_EQ(got.m_Temperatures[i], expected.m_Temperatures[i]) << i;
        }
    }
}

TEST_F(LoggerSettingsTest, ReadSetupTakesClockIntervalAndPointCountOnlyFromAReadThatWorked)
{
    facade->paints = {{"Enamel", 2, {6000, 12000}, {}}};
    ASSERT_EQ(link->Open(0, false, false), 0);
    link->ReadSettings();
    // Makes sure there is a paint type to lose, since ReadSetup empties the list and does not fill
    // it again.
    ASSERT_EQ(link->Settings().m_PaintTypes.size(), 1u);
    facade->clock = 46020.75;
    facade->interval = 500;
    facade->pointCount = 2;
    facade->log.clear();
    EXPECT_EQ(link->ReadSetup(), S_OK);
    EXPECT_EQ(link->Settings().m_LoggerClock, 46020.75);
    EXPECT_EQ(link->Settings().m_nInterval, 500);
    EXPECT_EQ(link->Settings().m_nPointCount, 2);
    EXPECT_TRUE(link->Settings().m_PaintTypes.empty());
    EXPECT_EQ(facade->log, (std::vector<std::string>{"indicator 1", "ReadLoggerSetup", "indicator 0"}));

    // After this failure the clock stays at 46020.75 while the interval drops to 0, the same split
    // that a failed ReadSettings leaves. The driver's result is handed back unchanged.
    facade->setupResult = E_ACCESSDENIED;
    facade->clock = 1.0;
    EXPECT_EQ(link->ReadSetup(), E_ACCESSDENIED);
    EXPECT_EQ(link->Settings().m_LoggerClock, 46020.75);
    EXPECT_EQ(link->Settings().m_nInterval, 0);
}

TEST_F(LoggerSettingsTest, TheIndicatorIsOnExactlyAroundEachCallThatTalksToTheLogger)
{
    // Three statuses mean three polls, and each must switch the indicator on and off by itself.
    // Reaching 1000 ends the polling, after which the serial number is asked.
    facade->statuses = {1, 500, 1000};
    facade->batches = {Batch{1, 3, 0x1, ""}};
    facade->chunks = {std::vector<int32_t>{11}, std::nullopt, std::vector<int32_t>{12}, std::vector<int32_t>{13}};
    ASSERT_EQ(link->Open(0, true, false), 0);
    EXPECT_EQ(facade->log, (std::vector<std::string>{"indicator 1", "GetStatus", "indicator 0", "indicator 1",
                                                      "GetStatus", "indicator 0", "indicator 1", "GetStatus",
                                                      "indicator 0", "indicator 1", "GetSerialNumber",
                                                      "indicator 0"}));
    link->ReadBatches();
    CDownloadedRun job;
    std::string name;
    ASSERT_EQ(link->BeginDownload(job, 4711, 1, dir.path().string() + "/", name, ""), 0);
    // Drops the entries from listing the batches and beginning the download, so that only the two
    // block reads are compared.
    facade->log.clear();
    // A chunk that fails and one that arrives: each between 1 and 0.
    EXPECT_EQ(link->DownloadNextBlock(job, 1), 1);
    EXPECT_EQ(link->DownloadNextBlock(job, 1), 1);
    EXPECT_EQ(facade->log, (std::vector<std::string>{"indicator 1", "GetNextValueChunck", "indicator 0",
                                                      "indicator 1", "GetNextValueChunck", "indicator 0"}));
}

// The record of a second-generation logger read through the facade and its
// driver from the emulator on a pseudo-terminal.
TEST_F(LoggerSettingsTest, TheSecondGenerationLoggersRecordFromItsEmulator)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::SetSerialNumber(model, 321);
    // An interval of 5 in the model is read back as 500, and a time of 600 as 60000: the link's
    // record counts in hundredths.
    emu::SetSampleInterval(model, 5);
    // The model gives temperatures in degrees first, then times, then the number of points. The
    // first entry is number 0, the setup's own window, so only the other two come back as paint
    // types.
    emu::SetPaintTypes(model, {{"Custom", {200, 190, 180, 0}, {300, 600, 900, 0}, 3},
                               {"Enamel 160", {160, 150, 0, 0}, {1200, 1800, 0, 0}, 2},
                               {"Powder 180", {190, 180, 170, 0}, {600, 900, 1200, 0}, 3}});
    emu::Pyrox2Emulator logger(model);
    ASSERT_TRUE(logger.Start());
    ::setenv("QRV_SERIAL_COM14", logger.Path().c_str(), 1);
    com::useClassFolder(QRV_BIN_DIR);
    {
        // The block makes sure the link and the facade are gone before the port variable and the
        // class folder are reset.
        com::ComPtr<facade::IZLM_General3> real;
        ASSERT_TRUE(SUCCEEDED(com::createInstance(facade::kProgIdZLM_General, real)));
        CDataloggerComLink emulated(real, facade::LOGGER_STYLE_PYROX);
        std::vector<int> states;
        emulated.SetActivitySink([&](int state) { states.push_back(state); });
        // Ports count from 0, so index 13 is COM14, the port the environment variable above leads
        // to the emulator.
        ASSERT_EQ(emulated.Open(13, false, false), 0);
        EXPECT_EQ(emulated.ReadSetup(), S_OK);
        EXPECT_EQ(emulated.Settings().m_nInterval, 500);
        emulated.ReadSettings();
        // The record stays readable after closing, and closing first means that its indicator
        // changes are covered by the check at the end.
        emulated.Close();
        const logger::CLoggerSettings& s = emulated.Settings();
        EXPECT_EQ(emulated.GetSerialNumber(), 321);
        EXPECT_EQ(s.m_nInterval, 500);
        DATE clock = 0;
        ASSERT_TRUE(com::makeDate(2025, 12, 24, 14, 30, 15, clock));
        // A date counts in days, so 2.0 / 86400 allows two seconds either way.
        EXPECT_NEAR(s.m_LoggerClock, clock, 2.0 / 86400);
        // The setup's own window, then the paint types from number 1.
        EXPECT_EQ(s.m_nPointCount, 3);
        EXPECT_EQ(s.m_CustomSpec.m_Times[1], 60000);
        EXPECT_EQ(s.m_CustomSpec.m_Temperatures[2], EncodeTemperature(180));
        EXPECT_EQ(s.m_nMaxPaintTypes, 14);
        ASSERT_EQ(s.m_PaintTypes.size(), 2u);
        EXPECT_EQ(s.m_PaintTypes[0].m_Name, "Enamel 160");
        EXPECT_EQ(s.m_PaintTypes[0].m_PointCount, 2);
        EXPECT_EQ(s.m_PaintTypes[0].m_Times[1], 180000);
        EXPECT_EQ(s.m_PaintTypes[1].m_Name, "Powder 180");
        EXPECT_EQ(s.m_PaintTypes[1].m_Temperatures[0], EncodeTemperature(190));
        // Every 1 closed by a 0.
        ASSERT_FALSE(states.empty());
        for (size_t i = 0; i < states.size(); ++i)
            EXPECT_EQ(states[i], i % 2 == 0 ? 1 : 0) << i;
    }
    ::unsetenv("QRV_SERIAL_COM14");
    // The class folder and the environment variable hold for the whole process, so both are reset
    // for the tests that run afterwards.
    com::useClassFolder({});
}

}  // namespace
