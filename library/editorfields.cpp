/*
 * Converts between the program's colour value and QColor, and paints a colour button's face as an
 * icon that is drawn anew whenever the colour is set.
 */
#include "library/editorfields.h"

#include "settings/units.h"
#include "ui/controls/uitexts.h"

#include <QCheckBox>
#include <algorithm>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using qrv::ui::ResourceText;

QColor ToQColor(qrv::Colour colour)
{
    return QColor(qrv::redOf(colour), qrv::greenOf(colour), qrv::blueOf(colour));
}

qrv::Colour FromQColor(const QColor& colour)
{
    return qrv::rgb(colour.red(), colour.green(), colour.blue());
}

CColourButton::CColourButton(QWidget* parent) : QToolButton(parent)
{
    setIconSize(QSize(24, 14));
    SetFaceColour(0);
}

void CColourButton::SetFaceColour(qrv::Colour colour)
{
    m_colour = colour;
    QPixmap swatch(iconSize());
    swatch.fill(ToQColor(colour));
    QPainter p(&swatch);
    p.setPen(palette().color(QPalette::WindowText));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so 24 by 14 is
    // drawn as 23 by 13.
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    setIcon(QIcon(swatch));
}

