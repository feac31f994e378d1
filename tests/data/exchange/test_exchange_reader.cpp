// The exchange reader against files written by hand from the format's grammar.
#include "data/documenttype.h"
#include "data/exchange.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "platform/text/oledate.h"
#include "tests/data/exchange/exchangetest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <sys/stat.h>

using namespace exchangetest;
using qrv::EncodeHumidity;
using qrv::EncodeTemperature;
using qrv::kReadingNoValue;
using qrv::kReadingOverRange;
using qrv::kReadingUnderRange;

namespace {

// Gives the tests a scratch folder and puts the locale back after each of them. The reader takes
// its separators from the locale, so a test that left de_DE in force would change how the next one
// reads its file.
class ExchangeReader : public ::testing::Test {
protected:
    // Runs even when an ASSERT or a skip leaves the test body early, which is why the tests need
    // no clean-up of the locale on their failure paths.
    void TearDown() override { useLocale(""); }
    TempDir dir;
};

// One variant of the same file: the contents and the expected readings stay equal while
// separators, line ends and the end of the last line change.
struct V2Case {
    const char* name;
    const char* locale;   // "" the C locale
    const char* eol;
    bool finalNewline;
};

// A version-2 file in the locale's separators.
std::string version2File(const std::string& sep, const std::string& dec, const std::string& date,
                         const std::string& eol, bool finalNewline)
{
    // Puts the locale's decimal character in place of the point, so "20.5" becomes "20,5" in
    // German. A text without a point, such as "100", passes unchanged. Replacing the first point
    // is enough because each call passes a single number.
    auto num = [&](const std::string& t) {
        std::string s = t;
        if (const size_t p = s.find('.'); p != std::string::npos)
            s.replace(p, 1, dec);
        return s;
    };
    // The four rows each carry a case: a plain row, a missing reading with humidity 100, a row one
    // field short with humidity 0, and a plain row again. The event's text holds the list
    // separator inside its quotes, so a reader that split the line at each separator would get its
    // later fields wrong.
    return joinLines(
        {
            ":version=2",
            ":units Temperature=Centegrade",
            ":units Time=mm:ss:hh",
            "* a comment line",
            "",
            ":interval=0:01.50",
            ":number of channels=3",
            ":start run date=" + date,
            ":relative oven start time=25:30",
            ":operator=Anna",
            ":probe types=T" + sep + "H" + sep + "T",
            ":number of readings=4",
            ":trigger1=" + num("150.0") + sep + "0xff0000" + sep + "2" + sep + "\"Start\"",
            ":triggers=1",
            ":event1=\"" + num("10.0") + "\"" + sep + "\"" + num("20.5") + "\"" + sep + "\"Door" + sep +
                " open\"" + sep + "1001" + sep + "2" + sep + "1",
            ":events=1",
            "\"Absolute Time\"" + sep + "\"Relative Time\"" + sep + "\"Part\"" + sep + "\"Air\"" + sep + "\"Rack\"",
            "\"03:10:00\"" + sep + "\"" + num("0.0") + "\"" + sep + num("20.5") + sep + num("45.5") + sep + num("21.0"),
            "\"03:10:01\"" + sep + "\"" + num("1.5") + "\"" + sep + "***" + sep + "100" + sep + num("-5.5"),
            "\"03:10:03\"" + sep + "\"" + num("3.0") + "\"" + sep + num("22.5") + sep + "0",
            "\"03:10:04\"" + sep + "\"" + num("4.5") + "\"" + sep + num("23.5") + sep + num("50.0") + sep + num("24.0"),
        },
        eol, finalNewline);
}

}  // namespace

