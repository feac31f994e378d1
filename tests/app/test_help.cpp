// Help in the running program: F1 on an editor page asks for the page's
// topic, F1 elsewhere and the Contents command for the mode's topic, in
// every mode and in English and German; every help context the program sets
// has its topic in the manual; the help commands are always enabled; the
// manual beside the program opens, in English for a language without one.
#include "tests/app/apptest.h"

#include "library/dirtree.h"
#include "library/oventree.h"
#include "library/ovensetupview.h"
#include "library/ovenview.h"
#include "library/probesetup.h"
#include "logger/userwizard.h"
#include "ui/common/helptopics.h"
#include "views/profile/profilesheet.h"

#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <fstream>
#include <QTabBar>

namespace {

class HelpTest : public apptest::AppFixture {
protected:
    // Starts on the example profile, every open recorded instead of done.
    void StartRecording()
    {
        ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
        m_app->Help().SetOpener([this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        });
        Frame()->show();
        QApplication::setActiveWindow(Frame());
    }
    // "file#fragment" of the only address opened since the last call.
    std::string TakeOpened()
    {
        std::string text;
        if (m_opened.size() == 1) {
            const QUrl& url = m_opened.front();
            // "qj409/ovens.html": the language folder and the page.
            const QFileInfo file(url.toLocalFile());
            text = url.isLocalFile() ? (file.dir().dirName() + QLatin1Char('/') + file.fileName()).toStdString()
                                     : url.toString().toStdString();
            if (url.hasFragment())
                text += "#" + url.fragment().toStdString();
        } else {
            text = "opened " + std::to_string(m_opened.size()) + " times";
        }
        m_opened.clear();
        return text;
    }
    // Presses F1 with the focus on `widget`.
    static void F1(QWidget* widget)
    {
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_F1);
    }
    void CheckEditorPages(CSheetView* view, const std::vector<uint32_t>& topics, uint32_t mode);
    std::vector<QUrl> m_opened;
};

// "qj409/ovens.html#72160": where the manual of a language has a topic.
std::string Topic(uint32_t context, const char* folder = "qj409")
{
    EXPECT_TRUE(qrv::IsKnownHelpContext(context)) << context << " has no topic in the manual";
    return std::string(folder) + "/" + qrv::HelpPageOf(context) + "#" + std::to_string(context);
}

// The language's own manual when the build ships one, else the English one.
std::string ShippedFolder(uint16_t language)
{
    const std::string folder = qrv::CHelp::HelpFolderName(language);
    return QFileInfo::exists(QString::fromStdString(std::string(QRV_BIN_DIR) + "/help/" + folder + "/index.html"))
               ? folder
               : std::string("qj409");
}

TEST_F(HelpTest, TheProgramFindsItsManualPerLanguageAndEnglishStandsIn)
{
    StartRecording();
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    EXPECT_EQ(ShippedFolder(1033), "qj409");
    EXPECT_EQ(ShippedFolder(1031), "qj407");
    for (uint16_t language : {1033, 1031, 1036, 1040, 1034, 2052}) {
        m_app->SetLanguage(language);
        QCoreApplication::processEvents();
        Frame()->ExecuteCommand(32977);
        EXPECT_EQ(TakeOpened(), Topic(41720, ShippedFolder(language).c_str())) << language;
    }
    m_app->SetLanguage(1033);
}

