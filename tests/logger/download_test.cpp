// Downloading a batch over a scripted facade into a profile file, read back
// through the profile document.
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "logger/dataloggercom.h"
#include "logger/downloadedrun.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"
#include "tests/logger/scripted_facade.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qrv;
using namespace qrv::logger;
using qrv::logger_test::ScriptedFacade;

// The tests here drive CDataloggerComLink against a ScriptedFacade that answers from queues each
// test fills. A test sets the facade's batches, calls ReadBatches so that the link learns them,
// queues chunks, then calls BeginDownload and DownloadNextBlock on a CDownloadedRun. BeginDownload
// settles the path and takes the first chunk; DownloadNextBlock takes the rest and saves. Results
// are checked on the job, on the list filled by the recent-download sink and, for saved content,
// on a second CProfileDocument opened from the file.
QRV_COM_MODULE()

namespace {

using Chunk = std::optional<std::vector<int32_t>>;
// Wraps the values in an engaged optional, so V({}) is a chunk that arrived empty, while
// std::nullopt in the same queue is a chunk that failed.
Chunk V(std::vector<int32_t> values) { return Chunk(std::move(values)); }

class DownloadTest : public ::testing::Test {
protected:
    // The registry is pointed at files in the temporary folder before the link is made. The poll
    // pause is zero so that waits cost no real time. The ASSERT at the end keeps a test body from
    // running on a link that did not open.
    void SetUp() override
    {
        registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true);
        facade = new ScriptedFacade;
        // The link gets the facade through attach, and the fixture keeps the raw pointer beside it
        // to script answers while the link is using the object.
        link = std::make_unique<CDataloggerComLink>(com::ComPtr<facade::IZLM_General3>::attach(facade),
                                                    facade::LOGGER_STYLE_PYROX);
        link->SetPollPause(std::chrono::milliseconds(0));
        link->SetCancelFlag(&cancel);
        link->SetProductTexts("Curaval", "4.0");
        link->SetRecentDownloadSink([this](const std::string& path, DATE start) { recent.push_back({path, start}); });
        facade->statuses = {1000};
        facade->features = {8};
        ASSERT_EQ(link->Open(0, true, false), 0);
    }
    // The registry is one shared instance that outlives the test, so it is configured anew here,
    // while the temporary folder still exists: the fixture's members are destroyed after TearDown.
    void TearDown() override { registry::Registry::instance().configure("ZLM Curaval"); }

    // Runs the callers' loop: begin, then chunks while they come and fewer
    // than 26 fail in a row.
    int32_t Download(CDownloadedRun& job, int32_t batch)
    {
        std::string name;
        link->BeginDownload(job, link->GetSerialNumber(), batch, dir.path().string(), name, "");
        int32_t r;
        // The body runs at least once because saving happens in DownloadNextBlock: a batch whose
        // samples all came with BeginDownload still needs this one call.
        do {
            r = link->DownloadNextBlock(job, batch);
        } while (r >= 1 && job.m_nFailures < kAbortAfterFailures);
        // A result of 1 or more means the failure count ended the loop with the batch unfinished;
        // 0 or less means DownloadNextBlock ended it. The tests tell the two apart by this sign.
        return r;
    }

    // Copies at most one word per sample. Words held beyond the sample count are cut off, as they
    // would upset the comparison with the expected lists.
    std::vector<int32_t> Readings(CProfileDocument& doc, int probe)
    {
        size_t words = 0;
        const ReadingWord* r = doc.PeekProbeReadings(probe, words);
        return std::vector<int32_t>(r, r + std::min<size_t>(words, doc.GetSampleCount()));
    }

    // Declared first and therefore destroyed last, after the link.
    TempDir dir;
    ScriptedFacade* facade = nullptr;
    std::unique_ptr<CDataloggerComLink> link;
    // The link holds this flag's address from SetUp on, so a test can raise it from a facade
    // callback in the middle of a wait.
    std::atomic<bool> cancel{false};
    // Gets an entry when the link reports a download; an empty list shows that an abandoned or
    // failed one was not announced.
    std::vector<std::pair<std::string, DATE>> recent;
};

