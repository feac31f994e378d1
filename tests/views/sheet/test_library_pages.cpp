// The profile sheet's Probe Position and 2-D Overlay pages and the links
// page of the Collection Details sheet over real documents and a small
// library on disk: each loads when it becomes active, changes nothing by
// being viewed, and writes every change at once with its hint.
#include "tests/library/libtest.h"

#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "library/editorfields.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"
#include "tests/views/sheet/sheettest.h"
#include "ui/controls/ownercombos.h"
#include "ui/controls/uitexts.h"
#include "ui/common/editlist.h"
#include "views/pages/templatepages.h"
#include "views/profile/collectiondetails.h"
#include "views/profile/profilesheet.h"
#include "views/results/viewservices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <set>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using qrv::views::Services;

namespace {

QString qs(const fs::path& p) { return QString::fromStdString(p.string()); }

// Installs a query that answers yes for the given numbers. The lambda holds its own copy of the
// set, so a temporary can be passed; the query stays until it is replaced or TearDown removes it.
void setFeatures(std::set<int> on)
{
    qrv::SetFeatureQuery([on](int n) { return on.count(n) != 0; });
}

// Feature 26 is not in this set. Tests that count on it install a set of their own.
const std::set<int> kBuildFeatures = {0, 4, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30};

QStringList listTexts(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Picks `path` in the next file chooser and records what it was asked.
struct Chooser {
    // The installed function refers to this object, so a Chooser has to stay where it was made for
    // as long as it is installed.
    Chooser()
    {
        SetLinkFileChooser([this](QWidget*, const LinkFileRequest& r) {
            requests.push_back(r);
            return answer;
        });
    }
    // Taken out again here, because the function would otherwise write into a destroyed object.
    ~Chooser() { SetLinkFileChooser(nullptr); }
    // Left empty, it stands for a cancelled dialog.
    QString answer;
    std::vector<LinkFileRequest> requests;
};

// Gives each test a document opened from a saved profile, with a recording view attached. Tests
// open a page or dialog on it, act, and then compare both what the profile stores and which hints
// were sent.
class LibraryPagesTest : public ::testing::Test {
protected:
    // Strings, features and user level come first, since the pages offered depend on them when a
    // sheet is built.
    void SetUp() override
    {
        resultstest::installEnglishStrings();
        setFeatures(kBuildFeatures);
        Services().userLevel = [] { return 1; };
        const fs::path profiles = dir.path() / "Profiles";
        fs::create_directories(profiles);
        libtest::SetLibraryFolder(8, profiles);
        // A profile with a probe layout of its own, from a layout of the library.
        const fs::path layout = dir.path() / "Probe Layouts" / "Three.ply";
        libtest::WriteDocument(layout, 3);
        CProfileDocument profile;
        // The 120 samples reappear as field 1178 in the collection details test.
        sheettest::buildProfile(profile, 120);
        profile.SetLink(2, layout.string());
        // Type 0 gets two files, type 2 gets one and type 1 none. The overlay tests count on
        // exactly this.
        profile.SetOverlayFile(0, 0, "$5$first.qrv");
        profile.SetOverlayFile(0, 1, "$5$second.qrv");
        profile.SetOverlayFile(2, 0, "$7$band.tolerance");
        path = (profiles / "run.qrv").string();
        ASSERT_TRUE(profile.SaveAs(path));
        // The profile is read back from disk, so tests start with an unmodified document.
        ASSERT_TRUE(doc.OpenDocumentOfType(path, 6));
        ASSERT_NE(doc.GetProfileDocument(), nullptr);
        // Attached last, so that the hints of opening the file are not recorded.
        doc.AddView(&hints);
    }
    // Runs while the members still exist: the recorder is detached before it is destroyed, and the
    // global hooks are reset so that nothing set by one test reaches the next.
    void TearDown() override
    {
        doc.RemoveView(&hints);
        Services() = {};
        qrv::SetFeatureQuery(nullptr);
    }
    // The profiles mode's data view over the document, handed the profile.
    std::unique_ptr<CProfileDataView> openView(bool show = false)
    {
        auto view = std::make_unique<CProfileDataView>(ViewContext{&doc, nullptr, nullptr});
        view->resize(760, 420);
        if (show)
            view->show();
        // A page reads its data from the profile handed over by hint 2, so a view without this
        // call would have nothing to show.
        doc.UpdateAllViews(nullptr, 2);
        return view;
    }
    // The hint numbers in the order they arrived since the list was last cleared. Comparing the
    // whole list also catches a hint sent twice.
    std::vector<int> heard() const
    {
        std::vector<int> ids;
        for (const UpdateHint& h : hints.hints)
            ids.push_back(h.id);
        return ids;
    }

    // Members are destroyed in reverse order, so the folder goes last, after the document that was
    // opened from it.
    TempDir dir;
    libtest::RecordingUi ui;
    CSrcDoc doc;
    std::string path;
    libtest::CRecordingView hints{ViewContext{}};
};

}  // namespace

TEST_F(LibraryPagesTest, TheSheetAddsProbePositionAndOverlayByLevelAndFeature)
{
    struct Case {
        int level;
        std::set<int> features;
        QStringList tabs;
    };
    // The first two cases have the same features and differ in level: going from 1 to 0 takes away
    // "Data ", "Oven Start" and "2-D Overlay". The third has a higher level but a single feature,
    // which leaves just "Data " beside the first three tabs.
    const Case cases[] = {
        {1, {14, 20, 21, 22, 25},
         {"Results", "Notes", "Details", "Data ", "Oven Start", "Events", "Probe Position", "2-D Overlay"}},
        {0, {14, 20, 21, 22, 25}, {"Results", "Notes", "Details", "Events", "Probe Position"}},
        {2, {22}, {"Results", "Notes", "Details", "Data "}},
    };
    for (const Case& c : cases) {
        setFeatures(c.features);
        // Set before the sheet is built, because the tabs are chosen from level and features. The
        // case is held by reference and outlives the sheet of this pass.
        Services().userLevel = [&c] { return c.level; };
        CModelessProfileSheet sheet(&doc);
        sheet.SetTabTitles();
        QStringList tabs;
        for (int i = 0; i < sheet.count(); ++i)
            tabs << sheet.tabText(i);
        EXPECT_EQ(tabs, c.tabs) << "level " << c.level;
    }
}

// The overlay files are edited where they stand: Esc keeps an entry, an
// emptied one goes, and a file chosen with the editor's "..." is kept
// relative to the type's library, while one of another type leaves nothing.
TEST_F(LibraryPagesTest, OverlayFilesAreEditedInPlace)
{
    const auto view = openView(true);
    CModelessProfileSheet& sheet = *view->GetSheet();
    auto* page = static_cast<CTemplateOveralPage*>(sheet.GetNumberedPage(CModelessProfileSheet::kOverlay));
    // Making the page current is what loads it; until then its list would be empty.
    sheet.setCurrentIndex(sheet.FindPageIndex(CModelessProfileSheet::kOverlay));
    CProfileDocument* profile = doc.GetProfileDocument();
    CEditList* list = page->FileList();
    ASSERT_EQ(list->count(), 2);
    std::string stored;

    list->setCurrentRow(0);
    list->StartEdit();
    ASSERT_TRUE(list->IsEditing());
    list->Editor()->setText("$5$changed.qrv");
    // Escape drops the typed text, so the entry must read as it did before editing.
    QTest::keyClick(list->Editor(), Qt::Key_Escape);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(listTexts(list), QStringList({"$5$first.qrv", "$5$second.qrv"}));

    list->setCurrentRow(1);
    list->StartEdit();
    list->Editor()->setText(QString());
    // Return on an empty text removes the entry, from the stored list too: two become one.
    QTest::keyClick(list->Editor(), Qt::Key_Return);
    EXPECT_EQ(profile->GetOverlayFileCount(0), 1);

    const fs::path refs = dir.path() / "References";
    libtest::SetLibraryFolder(5, refs);
    struct Pick {
        fs::path file;
        QStringList after;
    };
    // The list carries over from one pick to the next. The first adds an entry; the second has the
    // wrong extension for type 0, which wants "qrv", so its new entry disappears and the list
    // stays as the first pick left it.
    const Pick picks[] = {{refs / "line 2" / "good.qrv", {"$5$first.qrv", "$5$line 2\\good.qrv"}},
                          {refs / "band.tolerance", {"$5$first.qrv", "$5$line 2\\good.qrv"}}};
    for (const Pick& pick : picks) {
        QString title, extension;
        // Takes the place of the file dialog. It notes what the list asked for and returns true,
        // meaning that a file was chosen.
        CEditList::SetFileChooser([&](CEditList& l, std::string& path) {
            title = l.GetBrowseTitle();
            extension = l.GetBrowseExtension();
            path = pick.file.string();
            return true;
        });
        auto msg = qrv::cmd::CmdMsg::Execute();
        ASSERT_TRUE(page->OnCmdMsg(CTemplateOveralPage::ID_OVERLAY_NEW, msg));
        // The chooser refers to locals of this pass, so it is removed before they go.
        CEditList::SetFileChooser(nullptr);
        EXPECT_EQ(title, "Browse for Reference files");
        EXPECT_EQ(extension, "qrv");
        EXPECT_FALSE(list->IsEditing());
        EXPECT_EQ(listTexts(list), pick.after) << pick.file;
        EXPECT_EQ(profile->GetOverlayFileCount(0), int(pick.after.size()));
    }
    profile->GetOverlayFile(0, 1, stored);
    EXPECT_EQ(stored, "$5$line 2\\good.qrv");
    // Runs only when QRV_GRAB_DIR is set. The chooser answers false, as for a cancelled dialog,
    // and the picture is taken while the editor is still open.
    if (const char* grabs = std::getenv("QRV_GRAB_DIR")) {
        CEditList::SetFileChooser([](CEditList&, std::string&) { return false; });
        QApplication::processEvents();  // editors that ended are gone
        list->setCurrentRow(1);
        list->StartEdit();
        view->grab().save(QString::fromUtf8(grabs) + "/overlay_in_place.png");
        list->EndEdit();
        CEditList::SetFileChooser(nullptr);
    }
}

TEST_F(LibraryPagesTest, OverlayPageLoadsWhenActiveAndStoresEachListAtOnce)
{
    const auto view = openView();
    CModelessProfileSheet& sheet = *view->GetSheet();
    auto* page = static_cast<CTemplateOveralPage*>(sheet.GetNumberedPage(CModelessProfileSheet::kOverlay));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTemplate(), nullptr);  // not active yet
    EXPECT_EQ(CModelessProfileSheet::HelpContextOf(page), 62050);
    sheet.setCurrentIndex(sheet.FindPageIndex(CModelessProfileSheet::kOverlay));
    CProfileDocument* profile = doc.GetProfileDocument();
    EXPECT_EQ(page->GetTemplate(), profile);
    EXPECT_EQ(listTexts(page->FileList()), QStringList({"$5$first.qrv", "$5$second.qrv"}));
    EXPECT_FALSE(doc.IsModified());
    // The active overlay page reacts to no hint.
    hints.hints.clear();
    doc.UpdateAllViews(nullptr, 320);
    EXPECT_EQ(listTexts(page->FileList()), QStringList({"$5$first.qrv", "$5$second.qrv"}));

