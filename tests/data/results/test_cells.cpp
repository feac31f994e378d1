// The results table of a fixture profile and its result columns: the text of
// every kind of cell with its "@127@" marks, in the C locale and in German,
// and the result events of columns and alarm limits.
#include "data/productdocument.h"
#include "data/profilechannels.h"
#include "data/profilerecords.h"
#include "data/profileresults.h"
#include "data/resultcolumn.h"
#include "data/resultevents.h"
#include "tests/data/results/resultstest.h"
#include "tests/support/locales.h"
#include "settings/units.h"

#include <clocale>
#include <cmath>
#include <cstdio>

using namespace resultstest;

namespace {

struct ColumnSpec {
    int kind;
    double level0 = 0;
    double level1 = 0;
    int32_t minimumTime = 0;  // hundredths
};

CResultColumn makeColumn(const ColumnSpec& c)
{
    CResultColumn column;
    column.SetKind(c.kind);
    column.SetZoomRange(-2);
    column.SetByte21(1);
    column.SetByte22(1);
    if (c.level0 != 0)
        column.SetParameter(0, int32_t(T(c.level0)));
    if (c.level1 != 0)
        column.SetParameter(1, int32_t(T(c.level1)));
    column.SetDuration(0, c.minimumTime);
    return column;
}

// The cure of the trapezoid under the paint type of the fixture, from the
// exponential through (200 degrees, 10 min) and (180, 20 min): the cure time
// halves every 20 degrees.
double trapezoidCure()
{
    double sum = 0;
    for (int s = 0; s < 300; ++s) {
        const double c = qrv::DecodeTemperature(T(trapezoid(s)));
        if (c < 50.0)
            continue;
        sum += 1.0 / (10.0 * std::pow(2.0, (200.0 - c) / 20.0) * 60.0);
    }
    return sum * 100.0;
}

// Population deviation of the trapezoid around its truncated average.
double trapezoidDeviation()
{
    uint64_t magnitudes = 0;
    for (int s = 0; s < 300; ++s)
        magnitudes += qrv::ReadingMagnitude(T(trapezoid(s)));
    const double mean = qrv::DecodeTemperature((1u << 24) | uint32_t(magnitudes / 300));
    double sq = 0;
    for (int s = 0; s < 300; ++s) {
        const double d = mean - qrv::DecodeTemperature(T(trapezoid(s)));
        sq += d * d;
    }
    return std::sqrt(sq / 300.0);
}

std::string oneDecimal(double v, const char* separator)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    s.replace(s.find('.'), 1, separator);
    return s;
}

// The paint type of a profile written through the profile's own keys (tag 8).
struct PaintKeys {
    CProfileDocument& doc;
    void SetValue(int n, int32_t v) { doc.SetLongValue(8, 1, v, n); }
    void SetCurePoint(int n, int32_t time, int32_t temperature)
    {
        doc.SetLongValue(8, 3, time, n);
        doc.SetLongValue(8, 4, temperature, n);
    }
};

class ResultCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProfileSpec spec;
        spec.probes = {curve(300, trapezoid), curve(300, [](int s) { return trapezoid(s) - 10.0; }),
                       std::vector<ReadingWord>(300, qrv::EncodeHumidity(50.0))};
        build(doc, spec);
        doc.SetInfo(ZLM_RELATIVE_TIME, 1);  // time texts as durations from the oven start
        // Probe 3: computed and an air probe; probe 1 only an air probe.
        const auto computed = curve(300, trapezoid);
        ASSERT_EQ(doc.AddComputedProbe(computed.data(), 300), 3);
        doc.GetProbeDocument()->SetAirProbe(1, true);
        doc.GetProbeDocument()->SetAirProbe(3, true);
        PaintKeys paint{doc};
        paint.SetValue(CProductDocument::kCureModel, 0);
        paint.SetValue(CProductDocument::kMinTemperature, int32_t(T(50)));
        paint.SetValue(CProductDocument::kMaxTemperature, int32_t(T(250)));
        paint.SetValue(CProductDocument::kCurePointCount, 2);
        paint.SetCurePoint(0, 10 * 6000, int32_t(T(200)));
        paint.SetCurePoint(1, 20 * 6000, int32_t(T(180)));
    }
    void TearDown() override
    {
        testlocales::reset();
        qrv::ResetUnitTexts();
    }

    std::string cell(const ColumnSpec& c, int probe, int unit = 0)
    {
        CProfileResults r(doc);
        std::string text = "unset";
        EXPECT_TRUE(r.FormatColumnValue(makeColumn(c), probe, text, unit));
        return text;
    }

    // Every kind for probe 0, in the locale's decimal separator.
    void checkTable(const char* dec)
    {
        char cure[32];
        const double percent = trapezoidCure();
        ASSERT_LT(percent, 100.0);
        std::snprintf(cure, sizeof cure, "@127@%ld", long(percent + 0.5));
        const struct {
            ColumnSpec column;
            std::string text;
        } rows[] = {
            {{0}, oneDecimal(220, dec)},
            {{1}, "1:40"},
            {{2}, oneDecimal(20, dec)},
            {{3}, "0:00"},
            {{4}, oneDecimal(153.4, dec)},  // mean magnitude 453333: 153.333 degrees
            {{5}, oneDecimal(2, dec)},
            {{6}, "0:05"},
            {{7}, "-" + oneDecimal(2, dec)},
            {{8}, "3:25"},
            {{9}, ""},
            {{10, 200, 0, 12200}, "@127@2:01"},
            {{10, 200, 0, 12100}, "2:01"},
            {{11, 100, 150}, "0:25"},
            {{11, 150, 100}, "***"},
            {{12, 100, 150}, "0:25"},
            {{13, 100, 150}, "0:50"},
            {{14}, cure},
            {{15, 100}, "0:40"},
            {{16, 100}, "4:20"},
            {{17, 200}, "1:59"},
            {{18}, oneDecimal(trapezoidDeviation(), dec)},
            {{19}, ""},
            {{-1}, ""},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.column.kind);
            EXPECT_EQ(cell(row.column, 0), row.text);
        }
        // Fahrenheit: values with the offset, rates without.
        EXPECT_EQ(cell({0}, 0, 1), oneDecimal(428, dec));
        EXPECT_EQ(cell({5}, 0, 1), oneDecimal(3.6, dec));
    }

    CProfileDocument doc;
};

}  // namespace

TEST_F(ResultCells, EveryKindInTheCLocale)
{
    testlocales::use("C");
    qrv::ResetUnitTexts();
    checkTable(".");
}

TEST_F(ResultCells, EveryKindInGerman)
{
    if (!testlocales::ensure("de_DE"))
        GTEST_SKIP() << "no German locale sources";
    testlocales::use("de_DE.UTF-8");
    qrv::ResetUnitTexts();
    checkTable(",");
}

TEST_F(ResultCells, ProbesLeftOutAndProbesThatAreNoTemperatures)
{
    testlocales::use("C");
    qrv::ResetUnitTexts();
    // Only an air probe: its value stays although the column excludes air and
    // virtual probes.
    EXPECT_EQ(cell({0}, 1), "210.0");
    // Air probe and computed probe: not available, except in a peak difference column.
    EXPECT_EQ(cell({0}, 3), "@127@N/A");
    EXPECT_EQ(cell({14}, 3), "@127@N/A");
    EXPECT_EQ(cell({9}, 3), "");
    // Humidity: the temperature-only kinds are not available.
    EXPECT_EQ(cell({10, 200}, 2), "@127@N/A");
    EXPECT_EQ(cell({14}, 2), "@127@*NA");
    EXPECT_EQ(cell({0}, 2), "50.0%");
    // The found time follows the last time-type cell.
    CProfileResults r(doc);
    std::string text;
    r.FormatColumnValue(makeColumn({1}), 0, text, 0);
    EXPECT_EQ(r.GetFoundTime(), 100000);
    r.FormatColumnValue(makeColumn({0}), 0, text, 0);
    EXPECT_EQ(r.GetFoundTime(), -1);
}

