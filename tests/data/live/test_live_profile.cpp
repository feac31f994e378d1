// The live profile: its name, template and capacity, its set-up from a fake
// logger, and its growth poll by poll.
#include "data/liveprofile.h"
#include "data/productdocument.h"
#include "data/profiledocument.h"
#include "data/templatedocument.h"
#include "tests/data/live/livetest.h"
#include "tests/data/profile/libraryfiles.h"

#include <gtest/gtest.h>

using namespace livetest;
using qrv::EncodeTemperature;

namespace {

std::tm march1st()
{
    std::tm t{};
    t.tm_year = 108;
    t.tm_mon = 2;
    t.tm_mday = 1;
    t.tm_hour = 3;
    t.tm_min = 10;
    t.tm_sec = 0;
    return t;
}

// A template whose oven set-up links an oven with these zones and line speed.
std::string writeTemplate(const std::filesystem::path& folder, const std::vector<int32_t>& zones, int32_t speed)
{
    const std::string setup = libraryfiles::writeOvenAndSetup(folder / "oven", zones, speed);
    CTemplateDocument t;
    const std::string path = (folder / "live.tem").string();
    EXPECT_TRUE(t.InitNew(kDocTemplate, path, 0, 0, 0));
    EXPECT_TRUE(t.SetLink(CTemplateDocument::kLinkOvenSetup, setup));
    EXPECT_TRUE(t.SaveAs(path));
    return path;
}

}  // namespace

TEST(LiveProfileName, SerialTimeStampAndRelativeFolder)
{
    const std::tm t = march1st();
    EXPECT_EQ(LiveProfileName("", 1234, t), "$8$1234 @ 20080301 #03.10.00.qrv");
    EXPECT_EQ(LiveProfileName("site1", 1234, t), "$8$site1\\1234 @ 20080301 #03.10.00.qrv");
    EXPECT_EQ(LiveProfileName("site1\\", 1234, t), "$8$site1\\1234 @ 20080301 #03.10.00.qrv");
    // A folder of the setting cannot lead out of the profiles folder.
    const std::string escaped = LiveProfileName("..\\..\\etc", 7, t);
    EXPECT_EQ(escaped.find(".."), std::string::npos) << escaped;
}

TEST(LiveCapacity, TimeThroughTheOvenPlusOneHour)
{
    EXPECT_EQ(LiveCapacity(20000, 4000, 1000), 21600);  // 20 m at 4 m/h: 5 h + 1 h
    EXPECT_EQ(LiveCapacity(20000, 0, 1000), kDefaultLiveCapacity);  // line stopped: no division
    EXPECT_EQ(LiveCapacity(20000, 4000, 0), kDefaultLiveCapacity);
    EXPECT_EQ(LiveCapacity(2000000000, 1, 1), kDefaultLiveCapacity);  // does not fit
}

TEST_F(LiveTest, CapacityAndTemplateFromTheSettings)
{
    EXPECT_EQ(LiveTemplateSetting(), "$4$default.tem");
    qrv::WriteSettingString("logger", "template", "$4$logger.tem");
    EXPECT_EQ(LiveTemplateSetting(), "$4$logger.tem");
    qrv::WriteSettingString("ExpressDownload", "TemplateToUse", "  $4$express.tem");
    EXPECT_EQ(LiveTemplateSetting(), "$4$express.tem");

    const std::string templ = writeTemplate(folder(4), {20000}, 4000);
    EXPECT_EQ(LiveCapacityFromTemplate(templ, 1000), 21600);
    EXPECT_EQ(LiveCapacityFromTemplate((dir / "none.tem").string(), 1000), kDefaultLiveCapacity);
    const std::string stopped = writeTemplate(folder(4) / "stopped", {20000}, 0);
    EXPECT_EQ(LiveCapacityFromTemplate(stopped, 1000), kDefaultLiveCapacity);
}