// Reads one file in four variants and checks each part of the document that its lines fill: times,
// texts, readings by channel type, probe names, events and triggers.
TEST_F(ExchangeReader, Version2InBothLocalesAndLineEnds)
{
    // The C locale cases stand first. Where de_DE is not installed the skip below ends the whole
    // test, and by then they have already been checked.
    const V2Case cases[] = {
        {"en-crlf", "", "\r\n", true},
        {"en-lf-no-final-newline", "", "\n", false},
        {"de-crlf", "de_DE", "\r\n", true},
        {"de-lf-no-final-newline", "de_DE", "\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!useLocale(c.locale))
            GTEST_SKIP() << "locale " << c.locale << " not available";
        const bool german = std::string(c.locale) == "de_DE";
        const std::string sep = german ? ";" : ",";
        // German uses the comma as decimal character, so its list separator is the semicolon. The
        // file is built with the separator assumed here; if the reader took another one, the
        // failures further down would be hard to interpret.
        ASSERT_EQ(ExchangeListSeparator(), sep);
        const std::string path = (dir / (std::string(c.name) + ".csv")).string();
        // The date is written in the locale's own order, day first in German and month first
        // otherwise. Both texts mean 1 March 2008; a reader that mixed up the orders would arrive
        // at 3 January and fail the start time check.
        writeFile(path, version2File(sep, german ? "," : ".", german ? "01.03.2008 03:10:00" : "3/1/2008 03:10:00",
                                     c.eol, c.finalNewline));

        CProfileDocument doc;
        ASSERT_TRUE(doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0));
        ASSERT_TRUE(ImportTextProfile(path, doc));
        // The interval 0:01.50 is 1.5 seconds, kept in milliseconds. The oven start is worked out
        // from it: 25:30 is 1530 seconds, and 1530 / 1.5 gives sample 1020.
        EXPECT_EQ(doc.GetSampleInterval(), 1500);
        EXPECT_EQ(doc.GetProbeCount(), 3);
        EXPECT_EQ(doc.GetSampleCount(), 4);
        // 25 minutes 30 seconds after the start at 1.5 s per sample.
        EXPECT_EQ(doc.GetOvenStartSample(), 1020);
        double start = 0;
        doc.GetDateTime(ZLM_START_RUN_DATE_TIME, start);
        // OLE dates count in days, so the tolerance of 1e-6 is a little under a tenth of a second
        // (86400 s * 1e-6 = 0.0864 s). It absorbs the rounding of the day fraction but not a wrong
        // second.
        EXPECT_NEAR(start, qrv::toOleDate({2008, 3, 1, 3, 10, 0, 0}), 1e-6);
        std::string text;
        doc.GetInfoText(ZLM_OPERATOR_NAME, text);
        EXPECT_EQ(text, "Anna");
        // A version-2 file is marked with 3 here, whereas a plain table without header lines gets
        // 2 in the test of plain tables. The logger kind stays 0 unless the file declares itself a
        // dew point file.
        EXPECT_EQ(doc.GetInfo(ZLM_METHOD_OF_FILE_CREATION), 3);
        EXPECT_EQ(doc.GetInfo(ZLM_LOGGER_KIND), 0);

        // The file goes row by row and the document probe by probe, so this is the first reading
        // column from top to bottom. The asterisks of the second row still take up a sample;
        // otherwise the later readings would move up by one.
        EXPECT_EQ(probeReadings(doc, 0), (std::vector<uint32_t>{EncodeTemperature(20.5), kReadingNoValue,
                                                                 EncodeTemperature(22.5), EncodeTemperature(23.5)}));
        // The header's probe types make this column humidity, so the same kind of number is
        // encoded differently from its neighbours. At the ends of the scale the reader stores
        // marks instead of values: 100 becomes over range and 0 becomes under range.
        EXPECT_EQ(probeReadings(doc, 1), (std::vector<uint32_t>{EncodeHumidity(45.5), kReadingOverRange,
                                                                 kReadingUnderRange, EncodeHumidity(50.0)}));
        // The short row leaves its last channel without a value, not at 0 °C.
        EXPECT_EQ(probeReadings(doc, 2), (std::vector<uint32_t>{EncodeTemperature(21.0), EncodeTemperature(-5.5),
                                                                 kReadingNoValue, EncodeTemperature(24.0)}));
        std::string name;
        doc.GetProbeName(0, name);
        EXPECT_EQ(name, "Part");
        doc.GetProbeName(2, name);
        EXPECT_EQ(name, "Rack");

        // The size is asserted before the first element is taken, since an EXPECT would carry on
        // and index an empty list. The same holds for the triggers below.
        ASSERT_EQ(doc.GetEvents().size(), 1u);
        const auto& e = doc.GetEvents()[0];
        EXPECT_DOUBLE_EQ(e.m_Start, 10.0);
        EXPECT_DOUBLE_EQ(e.m_End, 20.5);
        EXPECT_EQ(e.m_Text, "Door" + sep + " open");
        EXPECT_EQ(e.m_Code, 1001);
        // The event's probe number is kept as the file writes it, 2. The "*Probe:1" line of an
        // asynchronous block is treated differently and becomes index 0.
        EXPECT_EQ(e.m_Probe, 2);
        EXPECT_EQ(e.m_ColourClass, 1);
        // The event line has no field for the label or for the transient mark, so these two values
        // come from the reader itself: an imported event shows its label and is not transient.
        EXPECT_TRUE(e.m_ShowLabel);
        EXPECT_EQ(e.m_Transient, 0);

        ASSERT_EQ(doc.GetTriggers().size(), 1u);
        const auto& t = doc.GetTriggers()[0];
        // The level is a plain decimal in the file and a temperature word in the document, the
        // same encoding as the readings, so the two can be compared directly.
        EXPECT_EQ(t.m_Level, EncodeTemperature(150.0));
        EXPECT_EQ(t.m_Colour, 0x0000FFu);  // pure red as a colour reference
        EXPECT_EQ(t.m_PenStyle, 2);
        EXPECT_EQ(t.m_Text, "Start");
        EXPECT_TRUE(t.m_ShowText);
        useLocale("");
    }
}

// A file without a version line has no row of column titles: its readings start straight after the
// header and the names come from a header line. Each row has one time field, so the first number
// after the first separator is already a reading.
TEST_F(ExchangeReader, Version1WithProbeNamesAndRowsAfterTheHeader)
{
    const std::string path = (dir / "old.csv").string();
    // One name is quoted and the other is not; both must come out without quotes.
    writeFile(path, joinLines({":interval=0:01.00", ":number of channels=2", ":probe names=\"Left\",Right",
                               ":number of readings=2", "12:00:00,20.5,21.5", "12:00:01,22.5,23.5"},
                              "\r\n"));
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    ASSERT_TRUE(ImportTextProfile(path, doc));
    EXPECT_EQ(doc.GetSampleInterval(), 1000);
    EXPECT_EQ(probeReadings(doc, 0), (std::vector<uint32_t>{EncodeTemperature(20.5), EncodeTemperature(22.5)}));
    EXPECT_EQ(probeReadings(doc, 1), (std::vector<uint32_t>{EncodeTemperature(21.5), EncodeTemperature(23.5)}));
    std::string name;
    doc.GetProbeName(0, name);
    EXPECT_EQ(name, "Left");
    doc.GetProbeName(1, name);
    EXPECT_EQ(name, "Right");
}

