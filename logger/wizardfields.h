// The value fields of the user settings wizard: a duration in minutes and
// seconds, a temperature in the display unit and a whole number. Small
// stand-ins kept in one place, so the wizard's pages can take the program's
// shared unit-aware edit controls by changing only this file.
#pragma once

#include "data/readingword.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <cstdint>

namespace qrv::logger {

// A duration in hundredths of a second, shown and typed as minutes and
// seconds ("MMM:SS" with the locale's time separator; whole seconds).
class CWizardDurationField : public QLineEdit {
public:
    explicit CWizardDurationField(QWidget* parent = nullptr);
    void SetDuration(int32_t hundredths);
    // The typed duration; the last one set when the text does not read.
    int32_t GetDuration() const;
    // Minutes and seconds of `text`; false when it does not read.
    static bool Parse(const QString& text, int32_t& hundredths);

private:
    int32_t m_nValue = 0;
};

// A temperature as a reading word, shown in degrees of the display unit
// with one decimal. A value left as shown gives back the word it was given.
class CWizardTemperatureField : public QDoubleSpinBox {
public:
    explicit CWizardTemperatureField(QWidget* parent = nullptr);
    void SetUnit(int unit);
    int Unit() const { return m_nUnit; }
    void SetTemperature(ReadingWord word);
    ReadingWord GetTemperature() const;
    // Bounds in degrees Celsius.
    void SetRangeCelsius(double lowest, double highest);

private:
    void Show();
    int m_nUnit = 0;
    ReadingWord m_Word = 0;
    double m_dLowest = -273.0, m_dHighest = 1800.0;
};

// A whole number.
class CWizardIntegerField : public QSpinBox {
public:
    explicit CWizardIntegerField(QWidget* parent = nullptr) : QSpinBox(parent) { setRange(-1000000, 1000000); }
};

}  // namespace qrv::logger
