/*
 * Lays out a row of panes from left to right, paints them and reports mouse clicks by pane index.
 * The pane list holds ids, widths and texts, and layoutPanes turns it into a parallel list of
 * rectangles that painting, hit testing and attached controls use. A change to the number or width
 * of panes must therefore end in layoutPanes, while a change of text or border needs just a
 * repaint. Out-of-range indexes are ignored or answered with -1, 0 or an empty rectangle, except
 * in PaneAt, which does not check.
 */
#include "views/graphview/graphstatusbar.h"

#include <QMouseEvent>

#include <algorithm>
#include <QPainter>
#include <QStyleOption>

namespace {
constexpr int kGap = 2;
constexpr int kPadding = 6;
}  // namespace

CGraphStatusBar::CGraphStatusBar(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events would arrive just while a button is held and the hover pane
    // would not follow the mouse.
    setMouseTracking(true);
    setAutoFillBackground(true);
}

// Sample texts that are measured for a pane's first width; InsertPane does not store them as the
// pane's text.
QString CGraphStatusBar::indicatorText(int id)
{
    switch (id) {
    case 305:
        return QStringLiteral("Width***");
    case 306:
        return QStringLiteral("Height**");
    case 1355:
        return QStringLiteral("@@@@");
    case 1100:
        return QStringLiteral("\"");
    default:
        return QStringLiteral("@");
    }
}

void CGraphStatusBar::SetIndicators(const std::vector<int>& ids)
{
    m_panes.clear();
    for (int id : ids)
        InsertPane(id, PaneCount());
}

void CGraphStatusBar::InsertPane(int id, int index)
{
    Pane pane;
    pane.id = id;
    pane.stretch = id == 0;
    // For the stretching pane 100 is the least width, which layoutPanes enlarges to the free
    // space.
    pane.width = pane.stretch ? 100 : fontMetrics().horizontalAdvance(indicatorText(id)) + kPadding;
    if (id == 305 || id == 306 || id == 1355) {
        // A cursor readout is painted 4 pixels in from each side and must
        // hold a whole time of the run (before the oven start too), however
        // narrow its indicator text is in this font.
        const int time = fontMetrics().horizontalAdvance(QStringLiteral("-00:00:00"));
        // If the time text measures 50 pixels and the indicator text is narrower, the pane becomes
        // 50 + 6 + 8 = 64 wide.
        pane.width = std::max(pane.width, time + kPadding) + 8;
    }
    // An index equal to the pane count is allowed and appends; larger ones append too and negative
    // ones insert at the front.
    index = std::clamp(index, 0, PaneCount());
    m_panes.insert(m_panes.begin() + index, pane);
    layoutPanes();
}

bool CGraphStatusBar::RemovePane(int id)
{
    const int index = CommandToIndex(id);
    if (index < 0)
        return false;
    // The control is hidden but not deleted: it stays a child of the bar and would otherwise
    // remain visible over the panes that move into its place.
    if (QWidget* control = m_panes[size_t(index)].control)
        control->hide();
    m_panes.erase(m_panes.begin() + index);
    layoutPanes();
    return true;
}

// Gives the first pane with the id, so ids should be unique in the bar; -1 when there is none.
int CGraphStatusBar::CommandToIndex(int id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return int(i);
    return -1;
}

int CGraphStatusBar::PaneId(int index) const
{
    return index >= 0 && index < PaneCount() ? m_panes[size_t(index)].id : -1;
}

void CGraphStatusBar::SetPaneWidth(int index, int width)
{
    if (index < 0 || index >= PaneCount() || m_panes[size_t(index)].width == width)
        return;
    m_panes[size_t(index)].width = width;
    layoutPanes();
}

int CGraphStatusBar::PaneWidth(int index) const
{
    return index >= 0 && index < PaneCount() ? m_panes[size_t(index)].width : 0;
}

void CGraphStatusBar::SetPaneText(int index, const QString& text)
{
    if (index < 0 || index >= PaneCount())
        return;
    m_panes[size_t(index)].text = text;
    update();
}

void CGraphStatusBar::SetPaneBorder(int index, bool border)
{
    if (index >= 0 && index < PaneCount())
        m_panes[size_t(index)].border = border;
    update();
}

void CGraphStatusBar::AttachPaneControl(int id, QWidget* control)
{
    const int index = CommandToIndex(id);
    if (index < 0 || !control)
        return;
    // Giving a widget a new parent hides it in Qt, hence the show below.
    control->setParent(this);
    m_panes[size_t(index)].control = control;
    control->show();
    layoutPanes();
}

QRect CGraphStatusBar::PaneRect(int index) const
{
    return index >= 0 && index < int(m_rects.size()) ? m_rects[size_t(index)] : QRect();
}

int CGraphStatusBar::PaneAtPoint(QPoint p) const
{
    for (size_t i = 0; i < m_rects.size(); ++i)
        if (m_rects[i].contains(p))
            return int(i);
    return -1;
}

void CGraphStatusBar::layoutPanes()
{
    // Fixed panes keep their widths; the stretching pane takes the rest.
    int fixed = 0;
    for (const Pane& pane : m_panes)
        fixed += (pane.stretch ? 0 : pane.width) + kGap;
    // The gap before the first pane is taken off here. With a width of 500 and fixed panes of 60
    // and 40 beside the stretching one, fixed is 62 + 42 + 2 = 106 and spare is 392.
    const int spare = std::max(0, width() - fixed - kGap);
    m_rects.assign(m_panes.size(), QRect());
    int x = kGap;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        const Pane& pane = m_panes[i];
        // When the bar is too narrow the stretching pane keeps its own width, and the panes after
        // it run past the right edge instead of shrinking.
        const int w = pane.stretch ? std::max(pane.width, spare) : pane.width;
        // Row 0 is left free for the line that paintEvent draws along the top.
        m_rects[i] = QRect(x, 1, w, std::max(0, height() - 2));
        if (pane.control)
            pane.control->setGeometry(m_rects[i]);
        x += w + kGap;
    }
    update();
}

void CGraphStatusBar::resizeEvent(QResizeEvent*) { layoutPanes(); }

void CGraphStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        const Pane& pane = m_panes[i];
        const QRect r = m_rects[i];
        // The attached widget paints itself over the pane's rectangle.
        if (pane.control)
            continue;
        if (pane.border) {
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(palette().color(QPalette::Light));
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        }
        // The callback gets the first say after the border is drawn; false, or no callback, falls
        // through to the pane's own text.
        if (paintPane && paintPane(painter, pane.id, r))
            continue;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, pane.text);
    }
}

void CGraphStatusBar::mousePressEvent(QMouseEvent* event)
{
    const int index = PaneAtPoint(event->position().toPoint());
    if (index < 0)
        return QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit paneClicked(index);
    else if (event->button() == Qt::RightButton)
        emit paneRightClicked(index);
    else
        QWidget::mousePressEvent(event);
}

void CGraphStatusBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int index = PaneAtPoint(event->position().toPoint());
    if (index >= 0 && event->button() == Qt::LeftButton)
        emit paneDoubleClicked(index);
    else
        QWidget::mouseDoubleClickEvent(event);
}

void CGraphStatusBar::mouseMoveEvent(QMouseEvent* event)
{
    const int hover = PaneAtPoint(event->position().toPoint());
    // Repaints when the mouse crosses into another pane, not on each move within one.
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void CGraphStatusBar::leaveEvent(QEvent* event)
{
    m_hover = -1;
    update();
    QWidget::leaveEvent(event);
}
