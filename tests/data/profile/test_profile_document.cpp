// The profile document over files written byte by byte from its key tables:
// every value of an opened profile, saving without disturbing untouched
// blocks, damaged and truncated files, live readings, time texts and the
// guards against intervals, speeds and counts a file holds as 0.
#include "data/loggerlink.h"
#include "data/profiledocument.h"
#include "data/profilepreview.h"
#include "data/profileresults.h"
#include "data/profilescript.h"
#include "data/samplereader.h"
#include "data/srcdoc.h"
#include "platform/file/file.h"
#include "tests/data/profile/libraryfiles.h"
#include "tests/data/profile/profilebytes.h"
#include "tests/support/tempdir.h"
#include "settings/settings.h"
#include "settings/units.h"

#include <clocale>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace blockbytes;
using namespace profilebytes;
using qrv::EncodeTemperature;
using qrv::kReadingNoValue;
namespace fs = std::filesystem;

namespace {

// 2 January 2020 03:04:05 as an automation date.
const double kStart = 43832.0 + (3 * 3600 + 4 * 60 + 5) / 86400.0;

// Carries the file image together with the offset of its last block, so that a test can cut the
// file inside that block without knowing the sizes of the blocks before it.
struct Fixture {
    Bytes bytes;
    size_t lastBlockOffset = 0;  // where the last block (probe 2's readings) starts
};

// Turns temperatures into the words a readings block stores, so tests can state readings in
// degrees and compare words exactly, without a tolerance for decoding.
std::vector<uint32_t> temps(std::initializer_list<double> values)
{
    std::vector<uint32_t> w;
    for (double v : values)
        w.push_back(EncodeTemperature(v));
    return w;
}

// Three probes, six samples at 2 s, oven start at sample 1, a set-up link
// with two zones, names, texts, dates, details, markers, events, triggers,
// asynchronous readings and a saved zoom.
Fixture profileFixture(const std::string& setupPath, Bytes eventsImage = {})
{
    // The label holds $ signs and a line break on purpose: the opening test expects both back
    // unchanged.
    Bytes markers;
    marker(markers, 4.5, 120.0, "$x\n$y");
    // An empty argument selects the default list of one event. Its end of 0 is replaced on reading
    // by the end of the run. The test for damaged lists passes its own image here instead.
    if (eventsImage.empty()) {
        Bytes events;
        event(events, 2.0, 0.0, 1003, "Oven");
        eventsImage = listImage(1, events);
    }
    Bytes triggers;
    trigger(triggers, EncodeTemperature(50), "Start", 0x0000FF);
    trigger(triggers, EncodeTemperature(80), "Stop", 0x00FF00);
    // One block for probe 2 covering samples 0 to 5, with two samples of its own at times 3000 and
    // 5000.
    Bytes asynch;
    asynchBlock(asynch, 2, 0, 5, {{3000, EncodeTemperature(61.5)}, {5000, EncodeTemperature(62.5)}});
    Bytes zoom;
    for (float f : {0.0f, 250.0f, 12.0f, 20.0f})
        f32(zoom, f);

    Fixture f;
    // Tests compare saved files with this image byte for byte, so the order of blocks matters.
    // Block 17/1 begins with 3 probes, 6 samples and 2000 ms, block 6/9 holds the probe lags with
    // 2000 mm for probe 1, and blocks 7/0 and 7/1 name two of the three probes, which leaves the
    // third to get a generated name.
    f.bytes = concat({
        stringBlock(10, 0, "Powder line"),
        longBlock(10, 1, {0, 0, 0, 0, 2}),
        stringBlock(10, 2, setupPath),
        stringBlock(10, 4, "$1$Layouts\\Panel.ply"),
        stringBlock(17, 0, "Run 42"),
        longBlock(17, 1, {3, 6, 2000, 1, 1, 1, 0, 0, 0, int32_t(EncodeTemperature(5)), 1, 1, 0}),
        stringBlock(21, 0, "Line 3 after service"),
        stringBlock(21, 1, "Ann"),
        stringBlock(21, 2, "12345"),
        stringBlock(21, 3, "Pyrox 2"),
        stringBlock(21, 4, "4.07"),
        dateBlock(5, kStart + 1.0),
        dateBlock(6, kStart),
        stringBlock(21, 7, "7"),
        stringBlock(22, 0, "Customer A"),
        stringBlock(22, 9, "Shift B"),
        longBlock(6, 2, {0, 0, 0, 0, 0, 2, 3, 0}),
        longBlock(6, 9, {0, 2000, 0}),
        stringBlock(7, 0, "Top"),
        stringBlock(7, 1, "Bottom"),
        rawBlock(27, 1, listImage(1, markers)),
        rawBlock(27, 2, zoom),
        rawBlock(27, 3, eventsImage),
        rawBlock(27, 4, listImage(2, triggers)),
        rawBlock(27, 7, listImage(1, asynch)),
        readingsBlock(0, temps({20, 21, 22, 23, 24, 25})),
        readingsBlock(1, temps({100, 110, 120, 130, 140, 150})),
    });
    // Has to be taken before the last block is appended, since the size at this point is that
    // block's start.
    f.lastBlockOffset = f.bytes.size();
    // The second word is a raw value rather than an encoded temperature. It checks that such words
    // pass through reading untouched.
    const Bytes last = readingsBlock(2, {EncodeTemperature(60), 0x80000002u, EncodeTemperature(62),
                                         EncodeTemperature(63), EncodeTemperature(64), EncodeTemperature(65)});
    f.bytes.insert(f.bytes.end(), last.begin(), last.end());
    return f;
}

// Hands back the result of Read instead of asserting it, because a truncated file is expected to
// return false and still leave a document to look at.
bool openProfile(CProfileDocument& doc, const fs::path& path)
{
    qrv::File file(path, qrv::File::Read);
    return doc.Read(file, kDocProfile);
}

// Returns void because the ASSERT macros need that. A failed ASSERT here leaves this helper but
// not the calling test. The file is closed before returning so that the caller can read its bytes
// back at once.
void writeProfile(CProfileDocument& doc, const fs::path& path)
{
    qrv::File file(path, qrv::File::Write);
    ASSERT_TRUE(doc.Write(file));
    file.close();
}

// Copies the words out before the buffer is given back, so the result stays valid after FreeProbe
// and no buffer remains handed out. The length is the document's sample count, not the length of
// the stored block, so a short block shows how its missing readings are filled. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
std::vector<uint32_t> probeReadings(CProfileDocument& doc, int p)
{
    qrv::ReadingWord* buffer = nullptr;
    EXPECT_TRUE(doc.AllocateProbe(p, buffer));
    std::vector<uint32_t> words(buffer, buffer + doc.GetSampleCount());
    doc.FreeProbe(p, buffer, false);
    return words;
}

class ProfileTest : public ::testing::Test {
protected:
    // Runs before every test of this fixture, so a feature query that one test replaces does not
    // reach the next. All features are off, and string 1033 supplies the pattern for generated
    // probe names, which gives "Probe #3" for probe index 2.
    void SetUp() override
    {
        qrv::SetFeatureQuery([](int) { return false; });
        qrv::SetStringLoader([](int id) { return id == 1033 ? std::string("Probe #%d") : std::string(); });
        // Zones of 1000 and 2000 mm at 3,600,000 mm/h, which is 1000 mm/s. That speed keeps the
        // expected zone limits and probe shifts easy to work out by hand.
        setupPath = libraryfiles::writeOvenAndSetup(dir / "Ovens" / "Oven1", {1000, 2000}, 3600000);
    }
    TempDir dir;
    std::string setupPath;
};

TEST_F(ProfileTest, FixtureOpensWithEveryValue)
{
    const Fixture f = profileFixture(setupPath);
    writeFile(dir / "Oven1__Run 42.qrv", f.bytes);
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, dir / "Oven1__Run 42.qrv"));
    EXPECT_TRUE(doc.GetReadProblems().empty());

    EXPECT_EQ(doc.GetName(), "Run 42");
    // The qualified call reaches the template part's own name from block 10/0. The plain call
    // above it gives the profile's name from block 17/0.
    EXPECT_EQ(doc.CTemplateDocument::GetName(), "Powder line");
    EXPECT_EQ(doc.GetTitle(), "Run 42");
    EXPECT_EQ(doc.GetProbeCount(), 3);
    EXPECT_EQ(doc.GetSampleCount(), 6);
    EXPECT_EQ(doc.GetSampleInterval(), 2000);
    EXPECT_EQ(doc.GetOvenStartSample(), 1);
    EXPECT_EQ(doc.GetInfo(ZLM_METHOD_OF_FILE_CREATION), 1);
    // The limit is stored as an encoded temperature in a signed field, hence the cast before
    // comparing.
    EXPECT_EQ(doc.GetInfo(ZLM_DELTA_T_LIMIT), int32_t(EncodeTemperature(5)));
    EXPECT_TRUE(doc.HasLoggerLimits());
    EXPECT_FALSE(doc.IsGrowing());

    std::string name;
    doc.GetProbeName(0, name);
    EXPECT_EQ(name, "Top");
    doc.GetProbeName(1, name);
    EXPECT_EQ(name, "Bottom");
    doc.GetProbeName(2, name);
    EXPECT_EQ(name, "Probe #3");  // generated for a probe without a name

    EXPECT_EQ(probeReadings(doc, 0), temps({20, 21, 22, 23, 24, 25}));
    // The word that is not a temperature comes back bit for bit.
    EXPECT_EQ(probeReadings(doc, 2)[1], 0x80000002u);
    // Both calls of probeReadings above gave their buffers back, so the count has to be 0 again.
    EXPECT_EQ(doc.GetHandedOutBuffers(), 0);

    std::string text;
    // With true as the last argument the stored text is returned without script output. The event
    // script test shows the difference between the two forms.
    doc.GetInfoText(ZLM_USER_NOTES, text, true);
    EXPECT_EQ(text, "Line 3 after service");
    doc.GetInfoText(ZLM_OPERATOR_NAME, text);
    EXPECT_EQ(text, "Ann");
    doc.GetInfoText(ZLM_LOGGER_SERIAL_ID, text);
    EXPECT_EQ(text, "12345");
    doc.GetInfoText(ZLM_LOGGER_TYPE, text);
    EXPECT_EQ(text, "Pyrox 2");
    doc.GetInfoText(ZLM_LOGGER_FIRMWARE_VERSION, text);
    EXPECT_EQ(text, "4.07");
    doc.GetInfoText(ZLM_LOGGER_BATCH_ID, text);
    EXPECT_EQ(text, "7");
    doc.GetDetailText(9, text);
    EXPECT_EQ(text, "Shift B");
    double date = 0;
    doc.GetDateTime(ZLM_START_RUN_DATE_TIME, date);
    EXPECT_EQ(date, kStart);
    doc.GetDateTime(ZLM_DOWNLOAD_DATE_TIME, date);
    EXPECT_EQ(date, kStart + 1.0);
    // The run starts at 03:04:05 and lasts 12 s, so it ends on the same day.
    EXPECT_EQ(doc.GetRunDaySpan(), 0);

    // Zones: 1000 mm and 2000 mm at 1000 mm/s from the oven start (sample 1) at 2 s.
    int32_t s = 0, e = 0;
    // Zone 0 ends 1 s after the oven start, at sample 1.5, and zone 1 ends 3 s after it, at sample
    // 2.5. The expected limits are these halves rounded up, 2 and 3, and the end of zone 0 is also
    // the start of zone 1.
    ASSERT_EQ(doc.GetZoomTableCount(), 5);
    doc.GetZoomRange(0, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(1, 2));
    doc.GetZoomRange(1, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(2, 3));
    // The indexes -2 and -3 both give the whole run here. Its end is the sample count 6, one past
    // the last sample index.
    doc.GetZoomRange(-2, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 6));
    doc.GetZoomRange(-3, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 6));

    // Probe 1 lags 2000 mm: 2 s at the line speed, one sample.
    EXPECT_EQ(doc.GetProbeShift(0), 0);
    EXPECT_EQ(doc.GetProbeShift(1), 1);
    // The reader applies the shift: position 0 lies before the probe's first shifted reading and
    // has no value, and position 1 gives the first stored reading, 100 degrees.
    CSampleReader reader(doc, 1);
    EXPECT_EQ(reader.GetReading(0), kReadingNoValue);
    EXPECT_EQ(reader.GetReading(1), EncodeTemperature(100));

    ASSERT_EQ(doc.GetMarkers().size(), 1u);
    EXPECT_EQ(doc.GetMarkers()[0].m_X, 4.5);
    EXPECT_EQ(doc.GetMarkers()[0].m_Label, "$x\n$y");
    ASSERT_EQ(doc.GetEvents().size(), 1u);
    // Six samples at 2 s make a run of 12 s, and that is the value put in place of the stored 0.
    EXPECT_EQ(doc.GetEvents()[0].m_End, 12.0);  // end 0: the end of the run
    EXPECT_EQ(doc.GetEvents()[0].m_Text, "Oven");
    ASSERT_EQ(doc.GetTriggers().size(), 2u);
    ASSERT_EQ(doc.GetAsynchBlocks().size(), 1u);
    EXPECT_EQ(doc.GetAsynchBlocks()[0].SampleCount(), 2u);
    EXPECT_EQ(doc.GetRowCount(), 8);

    // Two result-column slots, then one level line per trigger.
    const auto& annotations = doc.GetAnnotations();
    // Two slots and two triggers make four entries. The trigger lines have kind 2 and keys counted
    // up from 2000 in the order of the triggers, so "Stop", the second trigger, has key 2001. Its
    // height is the decoded temperature, which is why it is compared with a tolerance.
    ASSERT_EQ(annotations.size(), 4u);
    EXPECT_EQ(annotations[0].m_Kind, 0);
    EXPECT_EQ(annotations[2].m_Kind, 2);
    EXPECT_EQ(annotations[2].m_Key, 2000);
    EXPECT_EQ(annotations[3].m_Key, 2001);
    EXPECT_NEAR(annotations[3].m_Y1, 80.0, 1e-9);
    EXPECT_EQ(annotations[3].m_Text, "Stop");

    float zoom[4];
    // Entry 1 is 250 and entry 3 is 20, so a saved zoom whose first y value is the larger one
    // counts as valid too.
    EXPECT_TRUE(doc.GetSavedZoom(zoom));
    EXPECT_EQ(zoom[1], 250.0f);
    EXPECT_TRUE(doc.IsNew());
    ASSERT_NE(doc.GetProbeDocument(), nullptr);
    // For the probe type GetAs answers with the sub-document itself, and for the template and
    // profile types with the profile object, so the pointers must be identical and not merely
    // equal in content.
    EXPECT_EQ(doc.GetAs(kDocProbe), doc.GetProbeDocument());
    ASSERT_NE(doc.GetAs(kDocOven), nullptr);
    EXPECT_EQ(doc.GetAs(kDocTemplate), &doc);
    EXPECT_EQ(doc.GetAs(kDocProfile), &doc);
}

