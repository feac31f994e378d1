// The edit controls the option pages and graph option sheets use, made in
// one place: a numeric field with arrows and a range, a text field with a
// default, the small arrow button that opens a menu, and a temperature field
// in the caller's unit.
#pragma once

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

namespace qrv::options {

// A whole number within min..max; a value outside is shown clamped.
QSpinBox* MakeSpinEdit(QWidget* parent, int min, int max);
// A plain text field.
QLineEdit* MakeTextEdit(QWidget* parent);
// A small button with a downward arrow.
QToolButton* MakeDropArrowButton(QWidget* parent);
// A temperature in degrees C or F (unit 0/1), whole degrees, with the unit
// inside the field.
QDoubleSpinBox* MakeTemperatureEdit(QWidget* parent, int unit);

}  // namespace qrv::options
