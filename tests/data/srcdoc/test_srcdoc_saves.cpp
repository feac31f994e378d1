// Saves that respect the file on disk: a write-protected file is not replaced,
// a folder that takes no new file is named with the reason, a symbolic link is
// saved through to its file, temporaries of a killed save are cleared, and a
// failed write names the file and the system's reason.
#include "data/srcdoc.h"

#include "data/documenttype.h"
#include "data/uiservices.h"
#include "platform/file/file.h"
#include "tests/data/blockfile/blockbytes.h"
#include "tests/support/tempdir.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace blockbytes;
namespace fs = std::filesystem;

namespace {

class RecordingUi : public qrv::UiServices {
public:
    int MessageBox(const std::string& text, const std::string&, unsigned) override
    {
        messages.push_back(text);
        return reply;
    }
    std::vector<std::string> messages;
    int reply = qrv::IDOK;
};

// Runs `prepare`, then `body`, in a child process and hands back what `body`
// returned ("child failed" when the child died or `prepare` failed; "threw"
// and the reason when `body` threw).
std::string runInChild(const std::function<bool()>& prepare, const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (!prepare())
            ::_exit(3);
        std::string out;
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("threw ") + e.what();
        }
        const ssize_t w = ::write(fds[1], out.data(), out.size());
        ::_exit(w == ssize_t(out.size()) ? 0 : 4);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return out;
}

// Without the superuser's rights (the tests run as root in CI, where
// permissions would not stop a write).
std::string runUnprivileged(const std::function<std::string()>& body)
{
    return runInChild(
        [] {
            const gid_t nogroup = 65534;
            return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(nogroup) == 0 && ::setuid(65534) == 0);
        },
        body);
}

// With the address space held to `limit` bytes.
std::string runWithMemoryLimit(rlim_t limit, const std::function<std::string()>& body)
{
    return runInChild(
        [limit] {
            struct rlimit r {};
            r.rlim_cur = r.rlim_max = limit;
            return ::setrlimit(RLIMIT_AS, &r) == 0;
        },
        body);
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override { qrv::SetUiServices(&ui); }
    void TearDown() override { qrv::SetUiServices(nullptr); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    static Bytes documentBytes(const std::string& name)
    {
        return concat({stringBlock(2, 4, name), longBlock(17, 1, {0, 0, 0, 0, 0, 0, 0})});
    }
    // Opens `p` as a profile and changes it, so a save has something to write.
    void openAndChange(const std::string& p)
    {
        ASSERT_TRUE(doc.OpenDocumentOfType(p, 6));
        doc.GetSubDocument()->SetStringValue(3, 1, "changed");
        doc.SetModifiedFlag(true);
        ui.messages.clear();
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    RecordingUi ui;
    CSrcDoc doc;
};

TEST_F(SaveTest, WriteProtectedFileIsNotReplaced)
{
    const std::string p = path("run.qrv");
    const Bytes old = documentBytes("old");
    writeFile(p, old);
    openAndChange(p);
    ASSERT_EQ(::chmod(p.c_str(), 0444), 0);

    EXPECT_FALSE(doc.OnSaveDocument(p));
    EXPECT_EQ(readFile(p), old);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], p + " could not be saved because it is write-protected or in use.");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(entries(), std::vector<std::string>{"run.qrv"});  // no backup, no temporary file
}

TEST_F(SaveTest, FolderThatTakesNoNewFileIsNamedWithTheReason)
{
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    const std::string p = (folder / "run.qrv").string();
    const Bytes old = documentBytes("old");
    writeFile(p, old);
    openAndChange(p);
    // The file stays writable, its folder does not take new files.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    const std::string result = runUnprivileged([&] {
        const bool saved = doc.OnSaveDocument(p);
        return std::string(saved ? "saved" : "refused") + "\n" + (ui.messages.empty() ? "" : ui.messages[0]);
    });
    ::chmod(folder.c_str(), 0755);

    EXPECT_EQ(result, "refused\n" + p + " could not be saved because no temporary file can be created in the folder "
                          + folder.string() + ": " + std::strerror(EACCES) + ".");
    EXPECT_EQ(readFile(p), old);
}

