// The document container over real files: opening each document type,
// refusing wrong or damaged files, saving with a backup, failed saves, the
// save question and the roads the library views use.
#include "data/srcdoc.h"

#include "data/uiservices.h"
#include "tests/data/blockfile/blockbytes.h"
#include "tests/support/tempdir.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace blockbytes;
namespace fs = std::filesystem;

namespace {

// Records each message text before it looks for an answer, so a prompt without a scripted reply
// still shows up in `messages`. Answers are used up from the front, one per call. When none is
// left, a yes-no-cancel question counts as cancelled and anything else as OK, so an unexpected
// save question makes the calling operation stop instead of hanging the test.
class ScriptedUi : public qrv::UiServices {
public:
    int MessageBox(const std::string& text, const std::string&, unsigned flags) override
    {
        messages.push_back(text);
        // The low four bits of the flags hold the button set. Masking them keeps an icon flag such
        // as the question mark from spoiling the comparison.
        if (answers.empty())
            return (flags & 0xF) == qrv::MB_YESNOCANCEL ? qrv::IDCANCEL : qrv::IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<std::string> messages;
    std::deque<int> answers;
};

// The type is noted at the moment of the hint because the container may have changed again before
// the test can look: in SwitchToEmptyType the view hears type 5, yet the container answers 0 right
// after the call.
struct Hint {
    int hint;
    int typeDuringHint;
};

class RecordingView : public ISrcDocView {
public:
    // The pointer is only stored here, not followed, so the fixture may pass the address of a
    // container that is not constructed yet. A view made without a container records -1 as the
    // type.
    explicit RecordingView(CSrcDoc* d = nullptr) : doc(d) {}
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override
    {
        hints.push_back({hint.id, doc ? doc->GetDocumentType() : -1});
        senders.push_back(sender);
        return HintEffect::ReadOnly;
    }
    bool IsPrintPreview() const override { return preview; }
    CSrcDoc* doc;
    bool preview = false;
    std::vector<Hint> hints;
    std::vector<ISrcDocView*> senders;
};

class RecordingFrame : public ISrcDocFrame {
public:
    void CloseRealTimeWindow() override { ++closed; }
    void AddToRecentFileList(const std::string& path) override { recent.push_back(path); }
    // Notes what the container proposed and returns the prepared path. Until a test fills
    // `saveAsAnswer` the result is empty, which the container takes as a cancelled dialog.
    std::string AskSaveAsPath(const std::string& current, int type) override
    {
        asked.emplace_back(current, type);
        return saveAsAnswer;
    }
    void DocumentTitleChanged() override { ++titles; }
    int closed = 0;
    std::vector<std::string> recent;
    std::string saveAsAnswer;
    std::vector<std::pair<std::string, int>> asked;
    int titles = 0;
};

// The state of a command of the document, and running it.
bool enabled(CSrcDoc& doc, int id)
{
    qrv::cmd::CmdUI ui;
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Update(ui);
    // A command counts as enabled only if the container handles the identifier and also leaves it
    // enabled. An unhandled command and a disabled one therefore both give false.
    return doc.OnCmdMsg(id, msg) && ui.enabled;
}
void run(CSrcDoc& doc, int id)
{
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    doc.OnCmdMsg(id, msg);
}

struct TypeCase {
    int type;
    const char* file;
};

// Pairs each document type number with a file name whose extension belongs to it. Some names
// contain spaces, so paths with spaces are covered as well.
const TypeCase kTypes[] = {
    {1, "oven.ovn"}, {2, "line A.ost"}, {3, "layout.ply"}, {4, "powder.prd"},
    {5, "standard.tem"}, {6, "run 12.qrv"}, {7, "band.tolerance"}, {8, "curve.tarvel"},
};

// Member order matters here. The container is declared last and so destroyed first, while the view
// and frame it points to still exist. That is why the fixture never has to remove its own view.
class SrcDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The message service is one pointer for the whole process, so it is set for each test and
        // taken back in TearDown, before the `ui` member it points to goes away.
        qrv::SetUiServices(&ui);
        doc.AddView(&view);
        doc.SetFrame(&frame);
    }
    void TearDown() override { qrv::SetUiServices(nullptr); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    // A small document file written field by field: a name and a long array.
    static Bytes documentBytes(const std::string& name)
    {
        // The order of the two blocks is used by several tests. Cutting bytes off the end damages
        // only the array and leaves the name readable, and a changed name can be compared at the
        // very start of the file. Index 6, the last of the seven zeros, is the value the dew-point
        // case sets to 1.
        return concat({stringBlock(2, 4, name), longBlock(17, 1, {0, 0, 0, 0, 0, 0, 0})});
    }

    TempDir dir;
    ScriptedUi ui;
    RecordingView view{&doc};
    RecordingFrame frame;
    CSrcDoc doc;
};

TEST_F(SrcDocTest, OpensAFileOfEachType)
{
    // One container opens all eight files in turn, each replacing the one before. Nothing is
    // edited in between, so no save question may appear, which the empty message list after the
    // loop confirms.
    for (const auto& t : kTypes) {
        const std::string p = path(t.file);
        writeFile(p, documentBytes(std::string("name of ") + t.file));
        // Emptied for each file, so that the last hint checked below comes from this open and not
        // from the previous one.
        view.hints.clear();
        ASSERT_TRUE(doc.OpenDocumentOfType(p, t.type)) << t.file;
        EXPECT_EQ(doc.GetDocumentType(), t.type);
        ASSERT_NE(doc.GetSubDocument(), nullptr);
        EXPECT_EQ(doc.GetSubDocument()->GetStringValue(2, 4), std::string("name of ") + t.file);
        EXPECT_NE(doc.GetSubDocumentAs(t.type), nullptr);
        EXPECT_EQ(doc.GetPathName(), p);
        EXPECT_EQ(doc.GetSubDocument()->GetPath(), p);
        EXPECT_FALSE(doc.IsModified());
        ASSERT_FALSE(view.hints.empty());
        EXPECT_EQ(view.hints.back().hint, 2);
        EXPECT_EQ(frame.recent.back(), p);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SrcDocTest, TypedGettersAnswerByType)
{
    writeFile(path("band.tolerance"), documentBytes("band"));
    ASSERT_TRUE(doc.OpenDocumentOfType(path("band.tolerance"), 7));
    EXPECT_NE(doc.GetToleranceBandDocument(), nullptr);
    EXPECT_EQ(doc.GetProfileDocument(), nullptr);
    EXPECT_EQ(doc.GetTarvelCurveDocument(), nullptr);
    // A band answers as the profile it derives from.
    EXPECT_EQ(static_cast<CSubDocument*>(doc.GetProfileBasedDocument()), doc.GetSubDocument());

    writeFile(path("p.prd"), documentBytes("paint"));
    ASSERT_TRUE(doc.OpenDocumentOfType(path("p.prd"), 4));
    EXPECT_NE(doc.GetProductDocument(), nullptr);
    EXPECT_EQ(doc.GetProfileBasedDocument(), nullptr);
    EXPECT_EQ(doc.GetOvenDocument(), nullptr);

    // A dew-point profile (information value 6 = 1) has no paint type; asking
    // does not mark it modified.
    writeFile(path("dew.qrv"), concat({stringBlock(2, 4, "dew"), longBlock(17, 1, {0, 0, 0, 0, 0, 0, 1})}));
    ASSERT_TRUE(doc.OpenDocumentOfType(path("dew.qrv"), 6));
    EXPECT_NE(doc.GetProfileDocument(), nullptr);
    EXPECT_EQ(doc.GetProductDocument(), nullptr);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(SrcDocTest, RefusesAFileOfAnotherTypeWithItsPath)
{
    const std::string p = path("layout.ply");
    writeFile(p, documentBytes("layout"));
    // The same bytes open without complaint as type 6 when the file is named .qrv, so here it is
    // the extension that makes the container refuse.
    EXPECT_FALSE(doc.OpenDocumentOfType(p, 6));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], p + " is not a document of the expected type or its format is damaged.");
    EXPECT_EQ(doc.GetDocumentType(), 0);
    EXPECT_EQ(doc.GetSubDocument(), nullptr);
    EXPECT_EQ(readFile(p), documentBytes("layout"));
}

TEST_F(SrcDocTest, RefusesMissingAndDamagedFiles)
{
    const std::string missing = path("nothing.qrv");
    EXPECT_FALSE(doc.OpenDocumentOfType(missing, 6));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], missing + " was not found: the file or its folder does not exist.");
    EXPECT_EQ(doc.GetDocumentType(), 0);

    // A block that claims more payload than the file holds: a template is
    // refused, since saving it again would drop what could not be read.
    const std::string damaged = path("cut.tem");
    Bytes bytes = documentBytes("cut");
    // Three bytes are taken from the array block at the end, while its header still announces the
    // full length.
    bytes.resize(bytes.size() - 3);
    writeFile(damaged, bytes);
    EXPECT_FALSE(doc.OpenDocumentOfType(damaged, 5));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.messages[1].find("format is damaged"), std::string::npos);
    EXPECT_EQ(doc.GetDocumentType(), 0);
    EXPECT_EQ(doc.GetSubDocument(), nullptr);

    // A folder is no document.
    fs::create_directory(path("folder.qrv"));
    EXPECT_FALSE(doc.OpenDocumentOfType(path("folder.qrv"), 6));
    EXPECT_EQ(doc.GetSubDocument(), nullptr);
}