// F1 in the main window of every mode opens the mode's topic in the manual
// of the language, English and German.
TEST_F(HelpTest, F1InEveryModeOpensTheModesTopicInEnglishAndGerman)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())},
                      [](CQRVApp&) { qrv::WriteSettingInt("OverView", "Level", 2); }));
    m_app->Help().SetOpener([this](const QUrl& url) {
        m_opened.push_back(url);
        return true;
    });
    Frame()->show();
    QApplication::setActiveWindow(Frame());
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    struct ModeCase {
        int mode;
        uint32_t context;
        const char* page;
    };
    const ModeCase modes[] = {{2, 72150, "ovens.html"},          {3, 72210, "oven-setups.html"},
                              {4, 72260, "probe-layouts.html"},  {5, 41690, "paint-types.html"},
                              {6, 72380, "templates.html"},      {7, 41720, "profiles.html"},
                              {13, 72440, "tolerance-bands.html"}, {14, 72470, "cure-curves.html"}};
    for (const auto& [language, folder] : {std::pair<uint16_t, std::string>{1033, "qj409"}, {1031, "qj407"}}) {
        m_app->SetLanguage(language);
        QCoreApplication::processEvents();
        for (const ModeCase& c : modes) {
            ASSERT_EQ(Frame()->SwitchMode(c.mode), 1) << c.mode;
            QCoreApplication::processEvents();
            EXPECT_EQ(m_app->GetCurrentHelpContext(), c.context) << c.mode;
            // F1 on the mode's browser, as a user in that mode would press it.
            QWidget* browser = nullptr;
            for (auto* ovens : Frame()->findChildren<CViewOvenTree*>())
                if (ovens->isVisible())
                    browser = ovens->GetTree();
            for (auto* tree : Frame()->findChildren<CViewDirectoryTree*>())
                if (tree->isVisible())
                    browser = tree->GetTree();
            ASSERT_NE(browser, nullptr) << c.mode;
            F1(browser);
            EXPECT_EQ(TakeOpened(), folder + "/" + c.page + "#" + std::to_string(c.context))
                << "mode " << c.mode << " in " << folder;
        }
    }
    m_app->SetLanguage(1033);
}

// Every page of the user settings wizard (a logger with every capability)
// names a topic the manual has.
TEST_F(HelpTest, EveryWizardPageHasItsTopicInTheManual)
{
    ASSERT_TRUE(Start());
    qrv::logger::CWizardLogger logger;
    logger.m_nSerial = 4711;
    logger.m_Capabilities.set();
    logger.m_Settings.m_nInterval = 1000;
    logger.m_Settings.m_nMaxPaintTypes = 14;
    qrv::logger::CDlgResetDatalogger wizard(logger);
    ASSERT_GE(wizard.Pages().size(), 5u);
    for (const auto* page : wizard.Pages())
        EXPECT_TRUE(qrv::IsKnownHelpContext(uint32_t(page->HelpContext()))) << "wizard page " << page->TemplateId();
}

// F1 on every page of the sheet of a library editor: the page's topic; on
// the tabs the mode's topic.
void HelpTest::CheckEditorPages(CSheetView* view, const std::vector<uint32_t>& topics, uint32_t mode)
{
    ASSERT_NE(view, nullptr);
    CModelessPropertySheet* sheet = view->GetSheet();
    ASSERT_EQ(sheet->GetPageCount(), int(topics.size()));
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
        sheet->SetActivePage(i);
        QCoreApplication::processEvents();
        CPropertyPage* page = sheet->GetPage(i);
        // A control of the page when it has one that takes the focus, else the page.
        QWidget* target = page;
        for (QWidget* child : page->findChildren<QWidget*>())
            if (child->focusPolicy() != Qt::NoFocus && child->isVisible()) {
                target = child;
                break;
            }
        F1(target);
        EXPECT_EQ(TakeOpened(), Topic(topics[size_t(i)])) << "page " << i;
    }
    F1(sheet->tabBar());
    EXPECT_EQ(TakeOpened(), Topic(mode));
}

TEST_F(HelpTest, F1OnTheOvenEditorPagesAsksForTheirTopicsAndElsewhereForTheMode)
{
    StartRecording();
    ASSERT_EQ(Frame()->SwitchMode(2), 1);
    QCoreApplication::processEvents();
    CheckEditorPages(Frame()->findChild<COvenView*>(), {72160, 72170, 72180, 72190, 72200}, 72150);
    // The browser: the main window's Contents command, the mode's topic too.
    auto* browser = Frame()->findChild<CViewOvenTree*>();
    ASSERT_NE(browser, nullptr);
    F1(browser->GetTree());
    EXPECT_EQ(TakeOpened(), Topic(72150));
}