TEST_F(ProfileTest, SavingAnOpenedProfileKeepsUntouchedBlocks)
{
    const Fixture f = profileFixture(setupPath);
    writeFile(dir / "a.qrv", f.bytes);
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, dir / "a.qrv"));
    writeProfile(doc, dir / "b.qrv");
    const Bytes saved = readFile(dir / "b.qrv");
    // Has to be checked first: std::equal reads as many bytes from the saved file as the original
    // has, and would run past the end of a shorter one.
    ASSERT_GE(saved.size(), f.bytes.size());
    // Every block of the file stays where it was, byte for byte; what reading
    // created (defaults, generated names) follows after them.
    EXPECT_TRUE(std::equal(f.bytes.begin(), f.bytes.end(), saved.begin()));

    // And the saved file opens with the same values.
    CProfileDocument again;
    ASSERT_TRUE(openProfile(again, dir / "b.qrv"));
    EXPECT_EQ(probeReadings(again, 1), temps({100, 110, 120, 130, 140, 150}));
    EXPECT_EQ(again.GetEvents().size(), 1u);
    std::string name;
    again.GetProbeName(2, name);
    EXPECT_EQ(name, "Probe #3");
}

TEST_F(ProfileTest, ChangedListIsWrittenAndReadBack)
{
    writeFile(dir / "a.qrv", profileFixture(setupPath).bytes);
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, dir / "a.qrv"));
    // The lists are edited in place through the returned references, with no call that reports the
    // change. Writing has to notice by itself that the markers and events differ from their
    // blocks.
    doc.GetMarkers().emplace_back(0, 1, 8.0, 30.0);
    doc.GetEvents().front().m_Text = "Entry";
    writeProfile(doc, dir / "b.qrv");
    CProfileDocument again;
    ASSERT_TRUE(openProfile(again, dir / "b.qrv"));
    ASSERT_EQ(again.GetMarkers().size(), 2u);
    EXPECT_EQ(again.GetMarkers()[1].m_X, 8.0);
    EXPECT_EQ(again.GetEvents().front().m_Text, "Entry");
    // The stored end was 0 and was replaced by 12 on opening. Changing only the text must leave
    // that end as it is after the round trip.
    EXPECT_EQ(again.GetEvents().front().m_End, 12.0);
}

