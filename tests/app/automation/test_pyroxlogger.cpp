// The logger object in process, over a scripted facade on the logger thread:
// who may use the link, where the files go, which paths come back.
#include "app/automation/pyroxlogger.h"
#include "app/automation/servicefile.h"
#include "app/automation/applicationobject.h"
#include "data/profiledocument.h"
#include "logger/downloadhost.h"
#include "logger/loggerthread.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "tests/logger/scripted_facade.h"
#include "tests/support/tempdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace qrv;
using namespace qrv::automation;
using qrv::logger_test::ScriptedFacade;
namespace fs = std::filesystem;

// Runs the logger automation object in process against a scripted facade instead of a device. A
// fixture test fills the facade's batches and chunks, opens a CPyroxLogger on the fake host, and
// calls it through helpers that turn callback answers into return values by running the Qt event
// loop. The facade is driven on the host's logger thread, so its script has to be in place before
// the call that uses it. The registry and the link owner are process-wide, so the fixture resets
// both around a test. The last two groups check text and service file functions without the
// fixture.
QRV_COM_MODULE()

namespace {

using Chunk = std::optional<std::vector<int32_t>>;
// A filled Chunk is a read that delivers values; an empty optional in the same queue scripts a
// read that fails.
Chunk V(std::vector<int32_t> values) { return Chunk(std::move(values)); }

// The program's side of the logger, over one scripted facade.
class FakeHost : public logger::IDownloadHost {
public:
    explicit FakeHost(ScriptedFacade* facade)
    {
        // Set before the thread exists, so the link cannot meet an unscripted facade.
        facade->statuses = {1000};
        facade->features = {8};
        m_Thread = std::make_unique<logger::CLoggerThread>([facade] {
            // attach takes over the reference that came with new, which is why the fixture holds a
            // plain pointer and never deletes it.
            auto link = std::make_unique<logger::CDataloggerComLink>(
                com::ComPtr<facade::IZLM_General3>::attach(facade), facade::LOGGER_STYLE_PYROX);
            // No pause between polls, so the tests do not spend time waiting for a scripted state.
            link->SetPollPause(std::chrono::milliseconds(0));
            return link;
        });
    }
    logger::CLoggerThread& LoggerThread() override { return *m_Thread; }
    QWidget* MainWindow() override { return nullptr; }
    bool HasProductFeature(int) override { return false; }
    int UserLevel() override { return 2; }
    std::string ProductTitle() override { return "Curaval"; }
    std::string VersionText() override { return "4.0.94.0"; }
    bool OpenDocumentFile(const std::string&) override { return false; }
    // Kept so that a test can compare the announced paths with the ones the download call
    // returned.
    void AddRecentDownload(const std::string& path, double) override { recent.push_back(path); }
    std::vector<std::string> recent;

private:
    // Declared after recent, so it is destroyed first and the list outlives the thread.
    std::unique_ptr<logger::CLoggerThread> m_Thread;
};

// Waits for an answer that arrives through the event loop.
template <class T>
T Wait(std::optional<T>& answer)
{
    // The callback needs a running event loop, so this polls in 5 ms steps instead of blocking.
    // After 20 seconds the test is marked as failed but goes on with a default-constructed T,
    // which therefore must exist; for Opened that means ok is false.
    QElapsedTimer timer;
    timer.start();
    while (!answer && timer.elapsed() < 20000)
        QTest::qWait(5);
    EXPECT_TRUE(answer.has_value()) << "no answer";
    return answer.value_or(T{});
}

struct Opened {
    bool ok = false;
    std::string reason;
};
struct Downloaded {
    Status status;
    std::vector<std::string> paths;
};

class PyroxLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the folder setting is written, so that the setting goes to files in the
        // temporary directory.
        registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true);
        runs = dir / "runs";
        fs::create_directories(runs);
        // The download folder as a user types it: without a trailing separator.
        WriteSettingString("Logger", "folder", runs.string());
        facade = new ScriptedFacade;
        host = std::make_unique<FakeHost>(facade);
        // The owner is a singleton; one left over from an earlier test would make the first Open
        // answer busy.
        CLinkOwner::Instance().Release();
    }
    void TearDown() override
    {
        // The host goes first, and the logger thread with it, before the shared owner and registry
        // are put back.
        host.reset();
        CLinkOwner::Instance().Release();
        registry::Registry::instance().configure("ZLM Curaval");
    }

    Opened Open(IPyroxLogger& logger)
    {
        std::optional<Opened> answer;
        logger.bOpen([&](bool ok, std::string reason) { answer = Opened{ok, reason}; });
        return Wait(answer);
    }
    Downloaded Download(IPyroxLogger& logger, const std::string& directory, bool overwrite,
                        const std::string& templateName = {})
    {
        std::optional<Downloaded> answer;
        // "Ann" is the operator name; the first test reads it back from the written file.
        logger.varDownloadData("Ann", directory, overwrite, templateName,
                               [&](Status s, std::vector<std::string> paths) { answer = Downloaded{s, paths}; });
        return Wait(answer);
    }
    std::pair<Status, int32_t> Serial(IPyroxLogger& logger)
    {
        std::optional<std::pair<Status, int32_t>> answer;
        logger.lGetLoggerSerialNumber([&](Status s, int32_t serial) { answer = std::make_pair(s, serial); });
        return Wait(answer);
    }
    std::pair<Status, bool> Close(IPyroxLogger& logger)
    {
        std::optional<std::pair<Status, bool>> answer;
        logger.bClose([&](Status s, bool closed) { answer = std::make_pair(s, closed); });
        return Wait(answer);
    }
    bool LinkOpen()
    {
        // The link is only touched on its own thread: the lambda runs there and get() blocks until
        // its result is back.
        return host->LoggerThread().Call([](logger::CDataloggerComLink& link) { return link.IsOpen(); }).get();
    }

    TempDir dir;
    fs::path runs;
    // Not owned here; it is valid for the tests while host lives.
    ScriptedFacade* facade = nullptr;
    std::unique_ptr<FakeHost> host;
};

