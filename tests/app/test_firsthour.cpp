// What a new user meets in the first hour with the main window: saving with
// the key, the button and Save As; a mode that keeps its document; a title
// that names the document shown; a first window inside the screen; commands
// that are enabled only when they do something; a browser as wide as its
// names; tips that live only while their item is pointed at; Qt's own texts,
// dates and decimal separators in the chosen language.
#include "tests/app/apptest.h"

#include "app/menutips.h"
#include "app/modebar.h"
#include "app/viewsplitters.h"
#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "settings/units.h"
#include "ui/common/filedialog.h"
#include "ui/import/importdlg.h"
#include "views/results/resultstable.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QTreeView>

#include <fstream>
#include <tuple>

namespace {

using apptest::AppFixture;

// Reads a string value back from a saved document file.
std::string ReadBack(const std::string& path, int type, int tag, int index)
{
    std::unique_ptr<CSubDocument> doc(NewSubDocumentOfType(type, nullptr));
    if (!doc || !doc->Open(path, type))
        return "<not opened>";
    std::string text;
    doc->GetStringValue(tag, index, text);
    return text;
}

class FirstHour : public AppFixture {
protected:
    // A copy of an example file in a library folder of its own, which the
    // settings name as the folder of its kind.
    std::string CopyToLibrary(const std::filesystem::path& example, int folderSetting)
    {
        const std::filesystem::path folder = m_files / ("library" + std::to_string(folderSetting));
        std::filesystem::create_directories(folder);
        const std::filesystem::path copy = folder / example.filename();
        std::filesystem::copy_file(example, copy, std::filesystem::copy_options::overwrite_existing);
        qrv::WriteSettingString("Path", std::to_string(folderSetting), folder.string() + "/");
        return copy.string();
    }
    void Activate()
    {
        Frame()->show();
        Frame()->activateWindow();
        QApplication::setActiveWindow(Frame());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    }
    std::string Title() const { return Frame()->windowTitle().toStdString(); }
    // Runs a command of the main window that opens a modal dialog, lets
    // `look` read it, saves a picture of it under the test output and
    // closes it.
    void RunAndPicture(int command, const std::string& picture, const std::function<void(QDialog&)>& look)
    {
        const std::filesystem::path folder = std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app";
        std::filesystem::create_directories(folder);
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                answer.stop();
                look(*dialog);
                QTest::qWait(50);
                dialog->grab().save(QString::fromStdString((folder / (picture + ".png")).string()));
                dialog->reject();
            }
        });
        answer.start(20);
        Frame()->ExecuteCommand(command);
    }
    TempDir m_files;
};

// --- Save ----------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    const char* example;  // below the example library
    int folderSetting;
    int type;
};

class SaveByKey : public FirstHour, public ::testing::WithParamInterface<SaveCase> {};

