// Channels, events and automatic result columns of a profile.
#include "data/datadisk.h"
#include "data/productdocument.h"
#include "data/profilechannels.h"
#include "data/profileresults.h"
#include "data/resultcolumn.h"
#include "data/tolerancebanddocument.h"
#include "data/uiservices.h"
#include "tests/data/results/resultstest.h"
#include "tests/support/tempdir.h"
#include "settings/settings.h"
#include "settings/units.h"

#include <map>
#include <memory>
#include <tuple>

using namespace resultstest;

namespace {

// Checks the events, derived channels and automatic result columns a profile gets from the static
// functions of CProfileChannels, and some loading and titling around them. A typical test builds a
// profile in memory, calls one of those functions, then reads the result back through the document
// or a CProfileResults reader. Many tests repeat the call, since a second run must update or
// replace what the first one made, not add to it. The feature query and the user interface are
// process-wide hooks, so the fixture and the tests install them first and TearDown resets them.
struct RecordingUi : qrv::UiServices {
    std::vector<std::string> messages;
    int MessageBox(const std::string& text, const std::string&, unsigned) override
    {
        messages.push_back(text);
        return qrv::IDOK;
    }
};

class Channels : public ::testing::Test {
protected:
    // Feature 12 answers with the member's value at the time of each query, so a test can switch
    // it off halfway through; other feature numbers are refused.
    void SetUp() override { qrv::SetFeatureQuery([this](int f) { return f == 12 && feature12; }); }
    // Both hooks are global and point into objects that end with the test: the query captures this
    // fixture, and the UI services may be a local of the test body. Left in place, they would
    // dangle in the next test.
    void TearDown() override
    {
        qrv::SetFeatureQuery(nullptr);
        qrv::SetUiServices(nullptr);
    }
    bool feature12 = true;
};

// Lists the columns of set 0 as kind and title, with the kind negated for automatic columns: an
// automatic column of kind 10 reads -10, one made otherwise reads 10. Kind 0 reads 0 either way,
// so the sign says nothing there. Option 4 holds the column count that bounds the loop.
std::vector<std::pair<int, std::string>> columnsOf(CProfileDocument& doc)
{
    std::vector<std::pair<int, std::string>> out;
    for (int i = 0; i < doc.GetOption(4); ++i) {
        CResultColumn c;
        std::string title;
        doc.GetResultColumn(0, i, c, title);
        out.push_back({c.GetKind() * (c.GetAutomatic() ? -1 : 1), title});
    }
    return out;
}

}  // namespace

TEST_F(Channels, EventsStayOrderedAndUnknownStylesAddNothing)
{
    CProfileDocument doc;
    build(doc, {});
    // The starts go in as 50, 10, 50 and must come out as 10, 50, 50, so insertion sorts by start
    // alone. The ends 60 and 55 don't matter: "b" stays before "c" though it ends later.
    EXPECT_TRUE(CProfileChannels::AddEvent(doc, false, 0, 50, 60, "b", 3));
    EXPECT_TRUE(CProfileChannels::AddEvent(doc, true, 1, 10, 20, "a", 8));
    EXPECT_TRUE(CProfileChannels::AddEvent(doc, false, 2, 50, 55, "c", 0));
    EXPECT_FALSE(CProfileChannels::AddEvent(doc, false, 0, 5, 6, "x", 12));
    const auto& ev = doc.GetEvents();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].m_Text, "a");
    EXPECT_EQ(ev[1].m_Text, "b");  // equal starts keep their order
    EXPECT_EQ(ev[2].m_Text, "c");
    // Style 8: a dotted line of width 1 in the good colour class.
    EXPECT_EQ(ev[0].m_PenStyle, 2);
    EXPECT_EQ(ev[0].m_PenWidth, 1);
    EXPECT_EQ(ev[0].m_ColourClass, 2);
    // The code is 1000 plus the style, here 8; the limit and column events further down follow the
    // same rule with 1005 and 1006.
    EXPECT_EQ(ev[0].m_Code, 1008);
    // The flag passed to AddEvent decides this: true stores 2, false stores 0. It matters later,
    // because a recalculation removes transient events and leaves the rest.
    EXPECT_EQ(ev[0].m_Transient, 2);
    EXPECT_EQ(ev[0].m_Probe, 1);
    EXPECT_EQ(ev[1].m_Transient, 0);
}