TEST_F(LiveTest, StartSetsUpAProfileFromTheLogger)
{
    qrv::WriteSettingString("ExpressDownload", "RelativeDir", "site1");
    qrv::WriteSettingString("ExpressDownload", "OperatorName", "Anna");
    FakeLogger logger;
    logger.features = {kLoggerFeatureAlarmLimits};
    logger.settings.m_AlarmLimits.resize(5);
    logger.settings.m_AlarmLimits[0] = {true, 0, 10.0, 200.0};
    logger.settings.m_AlarmLimits[1] = {false, 1, 20.0, 80.0};
    logger.settings.m_AlarmLimits[4] = {true, 0, 7.5, 0.0};

    ASSERT_TRUE(doc.StartLiveProfile(logger));
    EXPECT_EQ(doc.GetDocumentType(), kDocProfile);
    CProfileDocument* profile = doc.GetProfileDocument();
    ASSERT_NE(profile, nullptr);
    // Written at once, under the profiles folder.
    const std::filesystem::path written(doc.GetPathName());
    EXPECT_TRUE(std::filesystem::exists(written)) << written;
    EXPECT_EQ(written.parent_path(), folder(8) / "site1");
    EXPECT_EQ(written.filename().string().rfind("1234 @ ", 0), 0u);

    EXPECT_EQ(profile->GetProbeCount(), 4);
    EXPECT_EQ(profile->GetSampleInterval(), 1000);
    EXPECT_EQ(profile->GetSampleCapacity(), kDefaultLiveCapacity);
    EXPECT_TRUE(profile->IsGrowing());
    EXPECT_EQ(profile->GetInfo(ZLM_METHOD_OF_FILE_CREATION), kCreatedByLiveRecording);
    std::string text;
    profile->GetInfoText(ZLM_LOGGER_SERIAL_ID, text);
    EXPECT_EQ(text, "1234");
    profile->GetInfoText(ZLM_OPERATOR_NAME, text);
    EXPECT_EQ(text, "Anna");
    profile->GetInfoText(ZLM_LOGGER_FIRMWARE_VERSION, text);
    EXPECT_EQ(text, "2.07");
    profile->GetInfoText(ZLM_LOGGER_TYPE, text);
    EXPECT_EQ(text, "PX-2 Test");
    EXPECT_EQ(logger.settingsReads, 1);

    // Limits: every entry but the Delta-T entry 4.
    ASSERT_EQ(profile->GetLoggerLimits().size(), 4u);
    EXPECT_EQ(profile->GetLoggerLimits()[0].m_Low, EncodeTemperature(10.0));
    EXPECT_EQ(profile->GetLoggerLimits()[1].m_High, qrv::EncodeHumidity(80.0));
    EXPECT_EQ(profile->GetInfo(ZLM_DELTA_T_LIMIT), int32_t(EncodeTemperature(7.5)));
    EXPECT_EQ(profile->GetInfo(ZLM_DELTA_T_CHECKED), 1);
    EXPECT_EQ(profile->GetInfo(ZLM_SHOW_LOGGER_LIMITS), 1);
    ASSERT_GE(view.hints.size(), 2u);
    EXPECT_EQ(view.hints[view.hints.size() - 2], 2);
    EXPECT_EQ(view.hints.back(), 194);
}

TEST_F(LiveTest, PollsGrowTheProfileSampleBySample)
{
    FakeLogger logger;
    logger.probes = 2;
    ASSERT_TRUE(doc.StartLiveProfile(logger));
    const std::string path = doc.GetPathName();
    view.hints.clear();
    const double t0 = 45000.5, second = 1.0 / 86400.0;
    // The first poll sets the origin; a reading one interval after the newest
    // sample is the next sample, at its own time.
    for (int i = 0; i < 5; ++i) {
        const uint32_t words[2] = {EncodeTemperature(20.0 + i), EncodeTemperature(30.0 + i)};
        const double at = t0 + i * second;
        ASSERT_TRUE(doc.AppendLiveReadings(at, words, 2));
        CProfileDocument* profile = doc.GetProfileDocument();
        EXPECT_EQ(profile->GetSampleCount(), i + 1);
        int32_t s = -1, e = -1;
        profile->GetZoomRange(-1, s, e);
        EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, i + 1));
        profile->GetZoomRange(-3, s, e);
        EXPECT_EQ(e, i + 1);
        EXPECT_EQ(view.hints.back(), i == 0 ? 2 : 6);
    }
    // The file holds what the normal save wrote: nothing yet, then all five.
    {
        CProfileDocument onDisk;
        ASSERT_TRUE(onDisk.Open(path, kDocProfile));
        EXPECT_EQ(onDisk.GetSampleCount(), 0);
    }
    ASSERT_TRUE(doc.OnSaveDocument(path));
    CProfileDocument onDisk;
    ASSERT_TRUE(onDisk.Open(path, kDocProfile));
    EXPECT_EQ(onDisk.GetSampleCount(), 5);
}

