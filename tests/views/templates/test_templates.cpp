// The templates mode: a template made in the editor saves and reopens equal,
// the results page edits the columns in place, the Template dialog copies
// exactly the ticked parts into a profile, and looking at a template marks
// nothing modified.
#include "tests/views/templates/templatetest.h"

#include "data/profiledocument.h"
#include "data/templatedocument.h"
#include "data/uiservices.h"
#include "settings/settings.h"
#include "ui/common/editlist.h"
#include "views/pages/columndlg.h"
#include "views/profile/collectiondetails.h"
#include "views/templates/templatedlg.h"
#include "views/templates/templateview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

using namespace templatetest;

namespace {

// Stands in for the program's message boxes. The constructor installs the object as the global UI
// services and the destructor sets them to null, not to what was there before, so instances must
// not be nested.
class RecordingUi : public qrv::UiServices {
public:
    RecordingUi() { qrv::SetUiServices(this); }
    ~RecordingUi() override { qrv::SetUiServices(nullptr); }
    int MessageBox(const std::string& text, const std::string&, unsigned) override
    {
        // The text alone is recorded; title and button flags are dropped. The answer is OK at
        // once, so code that waits for the user goes on.
        messages.push_back(text);
        return qrv::IDOK;
    }
    std::vector<std::string> messages;
};

// Sends one command the way a menu or toolbar would, through OnCmdMsg, so the page's own routing
// is tested too. The result is dropped; callers look at what the command changed.
void execute(qrv::cmd::CmdTarget& target, int id)
{
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    target.OnCmdMsg(id, msg);
}

// Base of the editor tests: one document that the views are built on. It outlives them, because a
// view is either a local of the test body or a member of a derived fixture, and both are destroyed
// before the members of this class.
class TemplateEditor : public Libraries {
protected:
    // Asks the document anew on each call, so it is usable only after a template has been made or
    // opened in it.
    CTemplateDocument* tpl() { return doc.GetTemplateDocument(); }
    template <class Page>
    Page* page(CTemplateScrollView& view, int index)
    {
        // The page is activated before it is fetched, so its controls are in the state a user
        // would find. A page of another type at this index gives null from the cast, which callers
        // catch with an assertion.
        view.GetSheet()->SetActivePage(index);
        return dynamic_cast<Page*>(view.GetSheet()->GetPage(index));
    }
    CSrcDoc doc;
};

// Fills the four pages through their controls only, saves, and reads the file into a second
// document. Setters of the template are not called, so a control that fails to reach the document
// shows up as a wrong value after reopening.
TEST_F(TemplateEditor, ATemplateMadeInTheEditorSavesAndReopensEqual)
{
    const std::string path = (root / "templates" / "Powder.tem").string();
    ASSERT_TRUE(doc.NewDocumentOfType(path, kDocTemplate));
    CTemplateScrollView view(ViewContext{&doc});
    // The view gets its update before a page is fetched; each test here that builds a view keeps
    // this order.
    view.OnUpdate(nullptr, 2);

    // Links: the oven with its one set-up, a paint type inside its library.
    auto* links = page<CTemplateLinksPage>(view, 0);
    ASSERT_TRUE(links);
    QComboBox* oven = links->OvenCombo();
    ASSERT_EQ(oven->count(), 1);
    // Setting the index from code does not raise activated, which Qt keeps for a choice by the
    // user. It is therefore emitted by hand in the next step; without it the page would not hear
    // of the choice.
    oven->setCurrentIndex(0);
    emit oven->activated(0);
    EXPECT_FALSE(links->SetupCombo()->isEnabled());  // one set-up: linked at once
    // The chooser replaces the file dialog and returns a full path inside the paint library. The
    // link must be stored relative to that library: root/paints/Epoxy.prd is expected back as
    // $3$Epoxy.prd.
    SetLinkFileChooser([this](QWidget*, const LinkFileRequest&) {
        return QString::fromStdString((root / "paints" / "Epoxy.prd").string());
    });
    links->BrowseLink(1);
    // The chooser is global and captures this fixture, so it is removed before the fixture goes
    // away.
    SetLinkFileChooser(nullptr);

    // Overlay: two reference profiles, one tolerance band.
    auto* overlay = page<CTemplateOveralPage>(view, 1);
    ASSERT_TRUE(overlay);
    // Typed into the in-place editor, its file dialog cancelled.
    CEditList::SetFileChooser([](CEditList&, std::string&) { return false; });
    // Runs one entry through the list's in-place editor: New opens it, EndEdit commits the text.
    // The assertion inside leaves only the lambda, so after a failure there the test itself
    // carries on.
    const auto typeEntry = [overlay](const char* text) {
        execute(*overlay, CTemplateOveralPage::ID_OVERLAY_NEW);
        ASSERT_TRUE(overlay->FileList()->IsEditing());
        overlay->FileList()->Editor()->setText(text);
        overlay->FileList()->EndEdit();
    };
    // Both are typed before the type is changed and belong to overlay list 0. The band typed after
    // the switch to index 2 belongs to list 2, and list 1 must stay empty.
    const char* refs[] = {"$5$run1.qrv", "$5$run2.qrv"};
    for (const char* ref : refs)
        typeEntry(ref);
    overlay->TypeCombo()->setCurrentIndex(2);
    typeEntry("$7$band.tolerance");
    CEditList::SetFileChooser(nullptr);

    // Results: three columns, the second of another kind with its own title.
    auto* results = page<CTemplateResultsPage>(view, 2);
    ASSERT_TRUE(results);
    for (int i = 0; i < 3; ++i)
        AddColumnOfKind(*results, 0);
    // The fields beside the list edit the current column, so the row is chosen before kind and
    // title are touched.
    results->ColumnList()->setCurrentRow(1);
    QComboBox* kind = results->Fields()->KindList();
    // The kind comes before the title, because a new kind puts the title back to its default. In
    // the other order "Mean" would be lost and "$$" stored.
    kind->setCurrentIndex(4);
    emit kind->activated(4);
    // setText does not raise textEdited, so the signal of a typing user is emitted after it.
    results->Fields()->TitleEdit()->setText("Mean");
    emit results->Fields()->TitleEdit()->textEdited("Mean");

    // Notes.
    auto* notes = page<CTemplateNotesPage>(view, 3);
    ASSERT_TRUE(notes);
    // Nothing is emitted by hand here: setPlainText raises textChanged by itself.
    notes->Edit()->setPlainText("Line 1, powder coat");

    ASSERT_TRUE(doc.SaveToFile(path));

    // A separate document reads the file, so a value that lives only in the memory of the first
    // one cannot pass.
    CSrcDoc again;
    ASSERT_TRUE(again.OpenDocumentOfType(path, kDocTemplate));
    CTemplateDocument* t = again.GetTemplateDocument();
    ASSERT_TRUE(t);
    std::string link;
    t->GetLinkPath(0, link);
    EXPECT_EQ(link, "$0$Line 1\\Fast.ost");
    t->GetLinkPath(1, link);
    EXPECT_EQ(link, "$3$Epoxy.prd");
    // The counts are asserted before an entry is read, so that no read goes past the end of a
    // list.
    ASSERT_EQ(t->GetOverlayFileCount(0), 2);
    std::string file;
    t->GetOverlayFile(0, 1, file);
    EXPECT_EQ(file, "$5$run2.qrv");
    EXPECT_EQ(t->GetOverlayFileCount(1), 0);
    ASSERT_EQ(t->GetOverlayFileCount(2), 1);
    t->GetOverlayFile(2, 0, file);
    EXPECT_EQ(file, "$7$band.tolerance");
    // Option 4 holds the number of result columns; the columns themselves are stored by index.
    // Code that writes columns directly has to set both.
    ASSERT_EQ(t->GetOption(4), 3);
    const int kinds[3] = {0, 4, 0};
    // "$$" is the stored form of "the default title of this kind". Only the second column was
    // given a title of its own.
    const char* titles[3] = {"$$", "Mean", "$$"};
    for (int n = 0; n < 3; ++n) {
        CResultColumn column;
        std::string title;
        ASSERT_TRUE(t->GetResultColumn(0, n, column, title));
        EXPECT_EQ(column.GetKind(), kinds[n]) << n;
        EXPECT_EQ(title, titles[n]) << n;
        EXPECT_EQ(column.GetZoomRange(), -1) << n;  // a new column is over "Current Zoom"
        EXPECT_TRUE(CTemplateResultsPage::GetCheckFlag(column)) << n;
    }
    std::string text;
    t->GetInfoText(0, text);
    EXPECT_EQ(text, "Line 1, powder coat");
}

// Filling controls from a document can raise the same signals as an edit. The test opens each page
// of a filled template and selects a column, and the modified flag must stay down throughout.
TEST_F(TemplateEditor, LookingAtATemplateMarksNothingModified)
{
    const std::string path = (root / "templates" / "Seen.tem").string();
    {
        // The file is made by a document of its own, which is gone before the one under test opens
        // it. The parts are filled so that the pages have something to load.
        CSrcDoc maker;
        ASSERT_TRUE(maker.NewDocumentOfType(path, kDocTemplate));
        CTemplateDocument* t = maker.GetTemplateDocument();
        CResultColumn column;
        column.SetKind(10);
        t->SetResultColumn(0, 0, column, "$$");
        // Makes the column set above count: the pages read as many columns as this option says.
        t->SetOption(4, 1);
        t->SetInfoText(0, "notes");
        t->SetOverlayFile(0, 0, "$5$a.qrv");
        maker.SetModifiedFlag(true);
        ASSERT_TRUE(maker.SaveToFile(path));
    }
    ASSERT_TRUE(doc.OpenDocumentOfType(path, kDocTemplate));
    // Lowered after opening, so whatever raises it from here on comes from the view.
    doc.SetModifiedFlag(false);
    CTemplateScrollView view(ViewContext{&doc});
    view.OnUpdate(nullptr, 2);
    // Checked after each page and not only at the end, so a failure names the page that caused it.
    for (int i = 0; i < view.GetSheet()->GetPageCount(); ++i) {
        view.GetSheet()->SetActivePage(i);
        EXPECT_FALSE(doc.IsModified()) << "page " << i;
    }
    view.GetSheet()->SetActivePage(2);
    auto* results = dynamic_cast<CTemplateResultsPage*>(view.GetSheet()->GetPage(2));
    // Selecting a column loads its record into the fields, one more place where loading could be
    // taken for editing.
    results->ColumnList()->setCurrentRow(0);
    EXPECT_FALSE(doc.IsModified());
}

// --- Results page ---------------------------------------------------------------------------

class ResultsPage : public TemplateEditor {
protected:
    // Each test starts with a new, empty template and the results page in front. The base set-up
    // runs first because the path is built on its root folder. A failed assertion here keeps the
    // test body from running.
    void SetUp() override
    {
        TemplateEditor::SetUp();
        ASSERT_TRUE(doc.NewDocumentOfType((root / "templates" / "r.tem").string(), kDocTemplate));
        view = std::make_unique<CTemplateScrollView>(ViewContext{&doc});
        view->OnUpdate(nullptr, 2);
        results = page<CTemplateResultsPage>(*view, 2);
        ASSERT_TRUE(results);
    }
    // The kinds of the stored columns, in order.
    std::vector<int> storedKinds()
    {
        std::vector<int> kinds;
        // Reads the template and not the list widget, so a change that reached only the screen is
        // noticed. An example: after adding kinds 0, 2 and 4 it returns {0, 2, 4}.
        for (int n = 0; n < tpl()->GetOption(4); ++n) {
            CResultColumn c;
            std::string title;
            tpl()->GetResultColumn(0, n, c, title);
            kinds.push_back(c.GetKind());
        }
        return kinds;
    }
    // Acts as a user picking a kind in the fields: the index is set, then activated is emitted,
    // since setting it alone is silent. The index is the kind number.
    void setKind(int kind)
    {
        QComboBox* k = results->Fields()->KindList();
        k->setCurrentIndex(kind);
        emit k->activated(kind);
    }
    // Owns the sheet and its pages; the results pointer below points into it and must not be used
    // once the view is reset.
    std::unique_ptr<CTemplateScrollView> view;
    CTemplateResultsPage* results = nullptr;
};

TEST_F(ResultsPage, WithoutAnOvenOnlyFullAndCurrentZoomAreOfferedAndSoftEventsAreOffForCurrentZoom)
{
    QComboBox* range = results->Fields()->RangeList();
    // Without a linked oven there are no zones to list. The two entries left carry their range
    // code as item data: -2 for the full range and -1 for the current zoom.
    ASSERT_EQ(range->count(), 2);
    EXPECT_EQ(range->itemData(0).toInt(), -2);
    EXPECT_EQ(range->itemData(1).toInt(), -1);
    AddColumnOfKind(*results, 0);
    setKind(1);  // time of maximum: a kind with soft events
    // A new column is stored with range -1, the entry at index 1. Kind 1 would allow soft events,
    // so it is the range that switches the check box off.
    EXPECT_EQ(range->currentIndex(), 1);
    EXPECT_FALSE(results->Fields()->EventCheck()->isEnabled());
}

// Covers the rule for titles from three sides: a new kind drops a title of one's own, typing the
// default text is the same as having none, and the drop-down in the list behaves like the field.
TEST_F(ResultsPage, ANewKindResetsTheTitleAndATitleLikeTheDefaultIsStoredAsDollars)
{
    AddColumnOfKind(*results, 0);
    QLineEdit* title = results->Fields()->TitleEdit();
    title->setText("Peak");
    emit title->textEdited("Peak");
    CResultColumn c;
    std::string stored;
    tpl()->GetResultColumn(0, 0, c, stored);
    EXPECT_EQ(stored, "Peak");

    setKind(2);
    // The field shows the readable default of kind 2 while the template holds "$$". Shown and
    // stored title differ on purpose, so both are checked.
    EXPECT_EQ(title->text(), CDlgColumn::DefaultTitle(2));
    tpl()->GetResultColumn(0, 0, c, stored);
    EXPECT_EQ(c.GetKind(), 2);
    EXPECT_EQ(stored, "$$");
    // The list entry carries the name of the kind, not the column's title.
    EXPECT_EQ(results->ColumnList()->item(0)->text(), results->Fields()->KindList()->itemText(2));

    // The default text typed by hand is stored as "$$" as well, so it still follows the kind when
    // that changes later.
    title->setText(CDlgColumn::DefaultTitle(2));
    emit title->textEdited(title->text());
    tpl()->GetResultColumn(0, 0, c, stored);
    EXPECT_EQ(stored, "$$");

    // The list's own kind choice does the same.
    title->setText("Lowest");
    emit title->textEdited("Lowest");
    CResultColumnList* list = results->ColumnList();
    list->StartEdit();
    ASSERT_TRUE(list->IsEditing());
    // Moving the index only marks a choice; the Return key that follows is what takes it.
    list->DropList()->setCurrentIndex(5);
    QTest::keyClick(list->DropList(), Qt::Key_Return);
    tpl()->GetResultColumn(0, 0, c, stored);
    EXPECT_EQ(c.GetKind(), 5);
    EXPECT_EQ(stored, "$$");
    EXPECT_EQ(title->text(), CDlgColumn::DefaultTitle(5));
}

// Follows the order of the stored columns through moves and deletions, down to an empty list.
// Since the commands act on the current row, the expected results also prove where the selection
// goes.
TEST_F(ResultsPage, DeletingAndMovingStoreEveryColumnInListOrder)
{
    for (int kind : {0, 2, 4})
        AddColumnOfKind(*results, kind);
    EXPECT_EQ(storedKinds(), (std::vector<int>{0, 2, 4}));
    results->ColumnList()->setCurrentRow(2);
    results->RunCommand(CTemplateResultsPage::ID_COLUMN_START);
    EXPECT_EQ(storedKinds(), (std::vector<int>{4, 0, 2}));
    // No row is chosen in between: the selection went along with kind 4 to row 0. Moving it down
    // swaps it with kind 0, so {4, 0, 2} becomes {0, 4, 2}.
    results->RunCommand(CTemplateResultsPage::ID_COLUMN_DOWN);
    EXPECT_EQ(storedKinds(), (std::vector<int>{0, 4, 2}));
    EXPECT_FALSE(results->IsCommandEnabled(CTemplateResultsPage::ID_COLUMN_NEW) == false);

    results->ColumnList()->setCurrentRow(2);
    results->RunCommand(CTemplateResultsPage::ID_COLUMN_DELETE);
    EXPECT_EQ(storedKinds(), (std::vector<int>{0, 4}));
    // Deleting the last row selects the one before it, which lets the next two deletions run
    // without choosing a row: kind 4 goes first, then kind 0.
    EXPECT_EQ(results->ColumnList()->currentRow(), 1);  // the new last one
    results->RunCommand(CTemplateResultsPage::ID_COLUMN_DELETE);
    results->RunCommand(CTemplateResultsPage::ID_COLUMN_DELETE);
    EXPECT_TRUE(storedKinds().empty());
    // With no column left there is nothing to edit: no current row, fields disabled and emptied,
    // and Delete refused.
    EXPECT_EQ(results->ColumnList()->currentRow(), -1);
    EXPECT_FALSE(results->Fields()->isEnabled());
    EXPECT_TRUE(results->Fields()->TitleEdit()->text().isEmpty());
    EXPECT_FALSE(results->IsCommandEnabled(CTemplateResultsPage::ID_COLUMN_DELETE));
}

TEST_F(ResultsPage, AStoredRangeNoEntryMatchesIsKeptWhenTheColumnIsEdited)
{
    // Zone 3 of an oven the template no longer links.
    CResultColumn c;
    c.SetKind(0);
    // Ranges from 0 up are zones counted from zero, so 2 is zone 3. The range list of this
    // template offers only -2 and -1.
    c.SetZoomRange(2);
    tpl()->SetResultColumn(0, 0, c, "$$");
    tpl()->SetOption(4, 1);
    // The column was written straight into the template, behind the page's back. Leaving the page
    // and coming back makes it load the record.
    view->GetSheet()->SetActivePage(0);
    view->GetSheet()->SetActivePage(2);
    // No entry stands for range 2, so none is selected. The edit of the title below must then keep
    // the stored range rather than take one from the list.
    EXPECT_EQ(results->Fields()->RangeList()->currentIndex(), -1);
    QLineEdit* title = results->Fields()->TitleEdit();
    title->setText("Zone max");
    emit title->textEdited("Zone max");
    std::string stored;
    tpl()->GetResultColumn(0, 0, c, stored);
    EXPECT_EQ(stored, "Zone max");
    EXPECT_EQ(c.GetZoomRange(), 2);
}

// The column list is the shared in-place list: a double-click on an entry
// lays the kind names over it, Enter takes the one picked, Esc drops the
// column; a click on the square of the selected entry flips its check flag.
// Each change is in the template at once, the other columns untouched.
TEST_F(ResultsPage, ColumnsAreEditedWhereTheyStandInTheSharedListEditor)
{
    struct Stored {
        int kind;
        const char* title;
        bool checked;
    };
    // The three columns differ in kind, title and flag, so a value that lands in the wrong column
    // is seen.
    const Stored stored[] = {{0, "$$", true}, {2, "Mean", true}, {4, "$$", false}};
    for (int n = 0; n < 3; ++n) {
        CResultColumn c;
        c.SetKind(stored[n].kind);
        // Differs from the -1 of a new column; a record rebuilt from defaults instead of changed
        // in place would give itself away.
        c.SetZoomRange(-2);
        CTemplateResultsPage::SetCheckFlag(c, stored[n].checked);
        tpl()->SetResultColumn(0, n, c, stored[n].title);
    }
    tpl()->SetOption(4, 3);
    // The mouse events below aim at item rectangles, so the view needs a size and has to be shown
    // and laid out first.
    view->resize(900, 560);
    view->show();
    view->GetSheet()->SetActivePage(0);
    view->GetSheet()->SetActivePage(2);
    QApplication::processEvents();

    auto* list = qobject_cast<CComboEditList*>(results->ColumnList());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    // Returns a copy of the record and its title, so the two taken below stay as they were before
    // the edits. The check inside is a non-fatal one, because a fatal assertion cannot be used in
    // a function that returns a value.
    const auto column = [this](int n) {
        std::pair<CResultColumn, std::string> c;
        EXPECT_TRUE(tpl()->GetResultColumn(0, n, c.first, c.second)) << n;
        return c;
    };
    const auto before0 = column(0);
    const auto before2 = column(2);
    // A point on the text, right of the square: one row height plus 20 pixels in from the left. In
    // a row 18 pixels high that is 38 pixels from the edge.
    const auto textPoint = [list](int row) {
        const QRect r = list->visualItemRect(list->item(row));
        return QPoint(r.left() + r.height() + 20, r.center().y());
    };
    const auto boxPoint = [list](int row) { return list->ItemBoxRect(row).center(); };

    // Another kind for the second column: its title goes back to the kind's default.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, textPoint(1));
    ASSERT_TRUE(list->IsEditing());
    QComboBox* drop = list->DropList();
    ASSERT_EQ(drop->count(), 19);
    EXPECT_EQ(drop->currentIndex(), 2);  // opens on the column's kind
    // The drop-down has to lie over the entry it edits, not somewhere else in the list.
    EXPECT_TRUE(list->visualItemRect(list->item(1)).intersects(drop->geometry()));
    // The pictures are for looking at; whether they could be saved is not checked.
    const std::filesystem::path out = std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "views";
    std::filesystem::create_directories(out);
    view->grab().save(QString::fromStdString((out / "template-results-choosing.png").string()));
    drop->setCurrentIndex(5);
    QTest::keyClick(drop, Qt::Key_Return);
    EXPECT_FALSE(list->IsEditing());
    // Still three: the choice replaced the column and did not add one.
    ASSERT_EQ(tpl()->GetOption(4), 3);
    const auto changed = column(1);
    EXPECT_EQ(changed.first.GetKind(), 5);
    EXPECT_EQ(changed.second, "$$");
    EXPECT_EQ(changed.first.GetZoomRange(), -2);  // the rest of the record stays
    EXPECT_EQ(list->item(1)->text(), results->Fields()->KindList()->itemText(5));
    EXPECT_EQ(results->Fields()->TitleEdit()->text(), CDlgColumn::DefaultTitle(5));
    // Compares the whole raw record, so a change in a part of it without a getter here is found
    // too.
    EXPECT_EQ(column(0).first.bytes, before0.first.bytes);
    EXPECT_EQ(column(2).first.bytes, before2.first.bytes);

    // The square of the selected entry flips the flag; on another entry a
    // click only selects it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, boxPoint(1));
    EXPECT_FALSE(CTemplateResultsPage::GetCheckFlag(column(1).first));
    // This entry was stored unchecked and is not the selected one. The first click makes it
    // current and leaves the flag off; the second click on the same square turns it on.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, boxPoint(2));
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_FALSE(CTemplateResultsPage::GetCheckFlag(column(2).first));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, boxPoint(2));
    EXPECT_TRUE(CTemplateResultsPage::GetCheckFlag(column(2).first));
    EXPECT_EQ(column(2).second, "$$");

