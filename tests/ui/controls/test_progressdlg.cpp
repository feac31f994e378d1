// The progress dialog with its worker thread: status lines written before
// and after the dialog is up, cancel, failure, the inline run, and pictures
// of the dialog in English and German.
#include "ui/controls/progressthreaddlg.h"

#include "lang/languagelibrary.h"
#include "settings/settings.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The texts of sending the user settings.
enum : int {
    // These are ids of string resources, which Text() turns into words in the loaded language.
    // kFinished and kDoneMessage are both 1370, so a finished dialog has the same words as caption
    // and as end text.
    kRunning = 1367, kCancelling = 1368, kCancelled = 1369, kFinished = 1370, kAborted = 1371,
    kCancelMessage = 1386, kFailMessage = 1264, kDoneMessage = 1370,
};

// Reports no stored language and drops what is written, so the language comes from the
// LoadLanguageLibrary calls in these tests and not from settings on the machine.
class NoStoredLanguage : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};

// What a worker does, and what it saw.
struct Script {
    // The plain fields are set before the run starts and are then just read by the worker.
    // `release` is set by the test while the worker polls it on another thread, so it has to be
    // atomic.
    int linesBeforeReady = 0;
    int linesAfterReady = 0;
    bool waitForCancel = false;
    bool failAfterCancel = false;
    bool failAtOnce = false;
    bool failFromAnotherThread = false;  // as a worker that waits for another thread
    std::atomic<bool> release{false};  // a worker that waits for the test
    bool waitForRelease = false;
};

// Polls every 2 ms and gives up after `ms`, so a condition that never comes true cannot hold the
// worker for ever. Worker ignores the result and carries on, which leaves it to the tests'
// expectations to notice.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Works through the script in a fixed order: early lines, failure, late lines, progress, release,
// cancel. It returns 0 on each path, so a failure can reach the outcome only through ReportError.
int Worker(void* data, CProgressThreadDlg* dialog)
{
    auto* script = static_cast<Script*>(data);
    for (int i = 0; i < script->linesBeforeReady; ++i)
        ProgressStatusPrintf(dialog, 1033, i + 1);  // "Probe #%d"
    if (script->failAtOnce) {
        dialog->ReportError("The port was lost.");
        return 0;
    }
    if (script->failFromAnotherThread) {
        // The join makes sure the error is reported before the worker returns. It also blocks the
        // worker's thread meanwhile, so ReportError must not need that thread in order to finish.
        std::thread([dialog] { dialog->ReportError("The port was lost."); }).join();
        return 0;
    }
    if (script->linesAfterReady > 0) {
        // Waiting here puts the remaining lines after the window is up. Their numbers go on from
        // the early ones: after 40 early lines the first late one is 40 + 0 + 1 = 41.
        WaitUntil([dialog] { return dialog->IsReady(); });
        for (int i = 0; i < script->linesAfterReady; ++i)
            ProgressStatusPrintf(dialog, 1033, script->linesBeforeReady + i + 1);
    }
    // Four steps of ten leave the progress part way while the worker waits for the release or the
    // cancel below.
    dialog->ResetProgress(10);
    for (int i = 0; i < 4; ++i)
        dialog->StepProgress();
    if (script->waitForRelease)
        WaitUntil([script] { return script->release.load(); });
    if (script->waitForCancel) {
        WaitUntil([dialog] { return dialog->IsCancelRequested(); });
        if (script->failAfterCancel)
            dialog->ReportError("The port was lost.");
    }
    return 0;
}

// Blocks until the run is over, so whatever a test does to the dialog has to be set up with Drive
// beforehand. The done text goes before the failure text in the argument list, unlike in the enum
// above.
int RunScript(Script& script, bool threaded = true)
{
    return RunWithProgress(&Worker, kRunning, kCancelling, kCancelled, kFinished, kAborted, kCancelMessage,
                           kDoneMessage, kFailMessage, threaded, &script);
}

