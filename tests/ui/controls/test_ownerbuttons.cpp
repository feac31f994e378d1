// The owner-drawn buttons: states and, where the drawing is what matters,
// pixels at the places the drawing rules put them.
#include "ui/controls/ownerbuttons.h"

#include "settings/units.h"
#include "tests/support/scopedlanguage.h"
#include "ui/common/selectcolour.h"
#include "ui/controls/unitedit.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

using namespace qrv::ui;
using qrv::EncodeHumidity;
using qrv::EncodeTemperature;

namespace {

// The English library in force (the pictures and texts of the buttons).
class ControlsButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the unit texts are reset, so that anything rebuilt afterwards is built under
        // the C locale; the 1 overwrites a value already in the environment. The language member
        // was constructed before SetUp runs, so its result can be asserted here, and a fatal
        // failure in SetUp keeps the test body from running.
        setenv("LC_ALL", "C", 1);
        qrv::ResetUnitTexts();
        ASSERT_TRUE(m_language.loaded());
    }
    // Built anew with 0x409 for each test, because the framework makes a fresh fixture every time;
    // a test that loads another language needs no code to switch back.
    ScopedLanguage m_language{0x409};
};

// The meter checks compare pixels exactly, so these must equal the drawn colours: a dark mark is
// half-bright green, not black, which sets it apart from the gaps between marks.
const QColor kLit(0, 255, 0), kRed(255, 0, 0), kDark(0, 127, 0);

// The colour of level mark t of column `index` (left half).
QColor mark(const QImage& image, const CLegendButton::Column& c, int t)
{
    // Marks are counted upwards from the base line y0, so a larger t is a smaller y. The tests
    // below look for marks at t = 1, 4, 7 and so on, with gaps between them.
    return image.pixelColor(c.insideLeft, c.y0 - t);
}

}  // namespace

// A count over the limit is not clamped to 23 but leaves the legend with no entries. Index 0 is
// then already out of range, so the write is dropped and the read gives 0.
TEST_F(ControlsButtons, LegendEntryCountAbove23GivesNoEntries)
{
    CLegendButton legend;
    legend.resize(200, 120);
    legend.SetEntryCount(24);
    EXPECT_EQ(legend.GetEntryCount(), 0);
    legend.SetEntryValue(0, EncodeTemperature(20.0));
    EXPECT_EQ(legend.GetEntryValue(0), 0u);
    // Without entries only the face shows.
    const QImage image = legend.grab().toImage();
    const QColor face = legend.palette().color(QPalette::Button);
    // Every seventh pixel each way is enough to catch a stray column or text: 29 x 18 samples on
    // the 200 x 120 button.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(image.pixelColor(x, y), face) << x << "," << y;
    legend.SetEntryCount(23);
    EXPECT_EQ(legend.GetEntryCount(), 23);
    // With 23 entries the last valid index is 22, so 23 is the first one beyond the end.
    legend.SetEntryText(23, "x");  // beyond the count: ignored
    EXPECT_TRUE(legend.GetEntryText(23).isEmpty());
}