TEST_F(Channels, PaintTypeColumnsAreReplacedAndOthersKept)
{
    TempDir dir;
    CProfileDocument doc;
    build(doc, {});
    // A column that is not automatic, put in first so that the replacement below has something it
    // must leave alone.
    CProfileChannels::AddDefaultResultColumn(doc, 0, 0);
    CProductDocument paint;
    ASSERT_TRUE(paint.InitNew(kDocProduct, "paint", 0, 0, 0));
    paint.SetValue(CProductDocument::kCurePointCount, 3);
    // Durations are in hundredths of a second, so the three points are 10, 11 and 12 minutes at
    // 160, 180 and 200 degrees.
    for (int i = 0; i < 3; ++i)
        paint.SetCurePoint(i, 6000 * (10 + i), int32_t(T(160 + 20 * i)));
    const std::string path = (dir / "paint.prd").string();
    // The link is a path, so the paint type has to be on disk before the profile can take it.
    ASSERT_TRUE(paint.SaveAs(path));
    ASSERT_TRUE(doc.SetLink(1, path));
    CProfileChannels::AddPaintTypeResultColumns(doc);
    const auto cols = columnsOf(doc);
    // One column that was there, one for each of the three cure points, and the cure column at the
    // end: 1 + 3 + 1.
    ASSERT_EQ(cols.size(), 5u);
    EXPECT_EQ(cols[0], (std::pair<int, std::string>{0, "Max. Value"}));
    EXPECT_EQ(cols[1].first, -10);
    EXPECT_EQ(cols[4], (std::pair<int, std::string>{-14, "Cure"}));
    CResultColumn c;
    std::string title;
    // Index 2 is the second cure point, because index 0 is the kept column: 180 degrees and 11
    // minutes.
    doc.GetResultColumn(0, 2, c, title);
    EXPECT_EQ(c.GetParameter(0), int32_t(T(180)));
    EXPECT_EQ(c.GetDuration(0), 6000 * 11);
    EXPECT_EQ(c.GetZoomRange(), -2);
    // Again: the four automatic columns are replaced, the first stays.
    CProfileChannels::AddPaintTypeResultColumns(doc);
    EXPECT_EQ(columnsOf(doc).size(), 5u);
    // Returns 1 when automatic columns were removed and -1 when there were none left, as the
    // repeated call below shows.
    EXPECT_EQ(CProfileChannels::RemoveAutoResultColumns(doc), 1);
    EXPECT_EQ(columnsOf(doc).size(), 1u);
    EXPECT_EQ(CProfileChannels::RemoveAutoResultColumns(doc), -1);
}

TEST_F(Channels, DefaultColumnsOnlyForHumidityLoggers)
{
    CProfileDocument doc;
    build(doc, {});
    // Logger kind 0 must leave the document without columns, so the six counted after the next
    // call all come from kind 2.
    CProfileChannels::AddDefaultResultColumns(doc, 0);
    EXPECT_TRUE(columnsOf(doc).empty());
    CProfileChannels::AddDefaultResultColumns(doc, 2);
    const auto cols = columnsOf(doc);
    ASSERT_EQ(cols.size(), 6u);
    EXPECT_EQ(cols[4], (std::pair<int, std::string>{18, "St.dev."}));
    EXPECT_EQ(cols[5], (std::pair<int, std::string>{4, "Average"}));
}

