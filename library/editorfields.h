// Fields of the library editors: the shared spin and unit fields, and
// colour buttons.
#pragma once

#include "platform/base/types.h"

#include "ui/controls/unitedit.h"

#include <QToolButton>

#include <cstdint>

// The editors enter numbers, lengths, line speeds and temperatures in the
// program's shared fields, which show the user's unit inside the box.
using qrv::ui::CLengthEdit;
using qrv::ui::CSpeedEdit;
using qrv::ui::CSpinEdit;
using qrv::ui::CTemperatureEdit;

// A button showing a colour.
class CColourButton : public QToolButton {
    Q_OBJECT

public:
    explicit CColourButton(QWidget* parent = nullptr);
    void SetFaceColour(qrv::Colour colour);
    qrv::Colour GetColour() const { return m_colour; }

private:
    qrv::Colour m_colour = 0;
};

QColor ToQColor(qrv::Colour colour);
qrv::Colour FromQColor(const QColor& colour);
