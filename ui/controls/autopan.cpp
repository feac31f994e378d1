/*
 * Pans a scroll area while the mouse is away from the point where panning began. StartAutoPan ends
 * a running pan, then creates a CPanOriginWnd whose Start fixes the origin at the cursor, installs
 * an application-wide event filter and starts a timer. Each Tick turns the cursor's distance into
 * a speed per axis, adds it up and has the CPanScrollHandler scroll by the whole units reached.
 * Input, the loss of the target or the application going inactive leads to End, which clears the
 * shared Running pointer and lets the window delete itself.
 */
#include "ui/controls/autopan.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qrv::ui {

namespace {

// Only scroll areas have bars here; for another widget the result is null, which BarDisabled
// counts as disabled.
QScrollBar* Bar(QWidget* target, Qt::Orientation orientation)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
        return orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    return nullptr;
}

bool BarDisabled(QWidget* target, Qt::Orientation orientation)
{
    QScrollBar* bar = Bar(target, orientation);
    // An empty range counts as disabled too: the content fits and there is nothing to scroll.
    return !bar || bar->maximum() <= bar->minimum() || !bar->isEnabled();
}

// The picture of a cursor id: the direction it points.
Qt::CursorShape ShapeOf(int id)
{
    switch (id) {
    case 111: return Qt::SizeHorCursor;  // vertical off: only sideways
    case 114: return Qt::SizeVerCursor;
    case 130: case 113: case 134: case 110: return Qt::SizeHorCursor;
    case 133: case 106: case 131: case 103: return Qt::SizeVerCursor;
    case 108: case 118: case 115: case 119: return Qt::SizeFDiagCursor;
    case 107: case 117: case 102: case 120: return Qt::SizeBDiagCursor;
    default: return Qt::SizeAllCursor;
    }
}

// The pan now running.
QPointer<CPanOriginWnd>& Running()
{
    // A QPointer turns null by itself when the window is destroyed, so CurrentAutoPan never
    // returns a dangling pointer.
    static QPointer<CPanOriginWnd> running;
    return running;
}

}  // namespace

// --- Handler -------------------------------------------------------------------------------

CPanScrollHandler::CPanScrollHandler(const char* className, int originBitmapId)
    : m_strClassName(className ? className : ""), m_bHasClassName(className != nullptr),
      m_nOriginBitmapId(originBitmapId ? originBitmapId : kDefaultOriginBitmap)
{
}

int CPanScrollHandler::GetOriginBitmapId(QWidget*) const { return m_nOriginBitmapId; }

QSize CPanScrollHandler::GetOriginSize(QWidget*) const
{
    // The built-in origin bitmap: 90 x 30, three images side by side.
    return {30, 30};
}

QRegion CPanScrollHandler::CreateOriginRegion(QWidget*) const
{
    // A QRect made from two corners includes both, so the ellipse spans 29 x 29 pixels and starts
    // at 2,2.
    return QRegion(QRect(QPoint(2, 2), QPoint(30, 30)), QRegion::Ellipse);
}

QWidget* CPanScrollHandler::MatchWindowClass(QWidget* window) const
{
    if (!window)
        return nullptr;
    // Without a class name every window matches. The comparison is exact, so a base class's name
    // does not match a subclass with a meta-object of its own.
    if (!m_bHasClassName || window->metaObject()->className() == m_strClassName ||
        window->objectName().toStdString() == m_strClassName ||
        window->property("windowClass").toString().toStdString() == m_strClassName)
        return window;
    return nullptr;
}

// Takes the two speeds, not distances. Each direction has a slow and a fast id, split at a
// magnitude of 200; ShapeOf gives both the same shape.
int CPanScrollHandler::GetCursorId(int a, int b, bool horzOff, bool vertOff) const
{
    if (a == 0 && b == 0)
        return vertOff ? 111 : horzOff ? 114 : 132;
    if (b == 0)
        return a > 0 ? (a < 200 ? 130 : 113) : (a >= -199 ? 134 : 110);
    if (a == 0)
        return b > 0 ? (b < 200 ? 133 : 106) : (b >= -199 ? 131 : 103);
    if (a > 0 && b > 0)
        return a + b < 200 ? 108 : 118;
    if (a < 0 && b > 0)
        return b - a < 200 ? 107 : 117;
    // With opposite signs the difference gives the summed magnitudes: a 120 and b -90 make -210,
    // so the fast id 120.
    if (a > 0 && b < 0)
        return b - a >= -199 ? 102 : 120;
    return a + b >= -199 ? 115 : 119;
}

