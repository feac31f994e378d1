// The status bars: the pane bar with controls in its panes, the main status
// bar's panes per setting and mode with its customisation dialog and the
// widening while a menu is open; and the small drawing helpers, the empty
// view and auto-pan.
#include "tests/app/apptest.h"

#include "app/lockkeys.h"
#include "app/mainstatusbar.h"
#include "app/overviewframe.h"
#include "app/modebar.h"
#include "ui/controls/autopan.h"
#include "ui/controls/drawfunctions.h"
#include "ui/controls/panestatusbar.h"
#include "ui/controls/srcview.h"
#include "ui/controls/statusbarcustomize.h"
#include "ui/common/uihelpers.h"
#include "views/graphview/graphstatusbar.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <cmath>
#include <fstream>
#include <set>
#include <thread>

using apptest::AppFixture;

namespace {

// Reads the ids from left to right, so one comparison against a vector checks which panes exist,
// how many there are and their order. The result is a copy and does not follow later changes to
// the bar.
std::vector<int> PaneIds(const CPaneStatusBar& bar)
{
    std::vector<int> ids;
    for (int i = 0; i < bar.GetCount(); ++i)
        ids.push_back(bar.GetItemID(i));
    return ids;
}

}  // namespace

// --- The pane bar -------------------------------------------------------------------------

TEST(PaneStatusBar, PanesAreInsertedAndRemovedKeepingTheOthers)
{
    CPaneStatusBar bar;
    bar.resize(600, 24);
    ASSERT_TRUE(bar.SetIndicators({0, 10, 20}));
    bar.SetPaneInfo(1, 10, SBPS_POPOUT, 77);
    bar.SetPaneText(1, "ten");
    // At the end, in the middle; an id already there or a bad index fails.
    EXPECT_TRUE(bar.InsertPane(30, 3));
    // Position 1 is where pane 10 stands, so 10, 20 and 30 each move one place to the right.
    EXPECT_TRUE(bar.InsertPane(5, 1));
    // Position 0 would be valid; it is the id 20, already in the bar, that makes this fail.
    EXPECT_FALSE(bar.InsertPane(20, 0));
    // The bar has five panes by now, so 5 would still mean "append" and 6 is the first position
    // out of range.
    EXPECT_FALSE(bar.InsertPane(40, 6));
    EXPECT_FALSE(bar.InsertPane(40, -1));
    EXPECT_EQ(PaneIds(bar), (std::vector<int>{0, 5, 10, 20, 30}));
    CPaneInfo info;
    // Pane 10 was set up at position 1 and now stands at 2. Its width, style and text must have
    // moved along with its id.
    ASSERT_TRUE(bar.GetPaneInfoWithText(2, info));
    EXPECT_EQ(info.width, 77);
    EXPECT_EQ(info.style, unsigned(SBPS_POPOUT));
    EXPECT_EQ(info.text, "ten");
    EXPECT_FALSE(bar.GetPaneInfoWithText(5, info));
    EXPECT_TRUE(bar.RemovePane(5));
    EXPECT_FALSE(bar.RemovePane(5));
    // The bar holds 0, 10, 20 and 30 here, so the loop takes it down to a single pane, the case
    // the next check needs.
    for (int id : {0, 10, 20})
        EXPECT_TRUE(bar.RemovePane(id));
    EXPECT_FALSE(bar.RemovePane(30));  // the only pane left
    EXPECT_EQ(PaneIds(bar), std::vector<int>{30});
}

TEST(PaneStatusBar, AnAttachedControlFollowsItsPane)
{
    CPaneStatusBar bar;
    bar.resize(600, 24);
    bar.show();
    ASSERT_TRUE(bar.SetIndicators({0, 10, 20}));
    bar.SetPaneInfo(2, 20, 0, 100);
    // A QPointer turns null when its widget is destroyed, which is how the end of the test can
    // tell that the bar deleted the control.
    QPointer<QLineEdit> edit = new QLineEdit;
    // No pane has the id 99. The failed call must leave the edit field alive, because it is
    // attached for real on the next line.
    EXPECT_FALSE(bar.AttachPaneControl(edit, 99, true));
    ASSERT_TRUE(bar.AttachPaneControl(edit, 20, true));
    // Looks the pane up by id on each call, since its position changes: inserting pane 15 at
    // position 2 moves pane 20 from 2 to 3. A stored index would then compare the control with the
    // wrong pane.
    auto inside = [&] { return bar.GetItemRect(bar.CommandToIndex(20)).contains(edit->geometry()); };
    EXPECT_TRUE(inside());
    EXPECT_TRUE(edit->isVisible());
    bar.InsertPane(15, 2);
    // Pane 15 stands to the left of pane 20, so giving it a width of 120 shifts pane 20 and the
    // control has to move too.
    bar.SetPaneInfo(2, 15, 0, 120);
    EXPECT_TRUE(inside());
    bar.resize(800, 24);
    EXPECT_TRUE(inside());
    // The disabled style disables the control.
    bar.SetPaneInfoEx(3, 20, SBPS_DISABLED, 100);
    EXPECT_FALSE(edit->isEnabled());
    // Removing the pane destroys a control that was handed over.
    EXPECT_TRUE(bar.RemovePane(20));
    EXPECT_TRUE(edit.isNull());
}