    // Each type shows its own list.
    page->TypeCombo()->setCurrentIndex(2);
    EXPECT_EQ(listTexts(page->FileList()), QStringList({"$7$band.tolerance"}));
    page->TypeCombo()->setCurrentIndex(1);
    EXPECT_EQ(page->FileList()->count(), 0);
    EXPECT_FALSE(doc.IsModified());

    // Moving, deleting and editing store the type's list in order with hint 328.
    page->TypeCombo()->setCurrentIndex(0);
    page->FileList()->setCurrentRow(1);
    // Sends a command to the page the way a menu would and returns whether it was taken.
    auto run = [page](int id) {
        auto msg = qrv::cmd::CmdMsg::Execute();
        return page->OnCmdMsg(id, msg);
    };
    // Asks for the state of a command without running it. A command the page does not handle
    // counts as disabled.
    auto enabled = [page](int id) {
        qrv::cmd::CmdUI state;
        auto msg = qrv::cmd::CmdMsg::Update(state);
        page->OnCmdMsg(id, msg);
        return state.handled && state.enabled;
    };
    // The second of two rows is selected, so it can move up but not down.
    EXPECT_TRUE(enabled(CTemplateOveralPage::ID_OVERLAY_UP));
    EXPECT_FALSE(enabled(CTemplateOveralPage::ID_OVERLAY_DOWN));
    hints.hints.clear();
    ASSERT_TRUE(run(CTemplateOveralPage::ID_OVERLAY_UP));
    EXPECT_EQ(heard(), std::vector<int>{328});
    std::string stored;
    profile->GetOverlayFile(0, 0, stored);
    EXPECT_EQ(stored, "$5$second.qrv");
    EXPECT_TRUE(doc.IsModified());
    // The selection moves with the entry to row 0, where Up has nowhere left to go.
    EXPECT_FALSE(enabled(CTemplateOveralPage::ID_OVERLAY_UP));

