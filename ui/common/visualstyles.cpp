/*
 * Draws push buttons, check boxes and scroll arrows with the widget style, or by hand when there
 * is none. Load takes the application's style and so decides which way holds; Unload drops it, and
 * drawing is classic from then on. A caller opens a theme handle, passes it to the drawing calls
 * and hands it to CloseThemeData while themes are still on. DrawPart picks the path at each call
 * and reports whether it was the classic one, which DrawScrollArrowButton needs to know to add an
 * arrow.
 */
#include "ui/common/visualstyles.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

CVisualStyles::CVisualStyles() { Load(); }
CVisualStyles::~CVisualStyles() { Unload(); }

bool CVisualStyles::Load()
{
    Unload();
    // The cast gives null when there is no application or one without widgets, so no style is
    // asked for and themes stay off.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_pStyle = QApplication::style();
    m_bThemesOn = m_pStyle != nullptr;
    return m_bThemesOn;
}

void CVisualStyles::Unload()
{
    // The style belongs to the application, so the pointer is dropped and not deleted.
    m_pStyle = nullptr;
    m_bThemesOn = false;
}

HTHEME CVisualStyles::OpenThemeData(QWidget* window, const QString& className)
{
    if (!m_bThemesOn)
        return nullptr;
    // A window's own style goes before the application's. The handle is a new object that the
    // caller has to close; the style in it is only borrowed.
    return new CThemeData{window ? window->style() : m_pStyle, className};
}

void CVisualStyles::CloseThemeData(HTHEME theme)
{
    if (m_bThemesOn)
        delete theme;
}

bool CVisualStyles::DrawPart(int part, int state, QPainter& dc, HTHEME theme, const QRect& rect)
{
    // A null handle, which OpenThemeData gives with themes off, ends in the classic drawing, so
    // callers can pass it on untested.
    if (theme && m_bThemesOn && theme->style) {
        drawThemed(part, state, dc, theme, rect);
        return false;
    }
    drawClassic(part, state, dc, rect);
    return true;
}

void CVisualStyles::drawThemed(int part, int state, QPainter& dc, HTHEME theme, const QRect& rect)
{
    QStyleOptionButton option;
    option.rect = rect;
    option.palette = QApplication::palette();
    option.state = QStyle::State_None;
    if (theme->className == QLatin1String("SCROLLBAR")) {
        // States 1 to 4 belong to the up arrow, 5 to 8 are the same four for the down arrow: 7
        // becomes 3 (pressed), 8 becomes 4 (disabled).
        const bool down = state >= 5 && state <= 8;
        const int s = down ? state - 4 : state;
        option.state |= s == 4 ? QStyle::State_None : QStyle::State_Enabled;
        if (s == 2)
            option.state |= QStyle::State_MouseOver;
        if (s == 3)
            option.state |= QStyle::State_Sunken;
        theme->style->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &dc);
        theme->style->drawPrimitive(down ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowUp, &option, &dc);
        return;
    }
    if (part == BP_CHECKBOX) {
        option.state |= QStyle::State_Enabled;
        // Checked needs bits 1 and 4 together: 5 (binary 101) is checked, 1 and 4 alone are not.
        option.state |= (state & 5) == 5 ? QStyle::State_On : QStyle::State_Off;
        theme->style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &dc);
        return;
    }
    option.state |= state == PBS_DISABLED ? QStyle::State_None : QStyle::State_Enabled;
    if (state == PBS_HOT)
        option.state |= QStyle::State_MouseOver;
    if (state == PBS_PRESSED)
        option.state |= QStyle::State_Sunken;
    else
        option.state |= QStyle::State_Raised;
    if (state == PBS_DEFAULTED)
        option.features |= QStyleOptionButton::DefaultButton;
    theme->style->drawControl(QStyle::CE_PushButtonBevel, &option, &dc);
}