TEST(PaneStatusBar, ClicksOnAPaneAreReportedWithItsIndexOthersNot)
{
    CPaneStatusBar bar;
    bar.resize(400, 24);
    bar.show();
    ASSERT_TRUE(bar.SetIndicators({0, 10}));
    QSignalSpy pressed(&bar, &CPaneStatusBar::paneLeftPressed);
    QSignalSpy twice(&bar, &CPaneStatusBar::paneLeftDoubleClicked);
    QSignalSpy right(&bar, &CPaneStatusBar::paneRightReleased);
    const QRect pane = bar.GetItemRect(1);
    // mouseClick sends the press and the release, so the same helper serves the spy on left
    // presses and the one on right releases.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, pane.center());
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, bar.GetItemRect(0).center());
    QTest::mouseClick(&bar, Qt::RightButton, {}, pane.center());
    // Between the panes and on the margin: nothing.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(pane.left() - 1, pane.center().y()));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(pane.center().x(), 0));
    // The counts are taken after the two clicks that miss, so a report from either of them would
    // show up here as a third press. The right click must not count as a left press either.
    ASSERT_EQ(pressed.count(), 2);  // the double click's own press included
    EXPECT_EQ(pressed[0][0].toInt(), 1);
    EXPECT_EQ(pressed[1][0].toInt(), 0);
    ASSERT_EQ(twice.count(), 1);
    EXPECT_EQ(twice[0][0].toInt(), 0);
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right[0][0].toInt(), 1);
}

// --- The main status bar ------------------------------------------------------------------

TEST_F(AppFixture, StatusBarShowsItsDefaultPanesAndTheModeOfTheFrame)
{
    // Written before Start, because the level is read while the program starts.
    qrv::WriteSettingInt("OverView", "Level", 1);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    CPaneStatusBarEx* bar = Frame()->GetStatusBar();
    // From left to right: message, Caps Lock, clock, logger and mode. The checks below address the
    // panes by these positions, 0 to 4.
    EXPECT_EQ(PaneIds(*bar), (std::vector<int>{0, 59137, 103, 1110, 1109}));
    int id;
    unsigned style;
    int width;
    ASSERT_TRUE(bar->GetPaneInfo(4, id, style, width));
    EXPECT_EQ(width, 30);
    EXPECT_TRUE(style & SBPS_NOBORDERS);
    // The clock pane holds the time and is as wide as its text.
    const QString time = bar->GetPaneText(2);
    // Two colons mean that hours, minutes and seconds are shown.
    EXPECT_EQ(time.count(QLatin1Char(':')), 2);
    bar->GetPaneInfo(2, id, style, width);
    // The pane is exactly two pixels wider than its text in the bar's own font, so the expected
    // width is computed from the font and not written as a number.
    EXPECT_EQ(width, bar->fontMetrics().horizontalAdvance(time) + 2);
    // Tool tips: the message pane's hint, the logger, the mode's description.
    struct Case {
        int command;
        const char* description;
    };
    for (const Case& c : {Case{ID_MODE_PROFILES, "Profiles: the runs downloaded from the datalogger"},
                          Case{ID_MODE_OVENS, "Oven library: ovens with their zones and controls"},
                          Case{ID_MODE_TEMPLATES, "Templates: oven set-up, probe layout and paint type of a run"}}) {
        // Switches the mode for real, then asks for the description both from the bar, by
        // position, and from the frame, by pane id. The last round leaves the frame in the
        // templates mode, whose picture is examined further down.
        Frame()->ExecuteCommand(c.command);
        EXPECT_EQ(bar->PaneToolTip(4).toStdString(), c.description);
        EXPECT_EQ(Frame()->GetToolTipText(ID_MODE_PANE), c.description);
    }
    EXPECT_EQ(bar->PaneToolTip(0).toStdString(), "Status Bar - Double click left mouse button to configure");
    EXPECT_EQ(bar->PaneToolTip(3).toStdString(), "Data Logger");
    // The logger's activity is the cell the frame was told.
    for (int cell : {1, 2, 0}) {
        // Ends with cell 0, so the logger is back at the state it has after a start when the bar
        // is drawn below.
        Frame()->SetStatusStateImage(cell);
        EXPECT_EQ(Frame()->GetStatusState(), cell);
    }
    // The mode pane shows the picture of the mode.
    const QImage picture = bar->grab().toImage();
    const QRect pane = bar->GetItemRect(4);
    int coloured = 0;
    // Counts pixels that differ from the button colour and are clearly saturated. Grey text or
    // edges have no saturation and cannot pass for the picture.
    for (int x = pane.left(); x <= pane.right(); ++x)
        for (int y = pane.top(); y <= pane.bottom(); ++y)
            if (picture.pixelColor(x, y) != bar->palette().color(QPalette::Button) &&
                picture.pixelColor(x, y).saturation() > 60)
                ++coloured;
    EXPECT_GT(coloured, 10);
    // Under the mouse the mode pane gets a raised edge.
    const QRect inner = pane.adjusted(2, 2, -2, -2);
    const QColor light = bar->palette().color(QPalette::Light);
    // Without the mouse this pixel must not be light yet; otherwise the same check after the move
    // would prove nothing.
    EXPECT_NE(picture.pixel(inner.right() - 3, inner.top()), light.rgb());
    QTest::mouseMove(bar, pane.center());
    EXPECT_EQ(bar->HotPane(), 4);
    const QImage hot = bar->grab().toImage();
    // Light along the top and dark along the right side make the pane look raised. Both points lie
    // near the edges of the area two pixels inside the pane.
    EXPECT_EQ(hot.pixel(inner.right() - 3, inner.top()), light.rgb());
    EXPECT_EQ(hot.pixel(inner.right() - 1, inner.bottom() - 3), bar->palette().color(QPalette::Dark).rgb());
}