// Ctrl+S in the main window saves every kind of document under its own path;
// the title loses its "*".
TEST_P(SaveByKey, CtrlSWritesTheDocumentAndTheTitleLosesItsStar)
{
    const SaveCase& c = GetParam();
    qrv::WriteSettingInt("OverView", "Level", 2);
    const std::string path = CopyToLibrary(apptest::Examples() / c.example, c.folderSetting);
    ASSERT_TRUE(Start());
    AnswerMessageBoxes();
    ASSERT_TRUE(m_app->OpenDocumentFile(path));
    CSrcDoc* doc = m_app->GetDocument();
    ASSERT_EQ(doc->GetDocumentType(), c.type);
    doc->GetSubDocument()->SetStringValue(901, 0, "saved by the key");
    doc->SetModifiedFlag(true);
    m_app->OnIdle();
    EXPECT_NE(Title().find("*"), std::string::npos) << Title();
    ASSERT_TRUE(Frame()->QueryCommand(ID_FILE_SAVE).enabled);

    Activate();
    QTest::keyClick(Frame(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Title().find("*"), std::string::npos) << Title();
    EXPECT_EQ(ReadBack(path, c.type, 901, 0), "saved by the key");
    EXPECT_FALSE(std::filesystem::exists(path + ".backup"));
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, SaveByKey,
    ::testing::Values(SaveCase{"Profile", "Profiles/10234-17__Powder panels.qrv", 8, kDocProfile},
                      SaveCase{"PaintType", "PaintTypes/Polyester powder 180.prd", 3, kDocProduct},
                      SaveCase{"ProbeLayout", "ProbeLayouts/Panels 12 probes.ply", 1, kDocProbe},
                      SaveCase{"Template", "Templates/Powder Line 1.tem", 4, kDocTemplate}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// The Save button of the Standard bar runs the same command.
TEST_F(FirstHour, TheSaveButtonSaves)
{
    const std::string path = CopyToLibrary(apptest::ExampleProfile(), 8);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_app->OpenDocumentFile(path));
    CSrcDoc* doc = m_app->GetDocument();
    doc->GetSubDocument()->SetStringValue(901, 0, "saved by the button");
    doc->SetModifiedFlag(true);
    m_app->OnIdle();
    QAction* save = Frame()->Action(ID_FILE_SAVE);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(Frame()->ToolBar(0)->actions().contains(save));
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(ReadBack(path, kDocProfile, 901, 0), "saved by the button");
}

// Save As shows the file dialog of the document's kind, in its folder; the
// document then lives under the new name, and the old file is untouched.
TEST_F(FirstHour, SaveAsAsksThroughTheDialogOfTheKindAndMovesTheDocument)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    const std::string path = CopyToLibrary(apptest::ExampleProfile(), 8);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_app->OpenDocumentFile(path));
    CSrcDoc* doc = m_app->GetDocument();
    doc->GetSubDocument()->SetStringValue(901, 0, "under a new name");
    doc->SetModifiedFlag(true);

    // Cancel writes nothing.
    int runs = 0;
    Frame()->m_RunFileDialog = [&](CFileDialogEx&) {
        ++runs;
        return int(IDCANCEL_DIALOG);
    };
    Frame()->ExecuteCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), path);

    QStringList filters;
    QString title, directory;
    bool saving = false;
    Frame()->m_RunFileDialog = [&](CFileDialogEx& dialog) {
        filters = dialog.nameFilters();
        title = QString::fromStdString(dialog.m_ofn.title);
        directory = QString::fromStdString(dialog.m_ofn.initialDir);
        saving = dialog.acceptMode() == QFileDialog::AcceptSave;
        dialog.m_ofn.file = (folder / "Renamed run").string();  // typed without the extension
        return int(IDOK_DIALOG);
    };
    Frame()->ExecuteCommand(ID_FILE_SAVE_AS);
    EXPECT_TRUE(saving);
    EXPECT_EQ(filters, QStringList{QStringLiteral("Profiles (*.qrv)")});
    EXPECT_EQ(title, QStringLiteral("Save As"));
    EXPECT_EQ(directory.toStdString(), folder.string());
    const std::string renamed = (folder / "Renamed run.qrv").string();
    EXPECT_EQ(ReadBack(renamed, kDocProfile, 901, 0), "under a new name");
    EXPECT_EQ(ReadBack(path, kDocProfile, 901, 0), "") << "the old file stays as it was";
    EXPECT_EQ(doc->GetPathName(), renamed);
    ASSERT_NE(doc->GetProfileDocument(), nullptr);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Title().rfind("Renamed run.qrv - ", 0), 0u) << Title();
}

// The Save As dialog itself, in English and German, as the user sees it.
TEST_F(FirstHour, SaveAsDialogPictures)
{
    const std::string path = CopyToLibrary(apptest::ExampleProfile(), 8);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_app->OpenDocumentFile(path));
    for (const auto& [language, name, title] :
         {std::tuple{uint16_t(1033), "en", "Save As"}, std::tuple{uint16_t(1031), "de", "Speichern unter"}}) {
        m_app->SetLanguage(language);
        QString shown;
        RunAndPicture(ID_FILE_SAVE_AS, std::string("firsthour-save-as-") + name, [&](QDialog& dialog) {
            shown = dialog.windowTitle();
            dialog.resize(760, 480);
        });
        EXPECT_EQ(shown.toStdString(), title);
    }
    m_app->SetLanguage(1033);
}

// A read-only file is not saved over: Save asks for a new name.
TEST_F(FirstHour, SaveOfAWriteProtectedFileAsksForANewName)
{
    const std::string path = CopyToLibrary(apptest::ExampleProfile(), 8);
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_app->OpenDocumentFile(path));
    int runs = 0;
    Frame()->m_RunFileDialog = [&](CFileDialogEx&) {
        ++runs;
        return int(IDCANCEL_DIALOG);
    };
    Frame()->ExecuteCommand(ID_FILE_SAVE);
    EXPECT_EQ(runs, 1);
}

