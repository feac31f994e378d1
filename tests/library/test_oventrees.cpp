// The oven and oven set-up trees over a small oven library: what they list,
// opening by selection, New and Delete.
#include "libtest.h"

#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "library/oventree.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Gives the first column of the direct children in tree order. Deeper levels are left out, so a
// test asks for them with a call on the child.
QStringList childTexts(QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// Two ovens, one of them with two set-ups, and a folder that is no oven. The tests address rows by
// index: under the root, child 0 is "Cure 2" and child 1 is "Powder".
class OvenTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovens = dir.path() / "Ovens";
        libtest::WriteOven(ovens / "Powder" / "oven.ovn", 3, 2, 1000);
        libtest::WriteOven(ovens / "Cure 2" / "oven.ovn", 2, 1, 500);
        libtest::WriteDocument(ovens / "Powder" / "Fast.ost", 2);
        libtest::WriteDocument(ovens / "Powder" / "Slow.ost", 2);
        fs::create_directories(ovens / "Not an oven");
        libtest::SetLibraryFolder(0, ovens);
    }

    // Makes a view on the shared document and gives it its first update, which fills the tree, so
    // the library must be written before. The caller owns the view, which is destroyed before the
    // document.
    template <class T>
    std::unique_ptr<T> make()
    {
        auto view = std::make_unique<T>(ViewContext{&doc});
        view->OnInitialUpdate();
        return view;
    }

    // Members go in reverse order, so the document is destroyed before the folder that holds its
    // files.
    TempDir dir;
    fs::path ovens;
    libtest::RecordingUi ui;
    CSrcDoc doc;
};

}  // namespace

TEST_F(OvenTreeTest, OvenTreeListsFoldersWithAnOvenFile)
{
    auto view = make<CViewOvenTree>();
    QTreeWidgetItem* root = view->GetRoot();
    EXPECT_EQ(childTexts(root), QStringList({"Cure 2", "Powder"}));
    // Powder has two set-ups on disk, but this tree stops at the ovens.
    EXPECT_EQ(root->child(1)->childCount(), 0);
    EXPECT_TRUE(root->isExpanded());
    root->setExpanded(false);
    EXPECT_TRUE(root->isExpanded());  // the root never collapses
    EXPECT_EQ(view->GetTree()->currentItem(), nullptr);

    view->GetTree()->setCurrentItem(root->child(1));
    EXPECT_EQ(doc.GetDocumentType(), 1);
    EXPECT_EQ(doc.GetPathName(), (ovens / "Powder" / "oven.ovn").string());
    // The root empties the document: the views hear hint 3.
    libtest::CRecordingView other(ViewContext{&doc});
    // The recording view is made just before this step, so a hint 3 from opening the oven cannot
    // count.
    view->GetTree()->setCurrentItem(root);
    EXPECT_TRUE(other.Heard(3));
    EXPECT_TRUE(doc.GetPathName().empty());
}

TEST_F(OvenTreeTest, SetupTreeListsSetupsUnderTheirOvens)
{
    auto view = make<CViewOvenSetupTree>();
    QTreeWidgetItem* powder = view->GetRoot()->child(1);
    EXPECT_EQ(childTexts(powder), QStringList({"Fast", "Slow"}));
    view->GetTree()->setCurrentItem(powder->child(1));
    EXPECT_EQ(doc.GetDocumentType(), 2);
    EXPECT_EQ(doc.GetPathName(), (ovens / "Powder" / "Slow.ost").string());
    ASSERT_NE(doc.GetOvenSetupDocument(), nullptr);
    // Opening a set-up brings its oven along, though just the set-up was selected.
    EXPECT_NE(doc.GetOvenSetupDocument()->GetOvenDocument(), nullptr);
    // Selecting an oven changes nothing.
    view->GetTree()->setCurrentItem(powder);
    EXPECT_EQ(doc.GetPathName(), (ovens / "Powder" / "Slow.ost").string());
}

TEST_F(OvenTreeTest, NewOvenMakesItsFolderAndFileNamedAsTyped)
{
    auto view = make<CViewOvenTree>();
    libtest::TypeNextName("Line 4");
    // NewItem does the whole job: it makes the folder, saves the file, opens it and selects its
    // row. The document is therefore unmodified afterwards.
    ASSERT_TRUE(view->NewItem());
    const fs::path made = ovens / "Line 4" / "oven.ovn";
    ASSERT_TRUE(fs::exists(made));
    EXPECT_EQ(doc.GetPathName(), made.string());
    ASSERT_NE(doc.GetOvenDocument(), nullptr);
    // The file itself is called oven.ovn, so the typed name has to appear in the document and in
    // the tree.
    EXPECT_EQ(doc.GetOvenDocument()->GetName(), "Line 4");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(view->GetTree()->currentItem()->text(0), "Line 4");

    // An existing oven's name creates nothing; a hostile name is refused.
    libtest::TypeNextName("Powder");
    EXPECT_FALSE(view->NewItem());
    libtest::TypeNextName("../Escape");
    EXPECT_FALSE(view->NewItem());
    // "../Escape" taken literally would land beside the Ovens folder, so that is where to look.
    EXPECT_FALSE(fs::exists(dir.path() / "Escape"));
    EXPECT_EQ(childTexts(view->GetRoot()), QStringList({"Cure 2", "Line 4", "Powder"}));
}

