// The value fields of the user settings wizard, made from the program's
// shared unit-aware edit controls: durations in minutes and seconds,
// temperatures in the display unit with one decimal, percentages.
#pragma once

#include "ui/controls/unitedit.h"

namespace qrv::logger {

using CWizardDurationField = qrv::ui::CDurationEdit;
using CWizardTemperatureField = qrv::ui::CTemperatureEdit;
using CWizardIntegerField = qrv::ui::CIntegerFieldEdit;

// A duration field of style 0 (minutes and seconds).
inline CWizardDurationField* MakeDurationField(QWidget* parent)
{
    auto* field = new qrv::ui::CDurationEditEx(parent);
    field->SetStyle(0);
    return field;
}

// A temperature field with one decimal in `unit`.
inline CWizardTemperatureField* MakeTemperatureField(QWidget* parent, int unit = 0)
{
    auto* field = new CWizardTemperatureField(parent);
    field->SetStyle(unit, 1);
    return field;
}

}  // namespace qrv::logger
