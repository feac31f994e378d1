/*
 * Gives tool bar buttons their pictures and tips by command id. AddCommand() stores the id in the
 * action's data, and from it come both the tip, read from the command's string, and the picture,
 * asked of a source shared by all bars. The flag m_bImagesReady records that the bar has its
 * pictures, so showing it builds them just once. A language change rebuilds the tips alone.
 */
#include "ui/common/programtoolbar.h"

#include "lang/languagelibrary.h"

#include <QAction>
#include <QEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

CQR_ToolBar::PictureSource& Source()
{
    static CQR_ToolBar::PictureSource source;
    return source;
}

QIcon IconWithGreyed(const QImage& normal)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(MakeGreyedImage(normal, 1)), QIcon::Disabled);
    return icon;
}

}  // namespace

// Bars do not redraw on this call; they use the new source when they next build pictures.
void CQR_ToolBar::SetPictureSource(PictureSource source) { Source() = std::move(source); }

CQR_ToolBar::CQR_ToolBar(QWidget* parent) : QToolBar(parent) { setIconSize(QSize(16, 16)); }

QAction* CQR_ToolBar::AddCommand(int command, const QIcon& ownPicture)
{
    QAction* action = addAction(ownPicture, QString());
    action->setData(command);
    // Must follow setData(), since the tip is looked up by the id stored there.
    RebuildToolTips();
    if (m_bImagesReady)
        BuildImages();
    else if (Source())
        // The program's picture at once: the button is laid out with it.
        BuildImage(action, palette().color(QPalette::Button));
    return action;
}

void CQR_ToolBar::RebuildToolTips()
{
    for (QAction* action : actions()) {
        // A button of no command keeps the tip it was given.
        if (action->isSeparator() || action->data().toInt() <= 0)
            continue;
        const std::string text = qrv::LoadString(uint32_t(action->data().toInt()));
        // The tip is the part after the first line break: "Open\nOpen a file" gives "Open a file".
        // Without a break the whole string serves, and with nothing after it the part before does.
        const size_t nl = text.find('\n');
        std::string tip = nl == std::string::npos ? text : text.substr(nl + 1);
        if (tip.empty())
            tip = text.substr(0, nl);
        action->setToolTip(QString::fromStdString(tip));
    }
}

void CQR_ToolBar::LoadImageBitmap(const QImage& strip)
{
    // Set even when the strip turns out unusable, so showEvent() builds nothing afterwards.
    m_bImagesReady = true;
    // One list: every call of actions() makes a new one.
    const QList<QAction*> buttons = actions();
    const int n = int(std::count_if(buttons.begin(), buttons.end(), [](QAction* a) { return !a->isSeparator(); }));
    if (n == 0 || strip.isNull())
        return;
    // Whole pixels only: a strip 100 wide for 6 buttons gives cells of 16 and leaves 4 columns
    // unused. Separators take no cell.
    const int w = strip.width() / n;
    int cell = 0;
    for (QAction* action : buttons) {
        if (action->isSeparator())
            continue;
        action->setIcon(IconWithGreyed(strip.copy(cell++ * w, 0, w, strip.height())));
    }
}

void CQR_ToolBar::BuildImages()
{
    // The flag stays false, so the next show tries again.
    if (!Source())
        return;
    const QColor face = palette().color(QPalette::Button);
    for (QAction* action : actions())
        if (!action->isSeparator())
            BuildImage(action, face);
    m_bImagesReady = true;
}

void CQR_ToolBar::BuildImage(QAction* action, const QColor& face)
{
    const int command = action->data().toInt();
    // Calling an empty source would throw, so callers check Source() first.
    const QImage picture = command > 0 ? Source()(command, face) : QImage();
    if (!picture.isNull())
        action->setIcon(IconWithGreyed(picture));
    else if (!action->icon().isNull())
        action->setIcon(IconWithGreyed(action->icon().pixmap(iconSize()).toImage()));
}

void CQR_ToolBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RebuildToolTips();
    QToolBar::changeEvent(event);
}

void CQR_ToolBar::showEvent(QShowEvent* event)
{
    if (!m_bImagesReady)
        BuildImages();
    QToolBar::showEvent(event);
}

QImage MakeGreyedImage(const QImage& source, int cells)
{
    QImage grey(source.size(), QImage::Format_RGB32);
    // Transparent parts of the source end up white.
    grey.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are accessed directly.
        QPainter p(&grey);
        p.drawImage(0, 0, source);
        if (cells > 0) {
            const int w = grey.width() / cells;
            for (int c = 0; c < cells; ++c) {
                const QRect cell(c * w, 0, w, grey.height());
                p.setPen(QColor(128, 128, 128));
                p.drawLine(cell.topLeft(), cell.topRight());
                p.drawLine(cell.topLeft(), cell.bottomLeft());
                p.setPen(Qt::white);
                p.drawLine(cell.bottomLeft(), cell.bottomRight());
                p.drawLine(cell.topRight(), cell.bottomRight());
            }
        }
    }
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            // Pure red gives sqrt(65025 / 3) = 147.2, so 147. Greys keep their value, which leaves
            // the frame's 128 and white as drawn.
            const int v = int(std::floor(std::sqrt((r * r + g * g + b * b) / 3.0)));
            line[x] = qRgb(v, v, v);
        }
    }
    return grey;
}