TEST_F(SaveTest, SymbolicLinkIsSavedThroughToItsFile)
{
    fs::create_directory(dir / "real");
    const std::string target = path("real/run.qrv");
    writeFile(target, documentBytes("old"));
    const std::string link = path("link.qrv");
    fs::create_symlink("real/run.qrv", link);
    openAndChange(link);

    ASSERT_TRUE(doc.OnSaveDocument(link)) << (ui.messages.empty() ? "" : ui.messages[0]);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real/run.qrv");
    EXPECT_NE(readFile(target), documentBytes("old"));
    // The saved file is the document as changed, read back through the link.
    CSrcDoc again;
    ASSERT_TRUE(again.OpenDocumentOfType(link, 6));
    EXPECT_EQ(again.GetSubDocument()->GetStringValue(3, 1), "changed");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.qrv", "real"}));
    std::vector<std::string> inReal;
    for (const auto& e : fs::directory_iterator(dir / "real"))
        inReal.push_back(e.path().filename().string());
    EXPECT_EQ(inReal, std::vector<std::string>{"run.qrv"});
}

TEST_F(SaveTest, TemporariesOfAKilledSaveAreRemovedByTheNextSave)
{
    const std::string p = path("run.qrv");
    writeFile(p, documentBytes("old"));
    // What a save killed before its rename leaves, and look-alikes that are
    // not ours or belong to another document.
    writeFile(path(".run.qrv.0badcafe.tmp"), Bytes{1, 2, 3});
    writeFile(path(".run.qrv.1234abcd.tmp"), Bytes{4});
    writeFile(path(".other.qrv.0badcafe.tmp"), Bytes{5});
    writeFile(path(".run.qrv.notours.tmp"), Bytes{6});
    writeFile(path("run.qrv.0badcafe.tmp"), Bytes{7});
    openAndChange(p);

    ASSERT_TRUE(doc.OnSaveDocument(p));
    EXPECT_EQ(entries(), (std::vector<std::string>{".other.qrv.0badcafe.tmp", ".run.qrv.notours.tmp", "run.qrv",
                                                   "run.qrv.0badcafe.tmp"}));
}

// A temporary file whose writer still runs stays; one whose writer is gone
// (a process that has ended) is cleared by the next save.
TEST_F(SaveTest, TemporariesOfLiveProgramsAreKept)
{
    const std::string p = path("run.qrv");
    writeFile(p, documentBytes("old"));
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    char live[64], gone[64];
    std::snprintf(live, sizeof live, ".run.qrv.%x-0badcafe.tmp", unsigned(::getpid()));
    std::snprintf(gone, sizeof gone, ".run.qrv.%x-0badcafe.tmp", unsigned(ended));
    writeFile(path(live), Bytes{1});
    writeFile(path(gone), Bytes{2});
    openAndChange(p);

    ASSERT_TRUE(doc.OnSaveDocument(p));
    EXPECT_EQ(entries(), (std::vector<std::string>{live, "run.qrv"}));
}

// Two programs editing one document: a save over a file that another
// program saved since this one read it asks first, and keeps the other's
// work unless told to replace it. Our own saves in a row ask nothing.
TEST_F(SaveTest, SaveOverAFileChangedElsewhereAsksFirst)
{
    const std::string p = path("run.qrv");
    writeFile(p, documentBytes("old"));
    openAndChange(p);
    ASSERT_TRUE(doc.OnSaveDocument(p));
    doc.GetSubDocument()->SetStringValue(3, 1, "ours again");
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnSaveDocument(p));
    EXPECT_TRUE(ui.messages.empty());

    CSrcDoc other;
    ASSERT_TRUE(other.OpenDocumentOfType(p, 6));
    other.GetSubDocument()->SetStringValue(3, 1, "theirs");
    other.SetModifiedFlag(true);
    ASSERT_TRUE(other.OnSaveDocument(p));
    const Bytes theirs = readFile(p);

    doc.GetSubDocument()->SetStringValue(3, 1, "ours");
    doc.SetModifiedFlag(true);
    ui.messages.clear();
    ui.reply = qrv::IDNO;
    EXPECT_FALSE(doc.OnSaveDocument(p));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], p + " was changed by another program since it was opened or last saved here. "
                                  "Save over it and lose those changes?");
    EXPECT_EQ(readFile(p), theirs);
    EXPECT_TRUE(doc.IsModified());

    // Nobody to ask: the other program's work stays.
    qrv::SetUiServices(nullptr);
    EXPECT_FALSE(doc.OnSaveDocument(p));
    EXPECT_EQ(readFile(p), theirs);
    qrv::SetUiServices(&ui);

    ui.reply = qrv::IDYES;
    EXPECT_TRUE(doc.OnSaveDocument(p));
    CSrcDoc after;
    ASSERT_TRUE(after.OpenDocumentOfType(p, 6));
    EXPECT_EQ(after.GetSubDocument()->GetStringValue(3, 1), "ours");
}

