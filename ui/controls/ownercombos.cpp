/*
 * Fills combo boxes with small pictures of hatches or line styles, and one with texts remembered
 * in the settings. The picture boxes keep a style number as each row's data and rebuild their
 * icons from it when a colour or the style set changes. The history box reads its stored list
 * once, before the first commit; a commit moves the current text to the front of the list in
 * memory. Focus loss and Enter only commit, while the destructor commits and then saves.
 */
#include "ui/controls/ownercombos.h"

#include "graph/drawing/styledline.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/settings.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

constexpr int kItemHeight = 15;
constexpr int kItemWidth = 80;

}  // namespace

CHatchComboBox::CHatchComboBox(QWidget* parent) : QComboBox(parent), m_background(palette().color(QPalette::Base))
{
    setIconSize(QSize(kItemWidth, kItemHeight));
}

void CHatchComboBox::FillItems()
{
    if (count() == 0)
        for (int i = 0; i < 6; ++i)
            addItem(QString(), i);
    redraw();
    setCurrentIndex(0);
}

void CHatchComboBox::SetColours(const QColor& hatch, const QColor& background)
{
    m_hatch = hatch;
    m_background = background;
    redraw();
}

void CHatchComboBox::redraw()
{
    static const Qt::BrushStyle styles[6] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    for (int i = 0; i < count(); ++i) {
        QPixmap pixmap(iconSize());
        pixmap.fill(m_background);
        QPainter painter(&pixmap);
        painter.fillRect(pixmap.rect(), QBrush(m_hatch, styles[itemData(i).toInt() % 6]));
        painter.end();
        setItemIcon(i, pixmap);
    }
}

CLineStyleComboBox::CLineStyleComboBox(QWidget* parent) : QComboBox(parent)
{
    setIconSize(QSize(kItemWidth, kItemHeight));
}

void CLineStyleComboBox::SetStyleSet(int set)
{
    m_nStyleSet = set < 0 || set > 2 ? 0 : set;
    if (count() == 0) {
        const int n = m_nStyleSet == 0 ? 5 : m_nStyleSet == 1 ? 8 : 11;
        for (int i = 0; i < n; ++i)
            addItem(QString(), i);
    }
    redraw();
    setCurrentIndex(0);
}

void CLineStyleComboBox::SetColour(const QColor& colour)
{
    m_colour = colour;
    redraw();
}

void CLineStyleComboBox::SetLineWidth(int width)
{
    // Call this before SetColour or SetStyleSet: the icons take the new width when one of those
    // redraws them.
    if (width > 0)
        m_nLineWidth = width;
}

QImage CLineStyleComboBox::ItemImage(int style) const
{
    const QSize size = iconSize();
    QImage image(size, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Button));
    qrv::gdi::PainterTarget target(&image);
    qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Image(image));
    // The line runs across the item less 2 pixels each side, 1 above and below.
    const int y = (1 + size.height() - 1) / 2;
    const QRgb rgb = m_colour.rgb();
    // Red goes into the low byte and blue into the third: 255, 128, 0 gives 0x0080FF.
    const qrv::Colour colour = qrv::Colour(qRed(rgb)) | qrv::Colour(qGreen(rgb)) << 8 | qrv::Colour(qBlue(rgb)) << 16;
    DrawLineStyle(dc, m_nStyleSet, std::max(0, style), m_nLineWidth, colour, 2, y, size.width() - 2, y);
    target.End();
    return image;
}

void CLineStyleComboBox::redraw()
{
    for (int i = 0; i < count(); ++i)
        setItemIcon(i, QPixmap::fromImage(ItemImage(itemData(i).toInt())));
}

CHistoryComboBox::CHistoryComboBox(int dialogId, QWidget* parent) : QComboBox(parent), m_nId(dialogId)
{
    setEditable(true);
    // Qt would otherwise add the text itself on Enter; Commit does it, placing it first.
    setInsertPolicy(QComboBox::NoInsert);
}

// A box that never had the focus loads first, or saving would replace the stored list with the few
// texts it holds.
CHistoryComboBox::~CHistoryComboBox()
{
    if (!m_bLoaded)
        Load();
    Commit();
    Save();
}

std::string CHistoryComboBox::section() const { return "CComboBox" + std::to_string(m_nId); }

void CHistoryComboBox::Load()
{
    if (m_bLoaded)
        return;
    m_bLoaded = true;
    // Adding to an empty box makes Qt select the first row and overwrite the typed text, so that
    // is kept and put back.
    const std::string text = currentText().toStdString();
    const int n = qrv::ReadSettingInt(section(), "entries", 0);
    // The limit of 1000 bounds the loop if the stored count is huge; a negative count reads
    // nothing.
    for (int i = 0; i < n && i < 1000; ++i) {
        const std::string entry = qrv::ReadSettingString(section(), std::to_string(i));
        if (!entry.empty())
            addItem(QString::fromStdString(entry));
    }
    setEditText(QString::fromStdString(text));
}

void CHistoryComboBox::Commit()
{
    if (!m_bLoaded)
        Load();
    const QString text = currentText();
    // With A, B, C in the list and B typed, the result is B, A, C. The match is case-sensitive,
    // and an empty text adds no row.
    QStringList items;
    if (!text.isEmpty())
        items << text;
    for (int i = 0; i < count(); ++i)
        if (itemText(i) != text)
            items << itemText(i);
    clear();
    addItems(items);
    setEditText(text);
}

void CHistoryComboBox::Save()
{
    // Rows past the thirtieth stay in memory but are not written.
    const int n = std::min(count(), kMaxEntries);
    qrv::WriteSettingInt(section(), "entries", n);
    for (int i = 0; i < n; ++i)
        qrv::WriteSettingString(section(), std::to_string(i), itemText(i).toStdString());
}

void CHistoryComboBox::focusInEvent(QFocusEvent* event)
{
    const bool first = !m_bLoaded;
    QComboBox::focusInEvent(event);
    if (first) {
        // The commit puts a text set before the first focus ahead of the stored ones.
        Load();
        Commit();
    }
}

void CHistoryComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    Commit();
}

void CHistoryComboBox::keyReleaseEvent(QKeyEvent* event)
{
    QComboBox::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        Commit();
}
