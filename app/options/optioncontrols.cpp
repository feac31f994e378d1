#include "app/options/optioncontrols.h"

#include "settings/units.h"

namespace qrv::options {

QSpinBox* MakeSpinEdit(QWidget* parent, int min, int max)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(min, max);
    spin->setAccelerated(true);
    return spin;
}

QLineEdit* MakeTextEdit(QWidget* parent)
{
    // Wide enough to read a path or an address; a wide sheet does not stretch it further.
    auto* edit = new QLineEdit(parent);
    edit->setMaximumWidth(480);
    return edit;
}

QToolButton* MakeDropArrowButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(Qt::DownArrow);
    return button;
}

QDoubleSpinBox* MakeTemperatureEdit(QWidget* parent, int unit)
{
    auto* edit = new QDoubleSpinBox(parent);
    edit->setDecimals(0);
    edit->setRange(unit ? -459 : -273, unit ? 3632 : 2000);
    std::string text;
    qrv::TemperatureUnitText(text, unit);
    edit->setSuffix(QStringLiteral(" ") + QString::fromStdString(text));
    return edit;
}

}  // namespace qrv::options