    // Answering false leaves the new entry open for typing. The list then shows three rows while
    // the profile still stores two.
    CEditList::SetFileChooser([](CEditList&, std::string&) { return false; });
    run(CTemplateOveralPage::ID_OVERLAY_NEW);
    CEditList::SetFileChooser(nullptr);
    ASSERT_EQ(page->FileList()->count(), 3);
    ASSERT_TRUE(page->FileList()->IsEditing());
    EXPECT_EQ(profile->GetOverlayFileCount(0), 2) << "an entry is stored once it has a path";
    // A path outside the library folder is kept whole, without a prefix.
    page->FileList()->Editor()->setText("/data/other/third.qrv");
    page->FileList()->EndEdit();
    EXPECT_EQ(profile->GetOverlayFileCount(0), 3);
    profile->GetOverlayFile(0, 2, stored);
    EXPECT_EQ(stored, "/data/other/third.qrv");

    // The browse button stores a file inside the library folder relative to it.
    const fs::path refs = dir.path() / "References";
    libtest::SetLibraryFolder(5, refs);
    // BrowseEntry asks through the link file chooser, which is a different hook from the one
    // CEditList uses for its own editor.
    Chooser chooser;
    chooser.answer = qs(refs / "line 2" / "good.qrv");
    // Acts on the current row, which is still the entry just added, so index 2 changes from the
    // typed path to the chosen file.
    page->BrowseEntry();
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].title, "Browse for Reference files");
    EXPECT_EQ(chooser.requests[0].folder, qs(refs) + "/");
    profile->GetOverlayFile(0, 2, stored);
    EXPECT_EQ(stored, "$5$line 2\\good.qrv");

    // Row 0 holds "$5$second.qrv" since the move, so deleting it brings "$5$first.qrv" back to
    // index 0.
    page->FileList()->setCurrentRow(0);
    run(CTemplateOveralPage::ID_OVERLAY_DELETE);
    EXPECT_EQ(profile->GetOverlayFileCount(0), 2);
    profile->GetOverlayFile(0, 0, stored);
    EXPECT_EQ(stored, "$5$first.qrv");
    run(CTemplateOveralPage::ID_OVERLAY_DELETE_ALL);
    EXPECT_EQ(profile->GetOverlayFileCount(0), 0);
    EXPECT_EQ(profile->GetOverlayFileCount(2), 1);  // the other types keep theirs

    // The graphical cure: option 14 with hint 325; style and thickness in
    // packed option 1 (thickness low, style third byte) with hint 327.
    hints.hints.clear();
    page->CureCheck()->click();
    EXPECT_EQ(profile->GetOption(14), 1);
    page->ThicknessCombo()->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user. It is sent by hand so that the page stores the value.
    emit page->ThicknessCombo()->activated(2);
    page->StyleCombo()->setCurrentIndex(3);
    emit page->StyleCombo()->activated(3);
    int low = 0, high = 0;
    profile->GetPackedOption(1, low, high);
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 3);
    // The style combo draws its lines in the chosen thickness: row 2 gives a width of 3.
    EXPECT_EQ(page->StyleCombo()->GetLineWidth(), 3);
    // One hint for the check box and one for each combo. Setting the indexes added none.
    EXPECT_EQ(heard(), (std::vector<int>{325, 327, 327}));

    // Reloading shows what was stored.
    doc.UpdateAllViews(nullptr, 2);
    EXPECT_TRUE(page->CureCheck()->isChecked());
    EXPECT_EQ(page->ThicknessCombo()->currentIndex(), 2);
    EXPECT_EQ(page->StyleCombo()->currentIndex(), 3);
    // Without a document everything is disabled and nothing is written.
    doc.UpdateAllViews(nullptr, 3);
    EXPECT_FALSE(page->FileList()->isEnabled());
    EXPECT_FALSE(page->CureCheck()->isEnabled());
}