    // Esc in the drop-down of an existing column chooses nothing: the column goes.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, textPoint(0));
    ASSERT_TRUE(list->IsEditing());
    QTest::keyClick(list->DropList(), Qt::Key_Escape);
    EXPECT_FALSE(list->IsEditing());
    ASSERT_EQ(tpl()->GetOption(4), 2);
    EXPECT_EQ(column(0).first.GetKind(), 5);
    EXPECT_EQ(column(1).first.GetKind(), 4);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(results->Fields()->TitleEdit()->text(), CDlgColumn::DefaultTitle(5));

    // A new column is stored at once with the new-column defaults, then
    // takes the kind picked for it.
    ASSERT_TRUE(results->RunCommand(CTemplateResultsPage::ID_COLUMN_NEW));
    ASSERT_TRUE(list->IsEditing());
    // The count is already up while the drop-down is still open, so the column exists before its
    // kind is picked.
    EXPECT_EQ(tpl()->GetOption(4), 3);
    // Meanwhile the list's other operations wait.
    EXPECT_FALSE(results->RunCommand(CTemplateResultsPage::ID_COLUMN_DELETE));
    list->DropList()->setCurrentIndex(7);
    QTest::keyClick(list->DropList(), Qt::Key_Return);
    const auto added = column(2);
    EXPECT_EQ(added.first.GetKind(), 7);
    EXPECT_EQ(added.second, "$$");
    EXPECT_EQ(added.first.GetZoomRange(), -1);
    EXPECT_TRUE(CTemplateResultsPage::GetCheckFlag(added.first));
    EXPECT_EQ(list->currentRow(), 2);
    view->grab().save(QString::fromStdString((out / "template-results-columns.png").string()));
}

