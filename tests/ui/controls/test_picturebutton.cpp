// The picture button (a preview kept in its aspect at the top left inside a
// sunken frame) and the picture browser, whose preview follows the file
// chosen.
#include "ui/controls/picturebutton.h"

#include "tests/support/tempdir.h"

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Writes a one-colour BMP into the test's own directory and returns its path. BMP is lossless and
// the format has no alpha, so the tests can compare colours exactly.
std::string Bitmap(const TempDir& dir, const char* name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    const std::string path = (dir / name).string();
    image.save(QString::fromStdString(path), "BMP");
    return path;
}

}  // namespace

TEST(PictureButton, AnEmptyButtonShowsOnlyTheSunkenFrame)
{
    TempDir dir;
    CPictureButton button;
    button.resize(102, 82);
    // Three ways to have no picture: no path, a path to nothing and a directory. One button takes
    // them in turn.
    for (const std::string& path : {std::string(), (dir / "missing.bmp").string(), dir.path().string()}) {
        button.SetPicture(path);
        EXPECT_FALSE(button.IsLoaded()) << path;
        const QImage image = button.grab().toImage();
        // The frame starts one pixel in: column 0 is still face, column 1 is the black edge and
        // column 101, the last, the white one.
        EXPECT_EQ(image.pixelColor(1, 40), QColor(Qt::black)) << path;
        EXPECT_EQ(image.pixelColor(101, 40), QColor(Qt::white)) << path;
        EXPECT_EQ(image.pixelColor(0, 40), button.palette().color(QPalette::Button)) << path;
        EXPECT_EQ(image.pixelColor(50, 40), button.palette().color(QPalette::Button)) << path;
    }
}

TEST(PictureButton, AWidePictureFillsTheWidthAtTheTop)
{
    TempDir dir;
    CPictureButton button;
    button.resize(102, 102);
    // Scaled to a width of about 100, the 200 x 50 picture becomes about 25 high. Row 12 is thus
    // inside it right across, and row 70 well below.
    ASSERT_TRUE(button.SetPicture(Bitmap(dir, "wide.bmp", {200, 50}, Qt::red)));
    ASSERT_TRUE(button.IsLoaded());
    const QImage image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 12), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(96, 12), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(50, 70), QColor(Qt::red));
    button.ClearPicture();
    EXPECT_FALSE(button.IsLoaded());
}

TEST(PictureBrowser, ThePreviewFollowsTheChosenFile)
{
    TempDir dir;
    const std::string blue = Bitmap(dir, "blue.bmp", {40, 40}, Qt::blue);
    CPictureBrowser browser(true, {}, blue, OFN_HIDEREADONLY, "Bitmaps (*.bmp)|*.bmp||");
    EXPECT_EQ(browser.windowTitle().isEmpty(), false);
    browser.m_ofn.initialDir = dir.path().string();
    int shown = 0;
    // DoModal blocks, so the checks are queued beforehand and run once its event loop starts.
    QTimer::singleShot(0, &browser, [&] {
        EXPECT_EQ(browser.Preview()->GetPath(), blue);
        EXPECT_TRUE(browser.Preview()->IsLoaded());
        const std::string green = Bitmap(dir, "green.bmp", {40, 40}, Qt::green);
        // As when the user picks another file in the list.
        browser.selectFile(QString::fromStdString(green));
        // Emitted by hand, so the preview update does not depend on selectFile raising the signal.
        emit browser.currentChanged(QString::fromStdString(green));
        EXPECT_EQ(browser.Preview()->GetPath(), green);
        shown = 1;
        // Ends the modal loop; without it DoModal would not return.
        browser.reject();
    });
    EXPECT_EQ(browser.DoModal(), IDCANCEL_DIALOG);
    // Proves that the queued checks really ran.
    EXPECT_EQ(shown, 1);
}
