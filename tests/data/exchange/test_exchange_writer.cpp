// The exchange writer: its bytes pinned where the format fixes them, and its
// files read back by the reader to the same readings, events and triggers.
#include "data/documenttype.h"
#include "data/exchange.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "platform/registry/registry.h"
#include "tests/data/exchange/exchangetest.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace exchangetest;
using qrv::EncodeHumidity;
using qrv::EncodeTemperature;
using qrv::kReadingNoValue;

namespace {

class ExchangeWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrv::registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true);
        qrv::WriteSettingString("Path", "11", (dir / "export").string());
    }
    void TearDown() override
    {
        useLocale("");
        qrv::registry::Registry::instance().configure("ZLM Curaval");
    }
    TempDir dir;
};

void setReadings(CProfileDocument& doc, int p, const std::vector<uint32_t>& words)
{
    doc.SetStructValue(18, p, words.data(), int(words.size() * 4));
}

// Three probes (temperature, humidity, temperature with a gap), two events, two triggers.
void buildProfile(CProfileDocument& doc, int32_t interval)
{
    ASSERT_TRUE(doc.InitNew(kDocProfile, "run.qrv", 0, 0, 0));
    doc.SetProbeCount(3);
    doc.SetSampleInterval(interval);
    doc.SetSampleCount(5);
    doc.SetDateTime(ZLM_START_RUN_DATE_TIME, 39508.5);  // 1 March 2008, noon
    setReadings(doc, 0, {EncodeTemperature(20.5), EncodeTemperature(21.25), EncodeTemperature(-3.5),
                         EncodeTemperature(180.0), EncodeTemperature(200.1)});
    setReadings(doc, 1, {EncodeHumidity(45.5), EncodeHumidity(46.0), EncodeHumidity(47.0), EncodeHumidity(48.0),
                         EncodeHumidity(49.5)});
    setReadings(doc, 2, {EncodeTemperature(20.0), kReadingNoValue, EncodeTemperature(22.0), EncodeTemperature(23.0),
                         EncodeTemperature(24.0)});
    if (CProbeDocument* layout = doc.GetProbeDocument()) {
        layout->SetProbeName(0, "Part");
        layout->SetProbeName(1, "Air RH");
        layout->SetProbeName(2, "Rack");
    }
    qrv::CGraphEvents e;
    e.m_Start = 1.5;
    e.m_End = 3.0;
    e.m_Text = "Door, open";
    e.m_Code = 1003;
    e.m_Probe = 1;
    e.m_ColourClass = 1;
    e.m_Transient = 0;
    doc.GetEvents().push_back(e);
    e.m_Text = "Second";
    e.m_ColourClass = 0;
    doc.GetEvents().push_back(e);
    qrv::CLoggerTriggers t;
    t.m_Level = EncodeTemperature(150.0);
    t.m_Colour = 0x0000FF;  // pure red
    t.m_PenStyle = 2;
    t.m_Text = "Start";
    doc.GetTriggers().push_back(t);
    t.m_Level = EncodeTemperature(-10.0);
    t.m_Colour = 0x00FF00;
    t.m_Text = "";
    doc.GetTriggers().push_back(t);
}

bool hasLine(const std::string& text, const std::string& line)
{
    return text.find(line + "\r\n") != std::string::npos;
}