// An oven's file has a fixed name: Save is offered, Save As is not.
TEST_F(FirstHour, AnOvenIsSavedButNotSavedAs)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_app->OpenDocumentFile((apptest::Examples() / "Ovens" / "Powder Line 1" / "oven.ovn").string()));
    EXPECT_TRUE(Frame()->QueryCommand(ID_FILE_SAVE).enabled);
    EXPECT_FALSE(Frame()->QueryCommand(ID_FILE_SAVE_AS).enabled);
}

// --- Modes and the title ----------------------------------------------------------------

TEST_F(FirstHour, AModeKeepsItsDocumentAndTheTitleNamesTheDocumentShown)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    CSrcDoc* doc = m_app->GetDocument();
    ASSERT_NE(doc->GetProfileDocument(), nullptr);
    EXPECT_EQ(Title().rfind("Powder panels.qrv - ", 0), 0u) << Title();

    // Choosing another profile in the browser renames the window at once.
    const std::string other = (apptest::Examples() / "Profiles" / "Batch oven dwell.qrv").string();
    ASSERT_TRUE(doc->OpenDocumentOfType(other, kDocProfile));
    EXPECT_EQ(Title().rfind("Batch oven dwell.qrv - ", 0), 0u) << Title();

    const std::string paint = (apptest::Examples() / "PaintTypes" / "Polyester powder 180.prd").string();
    ASSERT_TRUE(m_app->OpenDocumentFile(paint));
    EXPECT_EQ(Title().rfind("Polyester powder 180.prd - ", 0), 0u) << Title();

    // Back in the profiles mode, the profile shown before is there again.
    Frame()->ExecuteCommand(ID_MODE_PROFILES);
    EXPECT_EQ(Frame()->GetMode(), 7);
    EXPECT_EQ(doc->GetPathName(), other);
    EXPECT_NE(doc->GetProfileDocument(), nullptr);
    EXPECT_EQ(Title().rfind("Batch oven dwell.qrv - ", 0), 0u) << Title();
    // And the paint types mode shows its paint type again.
    Frame()->ExecuteCommand(ID_MODE_PAINT_TYPES);
    EXPECT_EQ(doc->GetPathName(), paint);
    EXPECT_NE(doc->GetProductDocument(), nullptr);

    // A mode whose file has gone meanwhile shows no document.
    const std::string copy = CopyToLibrary(apptest::ExampleProfile(), 8);
    ASSERT_TRUE(m_app->OpenDocumentFile(copy));
    Frame()->ExecuteCommand(ID_MODE_TEMPLATES);
    std::filesystem::remove(copy);
    Frame()->ExecuteCommand(ID_MODE_PROFILES);
    EXPECT_FALSE(doc->HasDocumentType());
}

// --- Placement and the browser's width ---------------------------------------------------

TEST(FirstStartGeometry, InsideTheAvailableAreaOfAnyScreen)
{
    const QRect screens[] = {QRect(0, 0, 1920, 1080), QRect(0, 0, 1280, 1000), QRect(0, 28, 1024, 740),
                             QRect(1920, 0, 800, 600)};
    for (const QRect& available : screens) {
        const QRect g = CMainFrame::FirstStartGeometry(available);
        EXPECT_TRUE(available.contains(g)) << available.width() << "x" << available.height();
        // Room for a title bar above the client area.
        EXPECT_GE(g.top() - available.top(), 24);
    }
    EXPECT_EQ(CMainFrame::FirstStartGeometry(QRect(0, 0, 1920, 1080)).size(), QSize(1100, 760));
}

TEST_F(FirstHour, TheFirstStartPlacesTheWindowInsideTheScreen)
{
    ASSERT_TRUE(Start());
    const QRect available = Frame()->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(Frame()->geometry()))
        << Frame()->geometry().y() << "+" << Frame()->geometry().height() << " on " << available.height();
}