TEST_F(LibraryPagesTest, ProbePositionPageEditsTheProfilesProbeLayout)
{
    const auto view = openView();
    CModelessProfileSheet& sheet = *view->GetSheet();
    auto* page = static_cast<CProfileProbePositionPage*>(sheet.GetNumberedPage(CModelessProfileSheet::kProbePosition));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CModelessProfileSheet::HelpContextOf(page), 62040);
    CProbeDocument* layout = doc.GetProfileDocument()->GetProbeDocument();
    ASSERT_NE(layout, nullptr);
    // Gives probe 0 a known position. The modified flags of the layout, the profile and the
    // document are then all cleared, so that a later change can be put down to the page.
    layout->SetProbePosition(0, 120, 40);
    layout->SetModified(false);
    doc.GetProfileDocument()->SetModified(false);
    doc.SetModifiedFlag(false);
    ASSERT_FALSE(doc.IsModified());
    sheet.setCurrentIndex(sheet.FindPageIndex(CModelessProfileSheet::kProbePosition));
    // The edits are found by their object names, so renaming them in the page breaks this test.
    auto* x = page->findChild<CLengthEdit*>("x");
    auto* y = page->findChild<CLengthEdit*>("y");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetLength(), 120);
    EXPECT_EQ(y->GetLength(), 40);
    EXPECT_TRUE(x->isEnabled());
    EXPECT_FALSE(doc.IsModified());

    // A position typed is stored at once and told with hint 207 and the probe.
    hints.hints.clear();
    {
        // Signals are held back while the length is set, so that the page hears of it once, from
        // the emit below. The blocker must end first, since a blocked object emits nothing.
        const QSignalBlocker quiet(x);
        x->SetLength(150);
    }
    emit x->changed();
    int32_t px = 0, py = 0;
    layout->GetProbePosition(0, &px, &py);
    EXPECT_EQ(px, 150);
    ASSERT_EQ(heard(), std::vector<int>{207});
    EXPECT_EQ(hints.hints[0].Number(-1), 0);

    // A position moved elsewhere (the probe image view) is reloaded on hint 207.
    layout->SetProbePosition(0, 60, 70);
    doc.UpdateAllViews(nullptr, UpdateHint(207, 0));
    EXPECT_EQ(x->GetLength(), 60);
    EXPECT_EQ(y->GetLength(), 70);
    // Without a profile the page shows no layout.
    doc.UpdateAllViews(nullptr, 3);
    EXPECT_FALSE(x->isEnabled());
}