// Gives null until the dialog is visible and again once it has closed, so a Drive step has to
// check the result and try again on its next tick.
QDialog* ProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "267" && d->isVisible())
            return d;
    return nullptr;
}

// The dialog's controls carry their numeric id as object name. Button 1 is OK and button 2 is
// Cancel. The result is null if no child has both that name and type T.
template <class T>
T* Child(QWidget* w, int id)
{
    return w->findChild<T*>(QString::number(id));
}

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_manager.LoadLanguageLibrary(0x409).requestedLoaded);
        qrv::SetCurrentLanguageManager(&m_manager);
        qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
        // Message boxes are answered and their texts kept.
        QObject::connect(&m_boxes, &QTimer::timeout, [this] {
            // Runs while a box is open, because the box's own event loop keeps the timer going.
            // The text is taken before accept() lets the code that opened the box continue.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_messages.push_back(box->text().toStdString());
                box->accept();
            }
        });
        m_boxes.start(20);
    }
    void TearDown() override
    {
        // Both settings are global and would otherwise still refer to this fixture's manager after
        // it is destroyed.
        qrv::SetCurrentLanguageManager(nullptr);
        qrv::SetStringLoader(nullptr);
    }
    // Calls `step` on the user-interface thread every 20 ms while the dialog runs.
    void Drive(std::function<void()> step)
    {
        // Replacing the timer destroys the one before it together with its connection, so a test
        // may call Drive again for a second run.
        m_driver = std::make_unique<QTimer>();
        QObject::connect(m_driver.get(), &QTimer::timeout, step);
        m_driver->start(20);
    }
    static std::string Text(int id) { return qrv::LoadResourceString(id); }

    // Has to stay declared before m_manager, which is given its address: members are destroyed in
    // reverse order, so the settings outlive the manager.
    NoStoredLanguage m_settings;
    qrv::CLanguageManager m_manager{&m_settings, QRV_BIN_DIR};
    QTimer m_boxes;
    std::unique_ptr<QTimer> m_driver;
    std::vector<std::string> m_messages;
};

TEST_F(ProgressDialogTest, LinesWrittenBeforeAndAfterTheDialogIsUpAreShownOnceInOrder)
{
    Script script;
    script.linesBeforeReady = 40;
    script.linesAfterReady = 40;
    std::vector<std::string> lines;
    // The starting values are the opposite of what is expected, so a step that never gets as far
    // as reading the dialog fails the test.
    bool okEnabled = false, cancelEnabled = true, endShown = false;
    QString caption, endText;
    Drive([&] {
        QDialog* d = ProgressWindow();
        if (!d)
            return;
        auto* ok = Child<QPushButton>(d, 1);
        // An enabled OK button is the sign that the run has ended and the list is complete.
        // Everything is read before the click, which closes the dialog.
        if (!ok->isEnabled())
            return;
        okEnabled = true;
        cancelEnabled = Child<QPushButton>(d, 2)->isEnabled();
        caption = d->windowTitle();
        endShown = Child<QLabel>(d, IDC_PROGRESS_END_TEXT)->isVisible();
        endText = Child<QLabel>(d, IDC_PROGRESS_END_TEXT)->text();
        auto* list = Child<QListWidget>(d, IDC_PROGRESS_STATUS_LIST);
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        ok->click();
    });
    EXPECT_EQ(RunScript(script), kProgressDone);
    // 40 early and 40 late lines make 80. A line shown twice or lost at the change-over alters the
    // count, and a swapped pair breaks the numbering checked below.
    ASSERT_EQ(lines.size(), 80u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "Probe #" + std::to_string(i + 1));
    EXPECT_TRUE(okEnabled);
    EXPECT_FALSE(cancelEnabled);
    EXPECT_EQ(caption.toStdString(), Text(kFinished));
    EXPECT_TRUE(endShown);
    EXPECT_EQ(endText.toStdString(), Text(kDoneMessage));
    // A threaded run that succeeds gives its message in the end label and opens no message box.
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ProgressDialogTest, CancelShowsItAtOnceAndTheDialogClosesWhenTheWorkerStops)
{
    Script script;
    script.waitForCancel = true;
    QString captionAfterClick, runningAnimation;
    bool clicked = false;
    Drive([&] {
        QDialog* d = ProgressWindow();
        if (!d || clicked)
            return;
        // The animation is read before the click, while the run is still going.
        if (QMovie* movie = Child<QLabel>(d, IDC_PROGRESS_ANIMATION)->movie())
            runningAnimation = movie->fileName();
        Child<QPushButton>(d, 2)->click();
        clicked = true;
        // Read in the same tick as the click, so the caption must change without waiting for the
        // worker to notice the cancel.
        captionAfterClick = d->windowTitle();
    });
    // Nothing here presses OK, so the run returns only if the dialog closes by itself.
    EXPECT_EQ(RunScript(script), kProgressCancelled);
    EXPECT_EQ(captionAfterClick.toStdString(), Text(kCancelling));
    EXPECT_EQ(runningAnimation, ":/ANIMATED/278.gif");
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ProgressDialogTest, AFailureAfterACancelIsAFailure)
{
    Script script;
    script.waitForCancel = true;
    script.failAfterCancel = true;
    bool clicked = false;
    Drive([&] {
        QDialog* d = ProgressWindow();
        if (!d)
            return;
        if (!clicked) {
            Child<QPushButton>(d, 2)->click();
            clicked = true;
        } else if (Child<QPushButton>(d, 1)->isEnabled() || !Child<QPushButton>(d, 2)->isEnabled()) {
            // click() does nothing on a disabled button, so a tick that finds Cancel disabled but
            // OK not yet enabled does no harm and the next one tries again.
            Child<QPushButton>(d, 1)->click();
        }
    });
    EXPECT_EQ(RunScript(script), kProgressFailed);
    // One box with the general failure text is expected. The reported text gets no box of its own
    // in a threaded run.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], Text(kFailMessage));
}

