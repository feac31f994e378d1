#include "app/viewsplitters.h"

#include <QApplication>
#include <QResizeEvent>

#include <algorithm>
#include <QPaintEvent>
#include <QPainter>

CViewExSplitWnd::CViewExSplitWnd(int rows, int columns, QWidget* parent)
    : QSplitter(rows > 1 ? Qt::Vertical : Qt::Horizontal, parent), m_nRows(rows), m_nColumns(columns)
{
    setChildrenCollapsible(true);
    setHandleWidth(6);
    setOpaqueResize(true);
    // A drag of a split bar sets the size the pane keeps from then on.
    connect(this, &QSplitter::splitterMoved, this, [this] {
        const QList<int> now = sizes();
        if (KeptPane() >= 0 && KeptPane() < now.size())
            m_nKeptSize = now[KeptPane()];
    });
}

int CViewExSplitWnd::Room() const
{
    const int length = orientation() == Qt::Horizontal ? width() : height();
    return std::max(0, length - handleWidth() * std::max(0, count() - 1));
}

void CViewExSplitWnd::SetKeptSize(int size, int firstShare)
{
    m_nKeptSize = size;
    m_nFirstShare = firstShare;
    ApplyKeptSize();
}

void CViewExSplitWnd::ApplyKeptSize()
{
    const int room = Room();
    if (count() < 2 || room <= 0)
        return;
    if (m_nKeptSize < 0) {
        // Settled once the splitter is shown at its place, not at the sizes
        // it passes through while the window is laid out.
        if (!isVisible())
            return;
        const int first = m_nFirstShare >= 0 ? m_nFirstShare : room * 2 / 3;
        m_nKeptSize = std::max(0, room - first);
    }
    const int kept = std::min(m_nKeptSize, room);
    QList<int> list;
    for (int i = 0; i < count(); ++i)
        list.append(0);
    list[KeptPane()] = kept;
    // The others share what is left; the last of them takes the remainder.
    const int others = count() - 1;
    int left = room - kept;
    for (int i = 0, n = 0; i < count(); ++i) {
        if (i == KeptPane())
            continue;
        ++n;
        list[i] = n == others ? left : left / others;
        if (n != others)
            left -= list[i];
    }
    setSizes(list);
}

void CViewExSplitWnd::showEvent(QShowEvent* event)
{
    QSplitter::showEvent(event);
    ApplyKeptSize();
}

void CViewExSplitWnd::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    ApplyKeptSize();
}

QWidget* CViewExSplitWnd::GetPaneWnd(int row, int column) const
{
    const int index = Index(row, column);
    return index >= 0 && index < count() ? widget(index) : nullptr;
}

void CViewExSplitWnd::SetPane(int row, int column, QWidget* window)
{
    const int index = Index(row, column);
    insertWidget(index, window);
    // The first column keeps its width and the last takes the rest; the
    // reverse splitter keeps its last row and gives the change to the first.
    for (int i = 0; i < count(); ++i)
        setStretchFactor(i, m_bReverse ? (i == 0 ? 1 : 0) : (i == count() - 1 ? 1 : 0));
}

void CViewExSplitWnd::DeletePane(int row, int column)
{
    if (QWidget* pane = GetPaneWnd(row, column))
        delete pane;
}

int CViewExSplitWnd::FocusedPane() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return -1;
    for (int i = 0; i < count(); ++i) {
        QWidget* pane = widget(i);
        if (pane == focus || pane->isAncestorOf(focus))
            return i;
    }
    return -1;
}

void CViewExSplitWnd::RedrawSplitBars()
{
    for (int i = 1; i < count(); ++i)
        if (QSplitterHandle* bar = handle(i))
            bar->update();
    // A nested splitter in a pane shows its own bars.
    for (int i = 0; i < count(); ++i)
        if (auto* inner = qobject_cast<CViewExSplitWnd*>(widget(i)))
            inner->RedrawSplitBars();
}

QSplitterHandle* CViewExSplitWnd::createHandle() { return new CSplitBarHandle(orientation(), this); }

CViewExSplitReverseWnd::CViewExSplitReverseWnd(int rows, int columns, QWidget* parent)
    : CViewExSplitWnd(rows, columns, parent)
{
    m_bReverse = true;
}

CSplitBarHandle::CSplitBarHandle(Qt::Orientation orientation, CViewExSplitWnd* parent)
    : QSplitterHandle(orientation, parent)
{
}

int CSplitBarHandle::MarkedSide() const
{
    auto* owner = static_cast<CViewExSplitWnd*>(splitter());
    const int focused = owner->FocusedPane();
    if (focused < 0)
        return 0;
    const int index = owner->indexOf(const_cast<CSplitBarHandle*>(this));
    if (focused == index - 1)
        return -1;
    if (focused == index)
        return 1;
    return 0;
}

void CSplitBarHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Button));
    const int side = MarkedSide();
    if (side == 0)
        return;
    const QColor mark = palette().color(QPalette::Highlight);
    const bool vertical = orientation() == Qt::Vertical;  // the bar lies horizontally
    if (vertical)
        p.fillRect(side < 0 ? QRect(r.left(), r.top(), r.width(), 2) : QRect(r.left(), r.bottom() - 1, r.width(), 2),
                   mark);
    else
        p.fillRect(side < 0 ? QRect(r.left(), r.top(), 2, r.height()) : QRect(r.right() - 1, r.top(), 2, r.height()),
                   mark);
}