// A table with no header lines says nothing about its channels or interval, so fixed values are
// used: six channels and one second. The upper-case RUN.CSV is read as such a table, while
// spreadsheet.csv, also without header lines, is refused in a later test.
TEST_F(ExchangeReader, PlainTablesHaveSixChannelsAtOneSecond)
{
    for (const char* file : {"results.txt", "RUN.CSV"}) {
        SCOPED_TRACE(file);
        const std::string path = (dir / file).string();
        // The blank line in the middle is not a sample and the last row counts although no line
        // end follows it, which gives two samples.
        writeFile(path, "12:00:00,20.5,21.0\n\n12:00:01,22.5,23.0");
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
        ASSERT_TRUE(ImportTextProfile(path, doc));
        EXPECT_EQ(doc.GetProbeCount(), 6);
        EXPECT_EQ(doc.GetSampleInterval(), 1000);
        EXPECT_EQ(doc.GetSampleCount(), 2);
        EXPECT_EQ(doc.GetInfo(ZLM_METHOD_OF_FILE_CREATION), 2);
        EXPECT_EQ(probeReadings(doc, 0), (std::vector<uint32_t>{EncodeTemperature(20.5), EncodeTemperature(22.5)}));
        EXPECT_EQ(probeReadings(doc, 1), (std::vector<uint32_t>{EncodeTemperature(21.0), EncodeTemperature(23.0)}));
        // The rows hold two readings each. The remaining four channels exist with as many samples
        // as the others, each without a value, so all probes keep the same length.
        for (int p = 2; p < 6; ++p)
            EXPECT_EQ(probeReadings(doc, p), (std::vector<uint32_t>{kReadingNoValue, kReadingNoValue})) << p;
    }
    // However short the table, it has six channels.
    writeFile(dir / "tiny.txt", "0,5");
    CProfileDocument tiny;
    tiny.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    ASSERT_TRUE(ImportTextProfile((dir / "tiny.txt").string(), tiny));
    // In "0,5" the text before the separator is the time field, so the 0 is no reading and the 5
    // is the one reading of the first probe.
    EXPECT_EQ(tiny.GetProbeCount(), 6);
    EXPECT_EQ(probeReadings(tiny, 0), std::vector<uint32_t>{EncodeTemperature(5.0)});
}

// The value is minutes, a colon, then seconds with a fraction, and the result is in milliseconds.
// Seconds may pass 59, so 0:90.5 equals 1:30.50. The digits after the point are a true fraction:
// .5 is 500 ms, the same as .50. A number without a colon is minutes, so 2 gives 120000.
TEST_F(ExchangeReader, IntervalValues)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"0:01.50", 1500}, {"0:01.5", 1500}, {"0:90.5", 90500}, {"1:30.50", 90500}, {"2", 120000}, {"0:00.25", 250},
    };
    for (const auto& [text, ms] : cases) {
        CTextDataFile file;
        // The text is handed over in memory and the test writes no file of this name.
        ASSERT_TRUE(file.LoadText("i.csv", std::string(":interval=") + text + "\n"));
        int32_t value = 0;
        ASSERT_TRUE(file.GetInt(kTextKeyInterval, value));
        EXPECT_EQ(value, ms) << text;
    }
}

TEST_F(ExchangeReader, RowLayoutDecidesWhetherTheRelativeTimeIsSkipped)
{
    CTextDataFile file;
    ASSERT_TRUE(file.LoadText("r.csv", ":number of channels=1\n"));
    qrv::ReadingWord w = 0;
    // The layout has to be set before the row is parsed, because ParseRow gets just the line and
    // cannot tell a quoted relative time from a quoted reading.
    file.SetRowLayout(2);
    file.ParseRow("\"12:00:00\",\"0.0\",20.5", &w, 1);
    EXPECT_EQ(w, EncodeTemperature(20.5));
    file.SetRowLayout(0);
    file.ParseRow("\"12:00:00\",\"0.0\",20.5", &w, 1);
    EXPECT_EQ(w, EncodeTemperature(0.0));
    // No separator at all: no readings.
    file.ParseRow("garbage", &w, 1);
    EXPECT_EQ(w, kReadingNoValue);
    // At -271 and below: no value.
    file.ParseRow("t,-271", &w, 1);
    EXPECT_EQ(w, kReadingNoValue);
}

// Each sample line of a block carries a date, extra milliseconds and a reading. Blocks with their
// own times are kept apart from the regular rows, and an incomplete one must not cost the file its
// other data.
TEST_F(ExchangeReader, AsynchronousBlocks)
{
    const std::string path = (dir / "async.csv").string();
    writeFile(path, joinLines({":version=2", ":interval=0:01.00", ":number of channels=1",
                               ":start run date=3/1/2008 03:10:00", ":number of readings=2", ":asynchBlocks=3",
                               ":asynchBlockStart1", "*Probe:1", ":3/1/2008 03:10:05,250,30.5",
                               ":3/1/2008 03:10:06,0,31.5", ":asynchBlockStop", ":asynchBlockStart2", "*Probe:1",
                               ":3/1/2008 03:10:07,0,32.0", "\"Absolute Time\",\"Relative Time\",\"P1\"",
                               "\"a\",\"0.0\",20.0", "\"b\",\"1.0\",21.0"},
                              "\n"));
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    ASSERT_TRUE(ImportTextProfile(path, doc));
    // Block 2 has no stop line and block 3 does not exist: one block.
    ASSERT_EQ(doc.GetAsynchBlocks().size(), 1u);
    // Times count from the start of the run in milliseconds: 03:10:05 is 5 seconds after 03:10:00,
    // and the 250 in the next field makes it 5250. The probe number 1 in the file becomes index 0.
    const auto& b = doc.GetAsynchBlocks()[0];
    EXPECT_EQ(b.m_Probe, 0);
    ASSERT_EQ(b.SampleCount(), 2u);
    EXPECT_EQ(b.Sample(0).time, 5250);
    EXPECT_EQ(b.Sample(0).reading, EncodeTemperature(30.5));
    EXPECT_EQ(b.Sample(1).time, 6000);
    // At one sample a second, 5250 ms comes to sample 5 and 6000 ms to sample 6, the span of the
    // block on the regular time axis.
    EXPECT_EQ(b.m_First, 5);
    EXPECT_EQ(b.m_Last, 6);
    // The unfinished second block stands right before the column titles. The rows after them must
    // still be read as regular readings and not be swallowed by that block.
    EXPECT_EQ(probeReadings(doc, 0), (std::vector<uint32_t>{EncodeTemperature(20.0), EncodeTemperature(21.0)}));
}