TEST_F(FirstHour, TheBrowserIsAsWideAsItsNamesOnAFirstStartAndKeepsASavedWidth)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    QTest::qWait(50);
    CViewExSplitWnd* outer = Frame()->GetOuterSplitter();
    const QAbstractItemView* tree = outer->widget(0)->findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    EXPECT_GT(outer->sizes()[0], 130);
    // As wide as the names, up to a third of the window (the root shows the
    // library's whole path, which may be long wherever the tests run).
    EXPECT_GE(outer->sizes()[0], std::min(tree->sizeHintForColumn(0), Frame()->width() / 3));
    EXPECT_EQ(outer->sizes()[0], Frame()->LeftPaneContentWidth());

    // A width the user chose wins from then on.
    Frame()->close();
    m_app->ExitInstance();
    m_app.reset();
    qrv::WriteSettingInt("Profiles", "1", 140);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    QTest::qWait(50);
    EXPECT_EQ(Frame()->GetOuterSplitter()->sizes()[0], 140);
}

// --- Commands that do something, or are disabled ---------------------------------------------

TEST_F(FirstHour, CommandsWithoutAnActionAreDisabledAlikeInMenuAndModeBar)
{
    qrv::WriteSettingInt("OverView", "Level", 1);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_NE(m_app->GetDocument()->GetProfileDocument(), nullptr);
    // The Template dialog takes a template into the open profile.
    EXPECT_TRUE(Frame()->QueryCommand(ID_PROFILE_TEMPLATES).enabled);
    EXPECT_TRUE(Frame()->QueryCommand(ID_PROFILE_COLLECTION_DETAILS).enabled);
    // Download Express (enabled while no real-time window is open): one
    // state in the menu and the mode bar.
    const bool express = Frame()->QueryCommand(ID_DOWNLOAD_EXPRESS).enabled;
    EXPECT_TRUE(express);
    EXPECT_EQ(Frame()->GetModeBar()->IsItemEnabled(ID_DOWNLOAD_EXPRESS), express);
    EXPECT_TRUE(Frame()->GetModeBar()->IsItemEnabled(ID_MODE_PROFILES));
}

// Help with no program to show it says what failed, in the language shown.
TEST_F(FirstHour, HelpWithoutABrowserSaysWhatFailed)
{
    ASSERT_TRUE(Start());
    m_app->Help().SetOpener([](const QUrl&) { return false; });
    for (const auto& [language, name, words] :
         {std::tuple{uint16_t(1033), "en", "could not be shown"}, std::tuple{uint16_t(1031), "de", "konnte nicht angezeigt"}}) {
        m_app->SetLanguage(language);
        QString shown;
        RunAndPicture(ID_HELP_CONTENTS, std::string("firsthour-help-failed-") + name, [&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                shown = box->text();
        });
        EXPECT_TRUE(shown.contains(QString::fromUtf8(words))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral(".html"))) << "names the page";
    }
    m_app->SetLanguage(1033);
}

// --- Tips --------------------------------------------------------------------------------------

// A sub-menu's item is reported to its parent menu too: the tip stays beside
// the sub-menu, with the sub-menu item's text.
TEST(MenuTipLife, ASubMenuItemsTipStaysBesideTheSubMenu)
{
    CMenuHintManager tips([](int id) { return "tip " + std::to_string(id); });
    tips.m_nDelay = 0;
    QMenu menu;
    QAction* top = menu.addAction("Top");
    top->setData(1);
    QMenu* sub = menu.addMenu("Sub");
    QAction* inner = sub->addAction("Inner");
    inner->setData(2);
    tips.Watch(&menu);
    tips.Watch(sub);
    menu.popup(QPoint(10, 10));
    sub->popup(QPoint(200, 10));
    tips.OnMenuSelect(sub, inner);
    tips.OnMenuSelect(&menu, inner);  // the parent hears it as well
    QTest::qWait(20);
    ASSERT_TRUE(tips.IsTipVisible());
    EXPECT_EQ(tips.TipWindow()->text(), QStringLiteral("tip 2"));
    EXPECT_EQ(tips.TipWindow()->pos().x(), sub->mapToGlobal(QPoint(sub->width(), 0)).x());
    sub->hide();
    menu.hide();
    EXPECT_FALSE(tips.IsTipVisible());
}

