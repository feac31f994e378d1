// The library browser over a small probe-layout library on disk: listing and
// order, New, opening by selection, refreshing, deleting to the trash, moving
// and copying, renaming, and names that are refused.
#include "libtest.h"

#include "data/probedocument.h"
#include "library/filetree.h"
#include "library/treebar.h"
#include "library/probesetup.h"
#include "tests/support/tempdir.h"

#include <QFileInfo>

#include <fstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using libtest::RecordingUi;

namespace {

// Goes through the narrow string, which fromStdString decodes as UTF-8, so that paths built with
// std::filesystem can be compared with the QString paths and texts of the tree.
QString qs(const fs::path& p) { return QString::fromStdString(p.string()); }

// Reads column 0 of the direct children in display order. Comparing the whole list therefore
// checks the order and also that no unexpected item is present; grandchildren are not visited.
QStringList childTexts(QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a test that compares contents should also know that the file exists.
std::string contentOf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a fresh library on disk with two folders and three layout files at its top, a
// browser view on it, and a recording view on the same document. Tests act through the tree or the
// view and then check three places: the disk, the document and the messages collected by ui.
class BrowserTest : public ::testing::Test {
protected:
    // The files and the library folder are in place before OnInitialUpdate, because the tests read
    // the root's children straight away, without a refresh.
    void SetUp() override
    {
        lib = dir.path() / "Probe Layouts";
        // The names carry the cases: 10 against 2 for natural order, a lower-case name against
        // upper-case ones, the same file name at the top and in Alpha for collisions, and a folder
        // whose name has a dot.
        for (const char* name : {"Line 10.ply", "Line 2.ply", "a__b__c.ply", "Alpha/Line 2.ply", "Batch.old/x.ply"})
            libtest::WriteDocument(lib / name, 3);
        // Neither this file nor the hidden one may appear in the tree; the listing test and the
        // count of five children rely on that.
        libtest::Touch(lib / "notes.txt");
        libtest::Touch(lib / ".hidden.ply");
        libtest::SetLibraryFolder(1, lib);
        view = std::make_unique<CViewProbesDir>(ViewContext{&doc});
        // Shares the document with the browser, so it hears the hints that opening and emptying
        // the document send to the views.
        recorder = std::make_unique<libtest::CRecordingView>(ViewContext{&doc});
        view->OnInitialUpdate();
        tree = view->GetTree();
        root = tree->topLevelItem(0);
    }

    // More than a lookup: it makes the item current, with the same effect as a user's selection. A
    // file is opened in doc and a folder empties doc, so the order of item() calls within a test
    // matters. The name is relative to the library and uses forward slashes.
    QTreeWidgetItem* item(const QString& name)
    {
        return tree->SelectPath(qs(lib) + "/" + name, false);
    }

    // Members are destroyed from the last to the first, so both views go before doc, and doc
    // before ui and the folder. Destroying the browser can still ask to save, which needs the
    // document, the answers and the files.
    TempDir dir;
    fs::path lib;
    RecordingUi ui;
    CSrcDoc doc;
    std::unique_ptr<CViewProbesDir> view;
    std::unique_ptr<libtest::CRecordingView> recorder;
    CTreeFileCtrl* tree = nullptr;
    QTreeWidgetItem* root = nullptr;
};

}  // namespace

TEST_F(BrowserTest, ListsFoldersFirstThenLibraryFilesInNaturalOrder)
{
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), qs(lib));
    EXPECT_EQ(childTexts(root), QStringList({"Alpha", "Batch.old", "a__b__c.ply", "Line 2.ply", "Line 10.ply"}));
    EXPECT_EQ(tree->currentItem(), root);
    EXPECT_FALSE(doc.HasDocumentType());  // the root of a blank document opens nothing

    // A subfolder is read when it is first expanded.
    QTreeWidgetItem* batch = root->child(1);
    EXPECT_EQ(batch->childCount(), 0);
    batch->setExpanded(true);
    EXPECT_EQ(childTexts(batch), QStringList({"x.ply"}));
}