TEST_F(LibraryPagesTest, CollectionDetailsHasTheLinksPageAboveBasic)
{
    Services().userLevel = [] { return 0; };
    {
        // The inner block closes this dialog before the user level changes for the next one.
        CDlgCollectionDetails basic(&doc);
        EXPECT_EQ(basic.GetSheet()->count(), 1);
        // At level 0 the links page is not created at all, rather than hidden.
        EXPECT_EQ(basic.GetLinksPage(), nullptr);
        EXPECT_EQ(basic.GetDetailsPage()->FieldText(1178), "120");
    }
    Services().userLevel = [] { return 1; };
    CDlgCollectionDetails dialog(&doc);
    ASSERT_EQ(dialog.GetSheet()->count(), 2);
    EXPECT_EQ(dialog.GetSheet()->tabText(1), "Links");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(LibraryPagesTest, LinksPageOffersOvensWithSetupsAndStoresLinksRelative)
{
    const fs::path ovens = dir.path() / "Ovens";
    // Four folders cover the cases: one set-up, two set-ups, an oven without set-ups, and a set-up
    // without an oven file. The last two must not be offered, which leaves Oven A and Oven B.
    libtest::WriteDocument(ovens / "Oven A" / "oven.ovn", 1);
    libtest::WriteDocument(ovens / "Oven A" / "Only.ost", 2);
    libtest::WriteDocument(ovens / "Oven B" / "oven.ovn", 1);
    libtest::WriteDocument(ovens / "Oven B" / "Fast.ost", 2);
    libtest::WriteDocument(ovens / "Oven B" / "Slow 1.2 m per min.ost", 2);
    libtest::WriteDocument(ovens / "No sets" / "oven.ovn", 1);
    libtest::WriteDocument(ovens / "No oven" / "Lone.ost", 2);
    libtest::SetLibraryFolder(0, ovens);
    const fs::path paints = dir.path() / "Paint";
    libtest::WriteDocument(paints / "Powder" / "Grey.prd", 4);
    libtest::WriteDocument(dir.path() / "elsewhere" / "Blue.prd", 4);
    libtest::SetLibraryFolder(3, paints);

    // The page is used here without a sheet, so the test supplies what it needs: where to get the
    // document, and how to announce a change. Announcing through UpdateAllViews lets the recorder
    // hear it.
    TemplatePageContext context;
    context.source = [this]() -> CTemplateDocument* { return doc.GetProfileDocument(); };
    context.notify = [this](const UpdateHint& h) { doc.UpdateAllViews(nullptr, h); };
    CTemplateLinksPage page(context);
    CProfileDocument* profile = doc.GetProfileDocument();
    page.SetDocument(profile);
    EXPECT_FALSE(doc.IsModified());
    QStringList ovenNames;
    for (int i = 0; i < page.OvenCombo()->count(); ++i)
        ovenNames << page.OvenCombo()->itemText(i);
    EXPECT_EQ(ovenNames, QStringList({"Oven A", "Oven B"}));

    // One set-up: linked at once, nothing to choose.
    hints.hints.clear();
    // The index alone stores nothing; the activated signal stands for the user's choice and makes
    // the page write the link.
    page.OvenCombo()->setCurrentIndex(0);
    emit page.OvenCombo()->activated(0);
    std::string link;
    profile->GetLinkPath(0, link);
    EXPECT_EQ(link, "$0$Oven A\\Only.ost");
    // With one set-up in the oven the combo has no choice to offer, so it is disabled.
    EXPECT_FALSE(page.SetupCombo()->isEnabled());
    ASSERT_EQ(heard(), std::vector<int>{320});
    EXPECT_EQ(hints.hints[0].Number(), 1);
    // Two set-ups: the first is linked and the combo offers the other.
    page.OvenCombo()->setCurrentIndex(1);
    emit page.OvenCombo()->activated(1);
    profile->GetLinkPath(0, link);
    EXPECT_EQ(link, "$0$Oven B\\Fast.ost");
    EXPECT_TRUE(page.SetupCombo()->isEnabled());
    // A set-up with dots in its name; loading again selects oven and set-up.
    page.SetupCombo()->setCurrentIndex(1);
    emit page.SetupCombo()->activated(1);
    profile->GetLinkPath(0, link);
    EXPECT_EQ(link, "$0$Oven B\\Slow 1.2 m per min.ost");
    // Loads the page again from the stored link, which must be split back into an oven and a
    // set-up to select the right rows.
    page.SetDocument(profile);
    EXPECT_EQ(page.OvenCombo()->currentText(), "Oven B");
    EXPECT_EQ(page.SetupCombo()->currentText(), "Slow 1.2 m per min");
    struct Split {
        const char* link;
        bool ok;
        const char* oven;
        const char* setup;
    };
    // Just the last extension is cut off: "$0$A\b.c.ost" gives oven "A" and set-up "b.c". A link
    // with no library prefix, or with no backslash after it, fails and leaves both strings empty.
    for (const Split& c : {Split{"$0$Line 1\\Std.ost", true, "Line 1", "Std"}, Split{"$0$A\\b.c.ost", true, "A", "b.c"},
                           Split{"", false, "", ""}, Split{"/abs/oven.ost", false, "", ""}, Split{"$0$noslash", false, "", ""}}) {
        std::string oven, setup;
        EXPECT_EQ(SplitOvenSetupLink(c.link, oven, setup), c.ok) << c.link;
        EXPECT_EQ(oven, c.oven) << c.link;
        EXPECT_EQ(setup, c.setup) << c.link;
    }

    // A paint type inside its library folder is stored relative; elsewhere whole.
    Chooser chooser;
    chooser.answer = qs(paints / "Powder" / "Grey.prd");
    // Link 1 is the paint type. Its library has number 3, so the stored path begins with "$3$" and
    // not "$1$".
    page.BrowseLink(1);
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].title, "Link to Paint-Types");
    EXPECT_EQ(chooser.requests[0].extension, "prd");
    profile->GetLinkPath(1, link);
    EXPECT_EQ(link, "$3$Powder\\Grey.prd");
    EXPECT_EQ(page.PaintPath()->GetText(), "$3$Powder\\Grey.prd");
    chooser.answer = qs(dir.path() / "elsewhere" / "Blue.prd");
    page.BrowseLink(1);
    profile->GetLinkPath(1, link);
    EXPECT_EQ(link, (dir.path() / "elsewhere" / "Blue.prd").string());
    // The current link opens the chooser on its file.
    EXPECT_EQ(chooser.requests[1].startPath, qs(paints / "Powder" / "Grey.prd"));
    // Cancelled: nothing changes, no hint.
    hints.hints.clear();
    // An empty answer means that the dialog was cancelled.
    chooser.answer.clear();
    page.BrowseLink(1);
    profile->GetLinkPath(1, link);
    EXPECT_EQ(link, (dir.path() / "elsewhere" / "Blue.prd").string());
    EXPECT_TRUE(heard().empty());
    // Clearing empties the link and tells the views.
    page.ClearLink(1);
    profile->GetLinkPath(1, link);
    EXPECT_EQ(link, "");
    EXPECT_EQ(page.PaintPath()->GetText(), "");
    // The record was cleared before the cancelled browse, so this single hint comes from
    // ClearLink.
    EXPECT_EQ(heard(), std::vector<int>{320});
}