// The 1023 samples are one more than a block may have. The block is left out as a whole, not cut
// to 1022, and the import itself still succeeds.
TEST_F(ExchangeReader, AsynchronousBlockOfMoreThan1022SamplesIsDropped)
{
    std::vector<std::string> lines{":version=2", ":interval=0:01.00", ":number of channels=1",
                                   ":start run date=3/1/2008 03:10:00", ":number of readings=1", ":asynchBlocks=1",
                                   ":asynchBlockStart1"};
    // All the samples share one date and differ in the millisecond field, 0 to 1022, so the lines
    // stay valid and the number of samples is the one thing out of bounds.
    for (int i = 0; i < 1023; ++i)
        lines.push_back(":3/1/2008 03:10:05," + std::to_string(i) + ",30.5");
    lines.push_back(":asynchBlockStop");
    lines.push_back("\"Absolute Time\",\"Relative Time\",\"P1\"");
    lines.push_back("\"a\",\"0.0\",20.0");
    const std::string path = (dir / "long.csv").string();
    writeFile(path, joinLines(lines, "\n"));
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    ASSERT_TRUE(ImportTextProfile(path, doc));
    EXPECT_TRUE(doc.GetAsynchBlocks().empty());
}

// The header asks for thousands of channels and billions of readings, events, triggers and blocks
// in a text of a few hundred bytes. Reserving memory by these counts before looking at the rows
// would exhaust it.
TEST_F(ExchangeReader, CountsInTheFileAreBoundedByItsSize)
{
    const std::string text = joinLines({":version=2", ":interval=0:01.00", ":number of channels=100000",
                                        ":number of readings=2000000000", ":events=2000000000",
                                        ":triggers=2000000000", ":asynchBlocks=2000000000",
                                        "\"Absolute Time\",\"Relative Time\",\"P1\"", "\"a\",\"0.0\",20.0"},
                                       "\n");
    const std::string path = (dir / "big.csv").string();
    writeFile(path, text);
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    // The result is not checked, because the limits below have to hold whether the file is taken
    // or refused.
    ImportTextProfile(path, doc);
    // A sample needs at least one byte of text, so the length of the text is a generous upper
    // limit that holds however the rows are counted. The limit of 255 probes is the most a profile
    // holds.
    EXPECT_LE(doc.GetSampleCount(), int32_t(text.size()));
    EXPECT_LE(doc.GetProbeCount(), 255);
    EXPECT_TRUE(doc.GetEvents().empty());
}

// The file type line sets the logger kind to 1, where a file without it gave 0, and the probe
// types reach the probe document.
TEST_F(ExchangeReader, DewPointFilesMarkTheLayout)
{
    const std::string path = (dir / "dew.csv").string();
    writeFile(path, joinLines({":version=2", ":interval=0:01.00", ":number of channels=2", ":probe types=T,H",
                               ":file type=\"Dew Point\"", ":number of readings=1",
                               "\"Absolute Time\",\"Relative Time\",\"Air\",\"RH\"", "\"a\",\"0.0\",20.0,55.0"},
                              "\n"));
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    ASSERT_TRUE(ImportTextProfile(path, doc));
    EXPECT_EQ(doc.GetInfo(ZLM_LOGGER_KIND), 1);
    // Asserted, not just expected, because the two lines below use the pointer.
    ASSERT_NE(doc.GetProbeDocument(), nullptr);
    EXPECT_TRUE(doc.GetProbeDocument()->IsAirTemperatureChannel(1));
    EXPECT_TRUE(doc.GetProbeDocument()->IsChannelKind(1, 3));
}

// An import that cannot open its file must return false and also say why, since the text is what
// the caller has to show. The title function reports the same situation through its status value.
TEST_F(ExchangeReader, MissingFileAndTitle)
{
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    std::string error;
    EXPECT_FALSE(ImportExchangeFile((dir / "none.csv").string(), doc, error));
    EXPECT_FALSE(error.empty());
    std::string title;
    EXPECT_EQ(GetTextFileTitle((dir / "none.csv").string(), title), CTextDataFile::kNotOpened);
    // The title is the file's name without folder and extension, blanks kept. A lone version line
    // is enough: asking for the title needs no channels or readings, although an import of this
    // file would.
    writeFile(dir / "Line 3.csv", ":version=2\n");
    EXPECT_EQ(GetTextFileTitle((dir / "Line 3.csv").string(), title), 0);
    EXPECT_EQ(title, "Line 3");
}

TEST_F(ExchangeReader, CheckedInFixture)
{
    // Written byte by byte from the format: CRLF lines, humidity with "%",
    // a missing reading and an error mark.
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    // The folder of the fixture comes from the build as a string literal; wrapping it in
    // std::string is what lets the path be joined with +.
    ASSERT_TRUE(ImportTextProfile(std::string(QRV_FIXTURE_DIR) + "/exchange/run_v2.csv", doc));
    EXPECT_EQ(doc.GetSampleInterval(), 2000);
    EXPECT_EQ(doc.GetOvenStartSample(), 2);  // 4 seconds at 2 s per sample
    EXPECT_EQ(probeReadings(doc, 0),
              (std::vector<uint32_t>{EncodeTemperature(20.5), kReadingNoValue, EncodeTemperature(-1.5)}));
    EXPECT_EQ(probeReadings(doc, 1), (std::vector<uint32_t>{EncodeHumidity(45.5), EncodeHumidity(46.0), kReadingNoValue}));
    ASSERT_EQ(doc.GetEvents().size(), 1u);
    EXPECT_EQ(doc.GetEvents()[0].m_Text, "Door");
    ASSERT_EQ(doc.GetTriggers().size(), 1u);
}

// Without a count in the header the rows themselves are counted. The column titles and the blank
// line between the rows must not add samples, and the last row, which has no line end, must not be
// lost.
TEST_F(ExchangeReader, SampleCountFromTheRowsWhenTheHeaderHasNone)
{
    // Version 2: the column header row is no sample.
    const std::string path = (dir / "norows.csv").string();
    writeFile(path, joinLines({":version=2", ":interval=0:01.00", ":number of channels=1",
                               "\"Absolute Time\",\"Relative Time\",\"P1\"", "\"a\",\"0.0\",20.0", "",
                               "\"b\",\"1.0\",21.0"},
                              "\n", false));
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    ASSERT_TRUE(ImportTextProfile(path, doc));
    EXPECT_EQ(probeReadings(doc, 0), (std::vector<uint32_t>{EncodeTemperature(20.0), EncodeTemperature(21.0)}));
}

