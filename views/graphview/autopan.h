// Middle-button auto-pan: while it runs, every 10 ms the window under it is
// moved by the distance of the mouse from where the pan started, through a
// scroll handler that knows how that kind of window moves. Any button or key
// ends it.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string>

// Base of the scroll handlers: which window a pan moves (by class name) and
// how it moves it.
class CPanScrollHandler {
public:
    // `className`: the window class the handler moves (null: any); id 0 gives 101.
    explicit CPanScrollHandler(const char* className = nullptr, int id = 0);
    virtual ~CPanScrollHandler() = default;
    int GetId() const { return m_id; }
    bool MatchesClass(const QWidget* window) const;

    // The window a pan started on `window` moves; null when none.
    virtual QWidget* FindTargetWindow(QWidget* window) const;
    // Moves the target by (dx, dy) steps; true when it moved.
    virtual bool PanBy(QWidget* target, int dx, int dy) = 0;
    virtual bool IsHorzScrollBlocked(QWidget* target) const;
    virtual bool IsVertScrollBlocked(QWidget* target) const;
    virtual int GetHorzStep() const { return 1; }
    virtual int GetVertStep() const { return 1; }

private:
    std::string m_className;
    int m_id;
};

// The running pan of one window.
class CAutoPan : public QObject {
public:
    CAutoPan(QWidget* target, CPanScrollHandler& handler, QPoint origin);
    // One step of the pan towards the mouse at `cursor` (screen point).
    void Step(QPoint cursor);
    void Stop();
    bool IsRunning() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_target;
    CPanScrollHandler& m_handler;
    QPoint m_origin;
    QTimer m_timer;
};

// Starts auto-pan on a window with its handler; false when the handler finds
// no window to move. A pan still running is ended first.
bool StartAutoPan(QWidget* window, int flags, CPanScrollHandler& handler);
// The pan now running, null when none.
CAutoPan* CurrentAutoPan();