void CVisualStyles::drawClassic(int part, int state, QPainter& dc, const QRect& rectIn)
{
    const QPalette palette = QGuiApplication::palette();
    QRect rect = rectIn;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    if (part != BP_CHECKBOX && state == PBS_DEFAULTED) {
        dc.setPen(Qt::black);
        dc.setBrush(Qt::NoBrush);
        // An outline from drawRect reaches one pixel past the width and height, hence the -1. The
        // rest of the button is then drawn inside this black frame.
        dc.drawRect(rect.adjusted(0, 0, -1, -1));
        rect.adjust(1, 1, -1, -1);
    }
    dc.fillRect(rect, palette.color(QPalette::Button));
    if (part == BP_CHECKBOX) {
        const QRect box = rect.adjusted(2, 2, -2, -2);
        dc.fillRect(box, palette.color(QPalette::Base));
        dc.setPen(palette.color(QPalette::Dark));
        dc.drawRect(box.adjusted(0, 0, -1, -1));
        if ((state & 5) == 5) {
            dc.setPen(QPen(Qt::black, 2));
            // The tick is two strokes. For a 16 x 16 rectangle at 0,0 the inner square runs from 5
            // to 10, and the strokes go (5,7) to (6,10) to (10,5).
            const QRect in = box.adjusted(3, 3, -3, -3);
            dc.drawLine(in.left(), in.center().y(), in.center().x() - 1, in.bottom());
            dc.drawLine(in.center().x() - 1, in.bottom(), in.right(), in.top());
        }
    } else if (state & 3) {
        dc.setPen(palette.color(QPalette::Dark));
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(rect.adjusted(0, 0, -1, -1));
    } else {
        // A raised push-button frame: light top and left, dark bottom and right.
        dc.setPen(palette.color(QPalette::Light));
        dc.drawLine(rect.topLeft(), rect.topRight());
        dc.drawLine(rect.topLeft(), rect.bottomLeft());
        dc.setPen(palette.color(QPalette::Shadow));
        dc.drawLine(rect.bottomLeft(), rect.bottomRight());
        dc.drawLine(rect.topRight(), rect.bottomRight());
    }
    dc.restore();
}

void CVisualStyles::DrawScrollArrowButton(int state, QPainter& dc, HTHEME theme, const QRect& rect)
{
    if (DrawPart(SBP_ARROWBTN, state, dc, theme, rect) && state >= 5 && state <= 8)
        DrawArrowGlyph(dc, rect, ARROW_DOWN);
}

void CVisualStyles::DrawArrowGlyph(QPainter& dc, const QRect& rect, int direction)
{
    const int w = rect.width(), h = rect.height();
    const int cx = rect.left() + w / 2, cy = rect.top() + h / 2;
    switch (direction) {
    case ARROW_UP: {
        // The triangle is built from one-pixel rows, each two pixels wider than the last. In a 16
        // x 16 rectangle at 0,0 they run from y 4 (2 wide) to y 11 (16 wide). The width follows
        // from the height, so the rectangle should be about square.
        const int top = rect.top() + h / 4 - 1;
        for (int i = 1; i <= h / 2; ++i)
            dc.fillRect(cx - i, top + i, 2 * i, 1, Qt::black);
        break;
    }
    case ARROW_DOWN: {
        const int bottom = rect.bottom() - h / 4 + 1;
        for (int i = 1; i <= h / 2; ++i)
            dc.fillRect(cx - i, bottom - i, 2 * i, 1, Qt::black);
        break;
    }
    case ARROW_RIGHT: {
        // Sideways the triangle is built from columns, and its height follows from the width: for
        // 16 x 16 at 0,0, from x 3 (16 high) to x 10 (2 high).
        const int apex = rect.right() - w / 4;
        for (int c = w / 2; c >= 1; --c)
            dc.fillRect(apex - c, cy - c, 1, 2 * c, Qt::black);
        break;
    }
    case ARROW_LEFT: {
        const int apex = rect.left() + w / 4;
        for (int c = 1; c <= w / 2; ++c)
            dc.fillRect(apex + c, cy - c, 1, 2 * c, Qt::black);
        break;
    }
    default:
        break;
    }
}