TEST_F(LibraryPagesTest, LinksFollowTheFeaturesAndTheModesOffered)
{
    struct Case {
        std::set<int> features;
        std::set<int> modes;
        bool probeShown;
        bool probePathEnabled;
        bool probeBrowseShown;
    };
    // In the second case the features hide the whole probe group, though its path and button keep
    // their own state. In the third, mode 32830 is not offered: the group stays, but the path is
    // disabled and the button hidden.
    const Case cases[] = {
        {kBuildFeatures, {32828, 32830, 32831}, true, true, true},
        {{7, 8}, {32828, 32830, 32831}, false, true, true},
        {kBuildFeatures, {32828, 32831}, true, false, false},
    };
    for (const Case& c : cases) {
        setFeatures(c.features);
        TemplatePageContext context;
        context.source = [this]() -> CTemplateDocument* { return doc.GetProfileDocument(); };
        context.modeAvailable = [&c](int command) { return c.modes.count(command) != 0; };
        CTemplateLinksPage page(context);
        page.SetDocument(doc.GetProfileDocument());
        // The page is never shown, so isVisible would be false throughout. isHidden tells whether
        // a widget was itself hidden, whatever its parents are.
        EXPECT_EQ(!page.Group(2)->isHidden(), c.probeShown);
        EXPECT_EQ(page.ProbePath()->isEnabled(), c.probePathEnabled);
        EXPECT_EQ(!page.BrowseButton(2)->isHidden(), c.probeBrowseShown);
    }
}