// Without a count in the header the first rows' length sizes the columns:
// rows longer later (more rows than the estimate: the columns grow) and
// shorter later (fewer rows than the estimate) are all read.
TEST_F(ExchangeReader, RowsWithoutACountInTheHeaderAreReadWhateverTheirLengths)
{
    constexpr int kRows = 40000;
    for (const bool longFirst : {true, false}) {
        SCOPED_TRACE(longFirst ? "long rows first" : "short rows first");
        std::string text = joinLines({":version=2", ":interval=0:01.00", ":number of channels=2",
                                      "\"Absolute Time\",\"Relative Time\",\"P1\",\"P2\""},
                                     "\n");
        for (int r = 0; r < kRows; ++r) {
            // The comparison flips the pattern: with long rows first, row 0 is long and row 1000
            // short; in the second round row 0 is short and row 1000 long.
            const bool longRow = (r < 1000) == longFirst;
            // The added zeros lengthen the row without changing its number, so both rounds expect
            // the same readings. 7.5 followed by zeros is still 7.5.
            const std::string tail = longRow ? "0000000000000000000000000000" : "";
            text += "\"t\",\"" + std::to_string(r) + ".0\"," + std::to_string(r % 300) + ".5" + tail + "," +
                    std::to_string(r % 7) + "\n";
        }
        const std::string path = (dir / "nocount.csv").string();
        writeFile(path, text);
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
        ASSERT_TRUE(ImportTextProfile(path, doc));
        // The loop below indexes up to the last row, so a wrong count has to end the test here.
        ASSERT_EQ(doc.GetSampleCount(), kRows);
        const auto p1 = probeReadings(doc, 0), p2 = probeReadings(doc, 1);
        // Both ends, two neighbours at 256, and the two rows where the length changes, 999 and
        // 1000. A column that lost or repeated readings while growing would be out of step from
        // there on.
        for (int r : {0, 255, 256, 999, 1000, 20000, kRows - 1}) {
            EXPECT_EQ(p1[size_t(r)], EncodeTemperature((r % 300) + 0.5)) << r;
            EXPECT_EQ(p2[size_t(r)], EncodeTemperature(r % 7)) << r;
        }
    }
}

// A count in the header larger than the rows: the profile holds the rows the
// file holds, with no empty samples made up after them.
TEST_F(ExchangeReader, ACountLargerThanTheRowsMakesUpNoSamples)
{
    const std::string path = (dir / "short.csv").string();
    writeFile(path, joinLines({":version=2", ":interval=0:01.00", ":number of channels=1", ":number of readings=3",
                               "\"Absolute Time\",\"Relative Time\",\"P1\"", "\"a\",\"0.0\",20.0",
                               "\"b\",\"1.0\",21.0"},
                              "\r\n"));
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    ASSERT_TRUE(ImportTextProfile(path, doc));
    // Comparing whole vectors checks the length too: a third sample without a value would make
    // them unequal.
    EXPECT_EQ(probeReadings(doc, 0), (std::vector<uint32_t>{EncodeTemperature(20.0), EncodeTemperature(21.0)}));
}