// A damaged profile opens as far as it reads, says so, and is never saved over
// its own file.
TEST_F(SrcDocTest, DamagedProfileOpensWithAWarningAndKeepsItsFile)
{
    const std::string damaged = path("cut.qrv");
    Bytes bytes = documentBytes("cut");
    bytes.resize(bytes.size() - 3);
    writeFile(damaged, bytes);
    ASSERT_TRUE(doc.OpenDocumentOfType(damaged, 6));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.messages.back().find("is damaged"), std::string::npos) << ui.messages.back();
    ASSERT_NE(doc.GetSubDocument(), nullptr);
    // The name block lies before the cut, so it was read whole. The same damage in a template,
    // type 5, makes the open fail altogether.
    EXPECT_EQ(doc.GetSubDocument()->GetStringValue(2, 4), "cut");

    doc.GetSubDocument()->SetStringValue(2, 4, "changed");
    // Calling the save directly with the damaged file's own path is refused outright. The Save
    // command avoids this refusal by asking for another name first.
    EXPECT_FALSE(doc.OnSaveDocument(damaged));
    EXPECT_EQ(readFile(damaged), bytes) << "the damaged file stays as it was";
}

// Save and Save As: offered with a document (Save As not for an oven, whose
// file name is fixed); Save writes under the document's path, Save As under
// the path the frame's dialog gives, and a cancelled dialog writes nothing.
TEST_F(SrcDocTest, SaveCommandsWriteWhereTheyShould)
{
    EXPECT_FALSE(enabled(doc, ID_FILE_SAVE));
    EXPECT_FALSE(enabled(doc, ID_FILE_SAVE_AS));
    const std::string p = path("powder.prd");
    writeFile(p, documentBytes("powder"));
    ASSERT_TRUE(doc.OpenDocumentOfType(p, 4));
    EXPECT_TRUE(enabled(doc, ID_FILE_SAVE));
    EXPECT_TRUE(enabled(doc, ID_FILE_SAVE_AS));

    doc.GetSubDocument()->SetStringValue(2, 4, "changed");
    // Opening the document may already have reported titles, so the count is taken here and only
    // its growth during the save is checked.
    const int titles = frame.titles;
    run(doc, ID_FILE_SAVE);
    EXPECT_TRUE(frame.asked.empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_GT(frame.titles, titles) << "the frame's title loses its mark";
    // A second container without view or frame reads the file afresh, so the checks see what is on
    // disk and not what the first container holds in memory.
    CSrcDoc again;
    ASSERT_TRUE(again.OpenDocumentOfType(p, 4));
    EXPECT_EQ(again.GetSubDocument()->GetStringValue(2, 4), "changed");

    doc.GetSubDocument()->SetStringValue(2, 4, "copied");
    run(doc, ID_FILE_SAVE_AS);  // cancelled: the frame answers no path
    ASSERT_EQ(frame.asked.size(), 1u);
    EXPECT_EQ(frame.asked[0], std::make_pair(p, 4));
    // The cancelled Save As must leave the edit pending, because the next Save As writes that same
    // edit to the copy.
    EXPECT_TRUE(doc.IsModified());
    frame.saveAsAnswer = path("copy.prd");
    run(doc, ID_FILE_SAVE_AS);
    EXPECT_EQ(doc.GetPathName(), path("copy.prd"));
    EXPECT_EQ(doc.GetTitle(), "copy.prd");
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(again.OpenDocumentOfType(path("copy.prd"), 4));
    EXPECT_EQ(again.GetSubDocument()->GetStringValue(2, 4), "copied");
    // Save As moved the container to the new path without touching the old file: powder.prd still
    // holds "changed" from the plain save, while copy.prd holds "copied".
    ASSERT_TRUE(again.OpenDocumentOfType(p, 4));
    EXPECT_EQ(again.GetSubDocument()->GetStringValue(2, 4), "changed");

    const std::string oven = path("oven.ovn");
    writeFile(oven, documentBytes("line 1"));
    ASSERT_TRUE(doc.OpenDocumentOfType(oven, 1));
    EXPECT_TRUE(enabled(doc, ID_FILE_SAVE));
    EXPECT_FALSE(enabled(doc, ID_FILE_SAVE_AS));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
}

// Save of a damaged profile asks for a new name: what was read goes to the
// new file, the damaged file stays as it was.
TEST_F(SrcDocTest, SaveOfADamagedProfileAsksForANewName)
{
    const std::string damaged = path("cut.qrv");
    Bytes bytes = documentBytes("cut");
    bytes.resize(bytes.size() - 3);
    writeFile(damaged, bytes);
    ASSERT_TRUE(doc.OpenDocumentOfType(damaged, 6));
    // Opening the damaged file has already shown its warning. Clearing it lets the last check of
    // the test prove that neither Save added a message.
    ui.messages.clear();
    doc.GetSubDocument()->SetStringValue(2, 4, "rescued");
    run(doc, ID_FILE_SAVE);
    ASSERT_EQ(frame.asked.size(), 1u) << "cancelled: nothing written";
    EXPECT_EQ(readFile(damaged), bytes);
    frame.saveAsAnswer = path("whole.qrv");
    // The cancelled attempt did not change the path, so Save asks a second time. Once the new name
    // is accepted, the container belongs to whole.qrv.
    run(doc, ID_FILE_SAVE);
    EXPECT_EQ(frame.asked.size(), 2u);
    EXPECT_EQ(readFile(damaged), bytes) << "the damaged file stays as it was";
    EXPECT_EQ(doc.GetPathName(), path("whole.qrv"));
    CSrcDoc again;
    ASSERT_TRUE(again.OpenDocumentOfType(path("whole.qrv"), 6));
    EXPECT_EQ(again.GetSubDocument()->GetStringValue(2, 4), "rescued");
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
}

TEST_F(SrcDocTest, LongPathsAreCutInThePrompt)
{
    // The name has 244 characters, below the usual limit of 255 for one path component, so the
    // file is simply missing. With the separator, the folder path needs at least 15 characters for
    // the whole to pass 259; at exactly 259 the prompt would still contain the full path.
    const std::string p = path(std::string(240, 'a') + ".qrv");
    EXPECT_FALSE(doc.OpenDocumentOfType(p, 6));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].substr(0, 259), p.substr(0, 259));
    EXPECT_EQ(ui.messages[0].find(p), std::string::npos);
}