TEST_F(BrowserTest, SelectingAFileOpensItAndAFolderLeavesAnEmptyDocumentOfTheType)
{
    item("Line 2.ply");
    EXPECT_EQ(doc.GetDocumentType(), 3);
    EXPECT_EQ(doc.GetPathName(), (lib / "Line 2.ply").string());
    // Hint 2 is what the views hear when a document is opened; the refresh test uses its absence
    // as proof that nothing was opened again.
    EXPECT_TRUE(recorder->Heard(2));

    // A folder empties the document: the views hear hint 3.
    item("Alpha");
    EXPECT_TRUE(recorder->Heard(3));
    EXPECT_TRUE(doc.GetPathName().empty());
}

TEST_F(BrowserTest, NewCreatesSavesAndSelectsTheDocument)
{
    item("Alpha")->setExpanded(true);
    item("Alpha/Line 2.ply");  // a file: New goes to its folder
    // The name is prepared before the call, because the prompt is answered while NewFile is still
    // running.
    libtest::TypeNextName("x");
    ASSERT_TRUE(view->NewFile());
    const fs::path made = lib / "Alpha" / "x.ply";
    ASSERT_TRUE(fs::exists(made));
    // A size above zero shows that the new document was really written, not just an empty file
    // created; the cleared modified flag below agrees with that.
    EXPECT_GT(fs::file_size(made), 0u);
    EXPECT_EQ(doc.GetPathName(), made.string());
    EXPECT_EQ(doc.GetDocumentType(), 3);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(tree->GetItemPath(tree->currentItem()), qs(made));
    EXPECT_EQ(tree->currentItem()->parent()->child(0), tree->currentItem());  // first until the next refresh

    // The same name again creates nothing and leaves the file as it is.
    const std::string before = contentOf(made);
    item("Alpha/x.ply");
    libtest::TypeNextName("x");
    EXPECT_FALSE(view->NewFile());
    EXPECT_EQ(contentOf(made), before);
}