// An import keeps exactly the rows and channels the file holds, or refuses
// the file and says why: a count of readings above the rows held, a zero byte
// among the rows (the rows after it were dropped), more channels than a
// profile holds (they were cut to what fitted).
TEST_F(ExchangeReader, ImportsKeepTheRowsAndChannelsTheFileHoldsOrRefuse)
{
    // Rows of `channels` readings, row r's reading of channel c being r + c / 1000.
    const auto file = [](int channels, int declaredRows, int rows, int zeroInRow) {
        std::string header = "\"Absolute Time\",\"Relative Time\"";
        for (int c = 0; c < channels; ++c)
            header += ",\"P" + std::to_string(c + 1) + "\"";
        std::vector<std::string> lines = {":version=2", ":interval=0:01.00",
                                          ":number of channels=" + std::to_string(channels),
                                          ":number of readings=" + std::to_string(declaredRows), header};
        for (int r = 1; r <= rows; ++r) {
            std::string row = "\"12:00:00\",\"" + std::to_string(r - 1) + ".0\"";
            // Adding 1000 and dropping the first digit pads the channel to three digits: channel 7
            // gives 1007 and then "007", so row 12 holds 12.007 there. Unpadded, channels 1 and 10
            // would both read as .1.
            for (int c = 0; c < channels; ++c)
                row += "," + std::to_string(r) + "." + std::to_string(1000 + c).substr(1);
            // The byte goes into the middle of the row, with good text on both sides, and not at a
            // line's edge where it could pass for an ending.
            if (r == zeroInRow)
                row.insert(row.size() / 2, 1, '\0');
            lines.push_back(row);
        }
        return joinLines(lines, "\r\n");
    };
    const std::string zeroLine = " holds a zero byte in line 56: it is damaged or is not a text file.";
    const struct {
        const char* name;
        std::string bytes;
        int probes;   // imported: the probes and samples the profile holds
        int samples;
        std::string reason;  // refused: the reason after the path, or the whole reason
    } cases[] = {
        {"100 declared, 50 held", file(4, 100, 50, 0), 4, 50, ""},
        {"as many declared as held", file(4, 50, 50, 0), 4, 50, ""},
        {"zero byte in row 51", file(4, 100, 100, 51), 0, 0, zeroLine},
        {"zero byte in the last row", file(4, 51, 51, 51), 0, 0, zeroLine},
        {"200 channels", file(200, 30, 30, 0), 200, 30, ""},
        {"255 channels", file(255, 30, 30, 0), 255, 30, ""},
        {"256 channels", file(256, 30, 30, 0), 0, 0,
         "The file declares 256 channels; a profile holds at most 255 probes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "rows.csv").string();
        writeFile(path, c.bytes);
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
        std::string error;
        const bool imported = ImportExchangeFile(path, doc, error);
        if (!c.reason.empty()) {
            EXPECT_FALSE(imported);
            // A reason that begins with a blank follows the path of the file; any other is the
            // whole message. The path is not known when the table is written, hence the two forms.
            EXPECT_EQ(error, c.reason[0] == ' ' ? path + c.reason : c.reason);
            continue;
        }
        ASSERT_TRUE(imported) << error;
        ASSERT_EQ(doc.GetProbeCount(), c.probes);
        ASSERT_EQ(doc.GetSampleCount(), c.samples);
        // The first and last probe and row are enough here, because each value names its own
        // place. Rows count from 0 in the document and from 1 in the file, hence r + 1: probe 199
        // in the last of 30 rows must be 30.199.
        for (const int p : {0, c.probes - 1}) {
            const auto readings = probeReadings(doc, p);
            ASSERT_EQ(readings.size(), size_t(c.samples));
            for (const int r : {0, c.samples - 1})
                EXPECT_EQ(readings[size_t(r)], EncodeTemperature((r + 1) + p / 1000.0)) << "probe " << p << " row " << r;
        }
    }
}

TEST_F(ExchangeReader, FilesWithoutAHeaderOrWithoutReadingsAreRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The zero byte and the digits after it are two literals, because "\012" would be read as a
    // single octal escape. The length of 15 (one zero byte, 13 characters and the line end) is
    // given because the constructor without it would stop at the zero byte and leave an empty
    // text.
    const Case cases[] = {
        {"spreadsheet.csv", "Time,Left,Right\n12:00:00,20.5,21.0\n"},  // rows, but no header lines
        {"nochannels.csv", joinLines({":version=2", ":interval=0:01.00", ":number of readings=1",
                                      "\"Absolute Time\",\"Relative Time\",\"P1\"", "\"a\",\"0.0\",20.0"},
                                     "\n")},
        {"norows.csv", joinLines({":version=2", ":interval=0:01.00", ":number of channels=1"}, "\n")},
        {"allmissing.csv", joinLines({":version=2", ":interval=0:01.00", ":number of channels=2",
                                      ":number of readings=2", "\"Absolute Time\",\"Relative Time\",\"P1\",\"P2\"",
                                      "\"a\",\"0.0\",***,***", "\"b\",\"1.0\",***,***"},
                                     "\n")},
        {"garbage.txt", "no separator on this line\nnor on this one\n"},
        {"empty.txt", ""},
        {"zero.txt", std::string("\0" "12:00:00,20.5\n", 15)},  // a zero byte ends the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        writeFile(path, c.bytes);
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
        std::string error;
        EXPECT_FALSE(ImportExchangeFile(path, doc, error));
        // The message must contain the path, so that a user who imports several files knows which
        // one was refused.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        // The second entry point has no error text and gets a fresh document, so nothing the first
        // attempt left behind can affect its answer.
        CProfileDocument again;
        again.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
        EXPECT_FALSE(ImportTextProfile(path, again));
    }
}

TEST_F(ExchangeReader, CountsTheRowsDoNotBearOutAreRefusedWithTheReason)
{
    // The counts come in as text, so that values can be written which do not fit the type the
    // reader stores them in; 2147483648 is one more than the largest signed 32-bit number. The
    // column titles always name two probes, whatever the count says.
    const auto file = [](const std::string& channels, const std::string& readings,
                         std::initializer_list<std::string> rows) {
        std::vector<std::string> lines = {":version=2", ":interval=0:01.00", ":number of channels=" + channels,
                                          ":number of readings=" + readings,
                                          "\"Absolute Time\",\"Relative Time\",\"P1\",\"P2\""};
        lines.insert(lines.end(), rows);
        return joinLines(lines, "\n");
    };
    const std::string negative = "The file holds a negative count.";
    const std::string notInRows = "The file declares more channels than its readings hold.";
    // In the case with a separator in the time, splitting at each comma would give five pieces,
    // and taking off two for the times would leave the three channels declared. Leaving quoted
    // commas alone gives four fields and two readings, so the file is refused.
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;  // empty: imported
    } cases[] = {
        {"2^31 channels, rows of two", file("2147483648", "5", {"\"a\",\"0.0\",20.0,21.0", "\"b\",\"1.0\",20.5,21.5"}),
         notInRows},
        {"three channels, rows of two", file("3", "2", {"\"a\",\"0.0\",20.0,21.0", "\"b\",\"1.0\",20.5,21.5"}),
         notInRows},
        {"negative channels", file("-2", "2", {"\"a\",\"0.0\",20.0,21.0"}), negative},
        {"negative readings", file("2", "-1", {"\"a\",\"0.0\",20.0,21.0"}), negative},
        // Separators inside the quoted time are no reading fields.
        {"separator in the time", file("3", "1", {"\"17 Dec, 10:00\",\"0.0\",20.0,21.0"}), notInRows},
        // A missing reading is still a field, and one full row is enough.
        {"missing readings, one full row", file("2", "2", {"\"a\",\"0.0\",20.0", "\"b\",\"1.0\",20.5,***"}), ""},
        {"version 1", joinLines({":interval=0:01.00", ":number of channels=3", "0,20.0,21.0"}, "\n"), notInRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "junk.csv").string();
        writeFile(path, c.bytes);
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
        std::string error;
        EXPECT_EQ(ImportExchangeFile(path, doc, error), c.reason.empty());
        // The whole message is compared, and a successful import must leave it empty.
        EXPECT_EQ(error, c.reason);
    }
}

// Opening a named pipe for reading normally blocks until some process opens it for writing. No
// writer ever comes here, so a reader that opened the path in the plain way would hang the test
// instead of failing it.
TEST_F(ExchangeReader, ANamedPipeIsRefusedWithoutWaitingForAWriter)
{
    const std::string path = (dir / "pipe.csv").string();
    // Asserted because without the pipe the path would not exist, and the checks below would pass
    // as for any missing file.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    std::string error;
    EXPECT_FALSE(ImportExchangeFile(path, doc, error));
    EXPECT_NE(error.find(path), std::string::npos);
    std::string title;
    EXPECT_EQ(GetTextFileTitle(path, title), CTextDataFile::kNotOpened);
    // Importing, asking for the title and loading directly are three ways to the same file, and
    // each of them has to refuse it.
    CTextDataFile file;
    EXPECT_FALSE(file.Load(path));
    EXPECT_EQ(file.GetStatus(), CTextDataFile::kNotOpened);
}

