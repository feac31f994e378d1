#include "ui/controls/ownercombos.h"

#include "settings/settings.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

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

QList<qreal> CLineStyleComboBox::DashPattern(int set, int style)
{
    if (style <= 0)
        return {};
    if (set == 0) {
        switch (style) {
        case 1: return {6, 2};
        case 2: return {1, 2};
        case 3: return {6, 2, 1, 2};
        case 4: return {6, 2, 1, 2, 1, 2};
        default: return {};
        }
    }
    static const QList<qreal> patterns[11] = {
        {},           {6, 2},       {1, 2},       {6, 2, 1, 2}, {6, 2, 1, 2, 1, 2}, {10, 4},
        {2, 4},       {10, 4, 2, 4}, {16, 4},     {16, 4, 4, 4}, {16, 4, 4, 4, 4, 4}};
    return style < 11 ? patterns[style] : QList<qreal>{};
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
    if (width > 0)
        m_nLineWidth = width;
}

void CLineStyleComboBox::redraw()
{
    for (int i = 0; i < count(); ++i) {
        QPixmap pixmap(iconSize());
        pixmap.fill(palette().color(QPalette::Button));
        QPainter painter(&pixmap);
        const int style = std::max(0, itemData(i).toInt());
        // Set 0 knows only the five plain pen styles.
        if (m_nStyleSet != 0 || style <= 4) {
            QPen pen(m_colour, m_nLineWidth);
            pen.setCapStyle(Qt::FlatCap);
            const QList<qreal> dashes = DashPattern(m_nStyleSet, style);
            if (!dashes.isEmpty())
                pen.setDashPattern(dashes);
            painter.setPen(pen);
            const int y = pixmap.height() / 2;
            painter.drawLine(2, y, pixmap.width() - 3, y);
        }
        painter.end();
        setItemIcon(i, pixmap);
    }
}

CHistoryComboBox::CHistoryComboBox(int dialogId, QWidget* parent) : QComboBox(parent), m_nId(dialogId)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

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
    const std::string text = currentText().toStdString();
    const int n = qrv::ReadSettingInt(section(), "entries", 0);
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
