// The about box, the update check and the tip of the day in the running
// program: reached through the main window's commands, and the tip of the
// day moved on by every start.
#include "tests/app/apptest.h"

#include "app/periphery/aboutdlg.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

using apptest::AppFixture;

TEST_F(AppFixture, EveryStartMovesTheTipOfTheDayOnByOneTip)
{
    ASSERT_TRUE(Start());
    const int first = qrv::ReadSettingInt("Tip", "FilePos", 0);
    EXPECT_GT(first, 0) << "the start did not read a tip";
    EXPECT_FALSE(qrv::ReadSettingString("Tip", "TimeStamp").empty());
    TearDown();
    ASSERT_TRUE(Start());
    EXPECT_GT(qrv::ReadSettingInt("Tip", "FilePos", 0), first);
}

TEST_F(AppFixture, HelpAboutShowsTheAboutBoxWithTheProductTitleAndVersion)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start());
    QString title, version;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* about = qobject_cast<qrv::periphery::CAboutDlg*>(QApplication::activeModalWidget())) {
            title = about->windowTitle();
            version = about->VersionStatic()->text();
            about->accept();
        }
    });
    watch.start(20);
    Frame()->UpdateCommandUI();
    ASSERT_TRUE(Frame()->QueryCommand(57664).enabled);
    Frame()->ExecuteCommand(57664);
    watch.stop();
    EXPECT_EQ(title, QStringLiteral("About Curaval (Professional)"));
    EXPECT_EQ(version, QStringLiteral("4.0.94.0"));
}

TEST_F(AppFixture, CheckForUpdatesReportsAServerThatCannotBeReached)
{
    // A closed port on this computer: the check fails at once and says so.
    ::setenv("QRV_UPDATE_URL", "https://127.0.0.1:9/latest.php?major=4&minor=0&build=94", 1);
    ASSERT_TRUE(Start());
    AnswerMessageBoxes();
    Frame()->UpdateCommandUI();
    ASSERT_TRUE(Frame()->QueryCommand(33067).enabled);
    Frame()->ExecuteCommand(33067);
    ::unsetenv("QRV_UPDATE_URL");
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Unable to check for updates. (Perhaps internet connection error 0x7)");
}