TEST_F(Channels, DewPointAndDeltaTOfAHumidityLogger)
{
    CProfileDocument doc;
    ProfileSpec spec;
    // Kind 2: humidity on channel 0, air on channel 1, then two thermocouples.
    spec.probes = {std::vector<ReadingWord>(4, qrv::EncodeHumidity(50)), std::vector<ReadingWord>(4, T(20)),
                   std::vector<ReadingWord>(4, T(20)), std::vector<ReadingWord>(4, T(20))};
    spec.probes[1][2] = qrv::kReadingUnderRange;
    build(doc, spec);
    // The channel kinds must be set before channels are derived: without them the readings alone
    // do not make a humidity logger, and AddDerivedChannels adds nothing.
    CProfileChannels::SetChannelsFromLogger(doc, 2);
    doc.SetInfo(ZLM_DELTA_T_CHECKED, 1);
    CProfileChannels::AddDerivedChannels(doc);
    // Four measured channels plus two derived ones. The dew point comes first, at 4, because Delta
    // T at 5 is computed over it.
    ASSERT_EQ(doc.GetProbeCount(), 6);
    EXPECT_TRUE(doc.IsDewPointProbe(4));
    EXPECT_EQ(doc.GetDeltaTProbe(), 5);
    std::string name;
    doc.GetProbeDocument()->GetProbeName(4, name);
    EXPECT_EQ(name, "Td\xC2\xB0");
    doc.GetProbeDocument()->GetProbeName(5, name);
    EXPECT_EQ(name, "Delta T\xC2\xB0");
    CProfileResults r(doc);
    const double dew = qrv::DewPoint(50, 20);
    EXPECT_EQ(r.GetReader().GetProbeReading(4, 0), qrv::EncodeTemperature(dew));
    EXPECT_EQ(r.GetReader().GetProbeReading(4, 2), qrv::kReadingUnderRange);  // the air reading's error
    // 20 - 9.3 degrees, channel 1 (the air channel) left out of the comparison.
    EXPECT_NEAR(qrv::DecodeTemperature(r.GetReader().GetProbeReading(5, 0)), 20 - dew, 0.001);
    // Run again: the channels are updated in place.
    CProfileChannels::AddDerivedChannels(doc);
    EXPECT_EQ(doc.GetProbeCount(), 6);
}

namespace {

// A derived channel as a view would read it: its regular samples and its
// asynchronous blocks.
struct ChannelImage {
    std::vector<ReadingWord> regular;
    std::vector<std::tuple<int32_t, int32_t, size_t>> blocks;  // first, last, samples
    std::vector<std::pair<int64_t, ReadingWord>> asynch;
    // Compares all three members, so two images differ even when the readings agree but are split
    // into blocks differently.
    bool operator==(const ChannelImage&) const = default;
};

// Copies the channel out, so the image stays valid after the document's channels are built again.
// The probe buffer is handed back even when the allocation gave none, and the asynchronous samples
// of all the channel's blocks are joined in the document's order.
ChannelImage imageOf(CProfileDocument& doc, int probe)
{
    ChannelImage out;
    ReadingWord* buffer = nullptr;
    EXPECT_TRUE(doc.AllocateProbe(probe, buffer));
    if (buffer)
        out.regular.assign(buffer, buffer + doc.GetSampleCount());
    doc.FreeProbe(probe, buffer, false);
    for (const auto& b : doc.GetAsynchBlocks()) {
        if (b.m_Probe != probe)
            continue;
        out.blocks.emplace_back(b.m_First, b.m_Last, b.SampleCount());
        for (size_t i = 0; i < b.SampleCount(); ++i)
            out.asynch.emplace_back(b.Sample(i).time, b.Sample(i).reading);
    }
    return out;
}

}  // namespace