TEST_F(ResultCells, CureMarksAndTheLinearPercentSign)
{
    testlocales::use("C");
    qrv::ResetUnitTexts();
    PaintKeys paint{doc};
    auto* p = &paint;
    // 220 degrees cures in 5 minutes under the exponential model: 300 s at
    // 220 (probe 0 over its plateau and ramps) is what the table gave above;
    // a faster paint type lifts it above 500 %.
    p->SetCurePoint(0, 60, int32_t(T(200)));  // 0.6 s at 200 degrees
    EXPECT_EQ(cell({14}, 0).rfind("@127@", 0), 0u);
    // Linear through (180, 20 min) and (200, 10 min): zero at 220 degrees,
    // reached on the plateau: the index cannot be given.
    p->SetValue(CProductDocument::kCureModel, 1);
    p->SetCurePoint(0, 10 * 6000, int32_t(T(200)));
    EXPECT_EQ(cell({14}, 0), "@127@***");
    // Linear with points far above the curve: a finite percent with its sign.
    p->SetCurePoint(0, 10 * 6000, int32_t(T(400)));
    p->SetCurePoint(1, 20 * 6000, int32_t(T(300)));
    const std::string linear = cell({14}, 0);
    EXPECT_EQ(linear.back(), '%');
    EXPECT_EQ(linear.rfind("@127@", 0), 0u);
}

TEST_F(ResultCells, RoundedPercentAndItsMark)
{
    // 101 readings at 210 degrees, all counted (the full range ends at the
    // sample count, one past the last sample), under a paint type whose cure
    // time at 210 gives the chosen percentage.
    struct Case {
        double minutes;  // cure time at 210 degrees
        int32_t model;
        const char* text;
    } cases[] = {
        {101.0 * 100.0 / (100.4 * 60.0), 1, "100%"},
        {101.0 * 100.0 / (99.6 * 60.0), 1, "@127@100%"},
        {101.0 * 100.0 / (600.0 * 60.0), 0, "@127@600"},
    };
    CProfileDocument flat;
    ProfileSpec spec;
    spec.probes = {std::vector<ReadingWord>(101, T(210))};
    build(flat, spec);
    testlocales::use("C");
    qrv::ResetUnitTexts();
    for (const auto& c : cases) {
        PaintKeys keys{flat};
        PaintKeys* paint = &keys;
        paint->SetValue(CProductDocument::kCureModel, c.model);
        paint->SetValue(CProductDocument::kMinTemperature, int32_t(T(50)));
        paint->SetValue(CProductDocument::kMaxTemperature, int32_t(T(250)));
        paint->SetValue(CProductDocument::kCurePointCount, 2);
        // The same cure time at both points: flat under both models.
        paint->SetCurePoint(0, int32_t(std::lround(c.minutes * 6000)), int32_t(T(210)));
        paint->SetCurePoint(1, int32_t(std::lround(c.minutes * 6000)), int32_t(T(230)));
        CProfileResults r(flat);
        std::string text;
        r.FormatColumnValue(makeColumn({14}), 0, text, 0);
        EXPECT_EQ(text, c.text) << c.minutes;
    }
}

TEST_F(ResultCells, ColumnEventsOfRisesThroughALevel)
{
    CProfileDocument p;
    ProfileSpec spec;
    // Above 100 over 10..19 and again from 30 to the end.
    spec.probes = {curve(50, [](int s) { return (s >= 10 && s < 20) || s >= 30 ? 150.0 : 50.0; })};
    build(p, spec);
    p.SetInfo(ZLM_RELATIVE_TIME, 1);
    testlocales::use("C");
    qrv::ResetUnitTexts();
    CProfileResults r(p);
    qrv::CResultEventList events;
    r.BuildColumnEvents(makeColumn({15, 100}), 0, 0, "P1", "Reached", events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].m_Start, 10.0);
    EXPECT_EQ(events[0].m_End, 20.0);
    EXPECT_EQ(events[0].m_Text, "P1 - Reached '0:10'");
    EXPECT_EQ(events[1].m_Start, 30.0);
    EXPECT_EQ(events[1].m_End, 49.0);  // the range's last row
    events.clear();
    r.BuildColumnEvents(makeColumn({1}), 0, 0, "P1", "Max", events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_Start, 10.0);
    EXPECT_EQ(events[0].m_End, 10.0);
    EXPECT_EQ(events[0].m_Text, "P1 - Max '0:10'");
    events.clear();
    r.BuildColumnEvents(makeColumn({0}), 0, 0, "P1", "Max", events);
    EXPECT_TRUE(events.empty());  // no time: no event
}