TEST_F(ProfileTest, TruncatedFileOpensAsFarAsItReadsAndIsNotSavedOver)
{
    const Fixture f = profileFixture(setupPath);
    // Cut in the middle of probe 2's readings.
    const Bytes cut(f.bytes.begin(), f.bytes.begin() + ptrdiff_t(f.lastBlockOffset + 18 + 10));
    writeFile(dir / "cut.qrv", cut);
    CProfileDocument doc;
    // Read reports failure, yet the document stays usable: the checks below look for blocks that
    // stood before the cut.
    EXPECT_FALSE(openProfile(doc, dir / "cut.qrv"));
    EXPECT_TRUE(doc.IsDamaged());
    ASSERT_FALSE(doc.GetReadProblems().empty());
    EXPECT_NE(doc.FindBlock(18, 1), nullptr);  // the blocks before the damage are there
    EXPECT_EQ(doc.FindBlock(17, 0)->GetPayloadLength(), 8u);

    // Saving over the damaged file would lose what could not be read.
    {
        // Write refuses by exception even though the target is a different file, so the damaged
        // state of the document decides and not the path. The inner scope closes the file before
        // the test goes on.
        qrv::File file(dir / "other.qrv", qrv::File::Write);
        EXPECT_THROW(doc.Write(file), CDocumentFormatException);
    }
    // The refused save must have left the file the document came from as it was.
    EXPECT_EQ(readFile(dir / "cut.qrv"), cut);
    // A copy under another name keeps every block that was read.
    ASSERT_TRUE(doc.SaveAs((dir / "copy.qrv").string()));
    const Bytes copy = readFile(dir / "copy.qrv");
    // The comparison stops at the start of the last block, because the cut block cannot be
    // expected back in full. The length check keeps std::equal within the copy.
    ASSERT_GE(copy.size(), f.lastBlockOffset);
    EXPECT_TRUE(std::equal(f.bytes.begin(), f.bytes.begin() + ptrdiff_t(f.lastBlockOffset), copy.begin()));
}