// A lock-key pane shows its text in the language chosen while running: it
// grows to hold it ("CAP" is "MAIUSC" in Italian).
TEST_F(AppFixture, LockKeyPaneHoldsItsTextAfterALanguageChange)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    CPaneStatusBarEx* bar = Frame()->GetStatusBar();
    m_app->SetLanguage(1040);
    QCoreApplication::processEvents();
    const int index = bar->CommandToIndex(59137);
    ASSERT_GE(index, 0);
    int id;
    unsigned style;
    int width;
    ASSERT_TRUE(bar->GetPaneInfo(index, id, style, width));
    // Only a lower bound: the pane may be wider than the text, but never so narrow that the longer
    // word is cut off.
    EXPECT_GE(width, bar->fontMetrics().horizontalAdvance(QStringLiteral("MAIUSC")));
}

TEST_F(AppFixture, CustomisedPanesAreKeptAndCancelChangesNothing)
{
    ASSERT_TRUE(Start());
    CPaneStatusBarEx* bar = Frame()->GetStatusBar();
    // Cancel: nothing changes.
    QTimer::singleShot(50, [] {
        // Runs inside the dialog's own event loop. The command below does not return while the
        // modal dialog is open, so the timer that ticks the box and closes the dialog has to be
        // armed before it.
        if (auto* dialog = qobject_cast<CDlgStatusBarCustomize*>(QApplication::activeModalWidget())) {
            dialog->CheckBox(1140)->setChecked(true);
            dialog->reject();
        }
    });
    Frame()->ExecuteCommand(ID_CUSTOMIZE_STATUS_BAR);
    EXPECT_EQ(PaneIds(*bar), (std::vector<int>{0, 59137, 103, 1110, 1109}));
    // OK with the date on, CAPS and the logger off; shown before it changes.
    bool shown = false;
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<CDlgStatusBarCustomize*>(QApplication::activeModalWidget());
        // Inside a lambda this assertion leaves only the lambda. "shown" then stays false and the
        // check after the command fails as well.
        ASSERT_NE(dialog, nullptr);
        shown = dialog->CheckBox(1138)->isChecked() && dialog->CheckBox(1141)->isChecked() &&
                dialog->CheckBox(1159)->isChecked() && !dialog->CheckBox(1140)->isChecked();
        dialog->resize(dialog->sizeHint());
        // The picture is saved for looking at. The result of save is not checked, so a folder that
        // cannot be written to does not fail the test.
        dialog->grab().save(QString::fromStdString(
            (std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app" / "status-bar-dialog.png")
                .string()));
        dialog->CheckBox(1140)->setChecked(true);
        dialog->CheckBox(1138)->setChecked(false);
        dialog->CheckBox(1159)->setChecked(false);
        dialog->accept();
    });
    Frame()->ExecuteCommand(ID_CUSTOMIZE_STATUS_BAR);
    EXPECT_TRUE(shown);
    // The date, 102, takes its place between the message and the clock. The order comes from the
    // bar and not from the order in which the boxes were ticked.
    EXPECT_EQ(PaneIds(*bar), (std::vector<int>{0, 102, 103, 1109}));
    // The fallback -1 tells a setting that was never written from one stored as 0, so the second
    // check proves that switching a pane off is stored too.
    EXPECT_EQ(qrv::ReadSettingInt("Status bar", "5", -1), 1);
    EXPECT_EQ(qrv::ReadSettingInt("Status bar", "2", -1), 0);

    // Kept for the next start; the forced panes stay even when stored off.
    Frame()->close();
    m_app->ExitInstance();
    m_app.reset();
    // Written after ExitInstance and before the next Start, so that nothing the ending program
    // stores can replace these values and the new one reads them.
    qrv::WriteSettingInt("Status bar", "8", 0);
    qrv::WriteSettingInt("Status bar", "0", 0);
    ASSERT_TRUE(Start());
    EXPECT_EQ(PaneIds(*Frame()->GetStatusBar()), (std::vector<int>{0, 102, 103, 1109}));
}

