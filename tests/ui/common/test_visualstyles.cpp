// The classic drawing of the visual styles and the helpers' font sizes and
// gradients.
#include "ui/common/uihelpers.h"
#include "ui/common/visualstyles.h"

#include "settings/settings.h"

#include <QApplication>
#include <QPalette>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// Draws a button, a scroll arrow and a gradient into small in-memory images and checks single
// pixels or counts of black ones; the font sizes are checked as plain numbers. Each painter lives
// in its own block, so its drawing has ended before the pixels are read or the image is refilled.
// ForceClassic has to come before the drawing, as it makes the styles work without a theme
// whatever the desktop offers.
TEST(VisualStyles, ClassicDrawing)
{
    CVisualStyles styles;
    styles.ForceClassic();
    EXPECT_EQ(styles.OpenButtonTheme(nullptr), nullptr);
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        EXPECT_TRUE(styles.DrawPart(BP_PUSHBUTTON, PBS_DEFAULTED, painter, nullptr, QRect(0, 0, 20, 20)));
    }
    // A default button: a black frame one pixel outside the button's frame.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(19, 10), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(10, 10), QColor(Qt::black));

    // A scroll arrow in a down state gets a black arrow with its apex at the bottom.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        styles.DrawScrollArrowButton(6, painter, nullptr, QRect(0, 0, 20, 20));
    }
    // Wholly black rows are left out. widestRow is the first row with the highest count and
    // narrowRow the last row with any black, so the base must lie above the apex. An image without
    // black gives 0 and -1 and fails.
    int widest = -1, widestRow = -1, narrowRow = -1;
    for (int y = 0; y < 20; ++y) {
        int n = 0;
        for (int x = 0; x < 20; ++x)
            n += image.pixelColor(x, y) == QColor(Qt::black);
        if (n > widest && n < 20)
            widest = n, widestRow = y;
        if (n > 0 && n < 20)
            narrowRow = y;
    }
    EXPECT_LT(widestRow, narrowRow) << "the arrow points down";
}

TEST(UiHelpers, FontSizesAndHalfPoints)
{
    struct Case {
        int tenths, dpi, height;
    };
    // 100 tenths at 96 dpi make 100 * 96 / 720 = 13.33, so -13. Back again 13 pixels are 97.5
    // tenths; the tolerance of 720 / 96 + 1 = 8 covers about one pixel of rounding.
    for (const Case& c : std::vector<Case>{{100, 96, -13}, {90, 96, -12}, {120, 72, -12}, {80, 120, -13}}) {
        EXPECT_EQ(PointsToFontHeight(c.tenths, c.dpi), c.height) << c.tenths << "@" << c.dpi;
        EXPECT_NEAR(FontHeightToPoints(c.height, c.dpi), c.tenths, 720 / c.dpi + 1);
    }
    EXPECT_EQ(ToHalfPoints(11), 22);
    // An odd half point is dropped: 23 halves give 11.
    EXPECT_EQ(FromHalfPoints(23), 11);
}

TEST(UiHelpers, GradientFadesFromTopColourToBottomColourOrFillsTheFace)
{
    QImage image(4, 10, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        EXPECT_TRUE(PaintGradientBackground(painter, image.rect()));
    }
    const qrv::Colour top = qrv::GetColourSetting(1);
    EXPECT_EQ(image.pixelColor(1, 0), QColor(qrv::redOf(top), qrv::greenOf(top), qrv::blueOf(top)));
    {
        QPainter painter(&image);
        EXPECT_FALSE(PaintGradientBackground(painter, image.rect(), 256)) << "a 256-colour display";
    }
    EXPECT_EQ(image.pixelColor(1, 9), QApplication::palette().color(QPalette::Button));
}