TEST_F(ResultCells, LimitEventsCloseAtTheLastSample)
{
    CProfileDocument p;
    ProfileSpec spec;
    spec.ovenStart = 10;
    // Above 200 over samples 110..169 and from 180 to the end (199).
    spec.probes = {curve(200, [](int s) { return (s >= 110 && s < 170) || s >= 180 ? 210.0 : 100.0; }),
                   curve(200, [](int s) { return s >= 50 && s < 60 ? 3.0 : 12.0; })};
    build(p, spec);
    testlocales::use("C");
    qrv::ResetUnitTexts();
    CProfileResults r(p);
    qrv::CLoggerLimit limit;
    limit.m_Probe = 0;
    limit.m_Low = T(20);
    limit.m_High = T(200);
    limit.m_Enabled = true;
    qrv::CResultEventList events;
    r.CheckLimit(limit, 0, "P1", events, false);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].m_Start, 100.0);
    EXPECT_EQ(events[0].m_End, 160.0);
    EXPECT_EQ(events[0].m_Text, "P1  > 200.0");
    EXPECT_EQ(events[1].m_Start, 170.0);
    EXPECT_EQ(events[1].m_End, 189.0);  // sample 199, the last one
    // Inverted (Delta T): readings between -5 and 5 are the fault.
    qrv::CLoggerLimit delta;
    delta.m_Probe = 1;
    delta.m_High = T(5);
    delta.m_Low = T(-5);
    events.clear();
    r.CheckLimit(delta, 0, "dT", events, true);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_Start, 40.0);
    EXPECT_EQ(events[0].m_End, 50.0);
    EXPECT_EQ(events[0].m_Text, "dT < 5.0");
}

TEST(ResultFormatters, ReadingsByKindAndScaled)
{
    testlocales::use("C");
    qrv::ResetUnitTexts();
    std::string t;
    qrv::FormatReading(T(180), t, 0);
    EXPECT_EQ(t, "180.0");
    qrv::FormatReading(qrv::EncodeGloss(85.5), t, 0);
    EXPECT_EQ(t, "85.5");
    qrv::FormatReading((2u << 24) | 5, t, 0);
    EXPECT_EQ(t, "*ER");
    qrv::FormatReading(qrv::kReadingUnderRange, t, 0);
    EXPECT_EQ(t, "*LO");
    qrv::FormatReading(0, t, 0);
    EXPECT_EQ(t, "***");
    qrv::FormatReadingScaled(T(100), t, 4.0, 0);
    EXPECT_EQ(t, "25.0");
    qrv::FormatReadingScaled(qrv::EncodeHumidity(60), t, 2.0, 0);
    EXPECT_EQ(t, "30.0%");
    qrv::FormatValueOfKind(3, -1.5, t, 0);
    EXPECT_EQ(t, "-1.5%");
    qrv::FormatValueOfKind(5, 1.0, t, 0);
    EXPECT_EQ(t, "*ER");
    testlocales::reset();
    qrv::ResetUnitTexts();
}