// Entry pairs bracket the point where the colour changes: temperature is green at 66.6 and red at
// 66.7, while humidity is still green at 99.0 and red at 100.5. The limit therefore depends on the
// kind of reading, not on the bar height.
TEST_F(ControlsButtons, TheMeterLightsGreenUpToTheLevelAndRedOverTheLimit)
{
    CLegendButton legend;
    legend.resize(240, 160);
    legend.SetEntryCount(4);
    legend.SetEntryValue(0, EncodeTemperature(66.6));
    legend.SetEntryValue(1, EncodeTemperature(66.7));
    legend.SetEntryValue(2, EncodeHumidity(100.5));
    legend.SetEntryValue(3, EncodeHumidity(99.0));
    const QImage image = legend.grab().toImage();
    struct Expect {
        double value;
        QColor lit;
    };
    // The third value is 100.0 although the entry holds 100.5: the level is capped at the column
    // height, so both give a full bar.
    const Expect expect[4] = {{66.6, kLit}, {66.7, kRed}, {100.0, kRed}, {99.0, kLit}};
    for (int i = 0; i < 4; ++i) {
        const CLegendButton::Column c = legend.ColumnAt(i, legend.size());
        // Guards the probes below: marks 1 and 2 must lie inside the column, and even the lowest
        // reading must reach above mark 1.
        ASSERT_GT(c.height, 20);
        // The fraction is cut off, not rounded: a height of 50 at 66.6 gives 33.3, so level 33.
        const int level = std::min(c.height, int(c.height * expect[i].value / 100.0));
        EXPECT_EQ(CLegendButton::Level(legend.GetEntryValue(i), c.height), level) << i;
        EXPECT_EQ(mark(image, c, 1), expect[i].lit) << i;
        EXPECT_EQ(image.pixelColor(c.insideRight - 1, c.y0 - 1), expect[i].lit) << i;  // the right half too
        // The last mark below the level is lit, the first at or above it is dark.
        int t = 1;
        // Steps to the highest mark strictly below the level. For level 33 it stops at t = 31,
        // since 34 is no longer below it; 31 must be lit and 34 dark.
        while (t + 3 < level)
            t += 3;
        EXPECT_EQ(mark(image, c, t), expect[i].lit) << i;
        // A full bar has no dark mark left: at height and level 50 the loop ends at 49, and 52
        // would lie outside the column.
        if (t + 3 < c.height)
            EXPECT_EQ(mark(image, c, t + 3), kDark) << i;
        // Between the marks and in the middle the bar is black.
        EXPECT_EQ(mark(image, c, 2), QColor(Qt::black)) << i;
        EXPECT_EQ(image.pixelColor((c.xL + c.xR) / 2, c.y0 - 1), QColor(Qt::black)) << i;
    }
}

// Readings that are neither temperature nor humidity still get a text but no level, so even the
// two lowest marks, 1 and 4, stay dark.
TEST_F(ControlsButtons, GlossAndErrorReadingsLeaveTheMeterDark)
{
    CLegendButton legend;
    legend.resize(120, 160);
    legend.SetEntryCount(2);
    // The top byte carries the kind of reading and the low part the value in hundredths, so 1250
    // is shown as 12.5.
    legend.SetEntryValue(0, (8u << 24) | 1250u);  // 12.5 gloss units
    legend.SetEntryValue(1, qrv::kReadingSensorFault);
    const QImage image = legend.grab().toImage();
    for (int i = 0; i < 2; ++i) {
        const CLegendButton::Column c = legend.ColumnAt(i, legend.size());
        EXPECT_EQ(mark(image, c, 1), kDark) << i;
        EXPECT_EQ(mark(image, c, 4), kDark) << i;
    }
    EXPECT_EQ(CLegendButton::ValueText((8u << 24) | 1250u), "12.5GU");
    EXPECT_EQ(CLegendButton::ValueText(qrv::kReadingSensorFault), "*OC");
    EXPECT_EQ(CLegendButton::ValueText(EncodeHumidity(55.0)), "55.0%");
    EXPECT_EQ(CLegendButton::ValueText(EncodeTemperature(25.0)), QString::fromUtf8("25.0\u00b0C"));
    // A source returning 1 switches the text to Fahrenheit: 25 x 9 / 5 + 32 = 77. The encoded
    // reading itself stays the same.
    SetDefaultTemperatureUnitSource([] { return 1; });
    EXPECT_EQ(CLegendButton::ValueText(EncodeTemperature(25.0)), QString::fromUtf8("77.0\u00b0F"));
    // The fixture does not undo the source, so it is taken out here to keep later tests in
    // Celsius. The checks before it are EXPECTs, which carry on after a failure, so this line is
    // still reached.
    SetDefaultTemperatureUnitSource(nullptr);
}

TEST_F(ControlsButtons, ADisabledImageListButtonShowsOnlyItsFace)
{
    QImage bitmap(32, 16, QImage::Format_ARGB32);
    // The whole strip is red, so the probe does not depend on which picture the index selects.
    bitmap.fill(QColor(255, 0, 0));
    CImageListButton button;
    button.resize(40, 26);
    button.SetBitmap(bitmap);
    button.SetImageIndex(1);
    EXPECT_EQ(button.GetImageIndex(), 1);
    // Shows first that the enabled button does paint its picture at this point; otherwise the
    // face-only check below would prove nothing.
    EXPECT_EQ(button.grab().toImage().pixelColor(20, 13), QColor(255, 0, 0));
    button.setEnabled(false);
    const QImage image = button.grab().toImage();
    // Read after disabling, because the widget's palette then answers with its disabled colours.
    const QColor face = button.palette().color(QPalette::Button);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), face) << x << "," << y;
}

