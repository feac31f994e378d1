// Help in the running program: F1 on an editor page asks for the page's
// topic, F1 elsewhere and the Contents command for the mode's topic; the
// help commands are always enabled; the help set beside the program opens.
#include "tests/app/apptest.h"

#include "library/oventree.h"
#include "library/ovensetupview.h"
#include "library/ovenview.h"
#include "library/probesetup.h"
#include "views/profile/profilesheet.h"

#include <QLineEdit>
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
            text = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName().toStdString() : url.toString().toStdString();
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

TEST_F(HelpTest, TheProgramFindsItsHelpSetPerLanguage)
{
    ASSERT_TRUE(Start());
    for (uint16_t language : {1033, 1031, 1036, 1040, 1034, 2052})
        EXPECT_FALSE(m_app->Help().FindFile(qrv::CHelp::HtmlHelpFileName(language)).empty()) << language;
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
        EXPECT_EQ(TakeOpened(), "qj409.html#" + std::to_string(topics[size_t(i)])) << "page " << i;
    }
    F1(sheet->tabBar());
    EXPECT_EQ(TakeOpened(), "qj409.html#" + std::to_string(mode));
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
    EXPECT_EQ(TakeOpened(), "qj409.html#72150");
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
    for (const Page& p : {Page{CModelessProfileSheet::kResults, "qj409.html#61990"},
                          Page{CModelessProfileSheet::kNotes, "qj409.html#62000"},
                          Page{CModelessProfileSheet::kDetails, "qj409.html#62010"}}) {
        const int index = sheet->FindPageIndex(p.number);
        ASSERT_GE(index, 0) << p.number;
        sheet->SetActivePage(index);
        QCoreApplication::processEvents();
        F1(sheet->GetPage(index));
        EXPECT_EQ(TakeOpened(), p.topic);
    }
    F1(sheet->tabBar());
    EXPECT_EQ(TakeOpened(), "qj409.html#41720");
}

TEST_F(HelpTest, HelpCommandsAreEnabledAndOpenTheirTargets)
{
    StartRecording();
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    for (int id : {32977, 57666, 57667, 57668, 33066, 33060})
        EXPECT_TRUE(Frame()->QueryCommand(id).enabled) << id;
    Frame()->ExecuteCommand(32977);
    EXPECT_EQ(TakeOpened(), "qj409.html#41720");
    // A dialog that pushes its own context gets its own topic.
    m_app->PushHelpContext(31560);
    Frame()->ExecuteCommand(33060);
    EXPECT_EQ(TakeOpened(), "qj409.html#31560");
    m_app->PopHelpContext();
    Frame()->ExecuteCommand(57667);
    EXPECT_EQ(TakeOpened(), "qj409.html");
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

}  // namespace