TEST_F(Channels, LivePollsExtendTheDerivedChannelsAsAFullRebuildWould)
{
    // A humidity logger (kind 2: humidity on 0, air on 1, two thermocouples)
    // polled live, with a jump past one full block of asynchronous samples.
    CProfileDocument doc;
    ASSERT_TRUE(doc.InitNew(kDocProfile, "live", 0, 0, 0));
    doc.SetProbeCount(4);
    doc.SetSampleInterval(1000);
    doc.SetSampleCapacity(70000);
    doc.SetSampleCount(0);
    doc.AllocZoomTable(0);
    CProfileChannels::SetChannelsFromLogger(doc, 2);
    doc.SetInfo(ZLM_DELTA_T_CHECKED, 1);
    constexpr double kStart = 46000.0, kSecond = 1.0 / 86400.0;
    const int32_t polls[] = {0, 3, 4, 7, 65540, 65541, 65545, 65600, 65603};
    // Shared ownership is needed here, not just a raw pointer: while it is held the buffer's
    // address cannot be reused, so finding the same pointer later proves the same block survived.
    std::shared_ptr<const qrv::CSampleBuffer> firstBlock;
    int poll = 0;
    // Each value is the sample count after that poll, apart from 0, which gives one sample. The
    // gaps make one poll fill several rows: going from 4 to 7 fills rows 4 to 6 with the fourth
    // poll's words. The step to 65540 takes the channel past 65535 asynchronous samples in a
    // single poll.
    for (const int32_t k : polls) {
        ReadingWord words[4] = {qrv::EncodeHumidity(40.0 + poll % 7 * 3), T(20 + poll * 0.7), T(15 + poll),
                                T(25 - poll * 0.3)};
        if (poll == 3)
            words[1] = qrv::kReadingUnderRange;
        // Poll k arrives k - 1 intervals after the first: it is sample k - 1.
        ASSERT_TRUE(doc.AppendReadings(kStart + std::max(k - 1, 0) * kSecond, words, 4)) << "poll " << poll;
        ASSERT_EQ(doc.GetSampleCount(), std::max(k, 1));
        // By now there are 65545 rows, enough for a full first block and a second one begun. Two
        // more polls follow, and they must extend the second block only.
        if (poll == 6) {
            // The channel's full leading block, kept from here on.
            for (const auto& b : doc.GetAsynchBlocks())
                if (doc.IsDewPointProbe(b.m_Probe) && !firstBlock)
                    firstBlock = b.m_Samples;
            ASSERT_TRUE(firstBlock);
            ASSERT_EQ(firstBlock->SampleCount(), 0xFFFFu);
        }
        ++poll;
    }
    ASSERT_EQ(doc.GetProbeCount(), 6);
    ASSERT_TRUE(doc.IsDewPointProbe(4));
    ASSERT_EQ(doc.GetDeltaTProbe(), 5);
    bool kept = false;
    for (const auto& b : doc.GetAsynchBlocks())
        kept |= b.m_Samples == firstBlock;
    EXPECT_TRUE(kept) << "the later polls built the whole channel again";
    // Taken before the rebuild, which overwrites the channels in this same document.
    const ChannelImage dew = imageOf(doc, 4), delta = imageOf(doc, 5);
    // Row 0 is held in the regular samples and every later row in the asynchronous ones: 65603 - 1
    // = 65602. They split into a full block of 65535 and one of 67.
    ASSERT_EQ(dew.asynch.size(), size_t(65602));
    EXPECT_EQ(dew.blocks.size(), 2u);
    // The same channels built over the whole run.
    doc.GetDerivedChannelProgress(0) = {};
    doc.GetDerivedChannelProgress(1) = {};
    // With the progress of both channels cleared, this call starts from the first row instead of
    // continuing after the last poll. Equal images show that extending poll by poll loses nothing
    // at poll or block boundaries.
    CProfileChannels::AddDerivedChannels(doc);
    EXPECT_TRUE(imageOf(doc, 4) == dew);
    EXPECT_TRUE(imageOf(doc, 5) == delta);
    // Spot checks against the readings themselves.
    EXPECT_EQ(dew.regular[0], qrv::EncodeTemperature(qrv::DewPoint(40.0, 20.0)));
    // Entry i of the asynchronous samples is row i + 1. Row 2 comes from the second poll, with
    // humidity 40 + 3 and air 20 + 0.7, and its time is 2 intervals of 1000 ms.
    EXPECT_EQ(dew.asynch[1].second, qrv::EncodeTemperature(qrv::DewPoint(43.0, 20.7)));  // row 2, second poll
    EXPECT_EQ(dew.asynch[1].first, 2000);
    EXPECT_EQ(dew.asynch[3].second, qrv::kReadingUnderRange);  // row 4, fourth poll: the air error
}