// The asynchronous samples are held where the file's block holds them, not
// copied; a save writes their block again only when the blocks changed, and
// the samples outlive the block's bytes being replaced.
TEST_F(ProfileTest, AsynchronousBlocksAreHeldWhereReadAndWrittenOnlyWhenChanged)
{
    const Fixture f = profileFixture(setupPath);
    writeFile(dir / "a.qrv", f.bytes);
    // Declared outside the table because one of the lambdas captures it by reference and uses it
    // while the loop runs.
    const qrv::ReadingWord changedWord = EncodeTemperature(99.5);
    // One way of touching the document between opening and saving. The flag tells whether the
    // saved file must then differ from the original within the original's length.
    struct Change {
        const char* name;
        std::function<void(CProfileDocument&)> change;
        bool written;
    };
    const Change changes[] = {
        {"none", [](CProfileDocument&) {}, false},
        {"equal copy",
         [](CProfileDocument& doc) {
             // Puts the same bytes into a new buffer. The save must still leave the block alone,
             // so a change has to be judged by content and not by which buffer holds the samples.
             auto& block = doc.GetAsynchBlocks()[0];
             const auto bytes = block.m_Samples->Bytes();
             block.m_Samples = std::make_shared<const qrv::CSampleBuffer>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
         },
         false},
        {"sample changed",
         [&](CProfileDocument& doc) {
             // Keeps the first sample and the second one's time of 5000, and changes just the
             // second reading. A single differing word must be enough to have the block written.
             auto& block = doc.GetAsynchBlocks()[0];
             const qrv::AsynchSample samples[] = {block.Sample(0), {5000, changedWord}};
             block.m_Samples = qrv::CSampleBuffer::FromSamples(samples, 2);
         },
         true},
        {"last changed", [](CProfileDocument& doc) { doc.GetAsynchBlocks()[0].m_Last = 4; }, true},
        {"dropped", [](CProfileDocument& doc) { doc.DropAsynchBlocks(2); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        CProfileDocument doc;
        ASSERT_TRUE(openProfile(doc, dir / "a.qrv"));
        ASSERT_EQ(doc.GetAsynchBlocks().size(), 1u);
        // Looked up before the change and the save, and used up to that point only, because the
        // save may replace the block's bytes.
        const CDataDisk* block = doc.FindBlock(27, 7);
        ASSERT_NE(block, nullptr);
        // The sample bytes must lie inside the block's payload, which shows that they were not
        // copied. Two samples take 24 bytes: 12 each, for a 64-bit time and a 32-bit reading.
        const uint8_t* samples = doc.GetAsynchBlocks()[0].m_Samples->Bytes().data();
        EXPECT_GE(samples, block->GetPayload());
        EXPECT_LE(samples + 24, block->GetPayload() + block->GetPayloadLength());
        c.change(doc);
        writeProfile(doc, dir / "b.qrv");
        const Bytes saved = readFile(dir / "b.qrv");
        ASSERT_GE(saved.size(), f.bytes.size());
        // Works in both directions: an untouched list must leave the original bytes as the start
        // of the saved file, and a changed one must not.
        EXPECT_EQ(std::equal(f.bytes.begin(), f.bytes.end(), saved.begin()), !c.written);
        // What the document holds still reads as before the save.
        if (!doc.GetAsynchBlocks().empty()) {
            EXPECT_EQ(doc.GetAsynchBlocks()[0].Sample(0).reading, EncodeTemperature(61.5));
        }
        // A second save of the unchanged document writes the same bytes.
        writeProfile(doc, dir / "c.qrv");
        // The first save must leave the document level with its blocks. Otherwise the second would
        // find a change again and give a different file.
        EXPECT_EQ(readFile(dir / "c.qrv"), saved);
        CProfileDocument again;
        ASSERT_TRUE(openProfile(again, dir / "b.qrv"));
        // An ASSERT, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(again.GetAsynchBlocks().size(), doc.GetAsynchBlocks().size());
        for (size_t b = 0; b < doc.GetAsynchBlocks().size(); ++b) {
            const auto &x = doc.GetAsynchBlocks()[b], &y = again.GetAsynchBlocks()[b];
            EXPECT_EQ(x.m_Probe, y.m_Probe);
            EXPECT_EQ(x.m_Last, y.m_Last);
            ASSERT_EQ(x.SampleCount(), y.SampleCount());
            for (size_t i = 0; i < x.SampleCount(); ++i) {
                EXPECT_EQ(x.Sample(i).time, y.Sample(i).time);
                EXPECT_EQ(x.Sample(i).reading, y.Sample(i).reading);
            }
        }
    }
}

TEST_F(ProfileTest, DamagedListImageKeepsItsRecordsAndItsBlock)
{
    // Two events announced, the second cut short.
    Bytes events;
    event(events, 2.0, 6.0, 1003, "First");
    event(events, 4.0, 8.0, 1003, "Second");
    // Takes 9 bytes off the second record while the list still announces two, so the count and the
    // content disagree.
    events.resize(events.size() - 9);
    const Fixture f = profileFixture(setupPath, listImage(2, events));
    writeFile(dir / "a.qrv", f.bytes);
    CProfileDocument doc;
    // The file's block structure is intact and only the content of one block is short, so reading
    // succeeds and the damage is listed as a problem instead.
    ASSERT_TRUE(openProfile(doc, dir / "a.qrv"));
    ASSERT_EQ(doc.GetEvents().size(), 1u);
    EXPECT_EQ(doc.GetEvents()[0].m_Text, "First");
    ASSERT_EQ(doc.GetReadProblems().size(), 1u);
    EXPECT_NE(doc.GetReadProblems()[0].find("event"), std::string::npos);
    // Writing the list back from memory would store one event and lose the remains of the second.
    // The block therefore has to be kept byte for byte.
    writeProfile(doc, dir / "b.qrv");
    const Bytes saved = readFile(dir / "b.qrv");
    EXPECT_TRUE(std::equal(f.bytes.begin(), f.bytes.end(), saved.begin()));
}

TEST_F(ProfileTest, ShortReadingsAndImpossibleCounts)
{
    // Probe 0 holds 4 of 6 readings; the count of 1e9 samples has no readings behind it.
    Bytes bytes = concat({longBlock(17, 1, {2, 6, 1000}), readingsBlock(0, temps({1, 2, 3, 4})),
                          readingsBlock(1, temps({5, 6, 7, 8, 9, 10}))});
    writeFile(dir / "short.qrv", bytes);
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, dir / "short.qrv"));
    const auto words = probeReadings(doc, 0);
    // The count stays at 6 because probe 1 has all six readings. The two that probe 0 lacks come
    // back as zero words.
    EXPECT_EQ(words, (std::vector<uint32_t>{EncodeTemperature(1), EncodeTemperature(2), EncodeTemperature(3),
                                             EncodeTemperature(4), 0, 0}));

    bytes = concat({longBlock(17, 1, {2, 1000000000, 1000}), readingsBlock(0, temps({1, 2, 3})),
                    readingsBlock(1, temps({5, 6}))});
    writeFile(dir / "huge.qrv", bytes);
    CProfileDocument huge;
    ASSERT_TRUE(openProfile(huge, dir / "huge.qrv"));
    // The count drops to 3, the length of the longest readings block, and not to the 2 readings of
    // probe 1. The correction is reported as a read problem.
    EXPECT_EQ(huge.GetSampleCount(), 3);
    EXPECT_FALSE(huge.GetReadProblems().empty());
}