void expectSameProfile(CProfileDocument& written, CProfileDocument& read)
{
    ASSERT_EQ(read.GetProbeCount(), written.GetProbeCount());
    ASSERT_EQ(read.GetSampleCount(), written.GetSampleCount());
    EXPECT_EQ(read.GetSampleInterval(), written.GetSampleInterval());
    for (int p = 0; p < written.GetProbeCount(); ++p) {
        const auto a = probeReadings(written, p), b = probeReadings(read, p);
        ASSERT_EQ(a.size(), b.size());
        for (size_t s = 0; s < a.size(); ++s) {
            if (!qrv::IsValidReading(a[s])) {
                EXPECT_EQ(b[s], a[s]) << p << " " << s;
                continue;
            }
            EXPECT_EQ(qrv::ReadingKind(b[s]), qrv::ReadingKind(a[s])) << p << " " << s;
            EXPECT_NEAR(qrv::DecodeReadingValue(b[s]), qrv::DecodeReadingValue(a[s]), 0.1) << p << " " << s;
        }
        std::string n1, n2;
        written.GetProbeName(p, n1);
        read.GetProbeName(p, n2);
        EXPECT_EQ(n2, n1);
    }
    ASSERT_EQ(read.GetEvents().size(), written.GetEvents().size());
    for (size_t i = 0; i < read.GetEvents().size(); ++i) {
        const auto &a = written.GetEvents()[i], &b = read.GetEvents()[i];
        EXPECT_DOUBLE_EQ(b.m_Start, a.m_Start);
        EXPECT_DOUBLE_EQ(b.m_End, a.m_End);
        EXPECT_EQ(b.m_Text, a.m_Text);
        EXPECT_EQ(b.m_Code, a.m_Code);
        EXPECT_EQ(b.m_Probe, a.m_Probe);
        EXPECT_EQ(b.m_ColourClass, a.m_ColourClass);
    }
    ASSERT_EQ(read.GetTriggers().size(), written.GetTriggers().size());
    for (size_t i = 0; i < read.GetTriggers().size(); ++i) {
        const auto &a = written.GetTriggers()[i], &b = read.GetTriggers()[i];
        EXPECT_EQ(b.m_Level, a.m_Level);
        EXPECT_EQ(b.m_Colour, a.m_Colour);
        EXPECT_EQ(b.m_PenStyle, a.m_PenStyle);
        EXPECT_EQ(b.m_Text, a.m_Text);
    }
}

}  // namespace

TEST_F(ExchangeWriter, PinnedLinesAndRoundTripInBothLocales)
{
    for (const char* locale : {"", "de_DE"}) {
        SCOPED_TRACE(locale);
        if (!useLocale(locale))
            GTEST_SKIP() << "locale not available";
        const bool german = std::string(locale) == "de_DE";
        const std::string sep = german ? ";" : ",", dec = german ? "," : ".";
        CProfileDocument doc;
        buildProfile(doc, 960);
        const auto path = dir / (std::string("run") + locale + ".csv");
        ASSERT_TRUE(WriteProfileCsv(doc, path.string()));
        const std::string text = readFile(path);
        EXPECT_EQ(text.rfind(":version=2\r\n:units Temperature=Centegrade\r\n:units Time=mm:ss:hh\r\n", 0), 0u);
        EXPECT_TRUE(hasLine(text, ":interval=0:00.96"));
        EXPECT_TRUE(hasLine(text, ":number of channels=3"));
        EXPECT_TRUE(hasLine(text, ":number of readings=5"));
        EXPECT_TRUE(hasLine(text, ":probe types=T" + sep + "H" + sep + "T"));
        EXPECT_TRUE(hasLine(text, ":trigger1=150" + dec + "0" + sep + "0xff0000" + sep + "2" + sep + "\"Start\""));
        EXPECT_TRUE(hasLine(text, ":triggers=2"));
        EXPECT_TRUE(hasLine(text, ":event1=\"1" + dec + "5\"" + sep + "\"3" + dec + "0\"" + sep + "\"Door, open\"" +
                                      sep + "1003" + sep + "1" + sep + "1"));
        EXPECT_TRUE(hasLine(text, ":events=2"));
        EXPECT_TRUE(hasLine(text, "\"Absolute Time\"" + sep + "\"Relative Time\"" + sep + "\"Part\"" + sep +
                                      "\"Air RH\"" + sep + "\"Rack\""));
        EXPECT_EQ(text.find(":file type"), std::string::npos);
        // Sample 1 at 0.96 s: relative time 1.0; its missing reading as "***".
        EXPECT_NE(text.find("\"1" + dec + "0\"" + sep + "21" + dec + "3"), std::string::npos);
        EXPECT_NE(text.find(sep + "***\r\n"), std::string::npos);

        CProfileDocument read;
        read.InitNew(kDocProfile, "r.qrv", 0, 0, 0);
        ASSERT_TRUE(ImportTextProfile(path.string(), read));
        expectSameProfile(doc, read);
        double a = 0, b = 0;
        doc.GetDateTime(ZLM_START_RUN_DATE_TIME, a);
        read.GetDateTime(ZLM_START_RUN_DATE_TIME, b);
        EXPECT_NEAR(b, a, 1.0 / 86400);
        useLocale("");
    }
}

