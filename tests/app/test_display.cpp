// The main window on a real X display with a window manager (a virtual frame
// buffer started by xvfb-run, openbox started here): the first window fits
// the screen with its frame and title bar, and a menu's tip does not outlive
// its menu when the window is maximised. Without a display or a window
// manager the tests are skipped and say why.
#include "tests/app/apptest.h"
#include "tests/support/xdisplay.h"

#include "app/menutips.h"
#include "views/scripteditor/scriptframe.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>

#include <cstdlib>
#include <filesystem>

namespace {

// Chosen before the test environment makes the application.
const bool kPlatformChosen = xdisplay::ChoosePlatform();

// Showing a window on the X server takes a while on a machine busy with the
// other tests; the waits end as soon as it is shown.
constexpr int kExposeMs = 30000;

class OnDisplay : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        if (const std::string why = xdisplay::WhyNoWindowManager(); !why.empty())
            GTEST_SKIP() << why;
        AppFixture::SetUp();
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_wm.waitForStarted(5000));
        QTest::qWait(700);  // the manager takes the screen
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            m_wm.waitForFinished(3000);
        }
    }
    // The whole screen as the X server holds it.
    void GrabScreen(const std::string& name)
    {
        const std::filesystem::path folder = std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app";
        std::filesystem::create_directories(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString((folder / (name + ".png")).string()));
    }
    QProcess m_wm;
};

TEST_F(OnDisplay, TheFirstWindowFitsTheScreenWithItsFrame)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame(), kExposeMs));
    // The window manager has framed the window (a busy machine takes a while).
    WaitFor([this] { return Frame()->frameGeometry() != Frame()->geometry(); }, 5000);
    QTest::qWait(300);
    const QRect available = Frame()->screen()->availableGeometry();
    const QRect frame = Frame()->frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                            << frame.height() << " on " << available.width() << "x"
                                            << available.height();
    GrabScreen("display-first-start");
}

TEST_F(OnDisplay, AMenuTipDoesNotOutliveMaximising)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame(), kExposeMs));
    QMenu* file = Frame()->menuBar()->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    CMenuHintManager* tips = Frame()->MenuTips();
    tips->m_nDelay = 100;
    file->popup(Frame()->mapToGlobal(QPoint(10, 30)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file, kExposeMs));
    QAction* save = Frame()->Action(57603);
    QTest::mouseMove(file, file->actionGeometry(save).center());
    ASSERT_TRUE(WaitFor([&] { return tips->IsTipVisible(); }, 10000));
    GrabScreen("display-menu-tip");
    // Maximised from the window manager's side while the menu is open.
    Frame()->showMaximized();
    QTest::qWait(500);
    EXPECT_FALSE(tips->IsTipVisible());
    file->hide();
    QTest::qWait(300);
    EXPECT_FALSE(tips->IsTipVisible());
    GrabScreen("display-maximised");
}

// The script editor and output windows open inside the screen, frames and
// title bars included, also beside a maximised main window.
TEST_F(OnDisplay, TheScriptWindowsOpenInsideTheScreen)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame(), kExposeMs));
    Frame()->showMaximized();
    QTest::qWait(500);
    Frame()->ExecuteCommand(ID_VIEW_SCRIPT_EDITOR);
    Frame()->ExecuteCommand(ID_VIEW_OUTPUT);
    for (QWidget* window : {static_cast<QWidget*>(Frame()->GetScriptFrame()), static_cast<QWidget*>(Frame()->GetOutputFrame())}) {
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kExposeMs));
        WaitFor([&] { return window->frameGeometry() != window->geometry(); }, 5000);
        QTest::qWait(300);
        const QRect available = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(available.contains(frame)) << window->windowTitle().toStdString() << ": " << frame.x() << ","
                                                << frame.y() << " " << frame.width() << "x" << frame.height();
    }
    GrabScreen("display-script-windows");
}

}  // namespace
