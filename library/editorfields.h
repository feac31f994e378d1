// Fields of the library editors: spin edits, lengths, line speeds and
// temperatures shown in a unit (the unit inside the field), colour buttons
// and the Select Color dialog with its automatic colour.
#pragma once

#include "platform/base/types.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QToolButton>

#include <cstdint>

class CSpinEdit : public QSpinBox {
    Q_OBJECT

public:
    explicit CSpinEdit(QWidget* parent = nullptr);
    void SetRangeLimited(int low, int high) { setRange(low, high); }
    int GetValue() const { return value(); }
    // Sets the value (clamped) without raising the change notification.
    int SetValue(int v);
};

// A length in millimetres shown in a distance unit (0 mm, 1 cm, 2 m, 3 inches,
// 4 feet, 5 feet and inches: whole inches) with up to the unit's decimals.
class CLengthEdit : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit CLengthEdit(QWidget* parent = nullptr);
    void SetUnit(int unit, int decimals);
    void SetLength(int32_t millimetres);
    int32_t GetLength() const;

signals:
    void lengthChanged();

private:
    double m_factor = 1.0;  // millimetres per unit
    bool m_quiet = false;
};

// A line speed in millimetres per hour, shown per second, minute or hour.
class CSpeedEdit : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit CSpeedEdit(QWidget* parent = nullptr);
    void SetUnits(int lengthUnit, int timeUnit, int decimals);
    void SetSpeed(int32_t millimetresPerHour);
    int32_t GetSpeed() const;

signals:
    void speedChanged();

private:
    double m_factor = 1.0;  // millimetres per hour of one shown unit
    bool m_quiet = false;
};

// A temperature as a reading word, shown in °C or °F.
class CTemperatureEdit : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit CTemperatureEdit(QWidget* parent = nullptr);
    void SetFormat(int unit, int decimals);
    void SetTemperature(uint32_t reading);
    uint32_t GetTemperature() const;

signals:
    void temperatureChanged();

private:
    int m_unit = 0;
    bool m_quiet = false;
};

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

// The Select Color dialog: a colour, or (when offered) "&Automatic", which
// stands for `automaticColour`. True on OK with the choice in `colour` and
// `automatic`; Cancel changes neither.
bool PickColour(QWidget* parent, const QString& title, bool automaticAllowed, qrv::Colour automaticColour,
                qrv::Colour& colour, bool& automatic);

QColor ToQColor(qrv::Colour colour);
qrv::Colour FromQColor(const QColor& colour);