TEST_F(ExchangeWriter, IntervalsProbeTypesAndDewPoint)
{
    const std::pair<int32_t, const char*> intervals[] = {{1500, "0:01.50"}, {1000, "0:01.00"}, {90500, "1:30.50"}};
    for (const auto& [ms, text] : intervals) {
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "t.qrv", 0, 0, 0);
        doc.SetProbeCount(1);
        doc.SetSampleInterval(ms);
        doc.SetSampleCount(1);
        setReadings(doc, 0, {EncodeTemperature(20)});
        const auto path = dir / "t.csv";
        ASSERT_TRUE(WriteProfileCsv(doc, path.string()));
        const std::string out = readFile(path);
        EXPECT_TRUE(hasLine(out, std::string(":interval=") + text)) << ms;
        EXPECT_EQ(out.find(":probe types"), std::string::npos);  // all temperatures
        CTextDataFile file;
        ASSERT_TRUE(file.Load(path.string()));
        int32_t back = 0;
        file.GetInt(kTextKeyInterval, back);
        EXPECT_EQ(back, ms);
    }
    CProfileDocument dew;
    dew.InitNew(kDocProfile, "d.qrv", 0, 0, 0);
    dew.SetProbeCount(1);
    dew.SetSampleInterval(1000);
    dew.SetSampleCount(1);
    dew.SetInfo(ZLM_LOGGER_KIND, 1);
    setReadings(dew, 0, {EncodeTemperature(20)});
    ASSERT_TRUE(WriteProfileCsv(dew, (dir / "d.csv").string()));
    EXPECT_TRUE(hasLine(readFile(dir / "d.csv"), ":file type=\"Dew Point\""));
}

TEST_F(ExchangeWriter, ExportIntoTheExportFolder)
{
    std::string written;
    EXPECT_EQ(ExportProfileCsv((dir / "missing.qrv").string(), written), -1);
    EXPECT_EQ(written, (dir / "export" / "missing.csv").string());

    CProfileDocument doc;
    buildProfile(doc, 1000);
    ASSERT_TRUE(doc.SaveAs((dir / "line 3.qrv").string()));
    ASSERT_EQ(ExportProfileCsv((dir / "line 3.qrv").string(), written), 0);
    EXPECT_EQ(written, (dir / "export" / "line 3.csv").string());
    CProfileDocument read;
    read.InitNew(kDocProfile, "r.qrv", 0, 0, 0);
    ASSERT_TRUE(ImportTextProfile(written, read));
    CProfileDocument saved;
    ASSERT_TRUE(saved.Open((dir / "line 3.qrv").string(), kDocProfile));
    expectSameProfile(saved, read);

    // An export folder that cannot be made: writing fails.
    qrv::WriteSettingString("Path", "11", (dir / "line 3.qrv" / "sub").string());
    EXPECT_EQ(ExportProfileCsv((dir / "line 3.qrv").string(), written), -2);
}

TEST(CreateFolderPath, MakesMissingParents)
{
    TempDir dir;
    EXPECT_TRUE(CreateFolderPath((dir / "a/b/c").string()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(CreateFolderPath((dir / "a").string()));
    exchangetest::writeFile(dir / "file", "x");
    EXPECT_FALSE(CreateFolderPath((dir / "file").string()));
}

TEST_F(ExchangeWriter, NamesAreCodePage1252InTheFile)
{
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "n.qrv", 0, 0, 0);
    doc.SetProbeCount(1);
    doc.SetSampleInterval(1000);
    doc.SetSampleCount(1);
    setReadings(doc, 0, {EncodeTemperature(20)});
    ASSERT_NE(doc.GetProbeDocument(), nullptr);
    doc.GetProbeDocument()->SetProbeName(0, "\xC3\x96l 200\xC2\xB0");  // "Öl 200°" in UTF-8
    const auto path = dir / "n.csv";
    ASSERT_TRUE(WriteProfileCsv(doc, path.string()));
    EXPECT_NE(readFile(path).find("\"\xD6l 200\xB0\""), std::string::npos);
    CProfileDocument read;
    read.InitNew(kDocProfile, "r.qrv", 0, 0, 0);
    ASSERT_TRUE(ImportTextProfile(path.string(), read));
    std::string name;
    read.GetProbeName(0, name);
    EXPECT_EQ(name, "\xC3\x96l 200\xC2\xB0");
}