TEST_F(BrowserTest, NewAsksToSaveTheOpenDocumentAndCancelCreatesNothing)
{
    item("Line 2.ply");
    ASSERT_NE(doc.GetProbeDocument(), nullptr);
    // Any changed value will do; it marks the document as modified, which is what makes NewFile
    // ask.
    doc.GetProbeDocument()->SetLayoutValue(6, 9);
    ASSERT_TRUE(doc.IsModified());
    ui.answers = {qrv::IDCANCEL};
    libtest::TypeNextName("y");
    EXPECT_FALSE(view->NewFile());
    EXPECT_FALSE(fs::exists(lib / "y.ply"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("Line 2.ply"), std::string::npos);
    EXPECT_EQ(doc.GetPathName(), (lib / "Line 2.ply").string());
    EXPECT_TRUE(doc.IsModified());  // the edit is still there
}

TEST_F(BrowserTest, AHostileNameIsRefusedAndNothingIsCreated)
{
    // The names try a step to the parent, a subfolder, a backslash path and a control character.
    // The hex escape ends before 'v', which is no hex digit, so the last name holds byte 1 between
    // "e" and "vil".
    for (const char* name : {"../evil", "sub/evil", "..\\evil", "e\x01vil"}) {
        ui.messages.clear();
        libtest::TypeNextName(QString::fromLatin1(name));
        EXPECT_FALSE(view->NewFile()) << name;
        ASSERT_EQ(ui.messages.size(), 1u) << name;
        EXPECT_NE(ui.messages[0].find("is not valid"), std::string::npos) << ui.messages[0];
    }
    // The selection is the library root, so "../evil" would have landed in its parent folder, dir.
    EXPECT_FALSE(fs::exists(dir.path() / "evil.ply"));
    EXPECT_FALSE(fs::exists(lib / "sub"));
    EXPECT_EQ(root->childCount(), 5);

    // A new folder with such a name is refused the same way.
    ui.messages.clear();
    libtest::TypeNextName("../evil");
    EXPECT_FALSE(view->NewFolder());
    EXPECT_FALSE(fs::exists(dir.path() / "evil"));
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(BrowserTest, NewFolderIsMadeUnderTheSelectedFolder)
{
    // With a file selected, the new folder goes beside that file, here directly under the root.
    item("Line 2.ply");
    libtest::TypeNextName("Line 3");
    ASSERT_TRUE(view->NewFolder());
    EXPECT_TRUE(fs::is_directory(lib / "Line 3"));
    EXPECT_NE(tree->FindSibling(root, "Line 3"), nullptr);
}

TEST_F(BrowserTest, NewFolderKeepsTheOpenDocumentAndItsEdits)
{
    item("Line 2.ply");
    ASSERT_NE(doc.GetProbeDocument(), nullptr);
    doc.GetProbeDocument()->SetLayoutValue(6, 9);
    ASSERT_TRUE(doc.IsModified());
    libtest::TypeNextName("Archive 2");
    ASSERT_TRUE(view->NewFolder());
    EXPECT_TRUE(fs::is_directory(lib / "Archive 2"));
    // Unlike NewFile, NewFolder does not replace the open document, so a modified one raises no
    // save question.
    EXPECT_TRUE(ui.messages.empty()) << "nothing to ask: the document stays open";
    EXPECT_EQ(doc.GetPathName(), (lib / "Line 2.ply").string());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetProbeDocument()->GetLayoutValue(6), 9);
}

TEST_F(BrowserTest, DeleteMovesTheFileToTheTrashAndTheItemGoesOnlyThen)
{
    const fs::path trash = libtest::ProgramFolder() / "data" / "Trash" / "files";
    QTreeWidgetItem* line10 = item("Line 10.ply");
    // The second argument chooses the way: false moves to the trash without a question, true
    // deletes for good after one.
    ASSERT_TRUE(tree->Delete(line10, false));
    EXPECT_FALSE(fs::exists(lib / "Line 10.ply"));
    EXPECT_TRUE(fs::exists(trash / "Line 10.ply"));
    EXPECT_EQ(tree->FindSibling(root, "Line 10.ply"), nullptr);
    EXPECT_TRUE(ui.messages.empty());

    // A file that cannot be deleted (here: gone behind the tree's back) keeps
    // its item, and the failure is said.
    QTreeWidgetItem* abc = item("a__b__c.ply");
    fs::remove(lib / "a__b__c.ply");
    EXPECT_FALSE(tree->Delete(abc, false));
    EXPECT_NE(tree->FindSibling(root, "a__b__c.ply"), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("a__b__c.ply"), std::string::npos);
}

TEST_F(BrowserTest, DeletingForGoodAsksFirst)
{
    const fs::path trash = libtest::ProgramFolder() / "data" / "Trash" / "files";
    // Each answer serves one question. Refusing must leave the folder's content alone, and
    // accepting must not leave a copy in the trash.
    ui.answers = {qrv::IDNO};
    EXPECT_FALSE(tree->Delete(item("Alpha"), true));
    EXPECT_TRUE(fs::exists(lib / "Alpha" / "Line 2.ply"));
    ui.answers = {qrv::IDYES};
    EXPECT_TRUE(tree->Delete(item("Alpha"), true));
    EXPECT_FALSE(fs::exists(lib / "Alpha"));
    EXPECT_FALSE(fs::exists(trash / "Alpha"));
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(BrowserTest, MovesAndCopiesNeverReplaceAFile)
{
    QTreeWidgetItem* alpha = item("Alpha");
    alpha->setExpanded(true);
    const std::string inAlpha = contentOf(lib / "Alpha" / "Line 2.ply");
    EXPECT_FALSE(tree->MoveOrCopy(item("Line 2.ply"), alpha, false));
    EXPECT_FALSE(tree->MoveOrCopy(item("Line 2.ply"), alpha, true));
    EXPECT_TRUE(fs::exists(lib / "Line 2.ply"));
    EXPECT_EQ(contentOf(lib / "Alpha" / "Line 2.ply"), inAlpha);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.messages[0].find("already exists"), std::string::npos);

    // A move goes into the drop folder, a copy keeps the original.
    ASSERT_TRUE(tree->MoveOrCopy(item("Line 10.ply"), item("Alpha/Line 2.ply"), false));
    EXPECT_FALSE(fs::exists(lib / "Line 10.ply"));
    EXPECT_TRUE(fs::exists(lib / "Alpha" / "Line 10.ply"));
    EXPECT_EQ(tree->GetItemPath(tree->currentItem()), qs(lib / "Alpha" / "Line 10.ply"));
    EXPECT_EQ(tree->FindSibling(root, "Line 10.ply"), nullptr);
    ASSERT_TRUE(tree->MoveOrCopy(item("Batch.old"), alpha, true));
    EXPECT_TRUE(fs::exists(lib / "Batch.old" / "x.ply"));
    EXPECT_TRUE(fs::exists(lib / "Alpha" / "Batch.old" / "x.ply"));
}

TEST_F(BrowserTest, DropsIntoTheDraggedFolderOrItsOwnFolderAreRefused)
{
    QTreeWidgetItem* batch = item("Batch.old");
    batch->setExpanded(true);
    QTreeWidgetItem* inside = item("Batch.old/x.ply");
    // DropFolder returns the folder item that would receive the drop, or null when the drop is
    // refused.
    EXPECT_EQ(tree->DropFolder(batch, inside), nullptr);       // its own branch
    EXPECT_EQ(tree->DropFolder(batch, item("Line 2.ply")), nullptr);  // where it already is
    EXPECT_EQ(tree->DropFolder(inside, item("Line 2.ply")), root);
    EXPECT_EQ(tree->DropFolder(item("Line 2.ply"), item("Alpha")), item("Alpha"));
    EXPECT_FALSE(tree->MoveOrCopy(batch, inside, false));
    EXPECT_TRUE(fs::exists(lib / "Batch.old" / "x.ply"));
}

TEST_F(BrowserTest, RefreshHintsRebuildTheTreeWithoutOpeningAgain)
{
    item("Line 2.ply");
    // Forgets the hint 2 from the selection above, so that the check below sees only what the
    // refreshes cause.
    recorder->hints.clear();
    libtest::WriteDocument(lib / "Line 1.ply", 3);
    for (int hint : {5, 194}) {
        view->OnUpdate(nullptr, hint);
        EXPECT_EQ(tree->GetItemPath(tree->currentItem()), qs(lib / "Line 2.ply"));
    }
    // The root is fetched again because a rebuild may replace the items, and the fixture's root
    // pointer would then be stale.
    EXPECT_NE(tree->FindSibling(tree->topLevelItem(0), "Line 1.ply"), nullptr);
    EXPECT_FALSE(recorder->Heard(2));
    libtest::WriteDocument(lib / "Line 0.ply", 3);
    // Hint 2 announces an opened document and must not rebuild the tree, so a file added just
    // before stays unlisted.
    view->OnUpdate(nullptr, 2);
    EXPECT_EQ(tree->FindSibling(tree->topLevelItem(0), "Line 0.ply"), nullptr);
}

TEST_F(BrowserTest, DeleteIsEnabledOnlyForAFileAndCloneNever)
{
    // Asks for the command's state without running it. A command that nobody handles counts as
    // disabled.
    auto enabled = [&](int id) {
        qrv::cmd::CmdUI state;
        auto msg = qrv::cmd::CmdMsg::Update(state);
        view->OnCmdMsg(id, msg);
        return state.handled && state.enabled;
    };
    item("Alpha");
    EXPECT_FALSE(enabled(CViewDirectoryTree::ID_BUTTON_DELETE));
    item("Line 2.ply");
    EXPECT_TRUE(enabled(CViewDirectoryTree::ID_BUTTON_DELETE));
    EXPECT_TRUE(enabled(CViewDirectoryTree::ID_TOOL_DELETE));
    EXPECT_FALSE(enabled(CViewDirectoryTree::ID_BUTTON_CLONE));
    EXPECT_TRUE(enabled(CViewDirectoryTree::ID_BUTTON_NEW));
}

TEST_F(BrowserTest, TheCompactBarComesBackForTheSameMode)
{
    EXPECT_FALSE(view->GetBar()->IsCompact());
    view->GetBar()->SetCompact(true);
    // The old view goes before the new one is made. tree and root came from the old view, so the
    // rest of this test uses only view.
    view.reset();
    view = std::make_unique<CViewProbesDir>(ViewContext{&doc});
    EXPECT_TRUE(view->GetBar()->IsCompact());
    // The choice outlives the view, so it is set back for whatever runs next.
    view->GetBar()->SetCompact(false);
}

TEST_F(BrowserTest, LeavingTheBrowserOffersToSaveAndLeavesTheDocumentBlank)
{
    item("Line 2.ply");
    doc.GetProbeDocument()->SetLayoutValue(6, 7);
    ui.answers = {qrv::IDYES};
    // Destroying the view is what leaves the browser here: it asks to save, takes the prepared Yes
    // and blanks the document.
    view.reset();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_FALSE(doc.HasDocumentType());
    // A second document reads the file from disk, which proves the edit was saved and not merely
    // kept in memory.
    CSrcDoc check;
    ASSERT_TRUE(check.OpenDocumentOfType((lib / "Line 2.ply").string(), 3));
    EXPECT_EQ(check.GetProbeDocument()->GetLayoutValue(6), 7);
}

TEST(FileTree, RenamingAProfileKeepsItsBaseNameAsPrefix)
{
    TempDir dir;
    RecordingUi ui;
    libtest::Touch(dir / "1234-5.qrv");
    libtest::Touch(dir / "1234-5__Taken.qrv");
    CTreeFileCtrl tree(nullptr);
    tree.SetExtension("qrv");
    tree.SetRootFolder(qs(dir.path()));
    QTreeWidgetItem* run = tree.SelectPath(qs(dir / "1234-5.qrv"), false);
    ASSERT_NE(run, nullptr);

    EXPECT_EQ(tree.BeginLabelEdit(run), "1234-5");
    ASSERT_TRUE(tree.RenameTo(run, "Line 2"));
    EXPECT_TRUE(fs::exists(dir / "1234-5__Line 2.qrv"));
    EXPECT_EQ(run->text(0), "1234-5__Line 2.qrv");
    EXPECT_EQ(tree.BeginLabelEdit(run), "Line 2");
    ASSERT_TRUE(tree.RenameTo(run, "Line 3"));
    EXPECT_TRUE(fs::exists(dir / "1234-5__Line 3.qrv"));

    // The unchanged name does nothing; a taken name or a hostile one is refused.
    tree.BeginLabelEdit(run);
    // False without a message means there was nothing to do; the refusals below return false as
    // well but each say why.
    EXPECT_FALSE(tree.RenameTo(run, "Line 3"));
    EXPECT_TRUE(ui.messages.empty());
    // "Taken" becomes "1234-5__Taken.qrv", which exists already; "../up" is refused as a name. The
    // messages are checked below in this order.
    for (const char* typed : {"Taken", "../up"}) {
        tree.BeginLabelEdit(run);
        EXPECT_FALSE(tree.RenameTo(run, typed)) << typed;
    }
    EXPECT_TRUE(fs::exists(dir / "1234-5__Line 3.qrv"));
    EXPECT_TRUE(fs::exists(dir / "1234-5__Taken.qrv"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "1234-5__up.qrv"));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.messages[0].find("already exists"), std::string::npos);
    EXPECT_NE(ui.messages[1].find("is not valid"), std::string::npos);

    // Other libraries rename the shown name only; the root cannot be renamed.
    EXPECT_FALSE(tree.Rename(tree.topLevelItem(0)));
}