// --- Template dialog ------------------------------------------------------------------------

class TemplateDialog : public Libraries {
protected:
    // Writes a template with something recognisable in each part that copied() looks for, then
    // makes a fresh profile to copy into. The stored choice of the dialog is reset first, because
    // choose() leaves one behind.
    void SetUp() override
    {
        Libraries::SetUp();
        qrv::WriteSettingString("Template", "flag", "");
        tplPath = (root / "templates" / "Full.tem").string();
        CSrcDoc maker;
        ASSERT_TRUE(maker.NewDocumentOfType(tplPath, kDocTemplate));
        CTemplateDocument* t = maker.GetTemplateDocument();
        t->SetName("Full template");
        t->SetLink(0, "$0$Line 1\\Fast.ost");
        t->SetLink(1, "$3$Epoxy.prd");
        t->SetLink(2, "$1$Panel.ply");
        for (int list = 0; list < 3; ++list)
            t->SetOverlayFile(list, 0, "$5$overlay" + std::to_string(list) + ".qrv");
        for (int n = 0; n < 3; ++n) {
            CResultColumn c;
            // Kinds 10, 11 and 12. The last is what copied() looks for, so a copy that stops early
            // does not count.
            c.SetKind(10 + n);
            t->SetResultColumn(0, n, c, "$$");
        }
        t->SetOption(4, 3);
        t->SetScriptText(0, "Sub OnOpen()\nEnd Sub");
        t->SetInfoText(0, "template notes");
        t->SetInfoText(1, "template operator");
        maker.SetModifiedFlag(true);
        ASSERT_TRUE(maker.SaveToFile(tplPath));
        profileDoc = newProfile();
    }
    void TearDown() override
    {
        // The runner installed by choose() refers to arguments of a call that has returned, so it
        // must not stay installed.
        SetTemplateDialogRunner(nullptr);
        Libraries::TearDown();
    }
    // The reference is good until profileDoc is replaced; ask again after each newProfile().
    CProfileDocument& profile() { return *profileDoc->GetProfileDocument(); }
    // Runs the dialog: "Copy all", or "Specify" with the given bits ticked.
    bool choose(bool copyAll, int ticked, const std::string& path = {})
    {
        // Runs in place of the dialog's own loop: sets path, radio button and ticks, then accepts.
        // It captures by reference, which works because ChooseProfileTemplate calls it before
        // choose() returns.
        SetTemplateDialogRunner([&](CDlgProfileTemplate& d) {
            d.PathEdit()->setText(QString::fromStdString(path.empty() ? tplPath : path));
            (copyAll ? d.CopyAllButton() : d.SpecifyButton())->setChecked(true);
            for (int i = 0; i < d.PartList()->count(); ++i) {
                // Each entry keeps its bit as item data. With 256 given, only the entry carrying
                // 256 is ticked and the others are cleared, whatever the stored choice had set.
                QListWidgetItem* item = d.PartList()->item(i);
                item->setCheckState((ticked & item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
            }
            d.accept();
            return int(QDialog::Accepted);
        });
        return ChooseProfileTemplate(profile(), profileDoc.get(), nullptr);
    }
    struct Copied {
        bool links[3];
        bool overlays[3];
        bool columns;
        bool scripts;
        bool notes;
        bool name;
    };
    Copied copied()
    {
        // Starts with everything false and then compares the profile with the values written in
        // SetUp, part by part.
        Copied c{};
        CProfileDocument& p = profile();
        const char* links[3] = {"$0$Line 1\\Fast.ost", "$3$Epoxy.prd", "$1$Panel.ply"};
        for (int k = 0; k < 3; ++k) {
            std::string link;
            p.GetLinkPath(k, link);
            c.links[k] = link == links[k];
            std::string file;
            // An overlay counts only if it is the single file in its list and has the right number
            // in its name, so mixed-up lists are not taken for copied ones.
            c.overlays[k] = p.GetOverlayFileCount(k) == 1 && p.GetOverlayFile(k, 0, file) &&
                            file == "$5$overlay" + std::to_string(k) + ".qrv";
        }
        CResultColumn col;
        std::string title;
        // The count is tested first, so the third column is read only when it exists.
        c.columns = p.GetOption(4) >= 3 && p.GetResultColumn(0, 2, col, title) && col.GetKind() == 12;
        std::string text;
        p.GetScriptText(0, text);
        c.scripts = text == "Sub OnOpen()\nEnd Sub";
        p.GetInfoText(0, text);
        c.notes = text == "template notes";
        // The qualified call asks the template base class for the name, whatever CProfileDocument
        // itself does under GetName.
        c.name = p.CTemplateDocument::GetName() == "Full template";
        return c;
    }
    std::string tplPath;
    std::unique_ptr<CSrcDoc> profileDoc;
};

// Bits 1, 2 and 4 stand for links 0 to 2, 64 for the columns and 256 for the notes. Overlays,
// scripts and the name have no entry and come only with "Copy all", which is stored as -1. All
// five ticked are stored as 327.
TEST_F(TemplateDialog, EachTickedPartIsCopiedAndNothingElse)
{
    struct Case {
        bool copyAll;
        int ticked;
        int stored;
        Copied expected;  // links 0-2, overlays 0-2, columns, scripts, notes, name
    };
    const Case cases[] = {
        {false, 1, 1, {{1, 0, 0}, {0, 0, 0}, 0, 0, 0, 0}},
        {false, 2, 2, {{0, 1, 0}, {0, 0, 0}, 0, 0, 0, 0}},
        {false, 4, 4, {{0, 0, 1}, {0, 0, 0}, 0, 0, 0, 0}},
        {false, 64, 64, {{0, 0, 0}, {0, 0, 0}, 1, 0, 0, 0}},
        {false, 256, 256, {{0, 0, 0}, {0, 0, 0}, 0, 0, 1, 0}},
        // Every entry ticked: the ticked bits only; no overlays, no scripts.
        {false, 1 | 2 | 4 | 64 | 256, 1 | 2 | 4 | 64 | 256, {{1, 1, 1}, {0, 0, 0}, 1, 0, 1, 0}},
        {true, 0, -1, {{1, 1, 1}, {1, 1, 1}, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // A new profile for each case, so that parts copied by an earlier one are not counted
        // again.
        profileDoc = newProfile();
        ASSERT_TRUE(choose(c.copyAll, c.ticked)) << c.ticked;
        const Copied got = copied();
        const std::string label = std::string(c.copyAll ? "copy all" : "ticked ") + std::to_string(c.ticked);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(got.links[k], c.expected.links[k]) << label << " link " << k;
            EXPECT_EQ(got.overlays[k], c.expected.overlays[k]) << label << " overlay " << k;
        }
        EXPECT_EQ(got.columns, c.expected.columns) << label;
        EXPECT_EQ(got.scripts, c.expected.scripts) << label;
        EXPECT_EQ(got.notes, c.expected.notes) << label;
        EXPECT_EQ(got.name, c.expected.name) << label;
        // The odd default comes back only if nothing was stored; it equals none of the expected
        // values.
        EXPECT_EQ(qrv::ReadSettingInt("Template", "flag", 12345), c.stored) << label;
    }
}

TEST_F(TemplateDialog, OpensAsTheStoredFlagsSay)
{
    CDlgProfileTemplate first;
    first.Init({}, qrv::ReadSettingInt("Template", "flag", -1));
    // Before a choice has been stored the dialog starts on "Copy all", with its entries ticked but
    // disabled.
    EXPECT_TRUE(first.CopyAllButton()->isChecked());
    EXPECT_FALSE(first.PartList()->isEnabled());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(first.PartList()->item(i)->checkState(), Qt::Checked) << i;

    // Accepting stores 256, so the next dialog opens on "Specify" with only the last entry, the
    // notes, ticked.
    ASSERT_TRUE(choose(false, 256));
    CDlgProfileTemplate next;
    next.Init({}, qrv::ReadSettingInt("Template", "flag", -1));
    EXPECT_TRUE(next.SpecifyButton()->isChecked());
    EXPECT_TRUE(next.PartList()->isEnabled());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(next.PartList()->item(i)->checkState() == Qt::Checked, i == 4) << i;
    // The list follows the radio button while the dialog is open, not just when it is set up.
    next.CopyAllButton()->setChecked(true);
    EXPECT_FALSE(next.PartList()->isEnabled());
}

TEST_F(TemplateDialog, AMissingTemplateIsReportedAndChangesNothing)
{
    // Must be in place before the dialog runs, because the message comes from inside that call.
    RecordingUi ui;
    // True although nothing could be copied: the result tells that the dialog was accepted, and
    // the choice is stored as -1 all the same.
    ASSERT_TRUE(choose(true, 0, (root / "templates" / "gone.tem").string()));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.messages.back().find("gone.tem"), std::string::npos);
    const Copied got = copied();
    EXPECT_FALSE(got.links[0] || got.links[1] || got.links[2] || got.columns || got.scripts || got.notes || got.name);
    EXPECT_EQ(qrv::ReadSettingInt("Template", "flag", 12345), -1);
}

TEST_F(TemplateDialog, ProfileCommand32957RunsTheDialog)
{
    int runs = 0;
    SetTemplateDialogRunner([&runs](CDlgProfileTemplate&) {
        // Counts the run and declines, so the profile is not touched; only the way from the
        // command to the dialog is tested.
        ++runs;
        return int(QDialog::Rejected);
    });
    CProfileCommandUi commandUi(profileDoc.get());
    // The command UI is a static pointer and is about to point to a local object, so the former
    // one is kept and put back before the test ends.
    IProfileCommandUi* before = CSrcDoc::GetProfileCommandUi();
    CSrcDoc::SetProfileCommandUi(&commandUi);
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    EXPECT_TRUE(profileDoc->OnCmdMsg(ID_PROFILE_TEMPLATES, msg));
    CSrcDoc::SetProfileCommandUi(before);
    EXPECT_EQ(runs, 1);
}

}  // namespace
