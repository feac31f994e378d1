// The percentage button and its hand-over from the logger thread.
#include "logger/progressbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace qrv::logger;

namespace {

// Returns on success and on time-out alike, so the caller has to check its condition again
// afterwards.
void Pump(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class ProgressButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps references to argc and argv, so they are static; the object itself is
        // not deleted here and serves later tests too.
        static int argc = 1;
        static char name[] = "progressbutton_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
};

TEST_F(ProgressButtonTest, DrawsTheBarAndRepaintsOnlyOnChange)
{
    CProgressButton button;
    button.SetFileText("/home/ann/profiles/4711-3__Line A.qrv");
    button.resize(button.sizeHint());
    button.SetPercent(40);
    const QImage image = button.grab().toImage();
    if (const char* folder = std::getenv("QRV_GRAB_DIR"))
        image.save(QString(folder) + "/progressbutton.png");
    EXPECT_EQ(button.DrawnPercent(), 40);
    // Inside the bar, left of 40 % light blue, right of it the button face.
    const int y = image.height() * 5 / 8;
    // At 40 % of, say, 200 pixels the bar ends near 80: the sample at 20 lies inside it, the one
    // at 180 beyond it.
    EXPECT_EQ(image.pixelColor(image.width() / 10, y), QColor(0x7F, 0x7F, 0xFF));
    EXPECT_NE(image.pixelColor(image.width() * 9 / 10, y), QColor(0x7F, 0x7F, 0xFF));

    button.SetFinished(true);
    EXPECT_EQ(button.Percent(), 100);
    button.SetFinished(false);
    EXPECT_EQ(button.DrawnPercent(), -1);
}

TEST_F(ProgressButtonTest, LoggerThreadDrivesTheButtonUntilItIsGone)
{
    auto* button = new CProgressButton;
    CProgressButtonSink sink(button);
    bool answered = false;
    std::thread worker([&] {
        sink.SetText("4711-3.qrv");
        answered = sink.SetPercent(55);
    });
    // No events run here during the join, so the sink must answer without waiting for this thread;
    // a blocking call would deadlock. The join also makes the plain bool readable here.
    worker.join();
    EXPECT_TRUE(answered);
    Pump([&] { return button->Percent() == 55; });
    EXPECT_EQ(button->Percent(), 55);
    EXPECT_EQ(button->toolTip(), "4711-3.qrv");

    // The sink outlives its button: from now on SetPercent has to return false, which tells the
    // worker that the button is gone.
    delete button;
    std::thread after([&] {
        answered = sink.SetPercent(60);
        sink.SetFinished(true);
    });
    after.join();
    EXPECT_FALSE(answered);
    QCoreApplication::processEvents();  // the queued calls find no button
}

}  // namespace
