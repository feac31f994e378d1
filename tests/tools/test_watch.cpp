// The crash watchdog: its command line, the names of the run log and of a
// rescued log, the private folders, and the real `watch` started by a
// stand-in program that is killed, ends normally or is told to terminate.
#include "platform/companion/companionpaths.h"
#include "platform/companion/crashwatchlink.h"
#include "platform/companion/runlog.h"
#include "platform/registry/registry.h"
#include "tests/tools/tools_test.h"
#include "tools/watch/crashpage.h"
#include "tools/watch/watchdog.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <thread>
#include <fcntl.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

QApplication& app()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static. The object is created on the first call and never deleted, so no Qt teardown runs
    // among the static destructors at exit.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

std::vector<fs::path> filesIn(const fs::path& folder)
{
    // The entries come back sorted, since a directory is read in no fixed order, and they include
    // subfolders. With the error code a missing folder gives an empty list instead of an
    // exception; tests rely on this when no Reports folder was made.
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A process has ended when it is gone or a zombie nobody reaped.
bool ended(pid_t pid)
{
    // The program name stands in parentheses and may itself hold blanks or a parenthesis, so the
    // search is for the last one. In "4660 (watch) Z 1" it is at index 11 and the state letter two
    // further on, at 13.
    const std::string stat = toolstest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    // ReadFile gives an empty text for a file it can't open, which here means that the process is
    // gone. The length check keeps the index inside a text that was cut short.
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

// The stand-in program with the real watchdog beside it; the stand-in
// report sender leaves a mark in `marker`.
class WatchRun {
public:
    WatchRun(const toolstest::ScratchHome& home, const char* mode)
    {
        marker = home.root / "sender-started";
        const fs::path sender = home.root / "sender.sh";
        toolstest::WriteFile(sender, "#!/bin/sh\necho started > '" + marker.string() + "'\n");
        // The script needs its execute bit, which a newly written file doesn't have.
        fs::permissions(sender, fs::perms::owner_all);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QRV_REPORT_SENDER", QString::fromStdString(sender.string()));
        env.insert("QRV_WATCH_NO_PAGE", "1");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QRV_BIN_DIR "/watch_dummy"), {QString::fromLatin1(mode)});
        if (process.waitForStarted(10000) && process.waitForReadyRead(20000)) {
            const QByteArray line = process.readLine().trimmed();
            // The prefix is six characters long, so "ready 4711" leaves "4711" for the number. Any
            // other line leaves watchPid at 0.
            if (line.startsWith("ready "))
                watchPid = line.mid(6).toInt();
        }
        pid = pid_t(process.processId());
    }
    ~WatchRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QProcess process;
    pid_t pid = 0;
    pid_t watchPid = 0;
    fs::path marker;
};

}  // namespace

TEST(Watch, CommandLineIsReadAsTheWatchdogContractSays)
{
    // Only the first blank separates, so a path may contain blanks itself. The number ends at the
    // first character that is no digit: "12ab" gives 12, and no digits at all give 0. Without a
    // blank the number is still read and the path stays empty.
    const struct {
        const char* text;
        bool hasBlank;
        unsigned pid;
        const char* path;
    } cases[] = {
        {"-pid:4660 /opt/cura val/curaval", true, 4660, "/opt/cura val/curaval"},
        {"-xyz:17 /usr/bin/curaval", true, 17, "/usr/bin/curaval"},  // the first five are not compared
        {"-pid:12ab /p", true, 12, "/p"},
        {"-pid:4660", false, 4660, ""},
        {"", false, 0, ""},
        {"-pid: /p", true, 0, "/p"},
    };
    for (const auto& c : cases) {
        const qrv::watch::CommandLine line = qrv::watch::ParseCommandLine(c.text);
        EXPECT_EQ(line.hasBlank, c.hasBlank) << c.text;
        EXPECT_EQ(line.pid, c.pid) << c.text;
        EXPECT_EQ(line.path, c.path) << c.text;
    }
    // A path with a blank arrives split over two arguments. Joining them with single blanks,
    // without the program name in argv[0], restores the text that ParseCommandLine expects.
    char a0[] = "watch", a1[] = "-pid:4660", a2[] = "/opt/cura", a3[] = "val/curaval";
    char* argv[] = {a0, a1, a2, a3};
    EXPECT_EQ(qrv::watch::JoinArguments(4, argv), "-pid:4660 /opt/cura val/curaval");
}