TEST_F(Channels, NoDerivedChannelsWithoutTheFeatureOrForOtherLoggers)
{
    ProfileSpec spec;
    spec.probes = {std::vector<ReadingWord>(4, T(20)), std::vector<ReadingWord>(4, qrv::EncodeHumidity(50))};
    CProfileDocument plain;
    build(plain, spec);
    // The feature is on here, but no logger kind has been applied, so humidity readings alone must
    // not add a channel. The second half turns this round: the kind is applied and the feature is
    // off.
    CProfileChannels::AddDerivedChannels(plain);
    EXPECT_EQ(plain.GetProbeCount(), 2);
    feature12 = false;
    CProfileDocument humid;
    build(humid, spec);
    CProfileChannels::SetChannelsFromLogger(humid, 1);
    CProfileChannels::AddDerivedChannels(humid);
    EXPECT_EQ(humid.GetProbeCount(), 2);
}

TEST_F(Channels, DeltaTTakesTheLargestWholeDegreeDifference)
{
    CProfileDocument doc;
    ProfileSpec spec;
    // Kind 1: air on 0, humidity on 1, thermocouples on 2-4; every channel is
    // an air probe, so the last one of channel kind 1 (channel 4) is left
    // out. Over a dew point that the test puts at exactly 10: 10.5 and 10.9
    // truncate to 0 and are not taken, 11.8 gives 1.8.
    spec.probes = {std::vector<ReadingWord>(2, T(10.5)), std::vector<ReadingWord>(2, qrv::EncodeHumidity(50)),
                   std::vector<ReadingWord>(2, T(10.9)), std::vector<ReadingWord>(2, T(11.8)),
                   std::vector<ReadingWord>(2, T(40.0))};
    build(doc, spec);
    CProfileChannels::SetChannelsFromLogger(doc, 1);
    const std::vector<ReadingWord> dew(2, T(10.0));
    // The dew point is put in by hand at index 5, after the five measured channels, and marked
    // before Delta T is added. Calling AddDeltaTChannel directly keeps this round value of 10 in
    // use.
    const int index = doc.AddComputedProbe(dew.data(), 2);
    doc.MarkDewPointProbe(index);
    doc.SetInfo(ZLM_DELTA_T_CHECKED, 1);
    CProfileChannels::AddDeltaTChannel(doc);
    ASSERT_EQ(doc.GetDeltaTProbe(), 6);
    CProfileResults r(doc);
    // The candidates are 0.5, 0.9 and 1.8. A result near 30 would mean that channel 4, at 40
    // degrees, had been compared as well.
    EXPECT_NEAR(qrv::DecodeTemperature(r.GetReader().GetProbeReading(6, 0)), 1.8, 0.0005);
}

TEST_F(Channels, LimitEventsOnlyIntoAnEmptyList)
{
    CProfileDocument doc;
    ProfileSpec spec;
    // Samples 5 to 9 lie above the limit of 200. The event ends at 10, the first sample back
    // inside, not at the last one outside.
    spec.probes = {curve(20, [](int s) { return s >= 5 && s < 10 ? 250.0 : 100.0; })};
    build(doc, spec);
    qrv::CLoggerLimit limit;
    limit.m_Probe = 0;
    limit.m_Low = T(0);
    limit.m_High = T(200);
    limit.m_Enabled = true;
    limit.m_PenStyle = 5;
    doc.GetLoggerLimits().push_back(limit);
    CProfileChannels::BuildLimitEvents(doc);
    ASSERT_EQ(doc.GetEvents().size(), 1u);
    EXPECT_EQ(doc.GetEvents()[0].m_Start, 5.0);
    EXPECT_EQ(doc.GetEvents()[0].m_End, 10.0);
    EXPECT_EQ(doc.GetEvents()[0].m_Code, 1005);
    EXPECT_EQ(doc.GetEvents()[0].m_Transient, 0);
    // The event from the first call is still in the list, so this call finds it not empty and adds
    // nothing.
    CProfileChannels::BuildLimitEvents(doc);
    EXPECT_EQ(doc.GetEvents().size(), 1u);
}