TEST_F(LibraryPagesTest, TheDocumentsLinkCommandsRunThroughTheProfileCommandUi)
{
    const fs::path layouts = dir.path() / "Probe Layouts";
    libtest::WriteDocument(layouts / "Six.ply", 3);
    libtest::SetLibraryFolder(1, layouts);
    CProfileCommandUi commands;  // the document found through the profile
    // The document keeps using this object until the pointer is set back to null below, so it has
    // to live that long.
    CSrcDoc::SetProfileCommandUi(&commands);
    Chooser chooser;
    chooser.answer = qs(layouts / "Six.ply");
    hints.hints.clear();
    auto msg = qrv::cmd::CmdMsg::Execute();
    // The command goes in at the document and comes out at the chooser by way of the command
    // object; no page or sheet is open.
    doc.OnCmdMsg(ID_PROFILE_PROBE_LAYOUT, msg);
    CSrcDoc::SetProfileCommandUi(nullptr);
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].title, "Link to Probe Layout");
    std::string link;
    doc.GetProfileDocument()->GetLinkPath(2, link);
    // The link is number 2 but the layouts are library 1, which is the number that goes into the
    // prefix.
    EXPECT_EQ(link, "$1$Six.ply");
    EXPECT_EQ(heard(), std::vector<int>{320});
}