TEST_F(AppFixture, DoubleClickOnTheMessagePaneOpensTheDialogOnTheDatePaneNothing)
{
    // Settings 1 to 7 belong to the optional panes. With only 5 switched on, just the date stands
    // between the two forced panes, which gives {0, 102, 1109}.
    for (int i = 1; i <= 7; ++i)
        qrv::WriteSettingInt("Status bar", std::to_string(i), i == 5 ? 1 : 0);
    ASSERT_TRUE(Start());
    CPaneStatusBarEx* bar = Frame()->GetStatusBar();
    ASSERT_EQ(PaneIds(*bar), (std::vector<int>{0, 102, 1109}));
    int opened = 0;
    // Arms one look, 50 ms later, for an open dialog, which it counts and closes. If there is none
    // it does nothing, so the same helper serves the click that must open the dialog and the one
    // that must not.
    auto watch = [&] {
        QTimer::singleShot(50, [&] {
            if (auto* dialog = qobject_cast<CDlgStatusBarCustomize*>(QApplication::activeModalWidget())) {
                ++opened;
                dialog->reject();
            }
        });
    };
    watch();
    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->GetItemRect(1).center());
    // Waits longer than the 50 ms of the timer, so that this look is over before the next one is
    // armed. A leftover timer could otherwise close and count the dialog of the second click.
    QTest::qWait(100);
    EXPECT_EQ(opened, 0);
    watch();
    // No wait is needed after this one: the double click returns only once the dialog it opened
    // has been closed.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->GetItemRect(0).center());
    EXPECT_EQ(opened, 1);

    // The dialog in German, the language with the longest texts.
    m_app->SetLanguage(1031);
    QString caption;
    QTimer::singleShot(50, [&] {
        if (auto* dialog = qobject_cast<CDlgStatusBarCustomize*>(QApplication::activeModalWidget())) {
            caption = dialog->windowTitle();
            dialog->grab().save(QString::fromStdString(
                (std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app" / "status-bar-dialog-de.png")
                    .string()));
            dialog->reject();
        }
    });
    Frame()->ExecuteCommand(ID_CUSTOMIZE_STATUS_BAR);
    EXPECT_EQ(caption.toStdString(), "Statusleiste anpassen");
}

TEST_F(AppFixture, WhileAMenuIsOpenTheMessagePaneReachesTheModePicture)
{
    ASSERT_TRUE(Start());
    // A fixed size gives the panes known room, and the short wait lets the new layout settle
    // before the rectangles are taken.
    Frame()->resize(900, 600);
    QTest::qWait(20);
    CPaneStatusBarEx* bar = Frame()->GetStatusBar();
    const std::vector<int> before = PaneIds(*bar);
    const QRect timeRect = bar->GetItemRect(3);  // the pane before the mode pane
    Frame()->OnMenuActive(true);
    // Only the id at position 1 changes, from 59137 to the mode pane's 1109; the number of panes
    // stays the same. While a menu is open two panes carry 1109, so the checks here go by position
    // and not by id.
    EXPECT_EQ(PaneIds(*bar), (std::vector<int>{0, 1109, 103, 1110, 1109}));
    int id;
    unsigned style;
    int width;
    bar->GetPaneInfo(1, id, style, width);
    EXPECT_EQ(width, 60);
    bar->GetPaneInfo(0, id, style, width);
    // The message pane grows up to six pixels short of the right edge that the pane before the
    // mode pane had, covering the panes in between.
    EXPECT_EQ(width, timeRect.right() - 6);
    EXPECT_EQ(style, unsigned(SBPS_NOBORDERS | SBPS_POPOUT));
    Frame()->OnMenuActive(false);
    // Closing the menu must give back both the ids and the widths. The id alone would not show
    // that position 1 is still 60 wide.
    EXPECT_EQ(PaneIds(*bar), before);
    bar->GetPaneInfo(1, id, style, width);
    EXPECT_NE(width, 60);

    // With every optional pane off the mode pane is at position 1 and stays.
    for (int i = 1; i <= 7; ++i)
        qrv::WriteSettingInt("Status bar", std::to_string(i), 0);
    // Makes the running bar take up the settings just written, without a new start.
    Frame()->SetStatusBarPanes();
    ASSERT_EQ(PaneIds(*bar), (std::vector<int>{0, 1109}));
    Frame()->OnMenuActive(true);
    EXPECT_EQ(PaneIds(*bar), (std::vector<int>{0, 1109}));
    bar->GetPaneInfo(1, id, style, width);
    // The mode pane keeps its usual 30 and is not widened to 60, because there is no other pane at
    // position 1 to take over.
    EXPECT_EQ(width, 30);
    Frame()->OnMenuActive(false);
}

TEST_F(AppFixture, ModeMenuOffersTheAvailableModesInTwoGroups)
{
    qrv::WriteSettingInt("OverView", "Level", 0);
    // The override goes in through the start callback so that it holds during the start. It
    // reports every feature but 4 as present.
    ASSERT_TRUE(Start({}, [](CQRVApp& app) { app.OverrideModeFlags([](int n) { return n != 4; }); }));
    const auto items = Frame()->ModeMenuItems();
    std::vector<int> ids;
    for (const auto& item : items)
        ids.push_back(item.first);
    // The id 0 is the separator between the two groups.
    EXPECT_EQ(ids, (std::vector<int>{32830, 0, 32833}));
}

// --- Logger activity ------------------------------------------------------------------------