TEST_F(ProgressDialogTest, AFailureShowsTheAbortedStateUntilOk)
{
    Script script;
    script.failAtOnce = true;
    QString caption, status, animation;
    bool progressHidden = false;
    Drive([&] {
        QDialog* d = ProgressWindow();
        // The step may also run while the failure box is open, so it waits until that box has been
        // answered and OK is enabled before it reads the final state.
        if (!d || m_messages.empty() || !Child<QPushButton>(d, 1)->isEnabled())
            return;
        caption = d->windowTitle();
        status = Child<QLabel>(d, IDC_PROGRESS_STATUS_TEXT)->text();
        // The window itself is known to be visible here, so an invisible bar has really been
        // hidden.
        progressHidden = !Child<QWidget>(d, IDC_PROGRESS_BAR)->isVisible();
        if (QMovie* movie = Child<QLabel>(d, IDC_PROGRESS_ANIMATION)->movie())
            animation = movie->fileName();
        Child<QPushButton>(d, 1)->click();
    });
    EXPECT_EQ(RunScript(script), kProgressFailed);
    EXPECT_EQ(caption.toStdString(), Text(kAborted));
    EXPECT_EQ(animation, ":/ANIMATED/285.gif");
    EXPECT_EQ(status, "The port was lost.");
    EXPECT_TRUE(progressHidden);
    EXPECT_EQ(m_messages, std::vector<std::string>{Text(kFailMessage)});
}

TEST_F(ProgressDialogTest, InlineRunShowsNoDialogOnlyTheOutcome)
{
    // A failed inline run has no status label for the reported text, so that text comes in a box
    // of its own ahead of the general one.
    struct Case {
        bool fail;
        bool failFromAnotherThread;
        int outcome;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {false, false, kProgressDone, {Text(kDoneMessage)}},
        {true, false, kProgressFailed, {"The port was lost.", Text(kFailMessage)}},
        {false, true, kProgressFailed, {"The port was lost.", Text(kFailMessage)}},
    };
    bool dialogSeen = false;
    // Once true it stays true, so a dialog that was up for a single tick is still noticed after
    // the last case.
    Drive([&] { dialogSeen = dialogSeen || ProgressWindow() != nullptr; });
    for (const Case& c : cases) {
        // The messages belong to the fixture and would otherwise pile up from case to case.
        m_messages.clear();
        Script script;
        script.linesBeforeReady = 3;
        script.failAtOnce = c.fail;
        script.failFromAnotherThread = c.failFromAnotherThread;
        EXPECT_EQ(RunScript(script, false), c.outcome);
        EXPECT_EQ(m_messages, c.messages);
    }
    EXPECT_FALSE(dialogSeen);
}