// Chunk words are interleaved by recorded probe, and a chunk may hold several rows. With mask 0x9,
// {100, 400} is sample 0 of probes 0 and 3, and {101, 401, 102, 402} holds samples 1 and 2. The
// profile gets channels up to the highest mask bit, here four, and the unrecorded probe 1 is
// filled with -0x7FFFFFFB, the word 0x80000005.
TEST_F(DownloadTest, ChunksBecomeTheProfilesReadings)
{
    struct Case {
        const char* name;
        uint32_t samples;
        uint32_t mask;
        std::deque<Chunk> chunks;
        int channels;
        // An empty inner list leaves that channel unchecked; channels past the end of the outer
        // list are not compared either.
        std::vector<std::vector<int32_t>> probes;  // per channel
    } cases[] = {
        {"two probes, bits 0 and 3", 3, 0x9, {V({100, 400}), V({101, 401, 102, 402})}, 4,
         {{100, 101, 102}, {-0x7FFFFFFB, -0x7FFFFFFB, -0x7FFFFFFB}, {}, {400, 401, 402}}},
        {"no probe recorded: six channels without readings", 2, 0, {V({}), V({7})}, 6,
         {{-0x7FFFFFFB, -0x7FFFFFFB}}},
        {"a failed chunk is retried", 3, 0x1, {V({5}), std::nullopt, V({6}), V({7})}, 1, {{5, 6, 7}}},
        {"one sample finishes at once", 1, 0x1, {V({42})}, 1, {{42}}},
    };
    // A new number for each case gives each its own file, 4711-1.qrv, 4711-2.qrv and so on, so no
    // case can read back an earlier one's profile.
    int batch = 1;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        facade->batches = {{uint32_t(batch), c.samples, c.mask, "desc"}};
        ASSERT_EQ(link->ReadBatches(), 1);
        facade->chunks = c.chunks;
        CDownloadedRun job;
        job.m_strOperator = "Ann";
        EXPECT_LE(Download(job, batch), 0);
        ASSERT_TRUE(job.WasSaved());
        EXPECT_EQ(job.m_strPath, (dir / ("4711-" + std::to_string(batch) + ".qrv")).string());
        ASSERT_EQ(recent.size(), 1u);
        EXPECT_EQ(recent[0].first, job.m_strPath);
        // A DATE counts days, so .5 is noon; the value is exact in binary and can be compared
        // without a tolerance.
        EXPECT_EQ(recent[0].second, 46000.5);
        // Emptied so that the next case again expects exactly one entry.
        recent.clear();

        CProfileDocument back;
        ASSERT_TRUE(back.Open(job.m_strPath, 6));
        EXPECT_EQ(back.GetProbeCount(), c.channels);
        EXPECT_EQ(back.GetSampleCount(), int32_t(c.samples));
        EXPECT_EQ(back.GetSampleInterval(), 1000);
        for (size_t p = 0; p < c.probes.size(); ++p) {
            if (!c.probes[p].empty()) {
                EXPECT_EQ(Readings(back, int(p)), c.probes[p]) << "probe " << p;
            }
        }
        std::string text;
        EXPECT_TRUE(back.GetInfoText(ZLM_LOGGER_SERIAL_ID, text));
        EXPECT_EQ(text, "4711");
        back.GetInfoText(ZLM_LOGGER_TYPE, text);
        EXPECT_EQ(text, "Oven line 3");
        back.GetInfoText(ZLM_OPERATOR_NAME, text);
        EXPECT_EQ(text, "Ann");
        ++batch;
    }
}

