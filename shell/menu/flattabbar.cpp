/*
 * Lays out, paints and hit-tests a row of overlapping tabs, and keeps the selected tab and the
 * scroll offset. Positions are not stored: painting and clicking both work them out from the bar's
 * height and the bold label widths, so they agree only while they share the same geometry methods.
 * A press is turned into an item, a listener may veto it, and then selection and scroll move
 * before the change is announced. Item positions are unscrolled; hit-testing and the final copy to
 * the screen apply the offset.
 */
#include "shell/menu/flattabbar.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolTip>

#include <algorithm>

CFlatTabCtrl::CFlatTabCtrl(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    makeFonts();
}

void CFlatTabCtrl::makeFonts() const
{
    // The height is the cache key, so the geometry methods can call this freely. A bar 15 high
    // gets 9 pixel fonts, and the floor of 4 keeps the size valid in a very low bar.
    if (m_fontsFor == height())
        return;
    m_fontsFor = height();
    const int pixels = std::max(4, height() - 6);
    m_normal = font();
    m_normal.setPixelSize(pixels);
    m_normal.setWeight(QFont::Normal);
    m_bold = m_normal;
    m_bold.setWeight(QFont::ExtraBold);
}

int CFlatTabCtrl::InsertItem(int position, const QString& label)
{
    if (position < 0 || position > int(m_items.size()))
        return -1;
    m_items.insert(m_items.begin() + position, Item{label, label});
    // Inserting at or before the selection moves the index along, so the same tab stays selected.
    // No signal is sent, not even for the first item.
    if (m_selected < 0)
        m_selected = 0;
    else if (position <= m_selected)
        ++m_selected;
    updateGeometry();
    update();
    return position;
}

bool CFlatTabCtrl::SetItemTooltipText(int item, const QString& text)
{
    if (item < 0 || item >= int(m_items.size()))
        return false;
    m_items[size_t(item)].tooltip = text;
    return true;
}

QString CFlatTabCtrl::GetItemText(int item) const
{
    return item >= 0 && item < int(m_items.size()) ? m_items[size_t(item)].label : QString();
}

QString CFlatTabCtrl::GetItemTooltipText(int item) const
{
    return item >= 0 && item < int(m_items.size()) ? m_items[size_t(item)].tooltip : QString();
}

int CFlatTabCtrl::ItemWidth(int item) const
{
    makeFonts();
    const int h = height();
    // Measured in the bold font for unselected items too, so a tab keeps its width when the
    // selection moves. At height 15 a label 20 wide gives 15 + 7 + 20 = 42.
    return h + h / 2 + QFontMetrics(m_bold).horizontalAdvance(GetItemText(item));
}

int CFlatTabCtrl::ItemX(int item) const
{
    const int h = height();
    int x = 1;
    // The step is shorter than the tab, which makes neighbours overlap: tabs 42 wide at height 15
    // advance by 42 - 7 - 2 = 33 and start at 1, 34 and 67.
    for (int i = 0; i < item && i < int(m_items.size()); ++i)
        x += ItemWidth(i) - h / 2 - 2;
    return x;
}

int CFlatTabCtrl::totalWidth() const
{
    if (m_items.empty())
        return 0;
    const int last = int(m_items.size()) - 1;
    return ItemX(last) + ItemWidth(last) + 1;
}

int CFlatTabCtrl::HitTest(const QPoint& point) const
{
    const int h = height();
    const int x = point.x() + m_scroll;
    for (int i = 0; i < int(m_items.size()); ++i) {
        const int left = ItemX(i);
        // A tab answers only up to the next one's left end, so the ranges meet without a gap and
        // the shared slope belongs to the right-hand tab.
        if (x >= left && x < left + ItemWidth(i) - h / 2 - 2)
            return i;
    }
    return -1;
}

void CFlatTabCtrl::ClickItem(int item)
{
    if (item < 0 || item >= int(m_items.size()) || item == m_selected)
        return;
    // The flag lives on this stack frame, so a listener must be connected directly for its answer
    // to arrive before the test.
    bool cancel = false;
    emit selectionChanging(item, &cancel);
    if (cancel)
        return;
    m_selected = item;
    // A bar too narrow for every item scrolls the selected one fully into view.
    const int left = ItemX(item), right = left + ItemWidth(item);
    // A tab from 34 to 76 in a bar 60 wide sets the offset to 16; going back to the first tab, at
    // 1, sets it to 0.
    if (left - m_scroll < 0)
        m_scroll = left - 1;
    else if (right - m_scroll > width())
        m_scroll = right - width();
    m_scroll = std::max(0, m_scroll);
    update();
    emit selectionChanged(item);
}

QSize CFlatTabCtrl::sizeHint() const { return QSize(totalWidth(), 15); }

void CFlatTabCtrl::resizeEvent(QResizeEvent*)
{
    makeFonts();
    update();
}

void CFlatTabCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ClickItem(HitTest(event->position().toPoint()));
}

bool CFlatTabCtrl::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int item = HitTest(help->pos());
        if (item >= 0)
            QToolTip::showText(help->globalPos(), GetItemTooltipText(item), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void CFlatTabCtrl::paintEvent(QPaintEvent*)
{
    makeFonts();
    const int h = height();
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button), text = pal.color(QPalette::ButtonText);
    const QColor shadow = pal.color(QPalette::Dark), window = pal.color(QPalette::Base);
    const QColor windowText = pal.color(QPalette::Text);
    const int total = std::max(1, totalWidth());

    // The items, drawn off screen: the unselected ones left to right, then
    // the selected one on top.
    QImage image(total, std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    image.fill(face);
    {
        QPainter p(&image);
        auto drawItem = [&](int i, bool selected) {
            const int x = ItemX(i), w = ItemWidth(i);
            const QPolygon shape({QPoint(x, 0), QPoint(x + w, 0), QPoint(x + w - h / 2, h - 1), QPoint(x + h / 2, h - 1)});
            p.setPen(text);
            p.setBrush(selected ? window : face);
            p.drawPolygon(shape);
            p.setPen(shadow);
            p.drawLine(x + h / 2 + 1, h - 2, x + w - h / 2 - 1, h - 2);
            if (selected) {
                p.setPen(window);  // open towards the picture above
                p.drawLine(x + 1, 0, x + w - 1, 0);
            } else {
                p.drawLine(x + w - 1, 0, x + w - h / 2 - 1, h - 2);
            }
            p.setFont(selected ? m_bold : m_normal);
            p.setPen(selected ? windowText : text);
            const QRect label(x + h - 4, 2, std::max(1, w - 2 * (h - 4)), h - 3);
            p.drawText(label, Qt::AlignCenter, GetItemText(i));
        };
        for (int i = 0; i < int(m_items.size()); ++i)
            if (i != m_selected)
                drawItem(i, false);
        if (m_selected >= 0)
            drawItem(m_selected, true);
    }
    QPainter p(this);
    p.fillRect(rect(), face);
    p.drawImage(0, 0, image, m_scroll, 0, width(), h);
    p.setPen(Qt::black);
    p.drawLine(0, 0, 0, h - 1);
    // Tabs that end before the bar does leave a gap, closed by a line along the top: 44 wide in a
    // bar of 100, it runs from 44 to 99.
    const int end = total - m_scroll;
    if (end < width())
        p.drawLine(std::max(0, end), 0, width() - 1, 0);
}