TEST_F(HelpTest, F1OnTheSetUpAndProbeLayoutEditorPages)
{
    StartRecording();
    ASSERT_EQ(Frame()->SwitchMode(3), 1);
    QCoreApplication::processEvents();
    CheckEditorPages(Frame()->findChild<CViewOvenSetup*>(), {72220, 72230, 72240, 72250}, 72210);
    ASSERT_EQ(Frame()->SwitchMode(4), 1);
    QCoreApplication::processEvents();
    CheckEditorPages(Frame()->findChild<CViewProbeSetup*>(), {72270, 72280, 72290, 72300, 72310}, 72260);
}

TEST_F(HelpTest, F1OnAProfilePageAsksForItsTopic)
{
    StartRecording();
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    auto* view = Frame()->findChild<CProfileDataView*>();
    ASSERT_NE(view, nullptr);
    CModelessProfileSheet* sheet = view->GetSheet();
    struct Page {
        int number;
        const char* topic;
    };
    for (const Page& p : {Page{CModelessProfileSheet::kResults, "qj409/profile-sheet.html#61990"},
                          Page{CModelessProfileSheet::kNotes, "qj409/profile-sheet.html#62000"},
                          Page{CModelessProfileSheet::kDetails, "qj409/profile-sheet.html#62010"}}) {
        const int index = sheet->FindPageIndex(p.number);
        ASSERT_GE(index, 0) << p.number;
        sheet->SetActivePage(index);
        QCoreApplication::processEvents();
        F1(sheet->GetPage(index));
        EXPECT_EQ(TakeOpened(), p.topic);
    }
    F1(sheet->tabBar());
    EXPECT_EQ(TakeOpened(), Topic(41720));
    // Every page the sheet has names a topic of the manual.
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
        const int context = CModelessProfileSheet::HelpContextOf(sheet->GetPage(i));
        if (context != 0)
            EXPECT_TRUE(qrv::IsKnownHelpContext(uint32_t(context))) << "profile page " << i;
    }
}

TEST_F(HelpTest, HelpCommandsAreEnabledAndOpenTheirTargets)
{
    StartRecording();
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    for (int id : {32977, 57666, 57667, 57668, 33066, 33060})
        EXPECT_TRUE(Frame()->QueryCommand(id).enabled) << id;
    Frame()->ExecuteCommand(32977);
    EXPECT_EQ(TakeOpened(), Topic(41720));
    // A dialog that pushes its own context gets its own topic.
    m_app->PushHelpContext(31560);
    Frame()->ExecuteCommand(33060);
    EXPECT_EQ(TakeOpened(), Topic(31560));
    m_app->PopHelpContext();
    Frame()->ExecuteCommand(57667);
    EXPECT_EQ(TakeOpened(), "qj409/index.html");
    Frame()->ExecuteCommand(33066);
    EXPECT_EQ(TakeOpened(), m_app->GetProductString(0));
}

TEST_F(HelpTest, WithoutHelpFilesTheMissingHelpMessageShows)
{
    StartRecording();
    // Each message box is kept as a picture under the build tree, then closed.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            const auto folder = std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app";
            std::filesystem::create_directories(folder);
            const std::string name = "help-missing-" + std::to_string(m_app->GetLanguageId()) + ".png";
            box->grab().save(QString::fromStdString((folder / name).string()));
            m_messages.push_back(box->text().toStdString());
            box->reject();
        }
    });
    boxes.start(20);
    // The program's help, over a folder without help files.
    qrv::CHelp bare(qrv::CHelp::Environment{{m_dir.path().string()}, [] { return uint16_t(1033); }, [] { return 0u; },
                                             [] { return std::string("https://example.test/"); },
                                             [this]() -> QWidget* { return Frame(); }});
    bare.SetOpener([this](const QUrl& url) {
        m_opened.push_back(url);
        return true;
    });
    bare.ShowHelpTopic(72160);
    EXPECT_TRUE(m_opened.empty());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("Unable to locate the help or a PDF reader"), std::string::npos) << m_messages[0];
    EXPECT_NE(m_messages[0].find("https://example.test/"), std::string::npos) << m_messages[0];

    // In German the message comes from the German table.
    m_app->SetLanguage(1031);
    bare.ShowHelpTopic(72160);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_messages[1].find("Die Hilfe oder ein PDF-Anzeigeprogramm"), std::string::npos) << m_messages[1];
}