TEST_F(SrcDocTest, NewDocumentHasItsPathAndSavesWithoutBackup)
{
    const std::string p = path("new.prd");
    ASSERT_TRUE(doc.NewDocumentOfType(p, 4));
    ASSERT_FALSE(view.hints.empty());
    // Views hear hint 1 for a new document, where opening an existing file gives hint 2.
    EXPECT_EQ(view.hints.back().hint, 1);
    EXPECT_EQ(doc.GetPathName(), p);
    EXPECT_EQ(doc.GetTitle(), "new.prd");
    EXPECT_TRUE(doc.GetSubDocument()->IsNew());

    doc.GetSubDocument()->SetStringValue(2, 4, "Powder 180");
    EXPECT_TRUE(doc.IsModified());  // the sub-document's change marks the container
    ASSERT_TRUE(doc.OnSaveDocument(p));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(fs::exists(p));
    EXPECT_FALSE(fs::exists(p + ".backup"));

    CSrcDoc other;
    ASSERT_TRUE(other.OpenDocumentOfType(p, 4));
    EXPECT_EQ(other.GetSubDocument()->GetStringValue(2, 4), "Powder 180");
}

TEST_F(SrcDocTest, UnknownTypeIsNotReportedAsCreated)
{
    // A failed creation still leaves the requested number in the container. A caller must
    // therefore check the sub-document too, since a type number alone does not prove there is a
    // document.
    EXPECT_FALSE(doc.NewDocumentOfType(path("x.abc"), 9));
    EXPECT_EQ(doc.GetDocumentType(), 9);  // the number stays, with no sub-document
    EXPECT_EQ(doc.GetSubDocument(), nullptr);
    EXPECT_FALSE(doc.HasDocumentType() && doc.GetSubDocument());
    EXPECT_TRUE(view.hints.empty());

    EXPECT_FALSE(doc.CreateSubDocument(0));
    // Opening with an unknown type behaves differently from creating one: the 9 left over from
    // above is gone and the container is blank again.
    EXPECT_FALSE(doc.OpenDocumentOfType(path("x.qrv"), 12));
    EXPECT_EQ(doc.GetDocumentType(), 0);
}