// The busy and the error animation: looping pictures of 32 x 32 pixels
// whose frames differ.
TEST(ProgressAnimations, FramesLoad)
{
    // The same two pictures that the cancel and failure tests expect to find in the dialog.
    for (int id : {278, 285}) {
        SCOPED_TRACE(id);
        QMovie movie(QStringLiteral(":/ANIMATED/%1.gif").arg(id));
        ASSERT_TRUE(movie.isValid());
        ASSERT_GE(movie.frameCount(), 2);
        EXPECT_EQ(movie.loopCount(), -1);  // for ever
        std::vector<QImage> frames;
        for (int f = 0; f < movie.frameCount(); ++f) {
            ASSERT_TRUE(movie.jumpToFrame(f));
            // One fixed pixel format makes the alpha test and the comparison of frames below
            // independent of how the file was decoded.
            frames.push_back(movie.currentImage().convertToFormat(QImage::Format_ARGB32));
            EXPECT_EQ(frames.back().size(), QSize(32, 32));
            // Some of each frame is drawn, some left clear.
            int drawn = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    drawn += qAlpha(frames.back().pixel(x, y)) == 255;
            // Counts fully opaque pixels: more than 20 rules out an empty frame, fewer than 32 *
            // 32 = 1024 a solid one.
            EXPECT_GT(drawn, 20);
            EXPECT_LT(drawn, 32 * 32);
        }
        // Compares neighbours only, so the last frame may equal the first.
        for (size_t f = 1; f < frames.size(); ++f)
            EXPECT_NE(frames[f], frames[f - 1]) << f;
    }
}

// With QRV_GRAB_DIR set, the dialog while running and when finished, in
// English and German.
TEST_F(ProgressDialogTest, GrabsInEnglishAndGerman)
{
    const char* grabs = std::getenv("QRV_GRAB_DIR");
    if (!grabs)
        GTEST_SKIP() << "QRV_GRAB_DIR not set";
    for (const auto& [language, suffix] : {std::pair{0x409u, "en"}, std::pair{0x407u, "de"}}) {
        // Has to come before the run, since the dialog takes its texts from the language loaded at
        // that time.
        ASSERT_TRUE(m_manager.LoadLanguageLibrary(language).requestedLoaded);
        Script script;
        script.linesBeforeReady = 6;
        script.waitForRelease = true;
        // 0 waits for the six lines, 1 for the end of the run, and 2 does nothing more, so each
        // picture is taken once per language.
        int stage = 0;
        Drive([&] {
            QDialog* d = ProgressWindow();
            if (!d)
                return;
            if (stage == 0 && Child<QListWidget>(d, IDC_PROGRESS_STATUS_LIST)->count() == 6) {
                // Handles pending layout and paint events first, so that the picture shows the
                // lines just added.
                QApplication::processEvents();
                d->grab().save(QString("%1/progress-running-%2.png").arg(grabs, suffix));
                // Lets the worker go on. It has been held since its fourth progress step, which
                // kept the dialog in its running state for the picture.
                script.release = true;
                stage = 1;
            } else if (stage == 1 && Child<QPushButton>(d, 1)->isEnabled()) {
                d->grab().save(QString("%1/progress-finished-%2.png").arg(grabs, suffix));
                Child<QPushButton>(d, 1)->click();
                stage = 2;
            }
        });
        EXPECT_EQ(RunScript(script), kProgressDone);
    }
}

}  // namespace
