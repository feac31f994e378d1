// The Real Time window on a real X display with a window manager (a virtual
// frame buffer started by xvfb-run, openbox started here): while the live
// readings run the window stays mapped and shown above the main window, and
// "Real Time..." brings it to the front. Without a display or a window
// manager the test is skipped and says why.
#include "app/loggerhost.h"
#include "data/profiledocument.h"
#include "logger/dlgconfiguretest.h"
#include "platform/com/classregistry.h"
#include "tests/app/apptest.h"
#include "tests/emulators/pyrox2_emulator.h"
#include "tests/support/xdisplay.h"
#include "ui/controls/ownerbuttons.h"

#include <QGuiApplication>

#include <algorithm>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {

using namespace qrv;
using namespace qrv::logger;
namespace fs = std::filesystem;

// Chosen before the test environment makes the application.
const bool kPlatformChosen = xdisplay::ChoosePlatform();

constexpr int kExposeMs = 30000;

class RealTimeOnDisplay : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        if (const std::string why = xdisplay::WhyNoWindowManager(); !why.empty())
            GTEST_SKIP() << why;
        AppFixture::SetUp();
        m_runs = m_dir.path() / "runs";
        fs::create_directories(m_runs);
        qrv::WriteSettingString("Path", "8", m_runs.string() + "/");
        qrv::WriteSettingInt("Logger", "ComPort", 6);
        qrv::WriteSettingInt("OverView", "Level", 2);
        com::useClassFolder(QRV_BIN_DIR);
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_wm.waitForStarted(5000));
        QTest::qWait(700);  // the manager takes the screen
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        com::useClassFolder({});
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            m_wm.waitForFinished(3000);
        }
    }
    void GrabScreen(const std::string& name)
    {
        const fs::path folder = fs::path(QRV_BIN_DIR).parent_path() / "test-output" / "logger";
        fs::create_directories(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString((folder / (name + ".png")).string()));
    }
    // What the window manager says of the window: its _NET_WM_STATE (empty
    // when xprop is not installed).
    static std::string WindowManagerState(QWidget* window)
    {
        if (!xdisplay::Installed("xprop"))
            return {};
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_STATE")});
        xprop.waitForFinished(5000);
        return xprop.readAllStandardOutput().toStdString();
    }
    static bool Shown(QWidget* window)
    {
        return window->isVisible() && !window->isMinimized() && window->windowHandle() &&
               window->windowHandle()->isExposed() &&
               WindowManagerState(window).find("_NET_WM_STATE_HIDDEN") == std::string::npos;
    }
    fs::path m_runs;
    QProcess m_wm;
};

TEST_F(RealTimeOnDisplay, TheWindowStaysShownWhileReadingsRunAndTheCommandBringsItToTheFront)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::SetSerialNumber(model, 987);
    emu::SetSampleInterval(model, 1);
    emu::Pyrox2Emulator logger(model);
    ASSERT_TRUE(logger.Start());
    qrv::WriteSettingString("SerialPorts", "COM7", logger.Path());
    ASSERT_TRUE(Start());
    AnswerMessageBoxes();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame(), kExposeMs));

    Frame()->ExecuteCommand(ID_REAL_TIME);
    auto* window = qobject_cast<CDlgConfigureTest*>(Frame()->RealTimeWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kExposeMs));
    ASSERT_TRUE(WaitFor([&] { return !window->IsBusy() && window->m_btnStart->isVisible(); }, 20000))
        << window->m_stStatus->text().toStdString();
    window->m_btnStart->click();

    // Readings for a while: the window is shown at every look.
    CSrcDoc* doc = m_app->GetDocument();
    auto samples = [&] {
        auto* profile = dynamic_cast<CProfileDocument*>(doc->GetSubDocument());
        return profile && doc->GetPathName().rfind(m_runs.string(), 0) == 0 ? profile->GetSampleCount() : 0;
    };
    const char* seconds = std::getenv("QRV_REALTIME_SECONDS");  // a longer run for a picture
    const int wanted = std::max(10, seconds ? std::atoi(seconds) * 2 / 3 : 0);
    int hidden = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (!Shown(window))
                ++hidden;
            return samples() >= wanted;
        },
        30000 + wanted * 3000))
        << window->m_stStatus->text().toStdString();
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(Shown(window)) << WindowManagerState(window);
    EXPECT_TRUE(CAppLoggerHost::Of(*m_app).LiveReadings().IsRealTimeActive());
    GrabScreen("realtime-under-a-window-manager");

    // The main window in front; Real Time brings the window back to the front.
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kExposeMs));
    ASSERT_TRUE(Frame()->QueryCommand(ID_REAL_TIME).enabled);
    Frame()->ExecuteCommand(ID_REAL_TIME);
    EXPECT_EQ(Frame()->RealTimeWindow(), window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window, kExposeMs));
    EXPECT_TRUE(Shown(window));

    window->m_btnOk->click();
    ASSERT_TRUE(WaitFor([&] { return Frame()->RealTimeWindow() == nullptr; }, 5000));
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

}  // namespace