// After one good sample of 50, 30 failures are queued, more than the loop accepts, so it is the
// count that stops it and not the end of the script. DownloadNextBlock still returns 1 or more at
// that point: giving up is the caller's decision.
TEST_F(DownloadTest, TwentySixFailuresAbandonTheBatchWithoutAFile)
{
    facade->batches = {{9, 50, 0x1, ""}};
    ASSERT_EQ(link->ReadBatches(), 1);
    facade->chunks = {V({1})};
    for (int i = 0; i < 30; ++i)
        facade->chunks.push_back(std::nullopt);
    CDownloadedRun job;
    EXPECT_GE(Download(job, 9), 1);
    EXPECT_EQ(job.m_nFailures, kAbortAfterFailures);
    EXPECT_FALSE(std::filesystem::exists(job.m_strPath));
    EXPECT_TRUE(recent.empty());
}

// The flag goes up at the third ready read, inside BeginDownload's wait. Chunks are queued all the
// same, so chunkCalls staying 0 proves that the stop came before any was fetched.
TEST_F(DownloadTest, EscapeDuringTheWaitAbandonsTheBatchEvenIfChunksArrive)
{
    facade->batches = {{4, 3, 0x1, ""}};
    ASSERT_EQ(link->ReadBatches(), 1);
    facade->readySteps = {100, 200};
    int reads = 0;
    facade->onReadyRead = [&] {
        if (++reads == 3)
            cancel = true;
    };
    facade->chunks = {V({1}), V({2}), V({3})};
    CDownloadedRun job;
    std::string name;
    EXPECT_EQ(link->BeginDownload(job, 4711, 4, dir.path().string(), name, ""), kWaitStopped);
    // m_nFailures normally counts failed chunks, but after a stopped wait it carries kWaitStopped,
    // and the following DownloadNextBlock returns -1.
    EXPECT_EQ(job.m_nFailures, kWaitStopped);
    EXPECT_EQ(link->DownloadNextBlock(job, 4), -1);
    EXPECT_EQ(facade->chunkCalls, 0);
    EXPECT_FALSE(job.WasSaved());
    EXPECT_FALSE(std::filesystem::exists(job.m_strPath));
    EXPECT_TRUE(recent.empty());
}

TEST_F(DownloadTest, AMissingBatchOrAnUnwritableFolderWritesNothing)
{
    facade->batches = {{2, 1, 0x1, ""}};
    ASSERT_EQ(link->ReadBatches(), 1);
    CDownloadedRun missing;
    std::string name;
    EXPECT_EQ(link->BeginDownload(missing, 4711, 3, dir.path().string(), name, ""), -1);
    // The name is filled in even though the batch is not in the list and the call returns -1.
    EXPECT_EQ(name, "4711-3.qrv");
    EXPECT_EQ(link->DownloadNextBlock(missing, 3), -1);

    // A file where the folder should be: the save fails and is no download.
    std::ofstream(dir / "blocked") << "x";
    facade->chunks = {V({5})};
    CDownloadedRun job;
    // The folder path names a regular file, so no profile can be created below it. The one sample
    // itself arrives; the failure shows up in DownloadNextBlock, which does the saving.
    link->BeginDownload(job, 4711, 2, (dir / "blocked").string(), name, "");
    EXPECT_EQ(link->DownloadNextBlock(job, 2), -1);
    // The -1 above does not tell failure from success, since a finished and saved run can return
    // it too; WasSaved does.
    EXPECT_FALSE(job.WasSaved());
    EXPECT_TRUE(recent.empty());
}