TEST_F(ExchangeReader, RowsAcrossTheReadingBuffersPiecesAndVeryLongLines)
{
    // Several megabytes of rows, read in pieces; a header line and a row
    // longer than one piece.
    constexpr int kRows = 120000;
    // The header declares five readings more than the rows that follow, so the test also covers a
    // count that is too high in a file that is read piece by piece.
    std::string text = joinLines({":version=2", ":interval=0:01.00", ":number of channels=2",
                                  ":operator=" + std::string(1500000, 'x'), ":number of readings=" +
                                  std::to_string(kRows + 5)},
                                 "\r\n");
    text += "\"Absolute Time\",\"Relative Time\",\"P1\",\"P2\"\r\n";
    for (int r = 0; r < kRows; ++r) {
        // The blanks stand between row 7's first number and the separator, so the row's second
        // reading lies more than a megabyte behind its first. It must still end up in the same
        // row.
        const std::string pad = r == 7 ? std::string(1200000, ' ') : std::string();
        // The second column runs from 0 down to -199, which stays above -271, where a number would
        // no longer count as a value.
        text += "\"t\",\"" + std::to_string(r) + ".0\"," + std::to_string(r % 500) + "." + std::to_string(r % 10) +
                pad + "," + std::to_string(-(r % 200)) + "\r\n";
    }
    const std::string path = (dir / "long.csv").string();
    writeFile(path, text);
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0);
    ASSERT_TRUE(ImportTextProfile(path, doc));
    std::string op;
    doc.GetInfoText(ZLM_OPERATOR_NAME, op);
    EXPECT_EQ(op.size(), 1500000u);
    // The header's count is bounded by the rows the file holds.
    ASSERT_EQ(doc.GetSampleCount(), kRows);
    const auto p1 = probeReadings(doc, 0), p2 = probeReadings(doc, 1);
    // Row 7 is the very long one, and 6 and 8 show that its neighbours are intact. The others are
    // the two ends and the rows on either side of 65536.
    for (int r : {0, 6, 7, 8, 65535, 65536, kRows - 1}) {
        EXPECT_EQ(p1[size_t(r)], EncodeTemperature((r % 500) + (r % 10) / 10.0)) << r;
        EXPECT_EQ(p2[size_t(r)], EncodeTemperature(-(r % 200))) << r;
    }
}

TEST_F(ExchangeReader, ALargeImportKeepsItsReadingsThroughChangesAndSaving)
{
    // Enough rows that the readings are kept where they were parsed (one
    // block of memory for all probes): every reading as written, a change of
    // one probe leaving the others alone, and the saved file as it would be
    // from readings set one by one.
    constexpr int kProbes = 4, kRows = 131000;
    std::string text = joinLines({":version=2", ":interval=0:01.00", ":number of channels=4",
                                  ":number of readings=" + std::to_string(kRows)},
                                 "\r\n");
    text += "\"Absolute Time\",\"Relative Time\",\"A\",\"B\",\"C\",\"D\"\r\n";
    // Gives values from -40.0 to 259.9 in steps of a tenth, so one decimal in the text holds them
    // exactly as written. For probe 2 and row 1: (7 + 2000) % 3000 = 2007, and 2007 / 10 - 40 =
    // 160.7.
    auto value = [](int p, int r) { return (r * 7 + p * 1000) % 3000 / 10.0 - 40.0; };
    char number[32];
    for (int r = 0; r < kRows; ++r) {
        text += "\"t\",\"" + std::to_string(r) + ".0\"";
        for (int p = 0; p < kProbes; ++p) {
            std::snprintf(number, sizeof number, ",%.1f", value(p, r));
            text += number;
        }
        text += "\r\n";
    }
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "big.qrv", 0, 0, 0);
    // The text is passed in memory under a path at which the test never writes a file.
    ASSERT_TRUE(ImportTextProfileFromBytes((dir / "big.csv").string(), text, doc));
    ASSERT_EQ(doc.GetSampleCount(), kRows);
    size_t words = 0;
    // The pointer leads into the document's own storage, and the call reports the number of words
    // there. That is what makes it possible to see where the readings lie, which a copy would
    // hide.
    const qrv::ReadingWord* first = doc.PeekProbeReadings(0, words);
    ASSERT_EQ(words, size_t(kRows));
    // The block holds one probe after another, each kRows words long, so probe 1 begins exactly
    // kRows words behind probe 0.
    EXPECT_EQ(doc.PeekProbeReadings(1, words), first + kRows) << "kept where parsed, not copied";

    std::vector<std::vector<uint32_t>> expected(kProbes);
    for (int p = 0; p < kProbes; ++p) {
        for (int r = 0; r < kRows; ++r)
            expected[size_t(p)].push_back(EncodeTemperature(value(p, r)));
        // Comparing inside ASSERT_TRUE keeps a failure short: it names the probe and does not
        // print the readings.
        ASSERT_TRUE(probeReadings(doc, p) == expected[size_t(p)]) << p;
    }
    expected[2].assign(size_t(kRows), EncodeTemperature(99.5));
    // The last argument is a size in bytes, four for each reading word. A count of readings would
    // change just the first quarter of the probe.
    doc.SetStructValue(18, 2, expected[2].data(), kRows * 4);
    // All four probes are compared again, because probes 1 and 3 lie directly beside probe 2 in
    // the shared block and a write past its ends would land in them.
    for (int p = 0; p < kProbes; ++p)
        EXPECT_TRUE(probeReadings(doc, p) == expected[size_t(p)]) << p;

    // The second document starts from the same text, so everything besides the readings matches.
    // Its probes are then set one by one to the expected values, including those that do not
    // change, to take the other route to the same contents.
    CProfileDocument copied;
    copied.InitNew(kDocProfile, "big.qrv", 0, 0, 0);
    ASSERT_TRUE(ImportTextProfileFromBytes((dir / "big.csv").string(), text, copied));
    for (int p = 0; p < kProbes; ++p)
        copied.SetStructValue(18, p, expected[size_t(p)].data(), kRows * 4);
    ASSERT_TRUE(doc.SaveAs((dir / "big.qrv").string()));
    ASSERT_TRUE(copied.SaveAs((dir / "copied.qrv").string()));
    // The file must not show how the readings were held in memory, so both documents have to save
    // to identical bytes.
    EXPECT_TRUE(readFile(dir / "big.qrv") == readFile(dir / "copied.qrv")) << "the same bytes";
}