TEST_F(LibraryPagesTest, ViewingEveryPageOfADownloadedRunLeavesItUnmodified)
{
    // A run as downloaded, with the probe layout and paint type it carries.
    const fs::path run = dir.path() / "Profiles" / "10234-17__Powder panels.qrv";
    // Works on a copy, so the example itself cannot be changed by the test.
    fs::copy_file(fs::path(QRV_SOURCE_DIR) / "examples" / "Profiles" / run.filename(), run);
    ASSERT_TRUE(doc.OpenDocumentOfType(run.string(), 6));
    ASSERT_FALSE(doc.IsModified());
    // With feature 26 added there are nine tabs, one more than the eight that the other five
    // features give at this level.
    setFeatures({14, 20, 21, 22, 25, 26});
    const auto view = openView(true);
    CModelessProfileSheet& sheet = *view->GetSheet();
    ASSERT_EQ(sheet.count(), 9);
    // The check comes after the page has been activated and painted, so a write during either step
    // is caught and reported under the tab's name.
    for (int i = 0; i < sheet.count(); ++i) {
        sheet.setCurrentIndex(i);
        QApplication::processEvents();
        view->repaint();
        EXPECT_FALSE(doc.IsModified()) << sheet.tabText(i).toStdString();
    }
}

TEST_F(LibraryPagesTest, PagesNotActiveForgetAProfileThatIsGone)
{
    setFeatures({14, 20, 21, 22, 25, 26});
    // A second, shorter profile, there to replace the one the pages have loaded.
    const fs::path other = dir.path() / "Profiles" / "other.qrv";
    {
        CProfileDocument profile;
        sheettest::buildProfile(profile, 40);
        ASSERT_TRUE(profile.SaveAs(other.string()));
    }
    auto view = openView(true);
    CModelessProfileSheet& sheet = *view->GetSheet();
    // Every page has shown the first profile; the results page stays active.
    for (int i = sheet.count() - 1; i >= 0; --i) {
        sheet.setCurrentIndex(i);
        QApplication::processEvents();
    }
    auto* data = static_cast<CProfilePage*>(sheet.GetNumberedPage(CModelessProfileSheet::kData));
    auto* overlay = static_cast<CTemplatePage*>(sheet.GetNumberedPage(CModelessProfileSheet::kOverlay));
    ASSERT_NE(data->GetProfile(), nullptr);
    // The engines of the lists hold readings of the profile; by the time it
    // is deleted, the sheet has handed every one back.
    ASSERT_GT(doc.GetProfileDocument()->GetHandedOutBuffers(), 0);
    // Looks at the old profile at the moment its closing is announced, while it still exists.
    struct ClosingProbe : ISrcDocView {
        CSrcDoc* doc = nullptr;
        // Minus one means that the announcement never came, so the later comparison with 0 also
        // proves that it did.
        int handedOut = -1;
        HintEffect OnUpdate(ISrcDocView*, const UpdateHint&) override { return HintEffect::ReadOnly; }
        void OnSubDocumentClosing() override
        {
            // The first announcement is the one that counts; a later one must not overwrite the
            // number.
            if (handedOut < 0)
                handedOut = doc->GetProfileDocument()->GetHandedOutBuffers();
        }
    } probe;
    probe.doc = &doc;
    doc.AddView(&probe);
    // Another profile replaces the first one, which is deleted.
    ASSERT_TRUE(doc.OpenDocumentOfType(other.string(), 6));
    // The probe is a local of this test, so the document must let go of it before the test ends.
    doc.RemoveView(&probe);
    EXPECT_EQ(probe.handedOut, 0);
    // Neither page is active, yet both must have dropped their pointer to the deleted profile.
    EXPECT_EQ(data->GetProfile(), nullptr);
    EXPECT_EQ(overlay->GetTemplate(), nullptr);
    // Becoming active again makes the page fetch the profile that is open now.
    sheet.setCurrentIndex(sheet.FindPageIndex(CModelessProfileSheet::kData));
    EXPECT_EQ(data->GetProfile(), doc.GetProfileDocument());
    // A folder chosen in the browser empties the document: nothing is kept.
    sheet.setCurrentIndex(0);
    // Either outcome will do: what matters next is that the document no longer has a profile.
    ASSERT_TRUE(doc.SwitchToEmptyType(6) || !doc.HasDocumentType());
    EXPECT_EQ(data->GetProfile(), nullptr);
    view.reset();  // destroyed without touching what is gone
}
