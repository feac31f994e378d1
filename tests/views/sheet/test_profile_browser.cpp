// The profiles mode's browser over a small profiles folder on disk: listed
// and sorted as every library browser lists, a profile opened by selecting
// it or by its path, New asking for a download, and the command states.
#include "tests/library/libtest.h"

#include "data/profiledocument.h"
#include "library/filetree.h"
#include "platform/cmd/cmdrouter.h"
#include "tests/support/tempdir.h"
#include "tests/views/sheet/sheettest.h"
#include "views/profile/profiledirectory.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

QString qs(const fs::path& p) { return QString::fromStdString(p.string()); }

QStringList childTexts(QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

void writeProfile(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    CProfileDocument profile;
    sheettest::buildProfile(profile, 60);
    ASSERT_TRUE(profile.SaveAs(path.string()));
}

// Records the commands the browser sends along the router.
class CommandRecorder : public qrv::cmd::CmdTarget {
public:
    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override
    {
        if (!msg.IsUpdate())
            ran.push_back(id);
        return true;
    }
    std::vector<int> ran;
};

class ProfileBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib = dir.path() / "Profiles";
        for (const char* name : {"10234-17__Powder panels.qrv", "Batch 10.qrv", "Batch 2.qrv", "Old runs/x.qrv"})
            writeProfile(lib / name);
        libtest::Touch(lib / "notes.txt");
        libtest::Touch(lib / "Batch 3.qrv.bak");
        libtest::SetLibraryFolder(8, lib);
        router.AddFrame(&app, qrv::cmd::CmdRouter::FrameKind::Main);
    }
    void make()
    {
        view = std::make_unique<CViewProfileDirectory>(ViewContext{&doc, nullptr, &router});
        recorder = std::make_unique<libtest::CRecordingView>(ViewContext{&doc});
        view->OnInitialUpdate();
        tree = view->GetTree();
        root = tree->topLevelItem(0);
    }
    QTreeWidgetItem* item(const QString& name) { return tree->SelectPath(qs(lib) + "/" + name, false); }

    TempDir dir;
    fs::path lib;
    libtest::RecordingUi ui;
    CSrcDoc doc;
    qrv::cmd::CmdRouter router;
    CommandRecorder app;
    std::unique_ptr<CViewProfileDirectory> view;
    std::unique_ptr<libtest::CRecordingView> recorder;
    CTreeFileCtrl* tree = nullptr;
    QTreeWidgetItem* root = nullptr;
};

}  // namespace

TEST_F(ProfileBrowserTest, ListsTheProfilesFolderFoldersFirstInNaturalOrder)
{
    make();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(view->GetLibraryKind(), 6);
    EXPECT_EQ(view->GetRootFolder(), qs(lib) + "/");
    EXPECT_EQ(view->GetExtension(), "qrv");
    EXPECT_EQ(root->text(0), qs(lib));
    // Files sort by the shown part of their names: a downloaded run's
    // "<serial>-<batch>__" prefix does not count.
    EXPECT_EQ(childTexts(root),
              QStringList({"Old runs", "Batch 2.qrv", "Batch 10.qrv", "10234-17__Powder panels.qrv"}));
    EXPECT_FALSE(doc.HasDocumentType());
}

TEST_F(ProfileBrowserTest, SelectingAProfileOpensItWithoutMarkingItModified)
{
    make();
    item("Batch 2.qrv");
    ASSERT_NE(doc.GetProfileDocument(), nullptr);
    EXPECT_EQ(doc.GetDocumentType(), 6);
    EXPECT_EQ(doc.GetPathName(), (lib / "Batch 2.qrv").string());
    EXPECT_EQ(doc.GetProfileDocument()->GetSampleCount(), 60);
    EXPECT_TRUE(recorder->Heard(2));
    EXPECT_FALSE(doc.IsModified());
    // A hint other than 5 and 194 leaves the tree and the document alone.
    recorder->hints.clear();
    doc.UpdateAllViews(nullptr, 2);
    EXPECT_EQ(tree->GetItemPath(tree->currentItem()), qs(lib / "Batch 2.qrv"));
    EXPECT_EQ(recorder->hints.size(), 1u);
    // A profile written into the folder shows after hint 194, the open one stays.
    writeProfile(lib / "Batch 1.qrv");
    doc.UpdateAllViews(nullptr, 194);
    root = tree->topLevelItem(0);  // rebuilt
    EXPECT_EQ(childTexts(root).indexOf("Batch 1.qrv"), 1);
    EXPECT_EQ(tree->GetItemPath(tree->currentItem()), qs(lib / "Batch 2.qrv"));
    EXPECT_EQ(doc.GetPathName(), (lib / "Batch 2.qrv").string());
}

TEST_F(ProfileBrowserTest, APathSetButNotReadIsOpenedAsAProfile)
{
    // As the application opens a file: the path first, then the initial update.
    const fs::path path = lib / "Old runs" / "x.qrv";
    doc.SetPathName(path.string(), false);
    ASSERT_TRUE(doc.IsPathPending());
    make();
    ASSERT_NE(doc.GetProfileDocument(), nullptr);
    EXPECT_FALSE(doc.IsPathPending());
    EXPECT_EQ(tree->GetItemPath(tree->currentItem()), qs(path));
    // A later initial update only re-selects the document's file.
    view->OnInitialUpdate();
    EXPECT_EQ(tree->GetItemPath(tree->currentItem()), qs(path));
    EXPECT_EQ(doc.GetPathName(), path.string());
}

TEST_F(ProfileBrowserTest, NewAsksForADownloadAndTheProfileCommandsAreAlwaysEnabled)
{
    make();
    for (int id : {int(ID_PROFILE_NEW_BAR), int(ID_PROFILE_NEW)}) {
        app.ran.clear();
        auto msg = qrv::cmd::CmdMsg::Execute();
        EXPECT_TRUE(view->OnCmdMsg(id, msg));
        EXPECT_EQ(app.ran, std::vector<int>{ID_DOWNLOAD_ALL}) << id;
    }
    // No file was made by New.
    EXPECT_EQ(childTexts(root).size(), 4);
    for (int id = 32950; id <= 32954; ++id) {
        qrv::cmd::CmdUI state;
        auto msg = qrv::cmd::CmdMsg::Update(state);
        EXPECT_TRUE(view->OnCmdMsg(id, msg));
        EXPECT_TRUE(state.handled && state.enabled) << id;
    }
    // Delete follows the base: only with a file selected.
    qrv::cmd::CmdUI del;
    auto msg = qrv::cmd::CmdMsg::Update(del);
    item("Old runs");
    view->OnCmdMsg(CViewDirectoryTree::ID_TOOL_DELETE, msg);
    EXPECT_FALSE(del.enabled);
    // Import acts on the selected folder, or the folder of the selected file.
    EXPECT_EQ(view->GetTargetFolder(), qs(lib / "Old runs") + "/");
    item("Batch 10.qrv");
    EXPECT_EQ(view->GetTargetFolder(), qs(lib) + "/");
}