// Readings the profile no longer takes change nothing and are answered as a
// failure, so the live readings stop instead of polling on for nothing.
TEST_F(LiveTest, ReadingsAfterTheProfileStoppedGrowingChangeNothingAndFail)
{
    // One hour per sample and an oven passed at once: capacity 1 sample.
    qrv::WriteSettingString("ExpressDownload", "TemplateToUse", writeTemplate(folder(4), {1}, 3600000));
    FakeLogger logger;
    logger.probes = 1;
    logger.interval = 3600000;
    ASSERT_TRUE(doc.StartLiveProfile(logger));
    CProfileDocument* profile = doc.GetProfileDocument();
    ASSERT_EQ(profile->GetSampleCapacity(), 1);
    const uint32_t w[1] = {EncodeTemperature(20)};
    ASSERT_TRUE(doc.AppendLiveReadings(45000.0, w, 1));
    EXPECT_EQ(profile->GetSampleCount(), 1);
    EXPECT_FALSE(profile->IsGrowing());
    view.hints.clear();
    EXPECT_FALSE(doc.AppendLiveReadings(45001.0, w, 1));
    EXPECT_EQ(profile->GetSampleCount(), 1);
    EXPECT_TRUE(view.hints.empty());
}

TEST_F(LiveTest, RefusedSaveQuestionEndsTheStart)
{
    ASSERT_TRUE(doc.CreateSubDocument(kDocOven));
    doc.SetModifiedFlag(true);
    struct CancelUi : qrv::UiServices {
        int MessageBox(const std::string&, const std::string&, unsigned) override { return qrv::IDCANCEL; }
    } cancel;
    qrv::SetUiServices(&cancel);
    FakeLogger logger;
    EXPECT_FALSE(doc.StartLiveProfile(logger));
    EXPECT_EQ(doc.GetDocumentType(), kDocOven);
    qrv::SetUiServices(&ui);
}

TEST_F(LiveTest, LoggerCurePointsGoToTheLinkedPaintType)
{
    // A template linking a paint type, so the live profile has one.
    CProductDocument paint;
    const std::string paintPath = (folder(3) / "paint.prd").string();
    ASSERT_TRUE(paint.InitNew(kDocProduct, paintPath, 0, 0, 0));
    ASSERT_TRUE(paint.SaveAs(paintPath));
    CTemplateDocument t;
    const std::string templ = (folder(4) / "paint.tem").string();
    ASSERT_TRUE(t.InitNew(kDocTemplate, templ, 0, 0, 0));
    ASSERT_TRUE(t.SetLink(CTemplateDocument::kLinkProduct, paintPath));
    ASSERT_TRUE(t.SaveAs(templ));
    qrv::WriteSettingString("ExpressDownload", "TemplateToUse", templ);

    FakeLogger logger;
    logger.features = {kLoggerFeaturePaintTypes};
    logger.settings.m_HoldsPaintTypes = true;
    logger.settings.m_SelectedPaintType = 2;
    logger.settings.m_PaintTypes.resize(2);
    CCureSpecification& chosen = logger.settings.m_PaintTypes[1];
    chosen.m_PointCount = 3;
    chosen.m_Temperatures[0] = EncodeTemperature(150);
    chosen.m_Temperatures[1] = EncodeTemperature(-60);  // ignored
    chosen.m_Temperatures[2] = EncodeTemperature(180);
    chosen.m_Times[0] = 60000;
    chosen.m_Times[2] = 30000;
    ASSERT_TRUE(doc.StartLiveProfile(logger));
    CProfileDocument* profile = doc.GetProfileDocument();
    CProductDocument* own = profile->GetOwnProductDocument();
    ASSERT_NE(own, nullptr);
    int32_t time = 0, temperature = 0;
    ASSERT_TRUE(own->GetCurePoint(0, &time, &temperature));
    EXPECT_EQ(uint32_t(temperature), EncodeTemperature(150));
    EXPECT_EQ(time, 60000);
    ASSERT_TRUE(own->GetCurePoint(1, &time, &temperature));
    EXPECT_EQ(uint32_t(temperature), EncodeTemperature(180));
    EXPECT_EQ(own->GetValue(CProductDocument::kMaxTemperature), int32_t(EncodeTemperature(180)));
    EXPECT_EQ(own->GetValue(CProductDocument::kMinTemperature), int32_t(EncodeTemperature(150)));
}