bool CPanScrollHandler::ScrollBy(QWidget* target, int h, int v)
{
    QScrollBar* hb = Bar(target, Qt::Horizontal);
    QScrollBar* vb = Bar(target, Qt::Vertical);
    const int hu = GetHorzPosUnit(target, h);
    const int vu = GetVertPosUnit(target, v);
    const int oldX = hb ? hb->value() * hu : 0;
    const int oldY = vb ? vb->value() * vu : 0;
    // Positions are bar values times the unit. With a unit of 4, a value of 10 and a maximum of
    // 12, h 3 asks for 52 and is held at 48. At the end of the range nothing changes and the
    // result is false.
    const int newX = hb ? std::clamp(oldX + h * hu, 0, hb->maximum() * hu) : 0;
    const int newY = vb ? std::clamp(oldY + v * vu, 0, vb->maximum() * vu) : 0;
    if (newX == oldX && newY == oldY)
        return false;
    return ScrollTo(target, newX, oldX, newY, oldY);
}

bool CPanScrollHandler::ScrollTo(QWidget* target, int newX, int oldX, int newY, int oldY)
{
    if (QScrollBar* hb = Bar(target, Qt::Horizontal); hb && newX != oldX)
        hb->setValue(newX / std::max(1, GetHorzPosUnit(target, 0)));
    if (QScrollBar* vb = Bar(target, Qt::Vertical); vb && newY != oldY)
        vb->setValue(newY / std::max(1, GetVertPosUnit(target, 0)));
    target->update();
    return true;
}

bool CPanScrollHandler::IsVertDisabled(QWidget* target) const { return BarDisabled(target, Qt::Vertical); }
bool CPanScrollHandler::IsHorzDisabled(QWidget* target) const { return BarDisabled(target, Qt::Horizontal); }

// --- Origin window ---------------------------------------------------------------------------

int CPanOriginWnd::Speed(int d, int half, bool off)
{
    const int distance = std::abs(d);
    // Inside the half size around the origin nothing moves, so the pan can rest.
    if (off || distance < half)
        return 0;
    // Linear for the first 42 pixels, then a little steeper, without a jump where they meet. With
    // half 14, a distance of 14 gives 2, 56 gives 86, 57 gives 88 and 156 gives 402.
    int speed;
    if (distance <= half + 42)
        speed = 2 * (distance - half + 1);
    else
        speed = 2 * (int(std::pow(double(distance - half - 42), 1.1)) + 43);
    return d < 0 ? -speed : speed;
}

CPanOriginWnd::CPanOriginWnd(QWidget* target, uint16_t options, CPanScrollHandler& handler)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_pTarget(target), m_Handler(handler), m_nOptions(options)
{
    // The window has no parent to delete it, so closing it must.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("PanOrigin"));
}

CPanOriginWnd::~CPanOriginWnd()
{
    qApp->removeEventFilter(this);
    if (m_nTimer)
        killTimer(m_nTimer);
    // Override cursors form a stack. Tick pushes one the first time and afterwards only changes
    // it, so a single restore is right; an id of 0 means none was pushed.
    if (m_nCursorId)
        QApplication::restoreOverrideCursor();
}

bool CPanOriginWnd::Start()
{
    m_bVertOff = m_Handler.IsVertDisabled(m_pTarget);
    m_bHorzOff = m_Handler.IsHorzDisabled(m_pTarget);
    // Leaves before the filter and timer exist; StartAutoPan then deletes the window.
    if (m_bVertOff && m_bHorzOff)
        return false;
    resize(1, 1);
    m_ImageSize = m_Handler.GetOriginSize(m_pTarget);
    const QRegion region = m_Handler.CreateOriginRegion(m_pTarget);
    m_WindowSize = region.boundingRect().size();
    const QPoint cursor = QCursor::pos();
    m_ptOrigin = cursor;
    setGeometry(QRect(cursor - QPoint(m_WindowSize.width() / 2, m_WindowSize.height() / 2), m_WindowSize));
    // The mask is in window coordinates, so the region is shifted to begin at 0,0.
    setMask(region.translated(-region.boundingRect().topLeft()));
    if (const int id = m_Handler.GetOriginBitmapId(m_pTarget)) {
        m_Bitmap = QImage(QStringLiteral(":/IMAGES/%1.png").arg(id));
        show();
    }
    // The window does not accept focus, so keys and clicks go to other widgets and can only be
    // caught application-wide.
    qApp->installEventFilter(this);
    m_nTimer = startTimer(10);
    // Picks one of the three images: the first for both directions, the second for sideways only,
    // the third for up and down only.
    m_nImageOffset = !m_bVertOff && !m_bHorzOff ? 0 : m_bVertOff ? m_ImageSize.width() : 2 * m_ImageSize.width();
    return true;
}