TEST_F(Channels, ColumnEventsAreRebuiltNotDoubled)
{
    CProfileDocument doc;
    ProfileSpec spec;
    spec.probes = {curve(30, [](int s) { return s >= 10 ? 150.0 : 50.0; })};
    build(doc, spec);
    CResultColumn column;
    column.SetKind(15);
    column.SetZoomRange(-2);
    column.SetParameter(0, int32_t(T(100)));
    column.SetEventStyle(6);
    doc.SetResultColumn(0, 0, column, "Reached");
    doc.SetOption(4, 1);
    // The profile's recalculation deletes the transient events, then runs the steps here.
    doc.Recalculate();
    doc.Recalculate();
    ASSERT_EQ(doc.GetEvents().size(), 1u);
    EXPECT_EQ(doc.GetEvents()[0].m_Start, 10.0);
    // The readings stay above 100 to the end, so the event closes on the last sample, 29.
    EXPECT_EQ(doc.GetEvents()[0].m_End, 29.0);
    EXPECT_EQ(doc.GetEvents()[0].m_Code, 1006);
}

TEST_F(Channels, ColumnParametersBySource)
{
    CProfileDocument doc;
    ProfileSpec spec;
    spec.probes = {curve(10, [](int s) { return 100.0 + s; }), curve(10, [](int) { return 300.0; })};
    build(doc, spec);
    doc.GetProbeDocument()->SetAirProbe(1, true);
    doc.SetLongValue(8, 1, int32_t(T(240)), CProductDocument::kMaxTemperature);
    CResultColumn column;
    column.SetZoomRange(-2);
    column.SetParameter(0, 7);
    EXPECT_EQ(GetResultColumnParameter(column, 0, 0, &doc), 7);
    column.SetParameterSource(0, CResultColumn::kSourcePaintMaximum);
    EXPECT_EQ(GetResultColumnParameter(column, 0, 0, &doc), int32_t(T(240)));
    column.SetParameterSource(0, CResultColumn::kSourceColumnMaximum);
    // Probe 0 climbs from 100 to 109. Probe 1 stands at 300 and would win if it were not marked as
    // an air probe.
    EXPECT_EQ(GetResultColumnParameter(column, 0, 0, &doc), int32_t(T(109)));  // air probe left out
    column.SetParameterSource(0, CResultColumn::kSourceProbeMaximum);
    // An air probe still gives its maximum when it is asked for by its own index. With probe -1
    // there is nothing to take a maximum of, and the stored 7 comes back.
    EXPECT_EQ(GetResultColumnParameter(column, 0, 1, &doc), int32_t(T(300)));
    EXPECT_EQ(GetResultColumnParameter(column, 0, -1, &doc), 7);
}