TEST(Watch, LogNamesAndTheRescuedSuffix)
{
    std::tm local{};
    // tm_yday counts from 0, so 33 is the 3rd of February, and it goes into the name as it is,
    // padded to three digits. The hour is padded to two.
    local.tm_yday = 33;
    local.tm_hour = 9;
    EXPECT_EQ(qrv::companion::RunLogFileName(local, 4660), "Curaval 033.09.4660.txt");
    std::tm utc{};
    utc.tm_hour = 8;
    utc.tm_min = 7;
    utc.tm_sec = 6;
    utc.tm_mday = 3;
    // tm_mon counts from 0 and tm_year from 1900, so 1 and 126 become 02 and 2026. The suffix
    // holds the time first, then day, month and year.
    utc.tm_mon = 1;
    utc.tm_year = 126;
    EXPECT_EQ(qrv::companion::RescuedLogSuffix(utc), "-080706-03022026");
}

TEST(Watch, RescueNeverOverwritesAndTwoCrashesInAnHourKeepBoth)
{
    toolstest::ScratchHome home;
    const std::string reports = qrv::companion::ReportFolder("Curaval");
    ASSERT_FALSE(reports.empty());
    struct stat st {};
    // The scratch home starts with an empty state folder, so a successful stat shows that
    // ReportFolder created the folder itself. The mask 0777 removes the file type bits before the
    // mode is compared.
    ASSERT_EQ(::stat(reports.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const fs::path log = home.state / "Curaval" / "Curaval 033.09.4660.txt";
    std::tm utc{};
    utc.tm_hour = 8, utc.tm_min = 7, utc.tm_sec = 6, utc.tm_mday = 3, utc.tm_mon = 1, utc.tm_year = 126;

    toolstest::WriteFile(log, "first");
    std::string target;
    // A rescue moves the log: the target holds the text, the source is gone, and the full target
    // name comes back through the last argument. The suffix goes between the log's name and its
    // extension.
    ASSERT_TRUE(qrv::watch::RescueLog(log.string(), reports, utc, target));
    EXPECT_EQ(target, reports + "/Curaval 033.09.4660-080706-03022026.txt");
    EXPECT_EQ(toolstest::ReadFile(target), "first");
    EXPECT_FALSE(fs::exists(log));
    // The rescued file is readable and writable by its owner alone.
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The same name once more: nothing copied, the log stays.
    toolstest::WriteFile(log, "second");
    // The suffix is exact to the second, so the same log name with the same time gives the same
    // target. RescueLog then returns false, and both the earlier report and the new log survive.
    EXPECT_FALSE(qrv::watch::RescueLog(log.string(), reports, utc, target));
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(toolstest::ReadFile(reports + "/Curaval 033.09.4660-080706-03022026.txt"), "first");
    // A second crash later in the hour gets a name of its own.
    utc.tm_min = 41;
    // The log's own name holds only day, hour and process number. The changed minute turns 080706
    // into 084106, which makes the target free again.
    ASSERT_TRUE(qrv::watch::RescueLog(log.string(), reports, utc, target));
    EXPECT_EQ(toolstest::ReadFile(target), "second");

    // A link planted under the next name is not followed.
    toolstest::WriteFile(log, "third");
    const fs::path victim = home.root / "victim";
    toolstest::WriteFile(victim, "untouched");
    utc.tm_min = 50;
    // The link must have exactly the name that RescueLog will build, otherwise the test would pass
    // without meeting it: 8 hours, 50 minutes and 6 seconds give 085006.
    fs::create_symlink(victim, fs::path(reports) / "Curaval 033.09.4660-085006-03022026.txt");
    EXPECT_FALSE(qrv::watch::RescueLog(log.string(), reports, utc, target));
    EXPECT_EQ(toolstest::ReadFile(victim), "untouched");
    // No log: nothing.
    EXPECT_FALSE(qrv::watch::RescueLog((home.root / "none.txt").string(), reports, utc, target));
}

// The run log stays within its limit: past it the log starts again from its
// start lines and goes on with the latest events; the process's notes reach
// it only while it is the process's log.
TEST(Watch, RunLogKeepsItsStartLinesAndTheLatestEventsWithinItsLimit)
{
    toolstest::ScratchHome home;
    const fs::path folder = home.root / "logs";
    fs::create_directories(folder);
    std::string path;
    {
        qrv::companion::CRunLog log;
        ASSERT_TRUE(log.Open(folder.string(), std::time(nullptr)));
        path = log.path();
        // The limit is set before the first line is written, so it holds for everything that
        // follows.
        log.SetLimit(8192);
        log.WriteStartLine("Curaval started");
        log.WriteStartLine("system Test 1");
        qrv::companion::SetProcessRunLog(&log);
        // The texts of these notes with their line ends come to 11890 bytes even without time
        // stamps, so the 8192 limit is certainly passed on the way.
        for (int i = 0; i < 1000; ++i)
            qrv::companion::NoteInRunLog("command " + std::to_string(i));
        qrv::companion::NoteInRunLog(std::string(100000, 'x'));  // one line, cut
        // The size is taken while the log is still open, right after the overlong note, so the
        // limit must hold during writing and not just after closing.
        EXPECT_LE(fs::file_size(path), 8192u);
    }
    // Gone with its log: notes go nowhere.
    EXPECT_FALSE(qrv::companion::HasProcessRunLog());
    // The log object has been destroyed, so a process log pointer left set would lead to freed
    // memory here. The call must simply do nothing, and the text is checked for that below.
    qrv::companion::NoteInRunLog("after the end");
    const std::string text = toolstest::ReadFile(path);
    // The time stamp takes 9 characters, so position 9 means that the first start line still opens
    // the file after it was begun anew.
    EXPECT_EQ(text.find("Curaval started"), 9u) << text.substr(0, 200);  // after the time stamp
    EXPECT_NE(text.find("system Test 1"), std::string::npos);
    EXPECT_NE(text.find("earlier lines left out"), std::string::npos);
    // The newest command survives although the overlong note came after it, while the oldest one
    // is dropped.
    EXPECT_NE(text.find("command 999\n"), std::string::npos);
    EXPECT_EQ(text.find("command 0\n"), std::string::npos);
    EXPECT_EQ(text.find("after the end"), std::string::npos);
    // At most 2000 characters of the long note may remain.
    EXPECT_EQ(text.find(std::string(2001, 'x')), std::string::npos);
}

TEST(Watch, StateFolderMustBeTheUsersOwnRealFolder)
{
    toolstest::ScratchHome home;
    // A link in place of the folder is refused.
    fs::create_directories(home.root / "elsewhere");
    fs::create_directory_symlink(home.root / "elsewhere", home.state / "Curaval");
    // An empty string is how both functions refuse. ReportFolder refuses as well, since its folder
    // lies inside the state folder.
    EXPECT_TRUE(qrv::companion::UserStateFolder("Curaval").empty());
    EXPECT_TRUE(qrv::companion::ReportFolder("Curaval").empty());
    // This removes the link itself and not the folder it leads to, which frees the name for a real
    // folder.
    fs::remove(home.state / "Curaval");
    // An existing folder open to others is made private.
    fs::create_directories(home.state / "Curaval");
    fs::permissions(home.state / "Curaval", fs::perms::all);
    EXPECT_EQ(qrv::companion::UserStateFolder("Curaval"), (home.state / "Curaval").string());
    // The folder started with mode 0777 and must end with 0700. It is accepted and tightened, not
    // refused.
    EXPECT_EQ(fs::status(home.state / "Curaval").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Watch, KilledProgramHasItsLogRescuedAndTheSenderStarted)
{
    toolstest::ScratchHome home;
    WatchRun run(home, "crash");
    ASSERT_GT(run.watchPid, 0) << run.process.readAllStandardError().toStdString();
    const fs::path stateFolder = home.state / "Curaval";
    const auto logs = filesIn(stateFolder);
    // The log must be there before the kill, otherwise its absence at the end would not show that
    // it was moved.
    ASSERT_TRUE(std::any_of(logs.begin(), logs.end(), [](const fs::path& p) { return p.extension() == ".txt"; }));
    ::kill(run.pid, SIGKILL);
    run.process.waitForFinished(5000);

    const fs::path reports = stateFolder / "Reports";
    ASSERT_TRUE(toolstest::WaitFor([&] { return !filesIn(reports).empty() && fs::exists(run.marker); }, 20000));
    const auto rescued = filesIn(reports);
    ASSERT_EQ(rescued.size(), 1u);
    // The name has three digits for the day, two for the hour, the process number of the killed
    // program and then the suffix with time and date.
    const std::regex name("Curaval [0-9]{3}\\.[0-9]{2}\\." + std::to_string(run.pid) + "-[0-9]{6}-[0-9]{8}\\.txt");
    EXPECT_TRUE(std::regex_match(rescued[0].filename().string(), name)) << rescued[0];
    EXPECT_NE(toolstest::ReadFile(rescued[0]).find("the last words of the dummy"), std::string::npos);
    // The log was moved, not copied.
    for (const auto& p : filesIn(stateFolder))
        EXPECT_FALSE(p.extension() == ".txt") << p;
    // The watchdog is not a child of this test and can't be waited for directly. Its process entry
    // is polled instead, and a zombie counts as ended.
    EXPECT_TRUE(toolstest::WaitFor([&] { return ended(run.watchPid); }, 10000));
}

TEST(Watch, NormalEndAndTerminationLeaveNothing)
{
    for (const char* mode : {"normal", "term"}) {
        // Each mode gets a home of its own, so nothing left by the first pass can decide the
        // second.
        toolstest::ScratchHome home;
        WatchRun run(home, mode);
        ASSERT_GT(run.watchPid, 0) << mode;
        if (std::string(mode) == "term")
            ::kill(run.pid, SIGTERM);
        EXPECT_TRUE(run.process.waitForFinished(10000)) << mode;
        // Only when the watchdog has ended is it certain that no report and no mark will still
        // appear, so this wait comes before the checks for absence.
        EXPECT_TRUE(toolstest::WaitFor([&] { return ended(run.watchPid); }, 10000)) << mode;
        EXPECT_TRUE(filesIn(home.state / "Curaval" / "Reports").empty()) << mode;
        EXPECT_FALSE(fs::exists(run.marker)) << mode;
        // The log stays where it was written.
        EXPECT_EQ(filesIn(home.state / "Curaval").size(), 1u) << mode;
    }
}

TEST(Watch, PageKeepsTheRestartChoiceHoweverItCloses)
{
    app();
    toolstest::ScratchHome home;
    qrv::registry::Registry::instance().configure("ZLM Curaval");
    // No value: the box starts checked.
    {
        // The last argument tells whether an executable was recorded for a restart; the third page
        // below passes false.
        qrv::watch::CCrashPage page(QStringLiteral("Curaval"), QString::fromStdString((home.state / "Curaval/Reports").string()), true);
        auto* box = page.findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(box->text(), QStringLiteral("&Restart Curaval"));
        page.resize(page.sizeHint());
        page.show();
        // The picture is there to be looked at; whether it could be saved is not checked.
        page.grab().save(QStringLiteral(QRV_BIN_DIR "/../tests/tools/crash_page.png"));
        box->setChecked(false);
        // Closing without accepting must still store the unchecked box. The setting read after
        // this block and the next page's first state both depend on it.
        page.reject();  // the close box
        EXPECT_FALSE(page.wantsRestart());
    }
    EXPECT_FALSE(qrv::watch::ReadRestartSetting());
    {
        qrv::watch::CCrashPage page(QStringLiteral("Curaval"), QString(), true);
        auto* box = page.findChild<QCheckBox*>();
        EXPECT_FALSE(box->isChecked());
        box->setChecked(true);
        page.accept();
        EXPECT_TRUE(page.wantsRestart());
    }
    EXPECT_TRUE(qrv::watch::ReadRestartSetting());
    // Without a recorded executable nothing can be restarted.
    qrv::watch::CCrashPage page(QStringLiteral("Curaval"), QString(), false);
    page.accept();
    EXPECT_FALSE(page.wantsRestart());
}

namespace {

// Pipes as the watchdog finds them, and a child to watch.
struct WatchedChild {
    // One pipe carries the normal end byte to the watcher, the other carries the watcher's
    // "watching" byte back. O_CLOEXEC keeps copies of the four ends out of the sleeping child. If
    // a pipe can't be made, pid stays -1 and the tests stop at their first check.
    WatchedChild()
    {
        int endPipe[2], startedPipe[2];
        if (::pipe2(endPipe, O_CLOEXEC) != 0 || ::pipe2(startedPipe, O_CLOEXEC) != 0)
            return;
        pipes.endFd = endPipe[0];
        endWrite = endPipe[1];
        startedRead = startedPipe[0];
        pipes.startedFd = startedPipe[1];
        // The child becomes a plain sleep. Should exec fail, _exit leaves without running the exit
        // handlers and buffers inherited from the test program.
        pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sleep", "sleep", "30", nullptr);
            ::_exit(127);
        }
    }
    ~WatchedChild()
    {
        // The check matters: kill with -1 would signal every process this user may signal. A test
        // that has reaped the child itself sets pid to -1 to skip this step.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int fd : {pipes.endFd, pipes.startedFd, endWrite, startedRead})
            if (fd >= 0)
                ::close(fd);
    }
    qrv::companion::WatchPipes pipes;
    int endWrite = -1, startedRead = -1;
    pid_t pid = -1;
};

}  // namespace

TEST(Watch, WaitRecordsTheExecutableAndTellsCrashFromNormalEnd)
{
    {
        WatchedChild child;
        ASSERT_GT(child.pid, 0);
        // Between fork and exec the child still shows the test program's command line and
        // executable. Waiting for "sleep" at the start makes sure that the right executable can be
        // recorded.
        ASSERT_TRUE(toolstest::WaitFor([&] {
            return toolstest::ReadFile("/proc/" + std::to_string(child.pid) + "/cmdline").rfind("sleep", 0) == 0;
        }, 5000));
        qrv::companion::WatchResult result;
        // The wait blocks until the child's fate is known, so it runs in a thread of its own. The
        // result may be read only after the join.
        std::thread waiter([&] { result = qrv::companion::WaitForWatchedProgram(child.pid, child.pipes); });
        char byte = 0;
        // This read blocks until the watcher has reported. A kill before that could arrive before
        // the executable was recorded, which is the third case below.
        EXPECT_EQ(::read(child.startedRead, &byte, 1), 1);  // watching now
        ::kill(child.pid, SIGKILL);
        waiter.join();
        // With -1 the destructor leaves this descriptor number alone; closing a number twice can
        // hit a file opened in between.
        child.pipes.startedFd = -1;
        EXPECT_EQ(result.outcome, qrv::companion::WatchOutcome::Crashed);
        // /bin/sleep may be reached through links, so the expected path is resolved before it is
        // compared.
        EXPECT_EQ(result.executable, fs::canonical("/bin/sleep").string());
    }
    {
        // The byte wins even when the process has ended too.
        WatchedChild child;
        ASSERT_GT(child.pid, 0);
        // The byte is written before the watch begins and waits in the pipe, so the wait finds it
        // there however soon the kill follows.
        ASSERT_EQ(::write(child.endWrite, "N", 1), 1);
        qrv::companion::WatchResult result;
        std::thread waiter([&] { result = qrv::companion::WaitForWatchedProgram(child.pid, child.pipes); });
        char byte = 0;
        EXPECT_EQ(::read(child.startedRead, &byte, 1), 1);
        ::kill(child.pid, SIGKILL);
        waiter.join();
        child.pipes.startedFd = -1;
        EXPECT_EQ(result.outcome, qrv::companion::WatchOutcome::NormalEnd);
    }
    {
        // Gone before the watchdog looked: nothing recorded, so nothing
        // will be restarted, and the rescue goes on.
        WatchedChild child;
        ASSERT_GT(child.pid, 0);
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
        // The child has been reaped and its number may be given out again. The number is kept for
        // the call, and pid is cleared so that the destructor signals nobody.
        const pid_t gone = child.pid;
        child.pid = -1;
        // No thread is needed, because the call must return by itself for a process that no longer
        // exists.
        const auto result = qrv::companion::WaitForWatchedProgram(gone, child.pipes);
        EXPECT_NE(result.outcome, qrv::companion::WatchOutcome::NormalEnd);
        EXPECT_TRUE(result.executable.empty());
    }
}

TEST(Watch, ProgramFindsItsWatchdogBesideItAndStartsItOnlyWithADisplay)
{
    EXPECT_EQ(qrv::companion::FindCompanionProgram("watch"), QRV_BIN_DIR "/watch");
    EXPECT_EQ(qrv::companion::FindCompanionProgram("ZLM_Report"), QRV_BIN_DIR "/ZLM_Report");
    // The argument must be a bare program name; one with a path in it gives an empty result, just
    // as an unknown name does.
    EXPECT_TRUE(qrv::companion::FindCompanionProgram("../bin/watch").empty());
    EXPECT_TRUE(qrv::companion::FindCompanionProgram("no-such-program").empty());
    ::unsetenv("QRV_CRASH_WATCH");
    // With the variable unset the platform name decides. Set to 1 or 0 it overrides the platform
    // in either direction, so it is cleared before the first checks and again at the end.
    EXPECT_TRUE(qrv::companion::WantCrashWatch("xcb"));
    EXPECT_TRUE(qrv::companion::WantCrashWatch("wayland"));
    EXPECT_FALSE(qrv::companion::WantCrashWatch("offscreen"));
    ::setenv("QRV_CRASH_WATCH", "1", 1);
    EXPECT_TRUE(qrv::companion::WantCrashWatch("offscreen"));
    ::setenv("QRV_CRASH_WATCH", "0", 1);
    EXPECT_FALSE(qrv::companion::WantCrashWatch("xcb"));
    ::unsetenv("QRV_CRASH_WATCH");
}

TEST(Watch, CuravalStartsItsWatchdogWhichTellsAKillFromATermination)
{
    for (const bool kill : {true, false}) {
        toolstest::ScratchHome home;
        const fs::path marker = home.root / "sender-started";
        const fs::path sender = home.root / "sender.sh";
        toolstest::WriteFile(sender, "#!/bin/sh\necho started > '" + marker.string() + "'\n");
        fs::permissions(sender, fs::perms::owner_all);
        QProcess curaval;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test may itself run on the offscreen platform, where no watchdog would start without
        // this.
        env.insert("QRV_CRASH_WATCH", "1");
        env.insert("QRV_REPORT_SENDER", QString::fromStdString(sender.string()));
        env.insert("QRV_WATCH_NO_PAGE", "1");
        env.insert("XDG_DATA_HOME", QString::fromStdString((home.root / "data").string()));
        curaval.setProcessEnvironment(env);
        curaval.start(QStringLiteral(QRV_BIN_DIR "/curaval"), {});
        ASSERT_TRUE(curaval.waitForStarted(10000));
        const pid_t pid = pid_t(curaval.processId());
        // The kernel lists the children per thread. The main thread has the process's own number,
        // hence the same number twice in the path.
        const std::string children = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
        // Its run log, then the watchdog as its child.
        ASSERT_TRUE(toolstest::WaitFor([&] { return !toolstest::ReadFile(children).empty(); }, 60000)) << kill;
        // The file lists the numbers separated by blanks, and stoi stops at the first blank, so
        // this takes the first child.
        const pid_t watchPid = pid_t(std::stoi(toolstest::ReadFile(children)));
        // The watchdog, once it runs its own program (not the moment between
        // fork and exec), and its log before it.
        ASSERT_TRUE(toolstest::WaitFor([&] {
            return toolstest::ReadFile("/proc/" + std::to_string(watchPid) + "/cmdline").find("-pid:") != std::string::npos;
        }, 30000)) << toolstest::ReadFile("/proc/" + std::to_string(watchPid) + "/cmdline");
        // Watching: it holds a process file descriptor of curaval, and
        // curaval (told so) has set up its end of the link a moment later.
        ASSERT_TRUE(toolstest::WaitFor([&] {
            // Descriptors can be closed while the folder is being read. The error code turns that
            // into an empty link text or an early end of the loop, and the next poll looks again.
            std::error_code ec;
            for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(watchPid) + "/fd", ec))
                if (fs::read_symlink(e.path(), ec).string().find("pidfd") != std::string::npos)
                    return true;
            return false;
        }, 30000));
        // The watchdog's descriptor shows only its own side of the link, so the program's side
        // gets a fixed pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto logs = filesIn(home.state / "Curaval");
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].filename().string().find("." + std::to_string(pid) + ".txt"), std::string::npos);
        // Started without a file, it switched to the profiles mode: a
        // command it ran, noted in its log as it ran.
        EXPECT_TRUE(toolstest::WaitFor([&] { return toolstest::ReadFile(logs[0]).find("command 32833") != std::string::npos; },
                                       20000))
            << toolstest::ReadFile(logs[0]);
        ::kill(pid, kill ? SIGKILL : SIGTERM);
        curaval.waitForFinished(10000);
        // After this wait the reports can be read once without polling, in both passes.
        EXPECT_TRUE(toolstest::WaitFor([&] { return ended(watchPid); }, 20000)) << kill;
        const auto reports = filesIn(home.state / "Curaval" / "Reports");
        if (kill) {
            ASSERT_EQ(reports.size(), 1u);
            // What support needs: the start lines, then the commands run.
            const std::string rescued = toolstest::ReadFile(reports[0]);
            // Entries that end in a blank or in "0x" are labels whose values depend on the
            // machine, so just the label is looked for.
            for (const std::string& line : {"Curaval started, process " + std::to_string(pid), std::string("Curaval 4.0.94.0"),
                                            std::string("system "), std::string("toolkit Qt "), std::string("language 0x"),
                                            std::string("command 32833")})
                EXPECT_NE(rescued.find(line), std::string::npos) << line << " in\n" << rescued;
            // The sender is a process of its own and may leave its mark after the watchdog has
            // ended, so the mark is still waited for.
            EXPECT_TRUE(toolstest::WaitFor([&] { return fs::exists(marker); }, 10000));
        } else {
            EXPECT_TRUE(reports.empty());
            EXPECT_FALSE(fs::exists(marker));
        }
    }
}