TEST_F(ControlsButtons, APressedImageListButtonShowsTheOtherImage)
{
    QImage bitmap(32, 16, QImage::Format_ARGB32);
    bitmap.fill(QColor(255, 0, 0));
    // The temporary painter is destroyed at the end of this statement, so painting on the bitmap
    // has finished before the button receives it. The left picture stays red and the right one
    // becomes blue.
    QPainter(&bitmap).fillRect(16, 0, 16, 16, QColor(0, 0, 255));
    CImageListButton button;
    button.resize(40, 26);
    button.SetBitmap(bitmap);
    EXPECT_EQ(button.grab().toImage().pixelColor(20, 13), QColor(255, 0, 0));
    button.setDown(true);
    EXPECT_EQ(button.grab().toImage().pixelColor(20, 13), QColor(0, 0, 255));
}

TEST_F(ControlsButtons, StateImageButtonCyclesAndShowsTheDisabledPicture)
{
    CStateImageButton button;
    button.grab();  // the first drawing loads the pictures and sizes the button
    EXPECT_EQ(button.size(), QSize(22, 22));
    // The comma operator runs NextState first and compares only the state read afterwards. The
    // last step, from 3 to 0, checks the wrap-around.
    for (int expected : {1, 2, 3, 0})
        EXPECT_EQ((button.NextState(), button.GetState()), expected);
    // Five pictures of 16 pixels each: indices 0 to 3 belong to the states and index 4 is the
    // disabled one.
    const QImage strip = LoadBitmapResource(CStateImageButton::kStripId, 0xFFFFFFFF);
    ASSERT_EQ(strip.size(), QSize(80, 16));
    // The picture of the state sits centred: 3 pixels in from each edge.
    auto pictureShown = [&strip](const QImage& image, int index, int shift) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QColor p = strip.pixelColor(index * 16 + x, y);
                // Only fully opaque strip pixels are compared, since the face shows through
                // elsewhere. The offset 3 follows from the size: 3 + 16 + 3 = 22.
                if (p.alpha() == 255 && image.pixelColor(3 + shift + x, 3 + shift + y) != p)
                    return false;
            }
        return true;
    };
    for (int state = 0; state < 4; ++state) {
        button.SetState(state);
        EXPECT_TRUE(pictureShown(button.grab().toImage(), state, 0)) << state;
    }
    // A state other than 0 is set before disabling, to show that picture 4 replaces the state's
    // own picture; the state survives, as the pressed check below finds picture 2 again.
    button.SetState(2);
    button.setEnabled(false);
    EXPECT_TRUE(pictureShown(button.grab().toImage(), 4, 0));
    button.setEnabled(true);
    button.setDown(true);
    const QImage pressed = button.grab().toImage();
    // Pressing moves the picture one pixel right and down, so it starts at (4, 4).
    EXPECT_TRUE(pictureShown(pressed, 2, 1));
    // Frames: raised white and black outside, light grey and grey inside; sunken the other way.
    EXPECT_EQ(pressed.pixelColor(0, 5), QColor(Qt::black));
    EXPECT_EQ(pressed.pixelColor(21, 5), QColor(Qt::white));
    EXPECT_EQ(pressed.pixelColor(1, 5), QColor(127, 127, 127));
    button.setDown(false);
    const QImage up = button.grab().toImage();
    EXPECT_EQ(up.pixelColor(0, 5), QColor(Qt::white));
    EXPECT_EQ(up.pixelColor(21, 5), QColor(Qt::black));
    EXPECT_EQ(up.pixelColor(1, 5), QColor(192, 192, 192));
    EXPECT_EQ(up.pixelColor(20, 5), QColor(127, 127, 127));
}