// The cure column a paint type adds by itself was stored with the title of
// the language in force then; it is shown in the language in force now. A
// column the user made keeps the title the user gave it.
TEST_F(Channels, TheAutomaticCureColumnIsTitledInTheLanguageShown)
{
    CProfileDocument doc;
    ProfileSpec spec;
    spec.probes = {curve(10, [](int s) { return 100.0 + s; })};
    build(doc, spec);
    CResultColumn automatic;
    automatic.SetKind(14);
    // This flag is the one difference between the two columns: kind and stored title are the same,
    // so it alone decides whether the title is translated.
    automatic.SetAutomatic(1);
    doc.SetResultColumn(0, 0, automatic, "Cure");
    CResultColumn own;
    own.SetKind(14);
    doc.SetResultColumn(0, 1, own, "Cure");
    doc.SetOption(4, 2);
    qrv::SetStringLoader([](int id) { return id == 1299 ? std::string("Cuisson") : std::string(); });
    CResultColumn stored;
    std::string title;
    ASSERT_TRUE(doc.GetResultColumnTitle(0, 0, stored, title, 0, 0));
    EXPECT_EQ(title, "Cuisson");
    ASSERT_TRUE(doc.GetResultColumnTitle(0, 1, stored, title, 0, 0));
    EXPECT_EQ(title, "Cure");
    // TearDown does not reset the string loader, so it is taken off here, which also sets up the
    // last check.
    qrv::SetStringLoader(nullptr);
    // Without a language table the stored title stays.
    ASSERT_TRUE(doc.GetResultColumnTitle(0, 0, stored, title, 0, 0));
    EXPECT_EQ(title, "Cure");
}

TEST_F(Channels, ProfileTitlesAndParametersTakeTheColumnAndProbeMaximum)
{
    CProfileDocument doc;
    ProfileSpec spec;
    spec.probes = {curve(10, [](int s) { return 100.0 + s; }), curve(10, [](int) { return 300.0; })};
    build(doc, spec);
    doc.GetProbeDocument()->SetAirProbe(1, true);
    CResultColumn column;
    column.SetKind(10);
    column.SetZoomRange(-2);
    column.SetParameter(0, int32_t(T(50)));
    column.SetParameterSource(0, CResultColumn::kSourceColumnMaximum);
    doc.SetResultColumn(0, 0, column, "Above $P1");
    doc.SetOption(4, 1);
    // Calls through the base type must still reach the profile's own version, which has readings
    // to take a maximum from; the plain template at the end has none.
    CTemplateDocument& asTemplate = doc;
    EXPECT_EQ(asTemplate.GetResultColumnParameter(column, 0, -1), int32_t(T(109)));  // air probe left out
    std::string expected;
    qrv::FormatTemperature(expected, T(109), 0);
    CResultColumn stored;
    std::string title;
    ASSERT_TRUE(doc.GetResultColumnTitle(0, 0, stored, title, 0, 0));
    // $P1 in the title stands for parameter 0, written as the resolved 109 degrees and not as the
    // stored 50.
    EXPECT_EQ(title, "Above " + expected);

    column.SetParameterSource(0, CResultColumn::kSourceProbeMaximum);
    EXPECT_EQ(asTemplate.GetResultColumnParameter(column, 0, 1), int32_t(T(300)));
    EXPECT_EQ(asTemplate.GetResultColumnParameter(column, 0, -1), int32_t(T(50)));  // no probe: the stored value
    // A plain template has no readings: the stored value.
    CTemplateDocument plain;
    ASSERT_TRUE(plain.InitNew(kDocTemplate, "t", 0, 0, 0));
    column.SetParameterSource(0, CResultColumn::kSourceColumnMaximum);
    EXPECT_EQ(plain.GetResultColumnParameter(column, 0, -1), int32_t(T(50)));
}

namespace {

// Levels of loaded bands below a document, following the first band of each.
int bandNesting(CSubDocument& doc)
{
    auto* t = dynamic_cast<CTemplateDocument*>(&doc);
    if (!t || t->GetOverlayDocuments().empty())
        return 0;
    return 1 + bandNesting(*t->GetOverlayDocuments()[0]);
}

}  // namespace