namespace {

// Pixels of a pane of the bar, as drawn, in the colour.
int PanePixels(CPaneStatusBarEx* bar, int id, const QColor& colour)
{
    // Grabbing draws the bar anew, so the count reflects its state at the moment of the call.
    const QImage picture = bar->grab().toImage();
    const QRect pane = bar->GetItemRect(bar->CommandToIndex(id));
    int count = 0;
    // QRect's right and bottom are the last pixels inside the rectangle, hence <= in both loops.
    // Only exact matches count, so blended pixels at the edges of text or pictures are left out
    // and callers ask for "more than a few" instead of a fixed number.
    for (int x = pane.left(); x <= pane.right(); ++x)
        for (int y = pane.top(); y <= pane.bottom(); ++y)
            if (picture.pixelColor(x, y) == colour)
                ++count;
    return count;
}

}  // namespace

TEST_F(AppFixture, LoggerActivityShowsAtOnceAndComesFromTheLoggerThreadWithoutWaiting)
{
    // No main frame yet (or any more): nothing happens.
    ShowLoggerActivity(1);
    std::thread([] { ShowLoggerActivity(2); }).join();
    // Gives a call queued by the thread above the chance to run while there is no frame for it.
    QCoreApplication::processEvents();

    ASSERT_TRUE(Start());
    CPaneStatusBarEx* bar = Frame()->GetStatusBar();
    const QColor sending(230, 140, 0), calling(0, 176, 0);
    EXPECT_EQ(Frame()->GetStatusState(), 0);
    // The activity colours must be absent at rest, or finding them later would say nothing.
    EXPECT_EQ(PanePixels(bar, ID_LOGGER_PANE, sending), 0);
    // On the user-interface thread: set and drawn before anything else runs.
    ShowLoggerActivity(2);
    EXPECT_EQ(Frame()->GetStatusState(), 2);
    EXPECT_GT(PanePixels(bar, ID_LOGGER_PANE, sending), 10);

    // From the logger's thread: the thread goes on at once; the picture
    // follows on the user-interface thread.
    std::thread logger([] { ShowLoggerActivity(1); });
    // The join would hang if the call waited for the user-interface thread, since that thread is
    // standing here and handles no events.
    logger.join();
    // Still the old state: no events have been processed since the thread made its call. WaitFor
    // then runs the event loop and the change arrives.
    EXPECT_EQ(Frame()->GetStatusState(), 2);
    ASSERT_TRUE(WaitFor([this] { return Frame()->GetStatusState() == 1; }));
    EXPECT_GT(PanePixels(bar, ID_LOGGER_PANE, calling), 10);
    EXPECT_EQ(PanePixels(bar, ID_LOGGER_PANE, sending), 0);

    // Calls left in the queue when the main window is gone do nothing.
    std::thread([] { ShowLoggerActivity(0); }).join();
    Frame()->hide();
    m_app->ExitInstance();
    m_app.reset();
    // Delivers the call queued by the last thread after the frame has been destroyed. It must find
    // out that the window is gone when it runs, not when it was queued.
    QCoreApplication::processEvents();
    ShowLoggerActivity(2);
}

// --- Lock keys --------------------------------------------------------------------------------

namespace {

// An LED folder as the kernel shows it: one folder per LED with its
// brightness.
void WriteLed(const std::filesystem::path& folder, const std::string& name, const std::string& brightness)
{
    // Creates the folder only if needed, and opening the file empties it, so a second call for the
    // same LED replaces its value. The stream is a temporary and closes at the end of its
    // statement, so the value is on disk when the function returns.
    std::filesystem::create_directories(folder / name);
    std::ofstream(folder / name / "brightness") << brightness;
}

}  // namespace

TEST(LockKeyLeds, AKeyIsOnWhenAnyKeyboardShowsItOnAndUnknownWithoutAnLed)
{
    TempDir dir;
    const std::filesystem::path leds = dir.path() / "leds";
    using Key = CLockKeyLeds::Key;
    EXPECT_EQ(CLockKeyLeds(leds.string()).State(Key::Caps), std::nullopt);  // no folder at all

    // Caps Lock is off on one keyboard and on at the other, so the answer is on. Num Lock is off
    // on both, which is a known "off" and not an unknown.
    WriteLed(leds, "input3::capslock", "0\n");
    WriteLed(leds, "input9::capslock", "1\n");
    WriteLed(leds, "input3::numlock", "0\n");
    WriteLed(leds, "input9::numlock", "0\n");
    // A value that is no number counts as no answer, so Kana stays unknown instead of off.
    WriteLed(leds, "input3::kana", "garbled");
    WriteLed(leds, "input3::scrolllockx", "1\n");   // another name
    WriteLed(leds, "phy0-led", "1\n");
    const CLockKeyLeds source(leds.string());
    struct Case {
        Key key;
        std::optional<bool> state;
    };
    for (const Case& c : {Case{Key::Caps, true}, Case{Key::Num, false}, Case{Key::Scroll, std::nullopt},
                          Case{Key::Kana, std::nullopt}})
        EXPECT_EQ(source.State(c.key), c.state) << int(c.key);
    EXPECT_EQ(CLockKeyLeds::KeyOfPane(ID_INDICATOR_SCRL), Key::Scroll);
    // Panes that are not for a lock key have no key, which callers must check before asking for a
    // state.
    EXPECT_EQ(CLockKeyLeds::KeyOfPane(ID_TIME_PANE), std::nullopt);
}