// Asterisks take up a channel and leave it without a value, while characters that belong to no
// number, such as a unit or a letter, are passed over. A row that ends early leaves its remaining
// channels without a value.
TEST_F(ExchangeReader, RowsOfTemperatureChannels)
{
    CTextDataFile file;
    ASSERT_TRUE(file.LoadText("r.csv", ":number of channels=3\n"));
    file.SetRowLayout(2);
    const std::pair<const char*, std::vector<uint32_t>> cases[] = {
        {"\"t\",\"0.0\",20.5,***,-3.25", {EncodeTemperature(20.5), kReadingNoValue, EncodeTemperature(-3.25)}},
        {"\"t\",\"0.0\",***,***,7", {kReadingNoValue, kReadingNoValue, EncodeTemperature(7)}},
        {"\"t\",\"0.0\",1.5 C, 2.5 C,x3", {EncodeTemperature(1.5), EncodeTemperature(2.5), EncodeTemperature(3)}},
        {"\"t\",\"0.0\",12.34567,-300,5", {EncodeTemperature(12.34567), kReadingNoValue, EncodeTemperature(5)}},
        {"\"t\",\"0.0\",4", {EncodeTemperature(4), kReadingNoValue, kReadingNoValue}},
        {"\"t\",\"0.0\",,,", {kReadingNoValue, kReadingNoValue, kReadingNoValue}},
    };
    for (const auto& [row, expected] : cases) {
        std::vector<uint32_t> words(3, 0);
        file.ParseRow(row, words.data(), 3);
        EXPECT_EQ(words, expected) << row;
    }
}

// Rows as long as the writer's, in both separator styles: numbers of every
// shape between separators, near the start and at the end of the line.
TEST_F(ExchangeReader, LongRowsReadNumberByNumber)
{
    struct Case {
        const char* fields;  // after the times; "," and "." stand for the locale's characters
        std::vector<double> celsius;  // -999: no value
    };
    // In the second case 1.2.3 gives 1.2 and 9-1 gives 9, as what is left of a run of number
    // characters is dropped. The empty field takes no channel, so 6.5 follows directly on 5.5,
    // while the asterisks do take one. The two minus signs of --8 form no number and end the row,
    // so 11.5 is never read.
    const Case cases[] = {
        {"20.5,251.9,-3.5,7,0.25,-0.0,.5,5.,999999.9,123456.7,-270.9,-271.0,1.234",
         {20.5, 251.9, -3.5, 7, 0.25, 0, 0.5, 5, 999999.9, 123456.7, -270.9, -999, 1.234}},
        // Numbers a separator or more apart, or ended by other characters;
        // what is no number ends the row.
        {"1.2.3,4, 5.5 C,,6.5,x7.5,9-1,***,10.5,--8,11.5", {1.2, 4, 5.5, 6.5, 7.5, 9, -999, 10.5}},
        // Too many digits for the short form, and then short ones again.
        {"1234567.5,12.3456,1234.5678,3.1,3.2,3.3,3.4,3.5,3.6", {1234567.5, 12.3456, 1234.5678, 3.1, 3.2, 3.3, 3.4, 3.5, 3.6}},
        // The last field right at the end of the line, of one to eight characters.
        {"1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,2", {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 2}},
        {"1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,12345.67", {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 12345.67}},
        {"1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,10.5,", {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5}},
    };
    for (const char* locale : {"", "de_DE"}) {
        // A locale that is not installed is passed over and the rest of the test still counts,
        // unlike the first test, which is then reported as skipped.
        if (!useLocale(locale))
            continue;
        CTextDataFile file;
        ASSERT_TRUE(file.LoadText("r.csv", ":number of channels=12\n"));
        file.SetRowLayout(2);
        const char sep = file.GetSeparator()[0], dec = file.GetDecimal()[0];
        // If the two characters were the same, the rows could not be told apart into fields and
        // fractions, and the expected values would mean nothing.
        ASSERT_NE(sep, dec);
        // Both characters are exchanged in one pass, so a comma made from a point is not exchanged
        // again: "20.5,7" becomes "20,5;7" in German. Two replacements one after the other could
        // turn it into "20;5;7".
        auto localised = [&](std::string text) {
            for (char& ch : text)
                ch = ch == ',' ? sep : ch == '.' ? dec : ch;
            return text;
        };
        for (const auto& c : cases) {
            const std::string row = localised(std::string("\"15 Mar 2023 06:00:05\",\"5.0\",") + c.fields);
            std::vector<uint32_t> expected(12, kReadingNoValue);
            for (size_t i = 0; i < c.celsius.size(); ++i)
                if (c.celsius[i] != -999)
                    expected[i] = EncodeTemperature(c.celsius[i]);
            // The row alone in memory, so that reading past its end is caught.
            const std::unique_ptr<char[]> copy(new char[row.size()]);
            std::memcpy(copy.get(), row.data(), row.size());
            std::vector<uint32_t> words(12, 0);
            file.ParseRow(std::string_view(copy.get(), row.size()), words.data(), 12);
            EXPECT_EQ(words, expected) << locale << " " << row;
        }
    }
}