TEST_F(SrcDocTest, SaveOverAnExistingFileKeepsItsModeAndNoBackup)
{
    const std::string p = path("run.qrv");
    writeFile(p, documentBytes("old"));
    ::chmod(p.c_str(), 0640);
    // A stale backup from an earlier failure is replaced, then removed.
    writeFile(p + ".backup", Bytes{1, 2, 3});
    ASSERT_TRUE(doc.OpenDocumentOfType(p, 6));
    doc.GetSubDocument()->SetStringValue(2, 4, "new");
    ASSERT_TRUE(doc.OnSaveDocument(p));
    EXPECT_FALSE(fs::exists(p + ".backup"));
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The mask drops the file-type bits that stat also returns. Mode 0640 is telling because a
    // file newly created under the common umask of 022 would have 0644, so a replacement that
    // forgot to copy the mode would be noticed.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The changed block is saved in its place; reading a profile may add
    // blocks of its own after the ones the file had.
    const Bytes saved = readFile(p);
    const Bytes changed = stringBlock(2, 4, "new");
    ASSERT_GE(saved.size(), changed.size());
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + std::ptrdiff_t(changed.size())), changed);
    // Read through a bare sub-document, so the result does not depend on the container.
    CSubDocument reread;
    ASSERT_TRUE(reread.Open(p, 6));
    EXPECT_EQ(reread.GetStringValue(2, 4), "new");
    // No temporary files are left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(SrcDocTest, UnchangedDocumentSavesByteForByte)
{
    const std::string p = path("same.tem");
    // The byte E9 followed by a plain letter is not valid UTF-8, so a text conversion on the way
    // would change the file. The third block carries raw bytes that must also pass through
    // untouched. A template is used because reading a profile may add blocks, which would rule out
    // an exact comparison.
    const Bytes original = concat({stringBlock(2, 4, "T\xE9mplate"), longBlock(17, 1, {5, -1, 7}),
        block(6, 27, 1, 0x12345678, 0x8001, 9, Bytes{1, 2, 3, 4, 5, 6})});
    writeFile(p, original);
    ASSERT_TRUE(doc.OpenDocumentOfType(p, 5));
    ASSERT_TRUE(doc.OnSaveDocument(p));
    EXPECT_EQ(readFile(p), original);
}