TEST_F(PyroxLoggerTest, ABatchGivenUpWritesNoFileAndItsPathIsNotReturned)
{
    // Batch 1 arrives whole; every chunk of batch 2 fails until the 26th.
    facade->batches = {{1, 3, 0x1, "first"}, {2, 3, 0x1, "second"}};
    // Batch 1 has three samples and takes these three chunks. The 40 failures that follow
    // outnumber the 26 tries, so batch 2 cannot reach the end of the script and succeed.
    facade->chunks = {V({5}), V({6}), V({7})};
    for (int i = 0; i < 40; ++i)
        facade->chunks.push_back(std::nullopt);
    CPyroxLogger logger(*host, "a");
    ASSERT_TRUE(Open(logger).ok);
    // The directory without a trailing separator is a folder, not a file-name prefix.
    const Downloaded got = Download(logger, "line3", true);
    // One lost batch does not fail the call; the caller can tell only from the missing path.
    ASSERT_TRUE(got.status.ok()) << got.status.text;
    // The file name is the logger's serial number, 4711, then a dash and the batch number.
    const std::string written = (runs / "line3" / "4711-1.qrv").string();
    EXPECT_EQ(got.paths, std::vector<std::string>{written});
    EXPECT_TRUE(fs::exists(written));
    EXPECT_FALSE(fs::exists(runs / "line3" / "4711-2.qrv"));
    // This is the name that would result if "line3" were simply put in front of "4711-1.qrv".
    EXPECT_FALSE(fs::exists(runs / "line34711-1.qrv"));
    // Gives the event loop time for recent-file calls that come after the answer, so that a
    // surplus one would be seen too.
    QTest::qWait(20);
    EXPECT_EQ(host->recent, std::vector<std::string>{written});
    CProfileDocument back;
    ASSERT_TRUE(back.Open(written, 6));
    std::string text;
    back.GetInfoText(ZLM_OPERATOR_NAME, text);
    EXPECT_EQ(text, "Ann");
    EXPECT_EQ(back.GetSampleCount(), 3);
}

TEST_F(PyroxLoggerTest, WithoutOverwriteBatchesWithAFileAreNotFetchedAgain)
{
    facade->batches = {{1, 1, 0x1, "first"}, {2, 1, 0x1, "second"}, {3, 1, 0x1, "third"}};
    // Files are matched by name, since "x" is no download. Batch 1 has the plain name and batch 2
    // a name with a suffix after "__"; both count as present. 4711-30 must not count for batch 3,
    // although it begins with the same characters.
    std::ofstream(runs / "4711-1.qrv") << "x";
    std::ofstream(runs / "4711-2__Line 3.qrv") << "x";
    std::ofstream(runs / "4711-30.qrv") << "x";  // another batch's file
    facade->chunks = {V({9}), V({10}), V({11})};
    CPyroxLogger logger(*host, "a");
    ASSERT_TRUE(Open(logger).ok);
    Downloaded got = Download(logger, "", false);
    ASSERT_TRUE(got.status.ok());
    EXPECT_EQ(got.paths, std::vector<std::string>{(runs / "4711-3.qrv").string()});
    // A batch here has one sample, so one chunk call means that only batch 3 was fetched.
    EXPECT_EQ(facade->chunkCalls, 1);
    // With overwrite every batch is fetched.
    got = Download(logger, "", true);
    EXPECT_EQ(got.paths.size(), 3u);
}