// F1 in the dialogs the main window opens: every one answers.
struct DialogF1Case {
    const char* name;
    int command;
};

class DialogF1 : public HelpTest, public ::testing::WithParamInterface<DialogF1Case> {};

TEST_P(DialogF1, OpensHelp)
{
    const DialogF1Case& c = GetParam();
    qrv::WriteSettingInt("OverView", "Level", 2);
    StartRecording();
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7 && Frame()->QueryCommand(c.command).enabled; }));
    bool seen = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        press.stop();
        seen = true;
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_F1);
        dialog->reject();
    });
    press.start(50);
    Frame()->ExecuteCommand(c.command);
    ASSERT_TRUE(seen);
    EXPECT_EQ(m_opened.size(), 1u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogF1,
                         ::testing::Values(DialogF1Case{"Options", 32792}, DialogF1Case{"CollectionDetails", 32958}),
                         [](const ::testing::TestParamInfo<DialogF1Case>& info) { return std::string(info.param.name); });

// A page or a help topic handed to the desktop that nothing opens (no web
// browser installed) is said in a message box; one that opens says nothing.
struct HandOffCase {
    const char* name;
    int command;
    int openerExit;  // what the desktop's opener answers
    bool told;
};

class DesktopHandOff : public HelpTest, public ::testing::WithParamInterface<HandOffCase> {
protected:
    void SetUp() override
    {
        HelpTest::SetUp();
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
    }
    void TearDown() override
    {
        HelpTest::TearDown();
        ::setenv("PATH", m_path.c_str(), 1);
    }
    // A desktop opener that answers `exit` (3: no program found for it).
    void FakeOpener(int exit)
    {
        const std::filesystem::path bin = m_bin.path() / "bin";
        std::filesystem::create_directories(bin);
        const std::filesystem::path opener = bin / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> \"" << (m_bin.path() / "opened").string() << "\"\nexit "
                              << exit << "\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        ::setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);
    }
    TempDir m_bin;
    std::string m_path;
};

TEST_P(DesktopHandOff, SaysSoWhenNothingOpensIt)
{
    const HandOffCase& c = GetParam();
    qrv::WriteSettingInt("OverView", "Level", 2);
    FakeOpener(c.openerExit);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    Frame()->show();
    AnswerMessageBoxes();
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7 && Frame()->QueryCommand(c.command).enabled; }));
    Frame()->ExecuteCommand(c.command);
    // The opener was asked.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_bin.path() / "opened"); }, 20000));
    if (c.told) {
        ASSERT_TRUE(WaitFor([&] { return !m_messages.empty(); }, 10000)) << c.name;
        EXPECT_EQ(m_messages.size(), 1u);
        // With a caption of its own: the program's title where it has none.
        EXPECT_FALSE(m_titles.front().empty());
        EXPECT_NE(m_titles.front(), "curaval");
    } else {
        QTest::qWait(1500);
        EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, DesktopHandOff,
                         ::testing::Values(HandOffCase{"HelpWithoutBrowser", 32977, 3, true},
                                           HandOffCase{"WebPagePreviewWithoutBrowser", 33020, 3, true},
                                           HandOffCase{"WebPageWithoutBrowser", 33066, 3, true},
                                           HandOffCase{"HelpWithABrowser", 32977, 0, false},
                                           HandOffCase{"WebPagePreviewWithABrowser", 33020, 0, false}),
                         [](const ::testing::TestParamInfo<HandOffCase>& info) { return std::string(info.param.name); });

}  // namespace