TEST_F(ProfileTest, MissingInformationBlockReadsZeroAndIsCreated)
{
    // The file holds a single name block, so the counts and the interval have nowhere to come
    // from.
    writeFile(dir / "empty.qrv", stringBlock(17, 0, "Nothing"));
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, dir / "empty.qrv"));
    EXPECT_EQ(doc.GetProbeCount(), 0);
    EXPECT_EQ(doc.GetSampleCount(), 0);
    EXPECT_EQ(doc.GetSampleInterval(), 0);
    EXPECT_EQ(doc.GetOvenStartSample(), 0);
    // The information block was not in the file, so finding it shows that opening added it.
    EXPECT_NE(doc.FindBlock(17, 1), nullptr);
}

TEST_F(ProfileTest, SavedZoomValidity)
{
    // The refused cases are a y span of just 0.05, a lower value of -280 and an upper value of
    // 10001. The accepted one is an ordinary range from 20 to 200.
    struct Case {
        float y1, y2;
        bool valid;
    } cases[] = {{20.0f, 20.05f, false}, {-280.0f, 100.0f, false}, {20.0f, 200.0f, true}, {0.0f, 10001.0f, false}};
    for (const auto& c : cases) {
        Bytes zoom;
        // The y values are entries 1 and 3 of the four floats. The x values 0 and 100 are the same
        // in all cases, so the outcome depends on y alone.
        for (float v : {0.0f, c.y1, 100.0f, c.y2})
            f32(zoom, v);
        writeFile(dir / "z.qrv", concat({longBlock(17, 1, {0, 0, 1000}), rawBlock(27, 2, zoom)}));
        CProfileDocument doc;
        ASSERT_TRUE(openProfile(doc, dir / "z.qrv"));
        float read[4];
        // The two y values are added to the message because all cases share one line and one file
        // name.
        EXPECT_EQ(doc.GetSavedZoom(read), c.valid) << c.y1 << " " << c.y2;
    }
}

TEST_F(ProfileTest, ProbeShiftAndGuards)
{
    CProfileDocument doc;
    ASSERT_TRUE(doc.InitNew(kDocProfile, "p", 0, 0, 0));
    doc.SetProbeCount(2);
    doc.SetSampleInterval(1000);
    doc.SetSampleCount(10);
    doc.GetProbeDocument()->SetLayoutValue(7, 0);
    // The lag is set first and the set-up linked later, so the next check shows that a lag without
    // a line speed gives no shift.
    doc.GetProbeDocument()->SetProbeLag(0, 500);
    EXPECT_EQ(doc.GetProbeShift(0), 0);  // no set-up: no shift

    // lag 500 mm, 3600 mm/h, 1000 ms: 500,000 ms, 500 samples.
    const std::string slow = libraryfiles::writeOvenAndSetup(dir / "Ovens" / "Slow", {1000}, 3600);
    ASSERT_TRUE(doc.SetLink(0, slow));
    EXPECT_EQ(doc.GetProbeShift(0), 500);
    doc.SetInfo(ZLM_LOGGER_KIND, 2);
    EXPECT_EQ(doc.GetProbeShift(0), 0);  // humidity loggers have no lag
    doc.SetInfo(ZLM_LOGGER_KIND, 0);

    // A speed of 0, an interval of 0: no shift, no zones, no division.
    const std::string stopped = libraryfiles::writeOvenAndSetup(dir / "Ovens" / "Stopped", {1000, 500}, 0);
    ASSERT_TRUE(doc.SetLink(0, stopped));
    EXPECT_EQ(doc.GetProbeShift(0), 0);
    // Starting from -1 makes sure that the zeros expected below were written by the call.
    int32_t s = -1, e = -1;
    doc.GetZoomRange(0, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 0));
    // Goes back to the set-up with a working speed, so that the interval of 0 is the one remaining
    // reason for a shift of 0.
    ASSERT_TRUE(doc.SetLink(0, slow));
    doc.SetSampleInterval(0);
    EXPECT_EQ(doc.GetProbeShift(0), 0);
    doc.AllocZoomTable(0);
    doc.GetZoomRange(0, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 0));
    // Turning a time into a sample index needs a division by the interval. With an interval of 0
    // these calls must return sample 0.
    EXPECT_EQ(doc.GetSampleAtDateTime(kStart + 1), 0);
    CSampleReader reader(doc);
    EXPECT_EQ(reader.SecondsToSample(100), 0);
    EXPECT_EQ(reader.SecondsToAbsoluteSample(100), 0);
}

TEST_F(ProfileTest, LiveReadingsAppendWholeIntervals)
{
    CProfileDocument doc;
    ASSERT_TRUE(doc.InitNew(kDocProfile, "live", 0, 0, 0));
    doc.SetProbeCount(2);
    doc.SetSampleInterval(1000);
    ASSERT_TRUE(doc.SetSampleCapacity(100));
    // The capacity can be set once. A second call is refused, even with a larger value.
    EXPECT_FALSE(doc.SetSampleCapacity(200));
    EXPECT_TRUE(doc.IsGrowing());
    // Times are passed as automation dates, which count in days.
    const double second = 1.0 / 86400.0;
    const uint32_t a[2] = {EncodeTemperature(20), EncodeTemperature(30)};
    const uint32_t b[2] = {EncodeTemperature(21), EncodeTemperature(31)};
    const uint32_t c[2] = {EncodeTemperature(22), EncodeTemperature(32)};
    ASSERT_TRUE(doc.AppendReadings(kStart, a, 2));
    EXPECT_EQ(doc.GetSampleCount(), 1);
    EXPECT_FALSE(doc.AppendReadings(kStart + 0.5 * second, b, 2));  // half an interval
    // 1.5 s after the first reading holds one whole interval, so one sample is added. The time
    // base moves on by that whole interval to 1 s, not to 1.5 s, and so the next call finds three
    // intervals up to 4 s.
    ASSERT_TRUE(doc.AppendReadings(kStart + 1.5 * second, b, 2));
    EXPECT_EQ(doc.GetSampleCount(), 2);
    ASSERT_TRUE(doc.AppendReadings(kStart + 4.0 * second, c, 2));  // three intervals since t0 + 1 s
    EXPECT_EQ(doc.GetSampleCount(), 5);
    // Probe 1 takes the second word of each set. The gap of three intervals is filled by repeating
    // the newest reading, not by leaving empty samples.
    EXPECT_EQ(probeReadings(doc, 1),
              (std::vector<uint32_t>{a[1], b[1], c[1], c[1], c[1]}));
    CSampleReader reader(doc);
    EXPECT_FALSE(reader.IsMergedMode());

    // The readings blocks are brought up to date when the profile is written.
    writeProfile(doc, dir / "live.qrv");
    CProfileDocument again;
    ASSERT_TRUE(openProfile(again, dir / "live.qrv"));
    EXPECT_EQ(again.GetSampleCount(), 5);
    EXPECT_EQ(probeReadings(again, 0), (std::vector<uint32_t>{a[0], b[0], c[0], c[0], c[0]}));

    // A full profile takes no more readings.
    CProfileDocument full;
    full.InitNew(kDocProfile, "full", 0, 0, 0);
    full.SetProbeCount(1);
    full.SetSampleInterval(1000);
    full.SetSampleCapacity(2);
    ASSERT_TRUE(full.AppendReadings(kStart, a, 1));
    // Ten intervals have passed, but there is room for one more sample. The call still succeeds,
    // fills the profile to its capacity of 2, and the next call is refused.
    ASSERT_TRUE(full.AppendReadings(kStart + 10 * second, a, 1));
    EXPECT_EQ(full.GetSampleCount(), 2);
    EXPECT_FALSE(full.AppendReadings(kStart + 20 * second, a, 1));
}

