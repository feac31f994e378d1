/*
 * A list box whose rows show a name and a colour swatch, both drawn by the delegate. Names and
 * colours live in two parallel vectors, and each list item carries only its index into them, so
 * changing a colour means changing the vector and repainting the viewport. The swatch column is
 * worked out on resize and read by the delegate while painting.
 */
#include "ui/common/colourlistbox.h"

#include "ui/controls/colorref.h"

#include <QPainter>
#include <QResizeEvent>

using qrv::Colour;
using qrv::ui::FromColorRef;

COwnerDrawListBox::COwnerDrawListBox(QWidget* parent) : QListWidget(parent)
{
    const QPalette p = palette();
    m_crHighlight = p.color(QPalette::Highlight);
    m_crHighlightText = p.color(QPalette::HighlightedText);
    m_crWindow = p.color(QPalette::Base);
    m_crWindowText = p.color(QPalette::Text);
    setItemDelegate(new CColourItemDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Holds because sizeHint() depends on the font alone, not on the row.
    setUniformItemSizes(true);
}

int COwnerDrawListBox::AddItem(const QString& text, Colour colour)
{
    m_names.push_back(text);
    m_colours.push_back(colour);
    auto* item = new QListWidgetItem(this);
    // The vectors and m_nCount grow together, so the count before the increment is the index of
    // the new entry. ResetItems() has to clear them together for the same reason.
    item->setData(Qt::UserRole, m_nCount);
    item->setData(Qt::AccessibleTextRole, text);
    return m_nCount++;
}

void COwnerDrawListBox::ResetItems()
{
    m_nCount = 0;
    m_names.clear();
    m_colours.clear();
    clear();
}

// Keeps 30 pixels for the swatch at the right: a viewport 200 wide puts its left edge at 170.
void COwnerDrawListBox::SetSwatchColumn() { m_nSwatchLeft = viewport()->width() - 30; }

void COwnerDrawListBox::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    SetSwatchColumn();
}

bool COwnerDrawListBox::GetSelectedColour(int& index, Colour& colour) const
{
    const int row = currentRow();
    // The current row can exist without being selected, so both are checked. On false, index and
    // colour keep the caller's values.
    if (row < 0 || !item(row)->isSelected())
        return false;
    index = item(row)->data(Qt::UserRole).toInt();
    colour = GetColour(index);
    return true;
}

Colour COwnerDrawListBox::GetColour(int index) const
{
    // An index out of range gives 0 instead of reading past the vector.
    return index >= 0 && size_t(index) < m_colours.size() ? m_colours[size_t(index)] : 0;
}

bool COwnerDrawListBox::SetColour(int index, Colour colour)
{
    if (index >= 0 && size_t(index) < m_colours.size())
        m_colours[size_t(index)] = colour;
    viewport()->update();
    return true;
}

bool COwnerDrawListBox::SetSelectedColour(Colour colour)
{
    int index = -1;
    Colour old = 0;
    const bool selected = GetSelectedColour(index, old);
    if (selected)
        m_colours[size_t(index)] = colour;
    viewport()->update();
    return selected;
}

QString COwnerDrawListBox::GetName(int index) const
{
    return index >= 0 && size_t(index) < m_names.size() ? m_names[size_t(index)] : QString();
}

void CColourItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int i = index.data(Qt::UserRole).toInt();
    const QRect r = option.rect;
    const int swatchLeft = m_list->m_nSwatchLeft;
    const bool selected = option.state & QStyle::State_Selected;
    QColor background = selected ? m_list->m_crHighlight : m_list->m_crWindow;
    QColor text = selected ? m_list->m_crHighlightText : m_list->m_crWindowText;
    painter->save();
    painter->fillRect(QRect(r.left(), r.top(), std::max(0, swatchLeft - r.left()), r.height()), background);
    if (selected) {
        painter->setPen(m_list->m_crWindowText);
        // drawRect() with a thin pen reaches one pixel beyond the rectangle's width and height,
        // hence the reduction to stay inside the row.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->setPen(text);
    const QRect textRect(r.left() + 2, r.top(), std::max(0, swatchLeft - r.left() - 2), r.height());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(m_list->GetName(i), Qt::ElideRight, textRect.width()));
    // The swatch: a silver field with the colour inside, framed sunken.
    QRect swatch(QPoint(swatchLeft, r.top()), QPoint(r.right(), r.bottom()));
    // The inset leaves the top, bottom and right lines of the selection frame visible. In a row
    // from (0, 0) to (199, 19) with the swatch at 170, the field runs from (170, 1) to (198, 18)
    // and the well from (172, 3) to (196, 16).
    swatch.adjust(0, 1, -1, -1);
    painter->fillRect(swatch, QColor(0xC0, 0xC0, 0xC0));
    const QRect well = swatch.adjusted(2, 2, -2, -2);
    // In a very low or narrow row nothing is left for the well, and only the silver field is
    // drawn.
    if (well.isValid()) {
        painter->fillRect(well, FromColorRef(m_list->GetColour(i)));
        painter->setPen(Qt::black);
        painter->drawLine(well.topLeft(), well.topRight());
        painter->drawLine(well.topLeft(), well.bottomLeft());
        // White is drawn after black, so the two corners that the lines share end up white.
        painter->setPen(Qt::white);
        painter->drawLine(well.bottomLeft(), well.bottomRight());
        painter->drawLine(well.topRight(), well.bottomRight());
    }
    painter->restore();
}

QSize CColourItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {100, option.fontMetrics.height() + 4};
}