TEST_F(OvenTreeTest, NewSetupGoesToTheSelectedOrTheSetupsOven)
{
    auto view = make<CViewOvenSetupTree>();
    QTreeWidgetItem* powder = view->GetRoot()->child(1);
    // With the root selected there is no oven to put the set-up in.
    view->GetTree()->setCurrentItem(view->GetRoot());
    libtest::TypeNextName("Nowhere");
    EXPECT_FALSE(view->NewItem());
    // A set-up is selected here, "Fast", and the new one goes beside it into the Powder folder.
    view->GetTree()->setCurrentItem(powder->child(0));
    libtest::TypeNextName("Medium");
    ASSERT_TRUE(view->NewItem());
    EXPECT_TRUE(fs::exists(ovens / "Powder" / "Medium.ost"));
    EXPECT_EQ(doc.GetPathName(), (ovens / "Powder" / "Medium.ost").string());
    // The item pointer from the start is still used: NewItem adds a row in its sorted place and
    // keeps the oven's item.
    EXPECT_EQ(childTexts(powder), QStringList({"Fast", "Medium", "Slow"}));
    ASSERT_NE(doc.GetOvenSetupDocument(), nullptr);
    EXPECT_EQ(doc.GetOvenSetupDocument()->GetName(), "Medium");
}

TEST_F(OvenTreeTest, AnOvenWithSetupsIsNotDeletedAndNothingIsAsked)
{
    auto view = make<CViewOvenTree>();
    view->GetTree()->setCurrentItem(view->GetRoot()->child(1));
    // Cleared after the selection, so that what is counted below comes from the deletions alone.
    ui.messages.clear();
    view->DeleteSelected();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(fs::exists(ovens / "Powder" / "oven.ovn"));

    // An oven without set-ups goes after Yes, folder and all.
    view->GetTree()->setCurrentItem(view->GetRoot()->child(0));
    // After No the oven stays and remains selected, so the second call asks about the same one.
    ui.answers = {qrv::IDNO};
    view->DeleteSelected();
    EXPECT_TRUE(fs::exists(ovens / "Cure 2" / "oven.ovn"));
    ui.answers = {qrv::IDYES};
    view->DeleteSelected();
    EXPECT_FALSE(fs::exists(ovens / "Cure 2"));
    EXPECT_EQ(childTexts(view->GetRoot()), QStringList({"Powder"}));
    // One question for the No and one for the Yes; the refused deletion of Powder added none. The
    // text names the folder, since that is what goes.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.messages[1].find((ovens / "Cure 2").string()), std::string::npos);
}

TEST_F(OvenTreeTest, DeletingASetupAsksWithItsPath)
{
    auto view = make<CViewOvenSetupTree>();
    QTreeWidgetItem* powder = view->GetRoot()->child(1);
    view->GetTree()->setCurrentItem(powder);
    // In this tree an oven row is there to hold its set-ups and cannot be deleted.
    EXPECT_FALSE(view->CanDelete());
    view->GetTree()->setCurrentItem(powder->child(0));
    EXPECT_TRUE(view->CanDelete());
    ui.answers = {qrv::IDYES};
    view->DeleteSelected();
    EXPECT_FALSE(fs::exists(ovens / "Powder" / "Fast.ost"));
    EXPECT_EQ(childTexts(powder), QStringList({"Slow"}));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.messages.back().find("Fast.ost"), std::string::npos);
}

TEST_F(OvenTreeTest, ALaterInitialUpdateSelectsTheDocumentsFile)
{
    auto view = make<CViewOvenSetupTree>();
    // The view was filled while the document had no path. The second update has to find the row
    // that belongs to the path set in between.
    doc.SetPathName((ovens / "Powder" / "Slow.ost").string(), false);
    view->OnInitialUpdate();
    ASSERT_NE(view->GetTree()->currentItem(), nullptr);
    EXPECT_EQ(view->GetTree()->currentItem()->text(0), "Slow");
    EXPECT_EQ(doc.GetDocumentType(), 2);
}