TEST_F(ProfileTest, LiveReadingsWithIntervalZeroAddOnlyTheFirstSample)
{
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "live", 0, 0, 0);
    doc.SetProbeCount(1);
    // The interval is left unset and so is 0. The first sample needs no interval. Any later one
    // would have to be counted in intervals, so even a reading a whole day later is refused.
    doc.SetSampleCapacity(10);
    const uint32_t a[1] = {EncodeTemperature(20)};
    EXPECT_TRUE(doc.AppendReadings(kStart, a, 1));
    EXPECT_FALSE(doc.AppendReadings(kStart + 1.0, a, 1));
    EXPECT_EQ(doc.GetSampleCount(), 1);
}

TEST_F(ProfileTest, TimeTexts)
{
    // The month names in the expected texts are those of the C locale.
    std::setlocale(LC_ALL, "C");
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "t", 0, 0, 0);
    doc.SetSampleInterval(1000);
    doc.SetSampleCount(100);
    doc.SetDateTime(ZLM_START_RUN_DATE_TIME, kStart);
    // Start, interval and count were set by hand here, not read from a file, so the values derived
    // from them have to be reloaded.
    doc.ReloadCachedValues();
    std::string text;
    // The time is in hundredths of a second: 12345 is 123.45 s, and 03:04:05 plus 2 min 3.45 s
    // gives 03:06:08.45. The second argument picks the form, with 2 adding the date, and the third
    // is the number of decimals.
    doc.FormatSampleTime(12345, 1, 2, text);
    EXPECT_EQ(text, "03:06:08.45");
    doc.FormatSampleTime(12345, 2, 0, text);
    EXPECT_EQ(text, "02 Jan 2020 03:06:08");
    // The 64-bit form takes milliseconds: 123456 is 123.456 s. The expected .45 shows that further
    // decimals are cut off and not rounded to .46.
    doc.FormatSampleTime64(123456, 1, 2, text);
    EXPECT_EQ(text, "03:06:08.45");
    // Form 0 counts from the oven start: sample 60 at 1 s is one minute after 03:04:05.
    doc.SetOvenStartSample(60);
    doc.FormatSampleTime(0, 0, 0, text);
    EXPECT_EQ(text, "03:05:05");
    double date = 0;
    doc.GetSampleDateTime(0, date, true);
    EXPECT_EQ(date, kStart);
    EXPECT_EQ(doc.GetSampleAtDateTime(kStart + 30.0 / 86400.0), 30);
    // 30.4 s gives 30, a whole number of seconds.
    EXPECT_EQ(doc.GetSecondsSinceStart(kStart + 30.4 / 86400.0), 30);
    // A start this many days away has no calendar date, so a placeholder text is expected in place
    // of a time.
    doc.SetDateTime(ZLM_START_RUN_DATE_TIME, 1e12);
    doc.FormatSampleTime(0, 0, 0, text);
    EXPECT_EQ(text, "??");
    // Relative times are plain durations and do not use the start date, so the impossible date set
    // above no longer matters.
    doc.SetInfo(ZLM_RELATIVE_TIME, 1);
    doc.FormatSampleTime(12345, 1, 1, text);
    EXPECT_EQ(text, qrv::FormatDuration(12345, 1));

    // A run that crosses midnight shows the date with each time.
    CProfileDocument night;
    night.InitNew(kDocProfile, "n", 0, 0, 0);
    night.SetSampleInterval(1000);
    // 86,400 samples at 1 s are 24 hours, which from 03:04:05 reach into the next day. The day
    // span becomes 1, and form 0, which gave the time alone above, now puts the date in front.
    night.SetSampleCount(86400);
    night.SetDateTime(ZLM_START_RUN_DATE_TIME, kStart);
    night.ReloadCachedValues();
    EXPECT_EQ(night.GetRunDaySpan(), 1);
    night.FormatSampleTime(0, 0, 0, text);
    EXPECT_EQ(text, "02 Jan 2020 03:04:05");
}

TEST(ProfileFreeFunctions, DoubleUnderscoreAndPaths)
{
    // The split is at the first double underscore, so a later one stays in the right part. Without
    // one, or with nothing before it, both parts receive the whole text.
    struct Case {
        const char *text, *left, *right;
    } cases[] = {{"Oven__Run", "Oven", "Run"},
                 {"__Run", "__Run", "__Run"},
                 {"plain", "plain", "plain"},
                 {"a__b__c", "a", "b__c"}};
    for (const auto& c : cases) {
        std::string l, r;
        SplitAtDoubleUnderscore(c.text, l, r);
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(r, c.right);
    }
    std::string out;
    JoinWithDoubleUnderscore(out, "Oven", "Run");
    EXPECT_EQ(out, "Oven__Run");
    // Adds to the text already there and does not replace it.
    AppendNumber(-42, out);
    EXPECT_EQ(out, "Oven__Run-42");
    // Takes the folder from the first path and the file name from the last one, whose own folder
    // is dropped.
    CombineFolderAndName("/data/profiles/a.qrv", out, "/x/y/b.zoom3");
    EXPECT_EQ(out, "/data/profiles/b.zoom3");
    // The upper-case extension shows that the lookup ignores case.
    EXPECT_EQ(GetDocumentIndexFromExtension("a.QRV"), 7);
}

class FakeScriptHost : public IProfileScriptHost {
public:
    // Records the script number and leaves a fixed output text, so a test can see both that a
    // script ran and where its output appears.
    bool RunTemplateScript(CTemplateDocument& document, int n) override
    {
        runs.push_back(n);
        document.SetScriptOutput(" [script]");
        return true;
    }
    std::vector<int> runs;
};