// m_strPath works both ways: it carries the suffix into BeginDownload and the full path out. A
// suffix equal to the base name is not repeated, others follow two underscores. Slashes,
// backslashes, tabs and the dots of "../.." are dropped, so "../../etc/x" becomes "etcx".
TEST_F(DownloadTest, FileNameSuffixIsMadeSafe)
{
    struct Case {
        const char* suffix;
        const char* file;
    } cases[] = {
        {"", "4711-5.qrv"},
        {"4711-5", "4711-5.qrv"},
        {"Line A", "4711-5__Line A.qrv"},
        {"../../etc/x", "4711-5__etcx.qrv"},
        {"a\\b\tc", "4711-5__abc.qrv"},
    };
    facade->batches = {{5, 1, 0x1, ""}};
    ASSERT_EQ(link->ReadBatches(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        facade->chunks = {V({5})};
        CDownloadedRun job;
        job.m_strPath = c.suffix;
        std::string name;
        link->BeginDownload(job, 4711, 5, dir.path().string(), name, "");
        EXPECT_EQ(job.m_strPath, (dir / c.file).string());
        link->DownloadNextBlock(job, 5);
        // The first two cases share the path 4711-5.qrv, so saving over an existing file must
        // count as saved as well.
        EXPECT_TRUE(job.WasSaved());
    }
}

// Time stamps are day fractions, 10.0 / 86400 being ten seconds. All four rows count as done, but
// the interval comes from the stamps: first to last is 20 seconds, or 20000 ms, and the expected
// value is one more.
TEST_F(DownloadTest, AsynchronousRunTakesOnlyTheTimeStampsSent)
{
    facade->batches = {{6, 4, 0x1, ""}};
    ASSERT_EQ(link->ReadBatches(), 1);
    facade->synchronous = false;
    // Four rows but only three time stamps, ten seconds apart.
    facade->chunks = {V({10, 11, 12, 13})};
    facade->asynchTimes = {46000.5, 46000.5 + 10.0 / 86400, 46000.5 + 20.0 / 86400};
    CDownloadedRun job;
    std::string name;
    EXPECT_EQ(link->BeginDownload(job, 4711, 6, dir.path().string(), name, ""), 0);
    EXPECT_EQ(job.m_nDone, 4);
    EXPECT_EQ(job.m_Profile.GetSampleInterval(), 20 * 1000 + 1);
    EXPECT_EQ(link->DownloadNextBlock(job, 6), -1);
    EXPECT_TRUE(job.WasSaved());
}

}  // namespace

