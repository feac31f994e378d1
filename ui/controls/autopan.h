// Middle-button panning: a small borderless origin window opens at the
// cursor, captures the mouse and every 10 ms scrolls the target by an amount
// that grows with the cursor's distance from the origin; the cursor shows the
// direction and speed. A scroll handler decides how a step is carried out
// for the target, so the same machinery serves any scrollable window.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <string>

namespace qrv::ui {

class CPanScrollHandler {
public:
    // `className`: the window class the handler matches (null: any): the
    // window's class name, object name or "windowClass" property; an
    // origin bitmap id of 0 gives 101.
    explicit CPanScrollHandler(const char* className = nullptr, int originBitmapId = 0);
    virtual ~CPanScrollHandler() = default;

    virtual int GetOriginBitmapId(QWidget* target) const;
    // One image of the origin bitmap: a third of its width, its height.
    virtual QSize GetOriginSize(QWidget* target) const;
    // An ellipse with the corners (2, 2) and (31, 31).
    virtual QRegion CreateOriginRegion(QWidget* target) const;
    virtual QWidget* MatchWindowClass(QWidget* window) const;
    // The cursor resource id for the speeds (hundredths of a pixel per tick).
    virtual int GetCursorId(int horzSpeed, int vertSpeed, bool horzOff, bool vertOff) const;
    // Scrolls the target's scroll bars by whole steps; true when something
    // moved.
    virtual bool ScrollBy(QWidget* target, int horzSteps, int vertSteps);
    virtual bool ScrollTo(QWidget* target, int newX, int oldX, int newY, int oldY);
    virtual int GetHorzStep(QWidget* target, int speed) const { return 1; }
    virtual int GetVertStep(QWidget* target, int speed) const { return 1; }
    virtual int GetHorzPosUnit(QWidget* target, int steps) const { return 1; }
    virtual int GetVertPosUnit(QWidget* target, int steps) const { return 1; }
    virtual bool IsVertDisabled(QWidget* target) const;
    virtual bool IsHorzDisabled(QWidget* target) const;

    static constexpr int kDefaultOriginBitmap = 101;

private:
    std::string m_strClassName;
    bool m_bHasClassName = false;
    int m_nOriginBitmapId;
};

// The origin window; it deletes itself when panning ends.
class CPanOriginWnd : public QWidget {
    Q_OBJECT
public:
    // Speed along one axis, hundredths of a pixel per tick, for a distance d
    // from the origin and half the origin window's size; 0 when that
    // direction is off.
    static int Speed(int d, int half, bool off);

    CPanOriginWnd(QWidget* target, uint16_t options, CPanScrollHandler& handler);
    ~CPanOriginWnd() override;
    bool Start();
    // One timer tick with the cursor at a screen point.
    void Tick(const QPoint& cursor);
    QPoint Origin() const { return m_ptOrigin; }
    int ImageOffset() const { return m_nImageOffset; }
    int AccumulatorX() const { return m_nAccumX; }
    int AccumulatorY() const { return m_nAccumY; }
    int LastCursorId() const { return m_nCursorId; }
    QWidget* Target() const { return m_pTarget; }
    CPanScrollHandler& Handler() const { return m_Handler; }
    // Ends panning (release, key, click...).
    void End();

    static constexpr int kTimerId = 1968;
    static constexpr int kEndDistance = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_pTarget;
    CPanScrollHandler& m_Handler;
    QPoint m_ptOrigin;
    QImage m_Bitmap;
    QSize m_ImageSize;
    QSize m_WindowSize;
    int m_nImageOffset = 0;
    int m_nTimer = 0;
    bool m_bVertOff = false;
    bool m_bHorzOff = false;
    uint16_t m_nOptions = 0;
    int m_nAccumX = 0;
    int m_nAccumY = 0;
    int m_nCursorId = 0;
    bool m_bEnding = false;
};

// Starts panning the target with the handler (which must outlive it); the
// origin window, or null when panning did not start (no target, or a target
// that scrolls in neither direction).
// Only one pan runs at a time (it has the mouse): a pan still running ends
// first.
CPanOriginWnd* StartAutoPan(QWidget* target, uint16_t options, CPanScrollHandler& handler);
// The pan now running; null when none.
CPanOriginWnd* CurrentAutoPan();

}  // namespace qrv::ui