// The tip lives only while the pointer is over its item.
TEST(MenuTipLife, TheTipGoesWhenThePointerLeavesItsItem)
{
    CMenuHintManager tips([](int id) { return "tip " + std::to_string(id); });
    tips.m_nDelay = 0;
    QMenu menu;
    QAction* first = menu.addAction("First");
    first->setData(1);
    menu.addSeparator();
    QAction* second = menu.addAction("Second");
    second->setData(2);
    tips.Watch(&menu);
    menu.popup(QPoint(10, 10));
    QTest::qWait(20);
    QTest::mouseMove(&menu, menu.actionGeometry(first).center());
    QTest::qWait(20);
    ASSERT_TRUE(tips.IsTipVisible());
    EXPECT_EQ(tips.TipAction(), first);
    // Leaving the menu (to the graph, say) takes the tip away.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&menu, &leave);
    EXPECT_FALSE(tips.IsTipVisible());
    // So does a pending tip: it never shows once its item was left.
    tips.m_nDelay = 50;
    tips.OnMenuClosed();
    tips.OnMenuSelect(&menu, second);
    ASSERT_TRUE(tips.IsTipPending());
    QCoreApplication::sendEvent(&menu, &leave);
    QTest::qWait(100);
    EXPECT_FALSE(tips.IsTipVisible());
    menu.hide();
}

// Maximising the window while a menu's tip is showing takes the tip away.
TEST_F(FirstHour, MaximisingTheWindowLeavesNoTip)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    Activate();
    QMenu* file = Frame()->menuBar()->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    file->popup(Frame()->mapToGlobal(QPoint(10, 30)));
    QTest::qWait(20);
    QAction* save = Frame()->Action(ID_FILE_SAVE);
    ASSERT_TRUE(file->actions().contains(save));
    CMenuHintManager* tips = Frame()->MenuTips();
    tips->m_nDelay = 0;
    tips->OnMenuSelect(file, save);
    QTest::qWait(20);
    ASSERT_TRUE(tips->IsTipVisible());
    Frame()->showMaximized();
    QTest::qWait(50);
    EXPECT_FALSE(tips->IsTipVisible());
    file->hide();
    Grab("firsthour-maximised");
}

// --- Languages -------------------------------------------------------------------------------

TEST_F(FirstHour, QtTextsDatesAndDecimalsFollowTheChosenLanguage)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    Frame()->resize(1100, 700);
    QTest::qWait(50);
    Grab("firsthour-main-en");
    auto cancelText = [] {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
    };
    std::tm december{};
    december.tm_year = 2026 - 1900;
    december.tm_mon = 11;
    december.tm_mday = 17;
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
    EXPECT_EQ(qrv::views::FormatSampleRate(2000), "2.0 second");

    m_app->SetLanguage(1036);
    EXPECT_EQ(cancelText(), QStringLiteral("Annuler"));
    EXPECT_EQ(qrv::FormatDisplayDate(december, "%d %B %Y"), "17 décembre 2026");
    EXPECT_EQ(qrv::views::FormatSampleRate(2000), "2,0 seconde");

    m_app->SetLanguage(1031);
    EXPECT_EQ(cancelText(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(qrv::views::FormatSampleRate(2000), "2,0 Sekunde");
    EXPECT_EQ(qrv::FormatDisplayDate(december, "%A, %e %B %Y"), "Donnerstag, 17 Dezember 2026");
    // Files keep the locale's own separator.
    EXPECT_EQ(qrv::GetLocaleUnitText(1), ".");
    QTest::qWait(50);
    Grab("firsthour-main-de");

    m_app->SetLanguage(1033);
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
    EXPECT_EQ(qrv::views::FormatSampleRate(2000), "2.0 second");
}

// The import dialog in French: Qt's buttons and file dialog texts in French.
TEST_F(FirstHour, TheFrenchImportDialogSpeaksFrench)
{
    ASSERT_TRUE(Start());
    m_app->SetLanguage(1036);
    CImportDlg dialog(Frame());
    dialog.resize(900, 560);
    dialog.show();
    QTest::qWait(50);
    QStringList buttons;
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            buttons << b->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Annuler"))) << buttons.join(',').toStdString();
    const std::filesystem::path folder = std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app";
    std::filesystem::create_directories(folder);
    dialog.grab().save(QString::fromStdString((folder / "firsthour-import-dialog-fr.png").string()));
    dialog.reject();
    m_app->SetLanguage(1033);
}

}  // namespace