namespace {

// A link needs the prefix "$3$" and a name after it. The name may hold spaces, but a slash, a
// backslash, a further "$" or a bare ".." rules it out.
TEST(PaintTypeLinkTest, OnlyAPlainNameInThePaintTypeLibrary)
{
    struct Case {
        const char* link;
        bool ok;
    } cases[] = {
        {"$3$Primer", true},          {"$3$Top coat 2", true}, {"$3$", false},        {"Primer", false},
        {"$3$../Primer", false},      {"$3$a/b", false},       {"$3$a\\b", false},    {"$1$Primer", false},
        {"$3$$1$Primer", false},      {"/etc/passwd", false},  {"$3$..", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPaintTypeLink(c.link), c.ok) << c.link;
}

TEST_F(DownloadTest, LoggerPaintTypeIsLinkedOnlyInSafeForm)
{
    facade->features = {8, 13};
    facade->batches = {{3, 1, 0x1, ""}};
    ASSERT_EQ(link->ReadBatches(), 1);
    for (const char* name : {"$3$Primer", "$3$../../Primer"}) {
        SCOPED_TRACE(name);
        facade->chunks = {V({5})};
        CDownloadedRun job;
        job.m_strPaintTypeLink = name;
        std::string file;
        link->BeginDownload(job, 4711, 3, dir.path().string(), file, "");
        link->DownloadNextBlock(job, 3);
        ASSERT_TRUE(job.WasSaved());
        CProfileDocument back;
        ASSERT_TRUE(back.Open(job.m_strPath, 6));
        std::string stored;
        back.GetLinkPath(1, stored);
        // The expectation follows IsPaintTypeLink, so "$3$Primer" must reach the file unchanged
        // and "$3$../../Primer" must leave the link empty, while the download itself is saved in
        // both cases.
        EXPECT_EQ(stored, IsPaintTypeLink(name) ? name : "");
    }
}

TEST_F(DownloadTest, DewPointLoggerLimitsAndModelName)
{
    facade->features = {12};
    facade->loggerName = "";
    // Keys 0, 1 and 2 come back as the first limit's enabled flag, low and high value; 12 and 13
    // as the delta-T check and its limit. The second limit has no entries here and must come back
    // disabled.
    facade->runInformation = {{0, 1}, {1, int32_t(EncodeTemperature(10))}, {2, int32_t(EncodeTemperature(40))},
                              {12, 0}, {13, int32_t(EncodeTemperature(5))}};
    facade->batches = {{8, 2, 0x3, ""}};
    ASSERT_EQ(link->ReadBatches(), 1);
    facade->chunks = {V({1, 2}), V({3, 4})};
    CDownloadedRun job;
    EXPECT_LE(Download(job, 8), 0);
    ASSERT_TRUE(job.WasSaved());
    CProfileDocument back;
    ASSERT_TRUE(back.Open(job.m_strPath, 6));
    ASSERT_EQ(back.GetLoggerLimits().size(), 4u);
    EXPECT_TRUE(back.GetLoggerLimits()[0].m_Enabled);
    EXPECT_EQ(back.GetLoggerLimits()[0].m_Low, EncodeTemperature(10));
    EXPECT_EQ(back.GetLoggerLimits()[0].m_High, EncodeTemperature(40));
    EXPECT_FALSE(back.GetLoggerLimits()[1].m_Enabled);
    // The delta-T limit is kept although its check is switched off.
    EXPECT_EQ(back.GetInfo(ZLM_DELTA_T_LIMIT), int32_t(EncodeTemperature(5)));
    EXPECT_EQ(back.GetInfo(ZLM_DELTA_T_CHECKED), 0);
    EXPECT_EQ(back.GetInfo(ZLM_SHOW_LOGGER_LIMITS), 1);
    std::string type;
    back.GetInfoText(ZLM_LOGGER_TYPE, type);
    EXPECT_EQ(type, "Hygrant Monitor");
}

}  // namespace

namespace {

// The probe layout a dew-point download leaves, read back from the file.
struct LayoutSeen {
    // Entry n of each list belongs to channel n.
    std::vector<std::string> names;
    std::vector<uint32_t> colours;
    std::vector<bool> special, air, airTemperature, humidity, enabled;
};

LayoutSeen ReadLayout(CProfileDocument& doc, int channels)
{
    LayoutSeen seen;
    // A profile without a linked layout holds the layout's blocks itself.
    if (!doc.GetProbeDocument())
        doc.AttachLink(CTemplateDocument::kLinkProbe, {});
    // Fetched again because AttachLink may just have supplied it.
    CProbeDocument* layout = doc.GetProbeDocument();
    for (int n = 0; n < channels; ++n) {
        std::string name;
        layout->GetProbeName(n, name);
        int flag = 0;
        seen.names.push_back(name);
        seen.colours.push_back(layout->GetProbeColour(n, flag));
        seen.special.push_back(layout->IsSpecialChannel(n));
        seen.air.push_back(layout->IsAirProbe(n));
        seen.airTemperature.push_back(layout->IsAirTemperatureChannel(n));
        seen.humidity.push_back(layout->IsChannelKind(n, 3));
        seen.enabled.push_back(layout->IsProbeEnabled(n));
    }
    return seen;
}

}  // namespace

// The air and humidity channels swap places between the two families, so colours and kinds are
// checked through the case's indexes. The fourth family renames the later channels, while the
// dew-point logger keeps the job's names. With three probes the back-pack entry, key 1000, decides
// whether channel 2 is named Te or Ts.
TEST_F(DownloadTest, DewPointLoggersLayTheirChannelsOut)
{
    struct Case {
        const char* name;
        int feature;
        uint32_t mask;
        std::map<int32_t, int32_t> info;
        int air, humidity;
        std::string name2, name3;
    } cases[] = {
        {"dew-point logger", 12, 0xF, {}, 0, 1, "Probe #3", "Probe #4"},
        {"fourth family, four probes", 16, 0xF, {}, 1, 0, "Ts\u00B0", "Te\u00B0"},
        {"fourth family, three probes, back pack", 16, 0x7, {{1000, 1}}, 1, 0, "Te\u00B0", ""},
        {"fourth family, three probes, no back pack", 16, 0x7, {{1000, 0}}, 1, 0, "Ts\u00B0", ""},
    };
    uint32_t batch = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facade->features = {c.feature};
        facade->runInformation = c.info;
        const int channels = c.mask == 0xF ? 4 : 3;
        facade->batches = {{batch, 2, c.mask, ""}};
        ASSERT_EQ(link->ReadBatches(), 1);
        std::vector<int32_t> row(size_t(channels), int32_t(EncodeTemperature(20)));
        facade->chunks = {V(row), V(row)};
        CDownloadedRun job;
        job.m_ProbeNames = {"Probe #1", "Probe #2", "Probe #3", "Probe #4"};
        EXPECT_LE(Download(job, int32_t(batch)), 0);
        ASSERT_TRUE(job.WasSaved());
        CProfileDocument back;
        ASSERT_TRUE(back.Open(job.m_strPath, 6));
        const LayoutSeen seen = ReadLayout(back, channels);
        // The layout's probe count follows the profile's.
        EXPECT_EQ(back.GetProbeDocument()->GetLayoutValue(6), back.GetProbeCount());
        EXPECT_EQ(seen.colours[size_t(c.air)], 0x3232FFu);
        EXPECT_TRUE(seen.airTemperature[size_t(c.air)]);
        EXPECT_TRUE(seen.air[size_t(c.air)]);
        EXPECT_TRUE(seen.special[size_t(c.air)]);
        EXPECT_EQ(seen.colours[size_t(c.humidity)], 0xFF3232u);
        EXPECT_TRUE(seen.humidity[size_t(c.humidity)]);
        EXPECT_TRUE(seen.special[size_t(c.humidity)]);
        // The humidity channel counts as an air probe too, though its kind and colour differ from
        // the air temperature channel's.
        EXPECT_TRUE(seen.air[size_t(c.humidity)]);
        EXPECT_FALSE(seen.special[2]);
        EXPECT_EQ(seen.colours[2], 0u);
        EXPECT_EQ(seen.names[2], c.name2);
        if (channels == 4) {
            EXPECT_EQ(seen.colours[3], 0x40FF00u);
            EXPECT_EQ(seen.names[3], c.name3);
        }
        // The derived channels follow the recorded ones.
        CProbeDocument* layout = back.GetProbeDocument();
        ASSERT_NE(layout, nullptr);
        // Channels are numbered from 0, so the first derived one has the recorded count as its
        // index: 3 or 4.
        const int derived = channels == 3 ? 3 : 4;
        int flag = 0;
        EXPECT_EQ(layout->GetProbeColour(derived, flag), 0xFF00FFu);
        EXPECT_TRUE(layout->IsProbeEnabled(derived));
        EXPECT_TRUE(layout->IsProbeEnabled(derived + 1));
        ++batch;
    }
}

TEST_F(DownloadTest, ThermocoupleLoggersStartTheRunWhereItEnteredTheOven)
{
    // Flat at 20 degrees for 100 samples (one a second), then 5 degrees a
    // sample: the run starts just before the climb.
    const uint32_t samples = 140;
    facade->features = {8};
    facade->batches = {{31, samples, 0x1, ""}};
    ASSERT_EQ(link->ReadBatches(), 1);
    // One chunk per sample. Sample 99 is the last at 20 degrees, sample 100 has 25 and sample 139
    // has 220. The expected start, 98, is thus one sample before the last flat one.
    for (uint32_t k = 0; k < samples; ++k)
        facade->chunks.push_back(V({int32_t(EncodeTemperature(k < 100 ? 20.0 : 20.0 + 5.0 * (k - 99)))}));
    CDownloadedRun job;
    EXPECT_LE(Download(job, 31), 0);
    ASSERT_TRUE(job.WasSaved());
    CProfileDocument back;
    ASSERT_TRUE(back.Open(job.m_strPath, 6));
    EXPECT_EQ(back.GetOvenStartSample(), 98);
    std::string type;
    back.GetInfoText(ZLM_LOGGER_TYPE, type);
    EXPECT_EQ(type, "Oven line 3");
}