void CPanOriginWnd::paintEvent(QPaintEvent*)
{
    if (m_Bitmap.isNull() || width() < m_ImageSize.width() || height() < m_ImageSize.height())
        return;
    QPainter p(this);
    const int x = std::max(1, (width() - m_ImageSize.width()) / 2);
    const int y = std::max(1, (height() - m_ImageSize.height()) / 2);
    p.drawImage(QPoint(x, y), m_Bitmap, QRect(QPoint(m_nImageOffset, 0), m_ImageSize));
}

void CPanOriginWnd::Tick(const QPoint& cursor)
{
    const QPoint d = cursor - m_ptOrigin;
    const int a = Speed(d.x(), m_WindowSize.width() / 2, m_bHorzOff);
    const int b = Speed(d.y(), m_WindowSize.height() / 2, m_bVertOff);
    m_nAccumX += a;
    m_nAccumY += b;
    const int sx = std::max(1, m_Handler.GetHorzStep(m_pTarget, a));
    const int sy = std::max(1, m_Handler.GetVertStep(m_pTarget, b));
    // Sums are in hundredths of a step. At speed 86 and step 1, two ticks give 172: one unit is
    // scrolled and 72 stays for the next tick, so slow speeds add up too. Division truncates
    // toward zero, so both directions behave alike.
    const int h = m_nAccumX / sx / 100;
    const int v = m_nAccumY / sy / 100;
    if ((h || v) && m_pTarget) {
        m_Handler.ScrollBy(m_pTarget, h, v);
        m_nAccumX -= h * sx * 100;
        m_nAccumY -= v * sy * 100;
    }
    const int id = m_Handler.GetCursorId(a, b, m_bHorzOff, m_bVertOff);
    if (id != m_nCursorId) {
        if (m_nCursorId)
            QApplication::changeOverrideCursor(QCursor(ShapeOf(id)));
        else
            QApplication::setOverrideCursor(QCursor(ShapeOf(id)));
        m_nCursorId = id;
    }
}

void CPanOriginWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_nTimer)
        return QWidget::timerEvent(event);
    // The target may be destroyed during the pan; the next tick notices and ends it.
    if (!m_pTarget) {
        End();
        return;
    }
    Tick(QCursor::pos());
}

void CPanOriginWnd::End()
{
    if (m_bEnding)
        return;
    // Set before anything else, so a further call while deletion is pending does nothing.
    m_bEnding = true;
    if (Running() == this)
        Running() = nullptr;
    qApp->removeEventFilter(this);
    if (m_nTimer)
        killTimer(m_nTimer);
    m_nTimer = 0;
    close();
    // Deletion has to wait for the event loop, as End is called from this object's own event
    // handlers. This also covers a window that was never shown; asking twice does no harm.
    if (!isVisible())
        deleteLater();
}

bool CPanOriginWnd::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Shift and Control leave the pan running, but their key presses are swallowed like the
        // others.
        if (key != Qt::Key_Shift && key != Qt::Key_Control)
            End();
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // The press that stops the pan is swallowed, so it does not also act on the widget under
        // the mouse.
        End();
        return true;
    case QEvent::MouseButtonRelease: {
        // A release near the origin keeps panning: a click pans until the
        // next click, a drag until the button is released.
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (std::abs(at.x() - m_ptOrigin.x()) > kEndDistance || std::abs(at.y() - m_ptOrigin.y()) > kEndDistance)
            End();
        return true;
    }
    // Returns false so that the rest of the application still sees the event.
    case QEvent::ApplicationDeactivate: End(); return false;
    default: return QWidget::eventFilter(watched, event);
    }
}

CPanOriginWnd* StartAutoPan(QWidget* target, uint16_t options, CPanScrollHandler& handler)
{
    if (!target)
        return nullptr;
    // The old pan must end first, as its filter would otherwise go on catching the same input.
    if (CPanOriginWnd* running = Running())
        running->End();
    auto* window = new CPanOriginWnd(target, options, handler);
    if (!window->Start()) {
        delete window;
        return nullptr;
    }
    // Recorded only after a successful start, so Running never names a window that was refused.
    Running() = window;
    return window;
}

CPanOriginWnd* CurrentAutoPan() { return Running(); }

}  // namespace qrv::ui
