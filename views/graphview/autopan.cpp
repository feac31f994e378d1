/*
 * A timer polls the screen cursor while a pan runs, turns its distance from the origin into scroll
 * steps and passes them to the handler, which does the moving. One pan is held at a time, and an
 * application-wide event filter ends it. The handler is kept by reference, so it must outlive the
 * running pan.
 */
#include "views/graphview/autopan.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

#include <memory>

namespace {

constexpr int kPanTickMs = 10;
// The mouse may rest this far from the origin without panning.
constexpr int kDeadZone = 4;

std::unique_ptr<CAutoPan>& current()
{
    static std::unique_ptr<CAutoPan> pan;
    return pan;
}

// Rounds up past the dead zone: an offset of 4 gives 0, 5 to 12 give 1, 13 gives 2, and negative
// offsets mirror this.
int towards(int offset)
{
    if (offset > kDeadZone)
        return (offset - kDeadZone + 7) / 8;
    if (offset < -kDeadZone)
        return -((-offset - kDeadZone + 7) / 8);
    return 0;
}

}  // namespace

CPanScrollHandler::CPanScrollHandler(const char* className, int id)
    : m_className(className ? className : ""), m_id(id == 0 ? 101 : id)
{
}

bool CPanScrollHandler::MatchesClass(const QWidget* window) const
{
    if (!window)
        return false;
    // A window without the property reads as an empty string and matches only a handler with no
    // class name.
    return m_className.empty() || window->property("windowClass").toString().toStdString() == m_className;
}

QWidget* CPanScrollHandler::FindTargetWindow(QWidget* window) const { return MatchesClass(window) ? window : nullptr; }

bool CPanScrollHandler::IsHorzScrollBlocked(QWidget*) const { return false; }
bool CPanScrollHandler::IsVertScrollBlocked(QWidget*) const { return false; }

CAutoPan::CAutoPan(QWidget* target, CPanScrollHandler& handler, QPoint origin)
    : m_target(target), m_handler(handler), m_origin(origin)
{
    m_timer.setInterval(kPanTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Step(QCursor::pos()); });
    m_timer.start();
    qApp->installEventFilter(this);
}

void CAutoPan::Step(QPoint cursor)
{
    // The QPointer turns null when the widget is destroyed, which ends the pan here.
    if (!m_target) {
        Stop();
        return;
    }
    const QPoint d = cursor - m_origin;
    const int dx = m_handler.IsHorzScrollBlocked(m_target) ? 0 : towards(d.x()) * m_handler.GetHorzStep();
    const int dy = m_handler.IsVertScrollBlocked(m_target) ? 0 : towards(d.y()) * m_handler.GetVertStep();
    if (dx || dy)
        m_handler.PanBy(m_target, dx, dy);
}

void CAutoPan::Stop()
{
    m_timer.stop();
    qApp->removeEventFilter(this);
}

bool CAutoPan::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        // The button or key that ends the pan does nothing else.
        Stop();
        return true;
    default:
        return false;
    }
}

bool StartAutoPan(QWidget* window, int, CPanScrollHandler& handler)
{
    QWidget* target = handler.FindTargetWindow(window);
    if (!target)
        return false;
    if (current())
        current()->Stop();
    current() = std::make_unique<CAutoPan>(target, handler, QCursor::pos());
    return true;
}

CAutoPan* CurrentAutoPan()
{
    // A stopped pan stays owned until the next start, so its timer decides whether it counts.
    CAutoPan* pan = current().get();
    return pan && pan->IsRunning() ? pan : nullptr;
}