TEST_F(AppFixture, LockKeyPanesFollowTheKeyboardLedsOnTheStatusBarsClock)
{
    qrv::WriteSettingInt("Status bar", "1", 1);  // NUM and CAP
    ASSERT_TRUE(Start());
    const std::filesystem::path leds = m_dir.path() / "leds";
    WriteLed(leds, "input3::capslock", "1\n");
    WriteLed(leds, "input3::numlock", "0\n");
    // Puts the test's LED folder in the place of the real keyboard. The lambda owns its copy of
    // the source. A pane without a key and a key whose state is unknown both count as off.
    Frame()->m_LockKeyState = [source = CLockKeyLeds(leds.string())](int id) {
        const auto key = CLockKeyLeds::KeyOfPane(id);
        return key && source.State(*key).value_or(false);
    };
    // Applies the new source at once, so that the first checks need not wait for the clock.
    Frame()->UpdateStatusBarUI();
    CPaneStatusBarEx* bar = Frame()->GetStatusBar();
    // A key that is on is written in black, one that is off in grey.
    const QColor black(0, 0, 0), grey(127, 127, 127);
    EXPECT_TRUE(Frame()->IsLockKeyOn(ID_INDICATOR_CAPS));
    EXPECT_FALSE(Frame()->IsLockKeyOn(ID_INDICATOR_NUM));
    EXPECT_GT(PanePixels(bar, ID_INDICATOR_CAPS, black), 5);
    EXPECT_EQ(PanePixels(bar, ID_INDICATOR_NUM, black), 0);
    EXPECT_GT(PanePixels(bar, ID_INDICATOR_NUM, grey), 5);
    // Caps Lock off, Num Lock on: the next tick of the clock shows it.
    WriteLed(leds, "input3::capslock", "0\n");
    // No events are handled between the two writes, so one tick sees both changes. That is why
    // waiting for Num Lock is enough before Caps Lock is checked.
    WriteLed(leds, "input3::numlock", "1\n");
    ASSERT_TRUE(WaitFor([this] { return Frame()->IsLockKeyOn(ID_INDICATOR_NUM); }, 3000));
    EXPECT_FALSE(Frame()->IsLockKeyOn(ID_INDICATOR_CAPS));
    EXPECT_EQ(PanePixels(bar, ID_INDICATOR_CAPS, black), 0);
    EXPECT_GT(PanePixels(bar, ID_INDICATOR_NUM, black), 5);
}

// --- Menu prompts in the overview window --------------------------------------------------