namespace {

// The profile's own template part holds the columns, as a template copied
// into it would: the table is walked like the results page does, and the
// recalculation turns the marked-up columns into graph events.
std::vector<std::vector<std::string>> walkTable(CProfileDocument& doc, int unit)
{
    std::vector<std::vector<std::string>> table;
    CProfileResults r(doc);
    std::vector<std::string> titles;
    for (int j = 0; j < doc.GetOption(4); ++j) {
        CResultColumn c;
        std::string title;
        doc.GetResultColumnTitle(0, j, c, title, unit, 0);
        titles.push_back(title);
    }
    table.push_back(titles);
    for (int p = 0; p < doc.GetProbeCount(); ++p) {
        std::vector<std::string> row;
        for (int j = 0; j < doc.GetOption(4); ++j) {
            CResultColumn c;
            std::string title, text;
            doc.GetResultColumn(0, j, c, title);
            r.FormatColumnValue(c, p, text, unit);
            row.push_back(text);
        }
        table.push_back(row);
    }
    return table;
}

void storeColumns(CProfileDocument& doc)
{
    const struct {
        ColumnSpec spec;
        const char* title;
        int style;
    } columns[] = {
        {{0}, "$$", 0},
        {{1}, "$$", 8},
        {{10, 200, 0, 12200}, "$$ $P1$T", 0},
        {{14}, "$$", 0},
        {{18}, "$$", 0},
    };
    int n = 0;
    for (const auto& c : columns) {
        CResultColumn column = makeColumn(c.spec);
        column.SetEventStyle(uint8_t(c.style));
        doc.SetResultColumn(0, n++, column, c.title);
    }
    doc.SetOption(4, n);
}

}  // namespace

TEST_F(ResultCells, StoredTableAndItsEventsInBothLocales)
{
    installEnglishStrings();
    storeColumns(doc);
    doc.GetProbeDocument()->SetProbeName(0, "Panel");
    qrv::CLoggerLimit limit;
    limit.m_Probe = 0;
    limit.m_Low = T(0);
    limit.m_High = T(215.5);
    limit.m_Enabled = true;
    limit.m_PenStyle = 4;
    doc.GetLoggerLimits().push_back(limit);

    const bool german = testlocales::ensure("de_DE");
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        if (std::string(locale) != "C" && !german)
            continue;
        SCOPED_TRACE(locale);
        testlocales::use(locale);
        qrv::ResetUnitTexts();
        const char* dec = std::string(locale) == "C" ? "." : ",";
        const auto table = walkTable(doc, 0);
        ASSERT_EQ(table.size(), 5u);
        EXPECT_EQ(table[0][0], "Max.");
        EXPECT_EQ(table[0][2], "Abv " + oneDecimal(200, dec) + "\xC2\xB0" "C");
        const std::vector<std::string> row0{oneDecimal(220, dec), "1:40", "@127@2:01", table[1][3],
                                              oneDecimal(trapezoidDeviation(), dec)};
        EXPECT_EQ(table[1], row0);
        EXPECT_EQ(table[1][3].rfind("@127@", 0), 0u);
        EXPECT_EQ(table[2][0], oneDecimal(210, dec));  // only an air probe: shown
        EXPECT_EQ(table[3][2], "@127@N/A");             // humidity
        EXPECT_EQ(table[3][3], "@127@*NA");
        EXPECT_EQ(table[4][0], "@127@N/A");             // air and computed
        EXPECT_EQ(walkTable(doc, 1)[1][0], oneDecimal(428, dec));

        // Events: the marked-up column gives one per probe with a time; the
        // limit gives one while probe 0 is above 215.5 (samples 98..202).
        doc.GetEvents().clear();
        CProfileChannels::BuildLimitEvents(doc);
        doc.Recalculate();
        std::vector<qrv::CGraphEvents> probe0;
        for (const auto& e : doc.GetEvents())
            if (e.m_Probe == 0)
                probe0.push_back(e);
        ASSERT_EQ(probe0.size(), 2u);
        EXPECT_EQ(probe0[0].m_Text, "Panel  > " + oneDecimal(215.5, dec));
        EXPECT_EQ(probe0[0].m_Start, 98.0);
        EXPECT_EQ(probe0[0].m_End, 203.0);
        EXPECT_EQ(probe0[0].m_Transient, 0);
        EXPECT_EQ(probe0[0].m_ColourClass, 1);  // style 4: alarm
        EXPECT_EQ(probe0[1].m_Text, "Panel - Mx Tm. '1:40'");
        EXPECT_EQ(probe0[1].m_Start, 100.0);
        EXPECT_EQ(probe0[1].m_Transient, 2);
    }
    qrv::SetStringLoader(nullptr);
}