// A save whose temporary file was made but could not be opened again for
// writing (a umask that leaves the new file without a write bit) removes that
// temporary file at once, not at some later save.
TEST_F(SaveTest, ATemporaryFileThatCannotBeReopenedIsRemovedAtOnce)
{
    const std::string p = path("run.qrv");
    writeFile(p, documentBytes("old"));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
    const std::string result = runUnprivileged([&] {
        ::umask(0277);
        try {
            qrv::AtomicFile out(p);
            return std::string("opened");
        } catch (const qrv::FileError& e) {
            return std::string("refused ") + std::strerror(e.osError());
        }
    });
    EXPECT_EQ(result, std::string("refused ") + std::strerror(EACCES));
    EXPECT_EQ(entries(), std::vector<std::string>{"run.qrv"});
}

TEST_F(SaveTest, FailedWriteNamesTheFileAndTheReason)
{
    const std::string p = path("big.qrv");
    const Bytes old = documentBytes("old");
    writeFile(p, old);
    openAndChange(p);
    doc.GetSubDocument()->SetStringValue(3, 1, std::string(200000, 'x'));

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = doc.OnSaveDocument(p);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(readFile(p), old);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0], p + " could not be written: " + std::strerror(EFBIG) + ".");
}

// Paths the system cannot examine: each is refused with its reason, and
// none throws out of the open (a throw here ended the program at start when
// such a path was the first recent file).
TEST_F(SaveTest, PathsThatCannotBeExaminedAreRefusedWithTheReason)
{
    fs::create_symlink("loop.qrv", dir / "loop.qrv");
    fs::create_symlink("b.qrv", dir / "a.qrv");
    fs::create_symlink("a.qrv", dir / "b.qrv");
    for (const char* name : {"loop.qrv", "a.qrv"}) {
        ui.messages.clear();
        bool opened = true;
        EXPECT_NO_THROW(opened = doc.OpenDocumentOfType(path(name), 6)) << name;
        EXPECT_FALSE(opened) << name;
        ASSERT_EQ(ui.messages.size(), 1u) << name;
        EXPECT_EQ(ui.messages[0], "The document " + path(name) + " could not be opened.\n" + std::strerror(ELOOP) + ".");
    }

    // A document in a folder this user may not enter.
    const fs::path closed = dir / "closed";
    fs::create_directory(closed);
    writeFile((closed / "run.qrv").string(), documentBytes("inside"));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
    const std::string p = (closed / "run.qrv").string();
    ui.messages.clear();
    const std::string result = runUnprivileged([&] {
        try {
            const bool opened = doc.OpenDocumentOfType(p, 6);
            return std::string(opened ? "opened" : "refused") + "\n" + (ui.messages.empty() ? "" : ui.messages[0]);
        } catch (const std::exception& e) {
            return std::string("threw ") + e.what();
        }
    });
    EXPECT_EQ(result, "refused\n" + p + " could not be opened because access was denied.");
}

// A file of zeros is no block file: it is refused at once with the format
// message, whatever its size, without taking memory in proportion to it (it
// read as one empty block per 18 bytes, several times the file in memory).
// The large file is sparse, so the test costs no disk.
TEST_F(SaveTest, FilesOfZerosAreRefusedAtOnce)
{
    for (const char* name : {"zeros.qrv", "zeros.ovn", "zeros.ost", "zeros.ply", "zeros.prd", "zeros.tem"}) {
        for (const off_t size : {off_t(18), off_t(100) << 20, off_t(2) << 30}) {
            const std::string p = path(name);
            std::filesystem::remove(p);
            { std::ofstream(p, std::ios::binary); }
            ASSERT_EQ(::truncate(p.c_str(), size), 0);
            const int type = GetDocumentIndexFromExtension(p);
            const std::string result = runWithMemoryLimit(rlim_t(768) << 20, [&] {
                CSrcDoc zeros;
                const bool opened = zeros.OpenDocumentOfType(p, DocumentTypeFromFileKind(type));
                return std::string(opened ? "opened" : "refused") + "\n" + (ui.messages.empty() ? "" : ui.messages[0]);
            });
            EXPECT_EQ(result, "refused\n" + p + " is not a document of the expected type or its format is damaged.")
                << name << " " << size;
            std::filesystem::remove(p);
        }
    }
}

