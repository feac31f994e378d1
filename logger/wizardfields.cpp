#include "logger/wizardfields.h"

#include "settings/units.h"

#include <cmath>

namespace qrv::logger {

CWizardDurationField::CWizardDurationField(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(12);
    setAlignment(Qt::AlignRight);
}

void CWizardDurationField::SetDuration(int32_t hundredths)
{
    m_nValue = hundredths;
    setText(QString::fromStdString(FormatDuration(hundredths, 0)));
}

bool CWizardDurationField::Parse(const QString& text, int32_t& hundredths)
{
    const QString separator = QString::fromStdString(GetUnitText(3));
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    QStringList parts = t.split(separator.isEmpty() ? QString(":") : separator);
    if (parts.size() == 1 && separator != ":")
        parts = t.split(':');
    if (parts.size() > 2)
        return false;
    bool ok = false;
    const long minutes = parts[0].trimmed().toLong(&ok);
    if (!ok || minutes < 0 || minutes > 1092)
        return false;
    long seconds = 0;
    if (parts.size() == 2) {
        seconds = parts[1].trimmed().toLong(&ok);
        if (!ok || seconds < 0 || seconds > 59)
            return false;
    }
    hundredths = int32_t((minutes * 60 + seconds) * 100);
    return true;
}

int32_t CWizardDurationField::GetDuration() const
{
    int32_t value = m_nValue;
    if (Parse(text(), value))
        return value;
    return m_nValue;
}

CWizardTemperatureField::CWizardTemperatureField(QWidget* parent) : QDoubleSpinBox(parent)
{
    setDecimals(1);
    setAlignment(Qt::AlignRight);
    setAccelerated(true);
    SetUnit(0);
}

void CWizardTemperatureField::SetUnit(int unit)
{
    const ReadingWord word = GetTemperature();
    m_nUnit = unit == 1 ? 1 : 0;
    std::string text;
    TemperatureUnitText(text, m_nUnit);
    setSuffix(" " + QString::fromStdString(text));
    m_Word = word;
    Show();
}

void CWizardTemperatureField::SetRangeCelsius(double lowest, double highest)
{
    m_dLowest = lowest;
    m_dHighest = highest;
    Show();
}

void CWizardTemperatureField::Show()
{
    auto inUnit = [this](double c) { return m_nUnit == 1 ? c * 9 / 5 + 32 : c; };
    const ReadingWord word = m_Word;
    blockSignals(true);
    setRange(inUnit(m_dLowest), inUnit(m_dHighest));
    setValue(DecodeTemperatureInUnit(word, m_nUnit));
    blockSignals(false);
    m_Word = word;
}

void CWizardTemperatureField::SetTemperature(ReadingWord word)
{
    m_Word = word;
    Show();
}

ReadingWord CWizardTemperatureField::GetTemperature() const
{
    const double shown = std::round(DecodeTemperatureInUnit(m_Word, m_nUnit) * 10) / 10;
    if (std::fabs(shown - value()) < 0.05)
        return m_Word;
    return EncodeTemperatureFromUnit(value(), m_nUnit);
}

}  // namespace qrv::logger