class FakePreviews : public IProfilePreviewSource {
public:
    bool CanDrawPreviews() override { return true; }
    // Notes the graph type asked for and returns a small image filled with it. The content is no
    // real bitmap, as the test looks at which blocks exist and not at what they show.
    bool DrawPreview(CProfileDocument&, int graphType, int width, int height, std::vector<uint8_t>& bmp) override
    {
        types.push_back(graphType);
        bmp.assign(size_t(width * height / 100), uint8_t(graphType));
        return true;
    }
    std::vector<int> types;
};

TEST_F(ProfileTest, EventScriptRunsOnOpenAndOnLiveReadings)
{
    FakeScriptHost host;
    // The host is a local object held by pointer outside the test, so it has to be taken out again
    // before the test ends.
    qrv::SetProfileScriptHost(&host);
    writeFile(dir / "a.qrv", profileFixture(setupPath).bytes);
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, dir / "a.qrv"));
    // Opening runs the script exactly once, with number 0.
    EXPECT_EQ(host.runs, std::vector<int>{0});
    std::string notes;
    doc.GetInfoText(ZLM_USER_NOTES, notes);
    // The script's output is added to the notes when they are read. The stored text stays free of
    // it, as the call with true shows.
    EXPECT_EQ(notes, "Line 3 after service [script]");
    doc.GetInfoText(ZLM_USER_NOTES, notes, true);
    EXPECT_EQ(notes, "Line 3 after service");
    qrv::SetProfileScriptHost(nullptr);
}

TEST_F(ProfileTest, PreviewsBySaveAndFeature)
{
    FakePreviews previews;
    qrv::SetProfilePreviewSource(&previews);
    // With features 12 and 17 on, a save draws graph types 0, 1 and 5. The time-above image is not
    // among them, and its block must not be created.
    qrv::SetFeatureQuery([](int f) { return f == 12 || f == 17; });
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p", 0, 0, 0);
    writeProfile(doc, dir / "p.qrv");
    EXPECT_EQ(previews.types, (std::vector<int>{0, 1, 5}));
    EXPECT_NE(doc.FindBlock(24, ZLM_2D_GRAPH_IMAGE), nullptr);
    EXPECT_NE(doc.FindBlock(24, ZLM_3D_GRAPH_IMAGE), nullptr);
    EXPECT_NE(doc.FindBlock(24, ZLM_GRAPH_CURE_GRAPH_IMAGE), nullptr);
    EXPECT_EQ(doc.FindBlock(24, ZLM_TIME_ABOVE_GRAPH_IMAGE), nullptr);
    // A copy under another name draws none.
    previews.types.clear();
    ASSERT_TRUE(doc.SaveAs((dir / "q.qrv").string()));
    EXPECT_TRUE(previews.types.empty());
    // An image of 70,000 bytes is too large to be taken, and the call reports that by returning
    // false.
    EXPECT_FALSE(doc.SetPreviewImage(0, std::vector<uint8_t>(70000)));
    qrv::SetProfilePreviewSource(nullptr);
}