TEST_F(AppFixture, OverviewMenusWidenTheMessagePaneOfItsViewsStatusBarWhileOpen)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(WaitFor([this] { return Frame()->GetMode() == 7; }));
    Frame()->ExecuteCommand(ID_VIEW_OVERVIEW);
    COverviewFrame* overview = Frame()->GetOverviewFrame();
    ASSERT_NE(overview, nullptr);
    overview->resize(300, 220);
    QTest::qWait(20);
    CView* view = overview->GetActiveView();
    ASSERT_NE(view, nullptr);
    auto* bar = view->findChild<CGraphStatusBar*>();
    ASSERT_NE(bar, nullptr);
    // The message pane stands behind the view's tool bar.
    const int message = bar->CommandToIndex(0);
    // Has to be above 0, as position 0 is the tool bar, which must not move when the message pane
    // is widened.
    ASSERT_GT(message, 0);
    const QRect tools = bar->PaneRect(0);
    const int width = bar->PaneWidth(message);
    const bool border = bar->PaneAt(message).border;
    // The last pane's rectangle is kept because it depends on the widths of the panes before it;
    // finding it unchanged at the end shows that the whole bar was restored.
    const QRect last = bar->PaneRect(bar->PaneCount() - 1);

    // A menu of the main window leaves the overview alone.
    QMenu frameMenu(Frame());
    frameMenu.addAction(QStringLiteral("Frame item"));
    // popup returns at once, unlike exec, so the test can look at the bar while the menu is open.
    frameMenu.popup(Frame()->mapToGlobal(QPoint(50, 50)));
    ASSERT_TRUE(WaitFor([&] { return frameMenu.isVisible(); }));
    EXPECT_FALSE(overview->IsPromptPaneWidened());
    frameMenu.hide();

    // A menu of the overview's view: the message pane spans the bar while
    // it is open and shows the prompts; the tool bar stays.
    QMenu menu(view);
    QAction* item = menu.addAction(QStringLiteral("Zoom to the zone"));
    item->setStatusTip(QStringLiteral("Zooms to the zone of the cure"));
    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    sub->addAction(QStringLiteral("Deeper"));
    menu.popup(view->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    EXPECT_TRUE(overview->IsPromptPaneWidened());
    // A width far beyond the small window pushes the panes behind the message pane past the right
    // end of the bar, without removing them.
    EXPECT_EQ(bar->PaneWidth(message), 16384);
    EXPECT_FALSE(bar->PaneAt(message).border);
    EXPECT_EQ(bar->PaneRect(0), tools);
    EXPECT_GT(bar->PaneRect(bar->PaneCount() - 1).left(), bar->width());  // out of sight
    // Highlights the entry as the mouse or the keyboard would, which makes the menu send out its
    // status tip.
    menu.setActiveAction(item);
    EXPECT_EQ(bar->PaneAt(message).text.toStdString(), "Zooms to the zone of the cure");
    overview->grab().save(QString::fromStdString(
        (std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app" / "overview-menu-prompt.png").string()));
    // A sub-menu that closes leaves the pane wide while its menu is open.
    sub->popup(view->mapToGlobal(QPoint(120, 20)));
    ASSERT_TRUE(WaitFor([&] { return sub->isVisible(); }));
    // The sub-menu's closing must not be taken for the end of the whole menu.
    sub->hide();
    EXPECT_TRUE(overview->IsPromptPaneWidened());
    // Closed: the pane as it was.
    menu.hide();
    EXPECT_FALSE(overview->IsPromptPaneWidened());
    EXPECT_EQ(bar->PaneWidth(message), width);
    EXPECT_EQ(bar->PaneAt(message).border, border);
    EXPECT_EQ(bar->PaneRect(bar->PaneCount() - 1), last);
}

// --- Small helpers --------------------------------------------------------------------------

TEST(SrcView, ShowsAnEmptyGreyArea)
{
    CSrcView view(ViewContext{});
    view.resize(80, 60);
    const QImage picture = view.grab().toImage();
    // Two opposite corners and the middle; (79, 59) is the last pixel of an 80 by 60 picture.
    for (QPoint p : {QPoint(0, 0), QPoint(40, 30), QPoint(79, 59)})
        EXPECT_EQ(picture.pixel(p), CSrcView::kBackground);
}

TEST(DrawFunctions, InvertedTextShowsItsColourOnWhiteAndItsInverseOnBlack)
{
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(100, 0, 100, 40, Qt::black);
    // Large and bold, so that the strokes hold fully covered pixels. Thin, smoothed text might
    // show only blends and neither of the exact colours looked for below.
    QFont font("Liberation Sans");
    font.setPixelSize(28);
    font.setBold(true);
    p.setFont(font);
    const QColor colour(200, 30, 60);
    DrawInvertedText(p, 10, 2, "WW", Qt::AlignLeft | Qt::AlignTop, colour);
    // The same text 100 pixels further right, so it falls on the black half just as the first one
    // falls on the white half.
    DrawInvertedText(p, 110, 2, "WW", Qt::AlignLeft | Qt::AlignTop, colour);
    std::set<QRgb> left, right;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            // The mask drops the alpha byte, so that only the three colour values are compared.
            left.insert(image.pixel(x, y) & 0xFFFFFF);
            right.insert(image.pixel(100 + x, y) & 0xFFFFFF);
        }
    EXPECT_TRUE(left.count(colour.rgb() & 0xFFFFFF));
    // Each channel turned round: (200, 30, 60) becomes (55, 225, 195).
    EXPECT_TRUE(right.count(0xFFFFFF & ~(colour.rgb() & 0xFFFFFF)));
    // The same text again at the same place removes it.
    DrawInvertedText(p, 10, 2, "WW", Qt::AlignLeft | Qt::AlignTop, colour);
    p.end();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
}

TEST(DrawFunctions, DisabledPictureIsEmbossedAndAWhitePictureDrawsNothing)
{
    for (bool colourMask : {true, false}) {
        QImage target(20, 20, QImage::Format_RGB32);
        // A background that is neither white, black nor a usual palette grey, so any pixel that
        // gets drawn shows up.
        target.fill(QColor(10, 20, 30));
        QImage white(16, 16, QImage::Format_RGB32);
        white.fill(Qt::white);
        QPainter p(&target);
        DrawDisabledPicture(p, white, 2, 2, colourMask);
        p.end();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(target.pixelColor(x, y), QColor(10, 20, 30));
    }
    // A black dot: highlight one pixel down-right, the shadow on the dot.
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(QColor(10, 20, 30));
    QImage dot(16, 16, QImage::Format_RGB32);
    dot.fill(Qt::white);
    dot.setPixelColor(5, 5, Qt::black);
    QPainter p(&target);
    DrawDisabledPicture(p, dot, 2, 2, false);
    p.end();
    const QPalette pal = QApplication::palette();
    // The dot at (5, 5) of a picture drawn at (2, 2) lands on (7, 7). The highlight lies one
    // further at (8, 8), and the white around the dot leaves (6, 6) untouched.
    EXPECT_EQ(target.pixel(7, 7), pal.color(QPalette::Dark).rgb());
    EXPECT_EQ(target.pixel(8, 8), pal.color(QPalette::Light).rgb());
    EXPECT_EQ(target.pixelColor(6, 6), QColor(10, 20, 30));
}

// --- Auto-pan -------------------------------------------------------------------------------

TEST(AutoPan, SpeedGrowsWithTheDistanceFromTheOrigin)
{
    using qrv::ui::CPanOriginWnd;
    const int half = 14;  // the built-in region: 29 x 29
    struct Case {
        int d;
        int speed;
    };
    // Below 14 pixels there is no movement. From there the speed is 2 * (d - 13): 14 gives 2 and
    // 56 gives 86. Past 56, four times the half size, the excess is raised to 1.1: for 100 it is
    // 44, which gives 64, and 2 * (64 + 43) = 214. Negative distances mirror this.
    const Case cases[] = {
        {0, 0},   {13, 0},   {-13, 0}, {14, 2},  {15, 4},   {-15, -4},
        {56, 86}, {57, 88},  {-56, -86},
        {100, 2 * (int(std::pow(44.0, 1.1)) + 43)},
        {-300, -2 * (int(std::pow(244.0, 1.1)) + 43)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPanOriginWnd::Speed(c.d, half, false), c.speed) << c.d;
    // A direction that is switched off has no speed, whatever the distance.
    EXPECT_EQ(CPanOriginWnd::Speed(100, half, true), 0);
}

TEST(AutoPan, CursorShowsDirectionAndSpeed)
{
    qrv::ui::CPanScrollHandler handler;
    struct Case {
        int a, b;
        bool horzOff, vertOff;
        int id;
    };
    // The first value is sideways with right as positive, the second up and down. In these rows
    // the cursor changes where the two sizes add up to 200: (199, 0) gives 130 and (200, 0) gives
    // 113, while (100, 99) gives 108 and (100, 100) gives 118. At rest, the switched-off
    // directions decide the cursor.
    const Case cases[] = {
        {0, 0, false, false, 132}, {0, 0, false, true, 111}, {0, 0, true, false, 114},
        {199, 0, false, false, 130}, {200, 0, false, false, 113}, {-199, 0, false, false, 134},
        {-200, 0, false, false, 110}, {0, 199, false, false, 133}, {0, 200, false, false, 106},
        {0, -199, false, false, 131}, {0, -200, false, false, 103}, {100, 99, false, false, 108},
        {100, 100, false, false, 118}, {-100, 99, false, false, 107}, {-100, 100, false, false, 117},
        {99, -100, false, false, 102}, {100, -100, false, false, 120}, {-99, -100, false, false, 115},
        {-100, -100, false, false, 119},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handler.GetCursorId(c.a, c.b, c.horzOff, c.vertOff), c.id) << c.a << "," << c.b;
}

TEST(AutoPan, SlowSpeedsAccumulateIntoWholeStepsAndTheTargetScrolls)
{
    QScrollArea area;
    auto* content = new QWidget;
    // Wider but lower than the scroll area, so only sideways scrolling is possible.
    content->resize(2000, 150);
    area.setWidget(content);
    area.resize(300, 200);
    area.show();
    QTest::qWait(10);
    // The scroll range exists only once the area has been laid out. With a range of 0 the ticks
    // below could not move anything.
    ASSERT_GT(area.horizontalScrollBar()->maximum(), 0);
    qrv::ui::CPanScrollHandler handler;
    EXPECT_TRUE(handler.IsVertDisabled(&area));
    EXPECT_FALSE(handler.IsHorzDisabled(&area));
    qrv::ui::CPanOriginWnd* pan = qrv::ui::StartAutoPan(&area, 0, handler);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->ImageOffset(), 30);  // only sideways: the second image
    const QPoint origin = pan->Origin();
    // Within the dead zone: no scroll, the resting cursor.
    pan->Tick(origin + QPoint(13, 40));
    // 13 sideways is the last distance without speed, and the 40 downwards is ignored because the
    // content cannot scroll that way.
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(pan->LastCursorId(), 111);
    // 40 hundredths a tick: a pixel after three ticks.
    pan->Tick(origin + QPoint(33, 0));
    pan->Tick(origin + QPoint(33, 0));
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    // At 33 pixels the speed is 2 * (33 - 13) = 40, so two ticks make 80, less than the 100 that
    // move one pixel.
    EXPECT_EQ(pan->AccumulatorX(), 80);
    pan->Tick(origin + QPoint(33, 0));
    EXPECT_EQ(area.horizontalScrollBar()->value(), 1);
    // The third tick brings 120: one pixel is scrolled and the remaining 20 are kept for the next
    // tick. Dropping the remainder would make slow panning uneven.
    EXPECT_EQ(pan->AccumulatorX(), 20);
    EXPECT_EQ(pan->LastCursorId(), 130);
    // Never beyond the start.
    for (int i = 0; i < 5; ++i)
        pan->Tick(origin - QPoint(200, 0));
    // The view stood only one pixel from the start, and each of these ticks is worth several
    // pixels, so the position has to stop at 0.
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    pan->End();
    QTest::qWait(10);

    // A target that scrolls in neither direction does not start panning.
    QWidget plain;
    EXPECT_EQ(qrv::ui::StartAutoPan(&plain, 0, handler), nullptr);
    // A missing target is answered with a null pointer, so callers must check the result before
    // using it.
    EXPECT_EQ(qrv::ui::StartAutoPan(nullptr, 0, handler), nullptr);
}