// Two programs saving the same file at once: each save clears what killed
// saves left, but never the temporary file the other program is writing, so
// every save lands (they failed with "not found" and lost their data when one
// removed the other's temporary file).
TEST_F(SaveTest, TwoProgramsSavingOneFileBothLand)
{
    const std::string p = path("shared.ovn");
    writeFile(p, documentBytes("start"));
    constexpr int kSaves = 150;
    auto saver = [&](char fill) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int failed = 0;
            const std::vector<char> content(20000, fill);
            for (int i = 0; i < kSaves; ++i) {
                try {
                    qrv::AtomicFile out(p);
                    out.file().write(content.data(), content.size());
                    out.commit();
                } catch (const std::exception&) {
                    ++failed;
                }
            }
            ::_exit(failed > 250 ? 250 : failed);
        }
        return pid;
    };
    const pid_t a = saver('a');
    const pid_t b = saver('b');
    for (const pid_t pid : {a, b}) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed";
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"shared.ovn"});
    const Bytes last = readFile(p);
    ASSERT_EQ(last.size(), 20000u);
    EXPECT_TRUE(std::all_of(last.begin(), last.end(), [&](uint8_t c) { return c == last[0]; }));
}

// Two programs that opened one document save it at the same moment, each with
// its own change and nobody to ask: exactly one save lands and says so, the
// other finds the file changed and keeps the first one's work. Every save that
// reports success is the one the file holds (both used to report success
// while the file held only one of them).
TEST_F(SaveTest, TwoProgramsSavingAtOnceOneLandsTheOtherIsTold)
{
    const std::string p = path("oven.qrv");
    constexpr int kRounds = 50;
    const std::string padding(300000, 'x');  // a write long enough to overlap the other's
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeFile(p, documentBytes("start"));
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        auto writer = [&](const std::string& mark) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(ready[0]);
                ::close(go[1]);
                qrv::SetUiServices(nullptr);
                CSrcDoc mine;
                if (!mine.OpenDocumentOfType(p, 6))
                    ::_exit(3);
                mine.GetSubDocument()->SetStringValue(3, 1, mark);
                mine.GetSubDocument()->SetStringValue(3, 2, padding);
                mine.SetModifiedFlag(true);
                char c = 'r';
                if (::write(ready[1], &c, 1) != 1)
                    ::_exit(4);
                while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
                }
                ::_exit(mine.OnSaveDocument(p) ? 0 : 1);
            }
            return pid;
        };
        const pid_t a = writer("first writer");
        const pid_t b = writer("second writer");
        ::close(ready[1]);
        ::close(go[0]);
        char c;
        for (int n = 0; n < 2; ++n)
            ASSERT_EQ(::read(ready[0], &c, 1), 1) << "a writer could not open the document";
        ::close(go[1]);  // both start saving now
        ::close(ready[0]);
        int landed = 0;
        std::vector<std::string> reportedSaved;
        for (const auto& [pid, mark] : {std::pair{a, std::string("first writer")}, std::pair{b, std::string("second writer")}}) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_LE(WEXITSTATUS(status), 1) << "the writer failed before saving";
            if (WEXITSTATUS(status) == 0) {
                ++landed;
                reportedSaved.push_back(mark);
            }
        }
        EXPECT_EQ(landed, 1);
        CSrcDoc after;
        ASSERT_TRUE(after.OpenDocumentOfType(p, 6));
        const std::string inFile = after.GetSubDocument()->GetStringValue(3, 1);
        for (const std::string& mark : reportedSaved)
            EXPECT_EQ(inFile, mark) << mark << " reported its save, but the file holds " << inFile;
        EXPECT_EQ(entries(), std::vector<std::string>{"oven.qrv"});
        if (HasFailure())
            break;
    }
}

}  // namespace

namespace {

// With nobody to ask, every question is answered so that nothing changes.
TEST(QuietAnswers, NothingChangesWithNobodyToAsk)
{
    qrv::SetUiServices(nullptr);
    struct Case {
        unsigned flags;
        int answer;
    };
    for (const Case& c : {Case{qrv::MB_OK, qrv::IDOK}, Case{qrv::MB_OKCANCEL, qrv::IDCANCEL},
                          Case{qrv::MB_YESNO | qrv::MB_ICONQUESTION, qrv::IDNO},
                          Case{qrv::MB_YESNOCANCEL | qrv::MB_ICONQUESTION, qrv::IDCANCEL}})
        EXPECT_EQ(qrv::Ui().MessageBox("question", "caption", c.flags), c.answer) << c.flags;

    // The save question: the changed document stays as it is, unsaved, and
    // its file keeps what it held.
    TempDir dir;
    const std::string p = (dir / "run.qrv").string();
    const Bytes old = concat({stringBlock(2, 4, "old"), longBlock(17, 1, {0, 0, 0, 0, 0, 0, 0})});
    writeFile(p, old);
    CSrcDoc doc;
    ASSERT_TRUE(doc.OpenDocumentOfType(p, 6));
    doc.GetSubDocument()->SetStringValue(3, 1, "changed");
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.PromptSaveModified(false));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetSubDocument()->GetStringValue(3, 1), "changed");
    EXPECT_EQ(readFile(p), old);
}

}  // namespace
