#include "library/editorfields.h"

#include "settings/units.h"
#include "ui/controls/uitexts.h"

#include <QCheckBox>
#include <algorithm>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using qrv::ui::ResourceText;

namespace {

struct LengthUnit {
    double millimetres;
    int maxDecimals;
    const char* suffix;
};
constexpr LengthUnit kLengthUnits[6] = {
    {1.0, 0, " mm"}, {10.0, 1, " cm"}, {1000.0, 3, " m"}, {25.4, 0, " in"}, {304.8, 2, " ft"}, {25.4, 0, " in"},
};

const LengthUnit& lengthUnit(int unit)
{
    return kLengthUnits[unit >= 0 && unit < 6 ? unit : 0];
}

}  // namespace

QColor ToQColor(qrv::Colour colour)
{
    return QColor(qrv::redOf(colour), qrv::greenOf(colour), qrv::blueOf(colour));
}

qrv::Colour FromQColor(const QColor& colour)
{
    return qrv::rgb(colour.red(), colour.green(), colour.blue());
}

CSpinEdit::CSpinEdit(QWidget* parent) : QSpinBox(parent)
{
    setKeyboardTracking(true);
}

int CSpinEdit::SetValue(int v)
{
    const QSignalBlocker quiet(this);
    setValue(v);
    return value();
}

CLengthEdit::CLengthEdit(QWidget* parent) : QDoubleSpinBox(parent)
{
    setRange(0, 1e7);
    SetUnit(0, 0);
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!m_quiet)
            emit lengthChanged();
    });
}

void CLengthEdit::SetUnit(int unit, int decimals)
{
    const LengthUnit& u = lengthUnit(unit);
    const int32_t keep = GetLength();
    m_quiet = true;
    m_factor = u.millimetres;
    setDecimals(std::clamp(decimals, 0, u.maxDecimals));
    setSuffix(QString::fromLatin1(u.suffix));
    setRange(0, 2e9 / m_factor);
    setValue(keep / m_factor);
    m_quiet = false;
}

void CLengthEdit::SetLength(int32_t millimetres)
{
    m_quiet = true;
    setValue(double(millimetres) / m_factor);
    m_quiet = false;
}

int32_t CLengthEdit::GetLength() const
{
    return int32_t(std::lround(value() * m_factor));
}

CSpeedEdit::CSpeedEdit(QWidget* parent) : QDoubleSpinBox(parent)
{
    setRange(0, 1e9);
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!m_quiet)
            emit speedChanged();
    });
}

void CSpeedEdit::SetUnits(int lengthUnitIndex, int timeUnit, int decimals)
{
    const int32_t keep = GetSpeed();
    const LengthUnit& u = lengthUnit(lengthUnitIndex);
    const double perHour = timeUnit == 0 ? 3600.0 : timeUnit == 1 ? 60.0 : 1.0;
    m_quiet = true;
    m_factor = u.millimetres * perHour;
    setDecimals(std::clamp(decimals, 0, 4));
    setRange(0, double(std::numeric_limits<int32_t>::max()) / m_factor);
    setValue(keep / m_factor);
    m_quiet = false;
}

void CSpeedEdit::SetSpeed(int32_t millimetresPerHour)
{
    m_quiet = true;
    setValue(double(millimetresPerHour) / m_factor);
    m_quiet = false;
}

int32_t CSpeedEdit::GetSpeed() const
{
    return int32_t(std::lround(value() * m_factor));
}

CTemperatureEdit::CTemperatureEdit(QWidget* parent) : QDoubleSpinBox(parent)
{
    SetFormat(0, 1);
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!m_quiet)
            emit temperatureChanged();
    });
}

void CTemperatureEdit::SetFormat(int unit, int decimals)
{
    const uint32_t keep = GetTemperature();
    m_quiet = true;
    m_unit = unit == 1 ? 1 : 0;
    std::string text;
    qrv::TemperatureUnitText(text, m_unit);
    setSuffix(QLatin1Char(' ') + QString::fromStdString(text));
    setDecimals(decimals);
    setRange(m_unit == 1 ? -459.0 : -273.0, m_unit == 1 ? 3000.0 : 1650.0);
    setValue(qrv::DecodeTemperatureInUnit(keep, m_unit));
    m_quiet = false;
}

void CTemperatureEdit::SetTemperature(uint32_t reading)
{
    m_quiet = true;
    setValue(qrv::DecodeTemperatureInUnit(reading, m_unit));
    m_quiet = false;
}

uint32_t CTemperatureEdit::GetTemperature() const
{
    return qrv::EncodeTemperatureFromUnit(value(), m_unit);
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
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    setIcon(QIcon(swatch));
}

bool PickColour(QWidget* parent, const QString& title, bool automaticAllowed, qrv::Colour automaticColour,
                qrv::Colour& colour, bool& automatic)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* picker = new QColorDialog(ToQColor(automatic ? automaticColour : colour), &dialog);
    picker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    picker->setWindowFlags(Qt::Widget);
    layout->addWidget(picker);
    QCheckBox* autoBox = nullptr;
    if (automaticAllowed) {
        autoBox = new QCheckBox(ResourceText(59013, "&Automatic"), &dialog);
        autoBox->setChecked(automatic);
        picker->setEnabled(!automatic);
        QObject::connect(autoBox, &QCheckBox::toggled, picker, [picker](bool on) { picker->setEnabled(!on); });
        layout->addWidget(autoBox);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    automatic = autoBox && autoBox->isChecked();
    colour = automatic ? automaticColour : FromQColor(picker->currentColor());
    return true;
}