TEST_F(ProfileTest, ComputedProbesAndAsynchBlocks)
{
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p", 0, 0, 0);
    doc.SetProbeCount(2);
    doc.SetSampleInterval(1000);
    doc.SetSampleCount(3);
    const uint32_t words[3] = {EncodeTemperature(1), EncodeTemperature(2), EncodeTemperature(3)};
    // A computed probe must bring one reading per sample. Two words for three samples are refused
    // with -1.
    EXPECT_EQ(doc.AddComputedProbe(words, 2), -1);
    const int index = doc.AddComputedProbe(words, 3);
    // Computed probes are numbered after the stored ones, so with two stored probes the first gets
    // index 2.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(doc.GetProbeCount(), 3);
    EXPECT_EQ(doc.GetInfo(ZLM_NUMBER_OF_PROBES), 2);  // computed probes are never stored
    EXPECT_TRUE(doc.IsComputedProbe(2));
    qrv::ReadingWord* buffer = nullptr;
    ASSERT_TRUE(doc.AllocateProbe(2, buffer));
    EXPECT_EQ(buffer[2], words[2]);
    doc.FreeProbe(2, buffer, false);
    // Index 3 is one past the last probe, so no buffer is handed out and there is none to free.
    EXPECT_FALSE(doc.AllocateProbe(3, buffer));

    // More samples than a block counts go into further blocks.
    std::vector<qrv::AsynchSample> many(70000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = {int64_t(i), words[0]};
    doc.AddAsynchBlock(1, 0, 2, int32_t(many.size()), many.data());
    ASSERT_EQ(doc.GetAsynchBlocks().size(), 2u);
    EXPECT_EQ(doc.GetAsynchBlocks()[0].SampleCount() + doc.GetAsynchBlocks()[1].SampleCount(), 70000u);
    // Adding samples for a probe that already has blocks replaces them all: the two blocks from
    // the 70,000 samples give way to one.
    doc.AddAsynchBlock(1, 0, 2, 1, many.data());
    EXPECT_EQ(doc.GetAsynchBlocks().size(), 1u);
    doc.RemoveComputedProbes();
    EXPECT_EQ(doc.GetProbeCount(), 2);
}

TEST_F(ProfileTest, LayoutEditedThroughItsDocumentIsSaved)
{
    // The probe layout shares the profile's block list: what it changes must
    // survive blocks the profile adds after it.
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p", 0, 0, 0);
    CProbeDocument* layout = doc.GetProbeDocument();
    ASSERT_NE(layout, nullptr);
    doc.SetProbeCount(3);
    doc.SetSampleInterval(1000);
    doc.SetSampleCount(2);
    const uint32_t words[2] = {EncodeTemperature(1), EncodeTemperature(2)};
    // Eight bytes are two words of 4 bytes, one per sample. The three blocks are added after the
    // layout pointer was fetched, so they come between fetching it and using it.
    for (int p = 0; p < 3; ++p)
        doc.SetStructValue(18, p, words, 8);
    // This change goes through the pointer fetched before the blocks were added and the next one
    // through a fresh call. Both have to reach the saved file.
    ASSERT_TRUE(layout->SetProbeName(1, "Side"));
    ASSERT_TRUE(doc.GetProbeDocument()->SetAirProbe(2, true));
    writeProfile(doc, dir / "p.qrv");
    CProfileDocument again;
    ASSERT_TRUE(openProfile(again, dir / "p.qrv"));
    std::string name;
    again.GetProbeName(1, name);
    EXPECT_EQ(name, "Side");
    EXPECT_TRUE(again.IsAirProbe(2));
    EXPECT_EQ(probeReadings(again, 2), (std::vector<uint32_t>{words[0], words[1]}));
}

TEST_F(ProfileTest, OwnCopiesAndProfileBlocksStayLevel)
{
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p", 0, 0, 0);
    doc.SetProbeCount(2);
    doc.GetProbeDocument()->SetLayoutValue(7, 0);
    // Written into the profile's own block: the layout sees it.
    doc.SetLongValue(6, 9, 700, 1);
    EXPECT_EQ(doc.GetProbeDocument()->GetProbeLag(1), 700);
    // Written through the layout: the profile's block holds it.
    CProbeDocument* layout = doc.GetProbeDocument();
    layout->SetProbeName(0, "Left");
    // The result is not used. The call is there to bring the profile's blocks level with the
    // edited layout before block 7/0 is read.
    doc.GetProbeDocument();
    EXPECT_EQ(doc.GetStringValue(7, 0), "Left");
    // The product document is a copy of the same kind: value 6 set through it must appear as entry
    // 6 of the profile's block 8/1 once the document is fetched again.
    doc.GetOwnProductDocument()->SetValue(6, int32_t(EncodeTemperature(230)));
    doc.GetOwnProductDocument();
    EXPECT_EQ(doc.GetLongValue(8, 1, 6, 0), int32_t(EncodeTemperature(230)));
    // A name removed from the profile goes from the layout too.
    doc.RemoveBlocks(7, 0);
    // With its name block gone, probe 0 falls back to the generated name, which counts from 1.
    std::string name;
    doc.GetProbeName(0, name);
    EXPECT_EQ(name, "Probe #1");
}

TEST_F(ProfileTest, CureCurveCacheFollowsTheEngineAndTheShift)
{
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "p", 0, 0, 0);
    doc.SetProbeCount(2);
    doc.SetSampleInterval(1000);
    doc.SetSampleCount(0);
    EXPECT_EQ(doc.GetCurveValue(0, 0), 0.0f);  // nothing to build from
    // The query above was answered from an empty profile. The cache has to be dropped so that
    // later queries are built from the readings added below.
    doc.DropCureCurveCache();
    doc.SetSampleCount(600);
    std::vector<uint32_t> words(600);
    // A steady rise from 100 to 219.8 degrees, which passes both cure temperatures of 160 and 200.
    // Both probes get the same 600 readings, 2400 bytes each.
    for (int s = 0; s < 600; ++s)
        words[size_t(s)] = EncodeTemperature(100.0 + s * 0.2);
    doc.SetStructValue(18, 0, words.data(), 2400);
    doc.SetStructValue(18, 1, words.data(), 2400);
    // A paint type: exponential, cure points 10 min at 160 and 5 min at 200 degrees.
    CProductDocument* paint = doc.GetOwnProductDocument();
    paint->SetValue(1, 0);
    paint->SetValue(3, 2);
    // Cure times are in hundredths of a second: 60,000 is 600 s, the 10 minutes named above.
    paint->SetCurePoint(0, 60000, int32_t(EncodeTemperature(160)));
    paint->SetCurePoint(1, 30000, int32_t(EncodeTemperature(200)));
    // Probe 1 lags two samples.
    doc.GetProbeDocument()->SetLayoutValue(7, 0);
    doc.GetProbeDocument()->SetProbeLag(1, 2000);
    // 3,600,000 mm/h is 1000 mm/s, so the lag of 2000 mm takes 2 s, two samples at this interval.
    ASSERT_TRUE(doc.SetLink(0, libraryfiles::writeOvenAndSetup(dir / "Ovens" / "Cure", {1000}, 3600000)));
    ASSERT_EQ(doc.GetProbeShift(1), 2);

    std::vector<float> expected;
    int32_t capped = 0;
    {
        // The expected curve comes straight from the engine, so the test compares the document's
        // cache with its source and not with fixed numbers.
        CProfileResults engine(doc);
        ASSERT_TRUE(engine.GetCureCurve(1, expected, capped));
    }
    // A curve of nothing but zeros would let the comparisons below pass without showing anything.
    ASSERT_GT(expected.back(), 0.0f);
    // With the shift of two samples, position 300 reads entry 298. Position 0 would fall before
    // the curve and gives the first entry, and 5000 lies past the end and gives the last, 599.
    EXPECT_EQ(doc.GetCurveValue(1, 0), expected[0]);
    EXPECT_EQ(doc.GetCurveValue(1, 300), expected[298]);
    EXPECT_EQ(doc.GetCurveValue(1, 5000), expected[599]);
    // Probe 0 has the same readings but no shift, so the curve computed for probe 1 serves here
    // too, read at its own index.
    EXPECT_EQ(doc.GetCurveValue(0, 300), expected[300]);
    EXPECT_EQ(doc.GetMaximumCurveTotal(), expected.back());
}

// A logger link as the live profile sees it.
class FakeLogger : public CDataloggerCom {
public:
    // The overrides return fixed values, so the profile filled from them can be checked without a
    // device.
    int32_t GetSerialNumber() const override { return 4711; }
    std::string GetLoggerName() const override { return "Pyrox 2"; }
    int32_t GetNumberOfProbes() override { return 4; }
    bool GetFirmwareVersion(std::string& text) override
    {
        text = "4.07";
        return true;
    }
    // The test below uses this value as the sample interval in milliseconds.
    int32_t GetGenericValue1001() override { return 500; }
    bool HasFeature(int n) override { return n == kLoggerFeatureAlarmLimits; }
    bool ReadSettings() override { return true; }
    // Returns a reference to the member, so the settings are valid for as long as this object
    // lives.
    const CLoggerSettings& GetSettings() const override { return settings; }
    CLoggerSettings settings;
};

TEST_F(ProfileTest, ProfileFilledFromALoggerLink)
{
    FakeLogger logger;
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "live", 0, 0, 0);
    doc.SetProbeCount(logger.GetNumberOfProbes());
    doc.SetSampleInterval(logger.GetGenericValue1001());
    doc.SetInfoText(ZLM_LOGGER_SERIAL_ID, std::to_string(logger.GetSerialNumber()));
    std::string fw;
    logger.GetFirmwareVersion(fw);
    doc.SetInfoText(ZLM_LOGGER_FIRMWARE_VERSION, fw);
    // The capacity has to be set before the first live reading, since it decides how many samples
    // the profile can take.
    doc.SetSampleCapacity(1000);
    const uint32_t r[4] = {EncodeTemperature(1), EncodeTemperature(2), EncodeTemperature(3), EncodeTemperature(4)};
    doc.AppendReadings(kStart, r, 4);
    // Half-second samples: 0.7 s after the first is one whole interval after it.
    doc.AppendReadings(kStart + 0.7 / 86400.0, r, 4);
    // The interval is 500 ms, so 700 ms hold one whole interval, and one sample joins the first.
    EXPECT_EQ(doc.GetSampleCount(), 2);
    std::string serial;
    doc.GetInfoText(ZLM_LOGGER_SERIAL_ID, serial);
    EXPECT_EQ(serial, "4711");
}

}  // namespace