TEST_F(PyroxLoggerTest, HostileFoldersAndTemplateNamesAreRefusedAndWriteNothing)
{
    facade->batches = {{1, 1, 0x1, "first"}};
    fs::create_directories(dir / "outside");
    // A link inside the download folder that leads out of it: its path text looks harmless, so the
    // check has to look at the disk as well.
    fs::create_directory_symlink(dir / "outside", runs / "link");
    CPyroxLogger logger(*host, "a");
    ASSERT_TRUE(Open(logger).ok);
    // Either the directory or the template name is bad, never both. "sub/../../x" goes down one
    // level and up two, ending beside runs. In "\\..\\x" the leading backslash alone would be
    // accepted, as "\\sub" is in the folder test below; the ".." is what gets it refused. Template
    // names may not contain either kind of separator.
    struct Case {
        const char* directory;
        const char* templateName;
    } cases[] = {
        {"../x", ""},       {"/etc", ""},      {"sub/../../x", ""}, {"..", ""},        {"C:\\x", ""},
        {"\\..\\x", ""},    {"link", ""},      {"link/deeper", ""}, {"~/x", ""},        {"", "a/b.tem"},
        {"", "..\\t.tem"},  {"", "../t.tem"},  {"", "t\\u.tem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.directory) + " | " + c.templateName);
        // Data is ready each time, so a case that slipped through would really fetch and write
        // something.
        facade->chunks = {V({1})};
        const Downloaded got = Download(logger, c.directory, true, c.templateName);
        EXPECT_EQ(got.status.error, kErrorBadPath);
        EXPECT_FALSE(got.status.text.empty());
        EXPECT_TRUE(got.paths.empty());
    }
    // Counted over all the cases: the refusal comes before the first read from the logger.
    EXPECT_EQ(facade->chunkCalls, 0);
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    // Anything beside runs that is not listed here, such as an "x" made by "../x", fails the test.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "runs" || entry.path().filename() == "outside" ||
                    entry.path().extension() == ".reg" || entry.path().extension() == ".lock")
            << entry.path();
}

// The download folder is swapped for a link to a folder outside while the
// batch downloads: nothing lands outside. The file is written into the folder
// that was checked (now under its new name), and the reply names it there.
TEST_F(PyroxLoggerTest, AFolderSwappedForALinkDuringTheDownloadSendsNothingOutside)
{
    facade->batches = {{1, 3, 0x1, "first"}};
    facade->chunks = {V({5}), V({6}), V({7})};
    fs::create_directories(dir / "outside");
    // The hook may run more than once. A second rename would find line3 to be the link and
    // line3.old already taken, and would throw.
    bool swapped = false;
    // On the logger thread, after the call was checked and before the file is written.
    facade->onReadyRead = [&] {
        if (swapped)
            return;
        swapped = true;
        // The test never creates line3, so this rename works only because the download call has
        // made the folder by now.
        fs::rename(runs / "line3", runs / "line3.old");
        fs::create_directory_symlink(dir / "outside", runs / "line3");
    };
    CPyroxLogger logger(*host, "a");
    ASSERT_TRUE(Open(logger).ok);
    const Downloaded got = Download(logger, "line3", true);
    // Without the swap the checks below would only describe an ordinary download.
    ASSERT_TRUE(swapped) << "the folder was not swapped during the download";
    ASSERT_TRUE(got.status.ok()) << got.status.text;
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    const fs::path kept = runs / "line3.old" / "4711-1.qrv";
    EXPECT_TRUE(fs::is_regular_file(kept));
    EXPECT_EQ(got.paths, std::vector<std::string>{kept.string()});
}

// Folders that cannot be made or entered without following a link: a named
// failure with the folder in its text, no chunk fetched, nothing written (it
// used to succeed with an empty list, or write through a dangling link made
// to point elsewhere later).
TEST_F(PyroxLoggerTest, AFolderThatCannotBeMadeIsANamedFailure)
{
    facade->batches = {{1, 1, 0x1, "first"}};
    fs::create_directory_symlink(dir / "not yet", runs / "later");  // dangling at the call
    std::ofstream(runs / "plain") << "a file in the way";
    CPyroxLogger logger(*host, "a");
    ASSERT_TRUE(Open(logger).ok);
    // Two obstacles, a dangling link and a plain file, each tried as the folder itself and as the
    // parent of a deeper one.
    for (const char* directory : {"later", "later/deeper", "plain", "plain/sub"}) {
        SCOPED_TRACE(directory);
        facade->chunks = {V({1})};
        const Downloaded got = Download(logger, directory, true);
        EXPECT_FALSE(got.status.ok());
        EXPECT_EQ(got.status.error, kErrorBadPath);
        // The text has to name the first component, where the obstacle is: for "plain/sub" that is
        // the path of plain.
        EXPECT_NE(got.status.text.find((runs / fs::path(directory).begin()->string()).string()), std::string::npos)
            << got.status.text;
        EXPECT_TRUE(got.paths.empty());
    }
    EXPECT_EQ(facade->chunkCalls, 0);
    // Creating folders through the dangling link would have made its target.
    EXPECT_FALSE(fs::exists(dir / "not yet"));
}

