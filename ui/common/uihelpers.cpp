#include "ui/common/uihelpers.h"

#include "settings/settings.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

int PointsToFontHeight(int tenthsOfPoint, int dpi) { return -std::abs((tenthsOfPoint * dpi + 360) / 720); }

int FontHeightToPoints(int height, int dpi) { return dpi > 0 ? std::abs(-height * 720 / dpi) : 0; }

bool HasFocusWithin(const QWidget* window)
{
    const QWidget* focus = QApplication::focusWidget();
    return window && focus && (focus == window || window->isAncestorOf(focus));
}

bool PaintGradientBackground(QPainter& painter, const QRect& area, int deviceColours)
{
    const bool fade = unsigned(deviceColours) > 256u && qrv::ReadSettingInt("Toolbar", "Color Fading", 1) != 0;
    if (!fade) {
        painter.fillRect(area, QApplication::palette().color(QPalette::Button));
        return false;
    }
    const qrv::Colour top = qrv::GetColourSetting(1);
    const qrv::Colour bottom = qrv::GetColourSetting(0);
    const int h = std::max(1, area.height());
    // One row at a time: row y gets top + y * (bottom - top) / height per channel.
    for (int y = 0; y < area.height(); ++y) {
        auto mix = [&](int a, int b) { return a + y * (b - a) / h; };
        const QColor c(mix(qrv::redOf(top), qrv::redOf(bottom)), mix(qrv::greenOf(top), qrv::greenOf(bottom)),
                       mix(qrv::blueOf(top), qrv::blueOf(bottom)));
        painter.fillRect(QRect(area.left(), area.top() + y, area.width(), 1), c);
    }
    return true;
}

void CenterSquareInRect(QPainter& painter, const QIcon& icon, const QRect& rect, int side, bool centre)
{
    QRect target = rect;
    if (centre) {
        const int dx = std::max(0, (rect.width() - side) / 2);
        const int dy = std::max(0, (rect.height() - side) / 2);
        target = QRect(rect.left() + dx, rect.top() + dy, std::min(side, rect.width()), std::min(side, rect.height()));
    }
    icon.paint(&painter, target);
}

void Draw3DFrame(QPainter& painter, const QRect& rect)
{
    painter.save();
    const int right = rect.right(), bottom = rect.bottom();
    for (int i = 1; i <= 6; ++i) {
        painter.setPen(i == 1 ? QColor(Qt::black) : QColor(127, 127, 127));
        painter.drawLine(right - i, bottom, right, bottom - i);
    }
    painter.setPen(QApplication::palette().color(QPalette::Light));
    painter.drawLine(right - 5, bottom - 2, right - 1, bottom - 6);
    painter.restore();
}