TEST_F(SrcDocTest, FailedWriteKeepsTheOldFile)
{
    const std::string p = path("big.qrv");
    const Bytes old = documentBytes("old contents");
    writeFile(p, old);
    ASSERT_TRUE(doc.OpenDocumentOfType(p, 6));
    // Far more than the 4096 bytes allowed below, so the save is sure to hit the limit after it
    // has begun writing.
    doc.GetSubDocument()->SetStringValue(3, 1, std::string(200000, 'x'));

    // The file size limit makes the write fail part way, for real.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, which lets the process raise it again without special
    // rights. With SIGXFSZ ignored, the write returns an error instead of ending the test program.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and judged after the limit is restored, so that no check or test output
    // runs under it.
    const bool saved_ok = doc.OnSaveDocument(p);
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(saved_ok);
    EXPECT_FALSE(ui.messages.empty());  // the block write failure was shown
    EXPECT_EQ(readFile(p), old);
    EXPECT_FALSE(fs::exists(p + ".backup"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left
    EXPECT_TRUE(doc.IsModified());  // the changes are still unsaved
}

TEST_F(SrcDocTest, SaveIntoAMissingFolderIsReported)
{
    ASSERT_TRUE(doc.NewDocumentOfType(path("x.prd"), 4));
    const std::string p = path("no such folder/x.prd");
    // The document itself is fine and only the target folder is missing, so exactly one message is
    // expected and it has to name the path that was asked for.
    EXPECT_FALSE(doc.OnSaveDocument(p));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find(p), std::string::npos);
    EXPECT_FALSE(fs::exists(p));
}

TEST_F(SrcDocTest, SaveQuestionAnswers)
{
    const std::string p = path("q.prd");
    writeFile(p, documentBytes("before"));

    // Cancel: the document and its changes stay.
    ASSERT_TRUE(doc.OpenDocumentOfType(p, 4));
    doc.GetSubDocument()->SetStringValue(2, 4, "after");
    ui.answers = {qrv::IDCANCEL};
    // False tells the caller to stop what it was about to do. A cancel must also leave the
    // real-time window open, hence the count of 0 below.
    EXPECT_FALSE(doc.PromptSaveModified(true));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Save changes to " + p);
    EXPECT_EQ(doc.GetDocumentType(), 4);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(frame.closed, 0);

    // No: the changes are dropped and the container is blank.
    ui.answers = {qrv::IDNO};
    EXPECT_TRUE(doc.PromptSaveModified(true));
    // Passing true let the container close the real-time window once the question was settled.
    EXPECT_EQ(frame.closed, 1);
    EXPECT_EQ(doc.GetDocumentType(), 0);
    EXPECT_EQ(doc.GetSubDocument(), nullptr);
    EXPECT_EQ(readFile(p), documentBytes("before"));

    // Yes: saved, then blank.
    ASSERT_TRUE(doc.OpenDocumentOfType(p, 4));
    doc.GetSubDocument()->SetStringValue(2, 4, "after");
    ui.answers = {qrv::IDYES};
    EXPECT_TRUE(doc.PromptSaveModified(false));
    // The count is still 1 from the No case above: with false as the argument, the window is left
    // alone even though the container becomes blank.
    EXPECT_EQ(frame.closed, 1);
    EXPECT_EQ(doc.GetSubDocument(), nullptr);
    CSrcDoc other;
    ASSERT_TRUE(other.OpenDocumentOfType(p, 4));
    EXPECT_EQ(other.GetSubDocument()->GetStringValue(2, 4), "after");

    // Not modified: nothing asked, and blank.
    ASSERT_TRUE(doc.OpenDocumentOfType(p, 4));
    const size_t asked = ui.messages.size();
    EXPECT_TRUE(doc.PromptSaveModified(true));
    EXPECT_EQ(ui.messages.size(), asked);
    EXPECT_EQ(doc.GetDocumentType(), 0);
    EXPECT_EQ(doc.GetTitle(), "Untitled");
}

TEST_F(SrcDocTest, OpeningAnotherFileAsksFirst)
{
    writeFile(path("a.prd"), documentBytes("a"));
    writeFile(path("b.prd"), documentBytes("b"));
    ASSERT_TRUE(doc.OpenDocumentOfType(path("a.prd"), 4));
    doc.GetSubDocument()->SetStringValue(2, 4, "changed");
    ui.answers = {qrv::IDCANCEL};
    // A cancelled question makes the open fail as a whole: neither the edited content nor the path
    // may move on to b.prd.
    EXPECT_FALSE(doc.OpenDocumentOfType(path("b.prd"), 4));
    EXPECT_EQ(doc.GetSubDocument()->GetStringValue(2, 4), "changed");
    EXPECT_EQ(doc.GetPathName(), path("a.prd"));
}

TEST_F(SrcDocTest, SwitchToEmptyType)
{
    // Blank: nothing happens.
    EXPECT_FALSE(doc.SwitchToEmptyType(3));
    EXPECT_TRUE(view.hints.empty());

    writeFile(path("l.ply"), documentBytes("layout"));
    ASSERT_TRUE(doc.OpenDocumentOfType(path("l.ply"), 3));
    doc.GetSubDocument()->SetStringValue(2, 4, "edited");

    // Cancelled question: the document and its changes stay.
    ui.answers = {qrv::IDCANCEL};
    // Opening the layout left its own hint in the list, which would hide whether the cancelled
    // switch sent one.
    view.hints.clear();
    EXPECT_FALSE(doc.SwitchToEmptyType(3));
    EXPECT_TRUE(view.hints.empty());
    EXPECT_EQ(doc.GetSubDocument()->GetStringValue(2, 4), "edited");

    // Answered: the views hear hint 3 while the empty document exists; then blank.
    ui.answers = {qrv::IDNO};
    // The document was type 3 and the view sees 5, so the old document is already replaced when
    // the hint goes out. Only afterwards does the container fall back to 0.
    EXPECT_FALSE(doc.SwitchToEmptyType(5));
    ASSERT_EQ(view.hints.size(), 1u);
    EXPECT_EQ(view.hints[0].hint, 3);
    EXPECT_EQ(view.hints[0].typeDuringHint, 5);
    EXPECT_EQ(doc.GetDocumentType(), 0);
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(SrcDocTest, UpdateViewsFromLeavesOutTheSenderUnlessPreview)
{
    RecordingView second, preview;
    preview.preview = true;
    doc.AddView(&second);
    doc.AddView(&preview);
    // The sender is skipped, so after this call the counts are 1 for the fixture's view, 0 for
    // `second` and 1 for `preview`. The next call, sent by the preview, brings them to 2, 1 and 2.
    doc.UpdateViewsFrom(&second, nullptr, 323);
    EXPECT_EQ(view.hints.size(), 1u);
    EXPECT_TRUE(second.hints.empty());
    EXPECT_EQ(preview.hints.size(), 1u);

    doc.UpdateViewsFrom(&preview, nullptr, 323);
    EXPECT_EQ(preview.hints.size(), 2u);  // a print preview hears its own hints
    EXPECT_EQ(second.hints.size(), 1u);
    doc.UpdateViewsFrom(&second, second.Window(), 323);
    EXPECT_EQ(second.hints.size(), 2u);  // the sender lives in the given window
    // These two views are local to the test and end before the fixture's container does. Without
    // removal the container would keep pointers to destroyed objects.
    doc.RemoveView(&second);
    doc.RemoveView(&preview);
}

TEST_F(SrcDocTest, DestroyingAContainerSetsTheMark)
{
    {
        CSrcDoc temporary;
    }
    // The mark belongs to the class and not to an instance, so it can be asked after the container
    // has gone.
    EXPECT_TRUE(CSrcDoc::WasDestroyed());
}

TEST(FileKinds, IndexByExtension)
{
    // Case does not matter, and only the last extension of the last path component counts. A dot
    // in a folder name is ignored, and a name ending in .backup is not taken for a document.
    const std::pair<const char*, int> cases[] = {
        {"C:\\Ovens\\Line 1\\oven.ovn", 0}, {"/data/ovens/line/OVEN.OVN", 0}, {"a.ost", 1}, {"b.PLY", 2},
        {"c.prd", 3}, {"d.tem", 4}, {"e.Tolerance", 5}, {"f.tarvel", 6}, {"g.qrv", 7},
        {"h.txt", -1}, {"noext", -1}, {"dir.qrv/file", -1}, {"x.qrv.backup", -1},
    };
    for (const auto& [p, index] : cases)
        EXPECT_EQ(GetDocumentIndexFromExtension(p), index) << p;
    // Kinds count from 0 in their own order: 0 to 4 are types 1 to 5, then come 7 and 8, and type
    // 6 is last as kind 7. The loop checks that the two conversions undo each other.
    const int types[8] = {1, 2, 3, 4, 5, 7, 8, 6};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(DocumentTypeFromFileKind(i), types[i]);
        EXPECT_EQ(FileKindFromDocumentType(types[i]), i);
    }
    EXPECT_EQ(DocumentExtension(1), "ovn");
    EXPECT_EQ(DocumentExtension(6), "qrv");
    EXPECT_EQ(DocumentExtension(7), "tolerance");
    // The folder number follows neither numbering: type 6 is kind 7 but folder 8, while type 8 is
    // kind 6 and folder 6. Code must not derive one from another by arithmetic.
    EXPECT_EQ(DocumentLibraryFolder(6), 8);
    EXPECT_EQ(DocumentLibraryFolder(8), 6);
    EXPECT_EQ(DocumentLibraryFolder(9), -1);
}

}  // namespace
