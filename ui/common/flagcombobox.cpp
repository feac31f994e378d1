/*
 * Draws a drop-down list whose item texts carry a name and a flag number, with the flag picture
 * beside the name in the closed field and in the open list. Both painters take the text apart
 * through the same static helpers, so field and list agree. The height stored by SetSampleSize
 * sets the delegate's row height and the largest flag size. Opening the list lets Qt place it
 * first and then moves it below or above the box.
 */
#include "ui/common/flagcombobox.h"

#include "ui/common/pngpicture.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScreen>
#include <QStylePainter>

CFlagComboBox::CFlagComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new CFlagItemDelegate(this));
}

void CFlagComboBox::SetSampleSize(int step)
{
    m_nItemHeight = step;
    QFont f(QStringLiteral("Arial"));
    f.setWeight(QFont::Normal);
    // A step of 16 gives an 11 pixel font; steps below 11 stay at 6 pixels, because a pixel size
    // must be above zero.
    f.setPixelSize(std::max(6, step - 5));
    setFont(f);
}

int CFlagComboBox::FlagNumberOf(const QString& text)
{
    const int star = text.indexOf(QLatin1Char('*'));
    if (star < 0)
        return 0;
    // For "English $ 1033 * 3 x" the part after the star is trimmed to "3 x" and its first word
    // gives 3. A word that is no number gives 0.
    return text.mid(star + 1).trimmed().section(QLatin1Char(' '), 0, 0).toInt();
}

int CFlagComboBox::FlagPictureId(int flag)
{
    static constexpr int kIds[7] = {351, 356, 355, 357, 353, 358, 354};
    // Both painters take 0 as "no picture". Flag number 0 itself is in range and gives picture
    // 351, so a text without a star gets that one.
    return flag >= 0 && flag <= 6 ? kIds[flag] : 0;
}

QString CFlagComboBox::NameOf(const QString& text)
{
    const int blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : text.left(blank);
}

void CFlagComboBox::paintEvent(QPaintEvent*)
{
    // The selection field shows the flag and the name, like the list.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = currentText();
    option.currentText = NameOf(text);
    if (const int id = FlagPictureId(FlagNumberOf(text))) {
        if (CPngPicture* flag = GetCachedPng(id)) {
            const QColor back = palette().color(QPalette::Button);
            // The field and the list ask for the same picture ids but need different backgrounds,
            // so each sets the colour right before drawing.
            flag->SetBackColour(qrv::rgb(back.red(), back.green(), back.blue()));
            option.currentIcon = QIcon(QPixmap::fromImage(flag->ToImage()));
            option.iconSize = QSize(16, 16);
        }
    }
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CFlagItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    const QColor back = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    const QColor fore = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    painter->fillRect(option.rect, back);
    const QString text = index.data().toString();
    const int h = option.rect.height();
    if (const int id = CFlagComboBox::FlagPictureId(CFlagComboBox::FlagNumberOf(text))) {
        if (CPngPicture* flag = GetCachedPng(id)) {
            flag->SetBackColour(qrv::rgb(back.red(), back.green(), back.blue()));
            // The flag stays square and is centred in the row: with a row of 20 and an item height
            // of 16, it is 16 wide and starts 2 pixels down.
            const int side = std::min(h, m_box->ItemHeight());
            flag->Draw(*painter, QRect(option.rect.left() + 3, option.rect.top() + (h - side) / 2, side, side));
        }
    }
    painter->setPen(fore);
    painter->setFont(option.font);
    // The name starts at 35, past a flag that begins at 3 and is up to 32 pixels wide.
    painter->drawText(option.rect.adjusted(35, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      CFlagComboBox::NameOf(text));
}

QSize CFlagItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString name = CFlagComboBox::NameOf(index.data().toString());
    // The 40 covers the text's left offset of 35 in paint and 5 spare pixels; change the two
    // together.
    const int width = 40 + option.fontMetrics.horizontalAdvance(name);
    return QSize(width, std::max(m_box->ItemHeight(), option.fontMetrics.height() + 2));
}

void CFlagComboBox::showPopup()
{
    // The base class must show the list first, as its geometry is read and corrected below.
    QComboBox::showPopup();
    QWidget* popup = view() ? view()->window() : nullptr;
    const QScreen* screen = this->screen();
    // Without a popup window of its own, the view's window would be the one holding the box, and
    // the code below would move that instead.
    if (!popup || popup == window() || !screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect box(mapToGlobal(QPoint(0, 0)), size());
    QRect placed = popup->geometry();
    placed.moveTop(box.bottom() + 1);
    // The list goes above only when it does not fit below and there is more room above. With 150
    // pixels below, 800 above and a list of 300, it flips.
    if (placed.bottom() > room.bottom() && box.top() - room.top() > room.bottom() - box.bottom())
        placed.moveBottom(box.top() - 1);
    if (placed.top() < room.top())
        placed.moveTop(room.top());
    // Moving the top above keeps the height, so a list taller than the screen is cut here at the
    // bottom.
    if (placed.bottom() > room.bottom())
        placed.setBottom(room.bottom());
    popup->setGeometry(placed);
}