TEST_F(PyroxLoggerTest, DownloadFolderOfADirectoryArgument)
{
    const std::string base = runs.string() + "/";
    // An accepted folder ends in a slash and has its backslashes turned round: "sub\\deeper\\"
    // gives "sub/deeper/" below the base. A "." stays as written. "../runs/x" would lead back into
    // runs, yet it is refused because of its "..".
    struct Case {
        const char* directory;
        std::optional<std::string> folder;
    } cases[] = {
        {"", base},
        {"\\sub", base + "sub/"},
        {"sub\\deeper\\", base + "sub/deeper/"},
        {"a/./b", base + "a/./b/"},
        {"../runs/x", std::nullopt},
        {"/tmp", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        EXPECT_EQ(DownloadFolderFor(c.directory), c.folder);
    }
}

TEST_F(PyroxLoggerTest, TheClientThatOpenedTheLinkOwnsItUntilItLeaves)
{
    facade->batches = {{1, 1, 0x1, "first"}};
    // Two clients on one host, told apart by their bus names, compete for the single link.
    CPyroxLogger first(*host, ":1.10"), second(*host, ":1.11");
    // Nobody has opened it yet.
    EXPECT_EQ(Serial(first).first.error, kErrorNotOpen);
    ASSERT_TRUE(Open(first).ok);
    EXPECT_TRUE(LinkOpen());

    const Opened again = Open(second);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.reason, LoggerBusyText());
    // A client that is not the owner gets busy for each of these calls, not the not-open error
    // seen before, and its Close leaves the link open.
    EXPECT_EQ(Close(second).first.error, kErrorBusy);
    EXPECT_EQ(Download(second, "", true).status.error, kErrorBusy);
    EXPECT_EQ(Serial(second).first.error, kErrorBusy);
    EXPECT_TRUE(LinkOpen());
    // Opening twice without closing: busy as well.
    EXPECT_EQ(Open(first).reason, LoggerBusyText());

    const auto serial = Serial(first);
    EXPECT_TRUE(serial.first.ok());
    EXPECT_EQ(serial.second, 4711);

    // The owner leaves the bus: the link closes and is free again.
    const int closes = facade->closes;
    ReleaseLinkOf(*host, ":1.11");  // not the owner: nothing happens
    EXPECT_TRUE(LinkOpen());
    ReleaseLinkOf(*host, ":1.10");
    EXPECT_FALSE(LinkOpen());
    EXPECT_EQ(facade->closes, closes + 1);
    EXPECT_FALSE(CLinkOwner::Instance().IsOwned());
    ASSERT_TRUE(Open(second).ok);
    const auto closed = Close(second);
    EXPECT_TRUE(closed.first.ok());
    EXPECT_TRUE(closed.second);
    EXPECT_FALSE(CLinkOwner::Instance().IsOwned());
    // Closing a closed link says so.
    EXPECT_FALSE(Close(second).second);
}

TEST(AutomationTexts, ResultsCellsLoseTheirColourMarker)
{
    const std::pair<const char*, const char*> cases[] = {
        {"123.4", "123.4"}, {"@255@123.4", "123.4"}, {"@only", "@only"}, {"", ""}, {"a@b@c", "c"},
    };
    for (const auto& [cell, shown] : cases)
        EXPECT_EQ(AutomationCellText(cell), shown) << cell;
}

TEST(AutomationServiceFile, NamesTheServiceAndStartsTheProgramForAutomation)
{
    EXPECT_EQ(ServiceFileText("/opt/cura val/curaval"),
              "[D-BUS Service]\nName=Curaval.Application\nExec='/opt/cura val/curaval' -Automation\n");
    // A quote inside the path ends the quoted part, adds an escaped quote and opens a new part, so
    // "it's" becomes 'it'\''s'.
    EXPECT_EQ(ServiceFileText("/a/it's/curaval"),
              "[D-BUS Service]\nName=Curaval.Application\nExec='/a/it'\\''s/curaval' -Automation\n");
    // The directory starts empty, so writing also has to create dbus-1/services.
    TempDir home;
    std::string error;
    ASSERT_TRUE(WriteServiceFile(home.path().string(), "/usr/bin/curaval", error)) << error;
    const fs::path file = home.path() / "dbus-1/services/Curaval.Application.service";
    EXPECT_TRUE(fs::exists(file));
    ASSERT_TRUE(RemoveServiceFile(home.path().string(), error)) << error;
    EXPECT_FALSE(fs::exists(file));
    // Removing a file that is already gone counts as success.
    EXPECT_TRUE(RemoveServiceFile(home.path().string(), error));
}

}  // namespace