TEST_F(Channels, BandFilesListingThemselvesOrEachOtherOpenOnce)
{
    // Each case: the files (name and the one file its band list names) and the one opened.
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        bool profile;  // the files are profiles, not bands
        // Greatest nesting allowed, as bandNesting counts it from the opened document.
        int deepest;
    } cases[] = {
        {"band listing itself", {{"a.band", "a.band"}}, false, 2},
        {"two bands listing each other", {{"a.band", "b.band"}, {"b.band", "a.band"}}, false, 3},
        {"profile listing itself", {{"a.qrv", "a.qrv"}}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // A file may list one that is not written yet: a.band is saved naming b.band before b.band
        // exists. The loading under test therefore starts only with the Open below.
        for (const auto& [name, listed] : c.files) {
            const std::string path = (dir / name).string();
            std::unique_ptr<CProfileDocument> doc;
            if (c.profile)
                doc = std::make_unique<CProfileDocument>();
            else
                doc = std::make_unique<CToleranceBandDocument>();
            ASSERT_TRUE(doc->InitNew(c.profile ? kDocProfile : kDocToleranceBand, path, 0, 0, 0));
            doc->SetOverlayFileCount(2, 0);
            doc->SetOverlayFile(2, 0, (dir / listed).string());
            ASSERT_TRUE(doc->SaveAs(path));
        }
        const std::string first = (dir / c.files.begin()->first).string();
        std::unique_ptr<CProfileDocument> opened;
        if (c.profile)
            opened = std::make_unique<CProfileDocument>();
        else
            opened = std::make_unique<CToleranceBandDocument>();
        ASSERT_TRUE(opened->Open(first, c.profile ? kDocProfile : kDocToleranceBand));
        const int depth = bandNesting(*opened);
        // The lower bound matters too: a loader that refused such files altogether would give 0
        // and still pass the upper one.
        EXPECT_GE(depth, 1);
        EXPECT_LE(depth, c.deepest);
        // Loading again (the band list is rebuilt) stops the same way.
        opened->GetOverlayDocuments().clear();
        // Fills the list that was just cleared; if it did not, the nesting would be 0.
        opened->Recalculate();
        EXPECT_GE(bandNesting(*opened), 1);
        EXPECT_LE(bandNesting(*opened), c.deepest);
    }
}

TEST_F(Channels, MissingTemplateIsReportedAndChangesNothing)
{
    RecordingUi ui;
    qrv::SetUiServices(&ui);
    CProfileDocument doc;
    build(doc, {});
    CProfileChannels::AddDefaultResultColumn(doc, 0, 0);
    // With true as second argument the failure is shown to the user, with the path in the text.
    // The call with false further down fails the same way but adds no message.
    EXPECT_FALSE(CProfileChannels::ApplyTemplate(doc, true, -1, "/nonexistent/none.tem"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("/nonexistent/none.tem"), std::string::npos);
    EXPECT_EQ(columnsOf(doc).size(), 1u);
    EXPECT_FALSE(CProfileChannels::ApplyTemplate(doc, false, -1, "/nonexistent/none.tem"));
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(Channels, TemplateColumnsAndScriptsAreCopied)
{
    TempDir dir;
    CTemplateDocument tmpl;
    ASSERT_TRUE(tmpl.InitNew(kDocTemplate, "Line A", 0, 0, 0));
    CResultColumn column;
    column.SetKind(4);
    tmpl.SetResultColumn(0, 0, column, "Mean");
    tmpl.SetOption(4, 1);
    tmpl.SetScriptText(0, "x = 1");
    tmpl.SetOverlayFileCount(2, 0);
    tmpl.SetOverlayFile(2, 0, "$7$band.tolerance");
    const std::string path = (dir / "a.tem").string();
    ASSERT_TRUE(tmpl.SaveAs(path));
    CProfileDocument doc;
    build(doc, {});
    // The template is read from its file, so it had to be saved first. The three bits together
    // cover what is checked below: the columns, the script and the band list.
    ASSERT_TRUE(CProfileChannels::ApplyTemplate(doc, false, 64 | 128 | 32, path));
    const auto cols = columnsOf(doc);
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0], (std::pair<int, std::string>{4, "Mean"}));
    std::string script;
    doc.GetScriptText(0, script);
    EXPECT_EQ(script, "x = 1");
    EXPECT_EQ(doc.GetOverlayFileCount(2), 1);
}
