// Saves that respect the file on disk: a write-protected file is not replaced,
// a folder that takes no new file is named with the reason, a symbolic link is
// saved through to its file, temporaries of a killed save are cleared, and a
// failed write names the file and the system's reason.
#include "data/srcdoc.h"

#include "data/uiservices.h"
#include "tests/data/blockfile/blockbytes.h"
#include "tests/support/tempdir.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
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
        return qrv::IDOK;
    }
    std::vector<std::string> messages;
};

// Runs `body` in a child process without the superuser's rights (the tests run
// as root in CI, where permissions would not stop a write) and hands back what
// it printed to the pipe.
std::string runUnprivileged(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0) {
            const gid_t nogroup = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        }
        const std::string out = body();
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