TEST_F(ControlsButtons, MoreLessButtonCaptionAndArrows)
{
    CMoreLessButton button;
    EXPECT_TRUE(button.IsCollapsed());
    EXPECT_EQ(button.text(), "&More");
    button.SetCollapsed(false);
    EXPECT_EQ(button.text(), "&Less");
    // Arrows of one-pixel rows: in an 8 x 8 box, half 4, a quarter 2, centre x 4.
    QImage image(8, 8, QImage::Format_RGB32);
    // Draws one arrow on a white box and returns, for each row, the first and last black column,
    // or (-1, -1) for a row without black.
    auto rows = [&image](bool up) {
        image.fill(Qt::white);
        QPainter p(&image);
        CMoreLessButton::DrawArrow(p, QRect(0, 0, 8, 8), up);
        // Painting must end before the pixels are read back.
        p.end();
        std::vector<std::pair<int, int>> spans(8, {-1, -1});
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (image.pixelColor(x, y) == Qt::black) {
                    if (spans[size_t(y)].first < 0)
                        spans[size_t(y)].first = x;
                    spans[size_t(y)].second = x;
                }
        return spans;
    };
    const auto up = rows(true);
    EXPECT_EQ(up[1], std::make_pair(-1, -1));
    // The tip is two pixels wide at row 2; one more pixel on each side per row takes 3..4 to 0..7
    // at row 5. The down arrow mirrors this within the same rows, 2 to 5.
    EXPECT_EQ(up[2], std::make_pair(3, 4));
    EXPECT_EQ(up[5], std::make_pair(0, 7));
    EXPECT_EQ(up[6], std::make_pair(-1, -1));
    const auto down = rows(false);
    EXPECT_EQ(down[5], std::make_pair(3, 4));
    EXPECT_EQ(down[2], std::make_pair(0, 7));
    EXPECT_EQ(down[6], std::make_pair(-1, -1));
}

TEST_F(ControlsButtons, GermanMoreLessCaptions)
{
    // Loaded before the button is constructed, since the first caption is checked without any
    // further call.
    ASSERT_TRUE(m_language.Load(0x407));
    CMoreLessButton button;
    EXPECT_EQ(button.text(), "&Mehr");
    button.SetCollapsed(false);
    EXPECT_EQ(button.text(), "&Weniger");
}

TEST_F(ControlsButtons, DropArrowAndUpDownButtonsKeepTheirState)
{
    CDropArrowButton drop;
    EXPECT_EQ(drop.GetState(), 0);
    drop.ToggleState();
    EXPECT_EQ(drop.GetState(), 1);
    drop.ToggleState();
    EXPECT_EQ(drop.GetState(), 0);
    EXPECT_FALSE(drop.HasImages());
    drop.SetImages(4711, 16, 0, 0xC0C0C0);  // no such picture: stays an arrow
    EXPECT_FALSE(drop.HasImages());
    QImage strip(32, 16, QImage::Format_ARGB32);
    // One colour throughout, so the probe holds whichever half of the strip is shown.
    strip.fill(QColor(0, 0, 255));
    drop.SetImages(strip, 16);
    drop.resize(26, 24);
    EXPECT_EQ(drop.grab().toImage().pixelColor(5, 5), QColor(0, 0, 255));
    CUpDownArrowButton arrow;
    EXPECT_EQ(arrow.GetDirection(), 0);
    arrow.SetDirection(1);
    EXPECT_EQ(arrow.GetDirection(), 1);
}

TEST_F(ControlsButtons, ColouredBitmapButtonPutsTheBarBelowItsPicture)
{
    QImage picture(16, 10, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 255));
    CColouredBitmapButton button;
    button.resize(40, 30);
    button.SetFaceColour(qrv::rgb(200, 40, 10));
    button.SetBitmap(picture);
    const QRect bar = CColouredBitmapButton::ColourBarRect(button.size(), 10);
    // Both corners are inclusive, giving 33 x 15 pixels. The top is 1 plus the picture height of
    // 10; without a picture it moves up to 1, as the last check shows.
    EXPECT_EQ(bar, QRect(QPoint(3, 11), QPoint(35, 25)));
    const QImage image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(bar.center()), QColor(200, 40, 10));
    // The middle of the picture: it is centred in a width of 38, so its left edge is 1 + 11 = 12
    // and the probe lies at (20, 7).
    EXPECT_EQ(image.pixelColor(1 + (38 - 16) / 2 + 8, 2 + 5), QColor(0, 0, 255));
    // Light grey of a picture resource is transparent.
    CColouredBitmapButton noPicture;
    noPicture.SetBitmap(4711);
    EXPECT_EQ(CColouredBitmapButton::ColourBarRect(QSize(40, 30)), QRect(QPoint(3, 1), QPoint(35, 25)));
}
