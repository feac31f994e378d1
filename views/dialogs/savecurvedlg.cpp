#include "views/dialogs/savecurvedlg.h"

#include "data/profiledocument.h"
#include "data/uiservices.h"
#include "lang/languagelibrary.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/controls/uitexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString dialogText(int control, const char* english)
{
    return qrv::ui::DialogText(IDD_SAVE_AS_CURVE, control, english);
}

QString stringText(int id, const char* english)
{
    return qrv::ui::ResourceText(id, english);
}

// Limits are offsets from the curve: shown as temperature differences.
double toUnit(double celsius, int unit) { return unit == 1 ? celsius * 9.0 / 5.0 : celsius; }
double fromUnit(double value, int unit) { return unit == 1 ? value * 5.0 / 9.0 : value; }

}  // namespace

CSaveAsCurveDialog::CSaveAsCurveDialog(int mode, CProfileDocument* profile, QWidget* parent)
    : QDialog(parent), m_nMode(mode), m_pProfile(profile)
{
    m_nTemperatureUnit = qrv::Ui().DefaultTemperatureUnit();
    if (profile)
        m_nAvailablePoints = std::max(0, profile->GetSampleCount() - profile->GetOvenStartSample());
    m_nPoints = std::min(200, m_nAvailablePoints);

    auto* form = new QFormLayout;
    m_pBasedOn = new QComboBox(this);
    m_pFilter = new QComboBox(this);
    m_pFilter->addItem(stringText(1450, "Standard"));
    m_pFilter->addItem(stringText(1451, "Rolling-Average"));
    m_pPoints = new QSpinBox(this);
    m_pPoints->setRange(m_nAvailablePoints / 10, m_nAvailablePoints);
    m_pPoints->setValue(m_nPoints);
    m_pUpper = new QDoubleSpinBox(this);
    m_pLower = new QDoubleSpinBox(this);
    std::string unit;
    qrv::TemperatureUnitText(unit, m_nTemperatureUnit);
    for (QDoubleSpinBox* box : {m_pUpper, m_pLower}) {
        box->setDecimals(1);
        box->setRange(-1000.0, 1000.0);
        box->setSuffix(QString::fromStdString(" " + unit));
    }
    m_pUpper->setValue(toUnit(m_dUpperLimit, m_nTemperatureUnit));
    m_pLower->setValue(toUnit(m_dLowerLimit, m_nTemperatureUnit));

    auto label = [&](int id, const char* english, QWidget* buddy) {
        auto* l = new QLabel(dialogText(id, english), this);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(IDC_BASED_ON_LABEL, "Create &Based on:", m_pBasedOn), m_pBasedOn);
    form->addRow(label(IDC_FILTER_LABEL, "&Filter:", m_pFilter), m_pFilter);
    form->addRow(label(IDC_POINTS_LABEL, "Number of &Points:", m_pPoints), m_pPoints);
    m_pUpperLabel = label(IDC_UPPER_LABEL, "&Upper Limit:", m_pUpper);
    m_pLowerLabel = label(IDC_LOWER_LABEL, "&Lower Limit:", m_pLower);
    form->addRow(m_pUpperLabel, m_pUpper);
    form->addRow(m_pLowerLabel, m_pLower);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(dialogText(1, "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(dialogText(2, "Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A curve needs points: with no samples after the oven start there is
    // nothing to save.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(m_nAvailablePoints > 0);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);

    fillBasedOn();
    if (m_nMode == 1) {
        setWindowTitle(stringText(1339, "File Special Save As - Tolerance Band"));
    } else {
        setWindowTitle(stringText(1340, "File Special Save As - Tarvel-Cure"));
        for (QWidget* w : {static_cast<QWidget*>(m_pUpper), static_cast<QWidget*>(m_pLower),
                           static_cast<QWidget*>(m_pUpperLabel), static_cast<QWidget*>(m_pLowerLabel)})
            w->setVisible(false);
    }
}

void CSaveAsCurveDialog::fillBasedOn()
{
    m_pBasedOn->clear();
    if (!m_pProfile)
        return;
    const int probes = m_pProfile->GetProbeCount();
    int air = 0, other = 0;
    for (int p = 0; p < probes; ++p) {
        std::string name;
        m_pProfile->GetProbeName(p, name);
        if (name.empty())
            name = "#" + std::to_string(p + 1);
        m_pBasedOn->addItem(QString::fromStdString(name), p);
        if (m_pProfile->IsAirProbe(p))
            ++air;
        else
            ++other;
    }
    if (probes > 1) {
        const bool airGroup = air > 1 && air != probes;
        const bool otherGroup = other > 1 && other != probes;
        m_pBasedOn->addItem(stringText(1344, "Average (All Probes)"), int(kCurveAverageAll));
        if (airGroup)
            m_pBasedOn->addItem(stringText(1345, "Average (Air probes only)"), int(kCurveAverageAir));
        if (otherGroup)
            m_pBasedOn->addItem(stringText(1346, "Average (Non-Air probes only)"), int(kCurveAverageNonAir));
        if (airGroup)
            m_pBasedOn->addItem(stringText(1342, "Peak Difference (Air probes only)"), int(kCurveEnvelopeAir));
        if (otherGroup)
            m_pBasedOn->addItem(stringText(1343, "Peak Difference (Non Air probes only)"),
                                int(kCurveEnvelopeNonAir));
        m_pBasedOn->addItem(stringText(1341, "Peak Difference (All Probes)"), int(kCurveEnvelopeAll));
    }
    if (m_pBasedOn->count() > 0)
        m_pBasedOn->setCurrentIndex(0);
}

void CSaveAsCurveDialog::accept()
{
    m_nPoints = m_pPoints->value();
    m_nBasedOn = m_pBasedOn->currentIndex() >= 0 ? m_pBasedOn->currentData().toInt() : 0;
    m_nFilter = std::max(0, m_pFilter->currentIndex());
    if (m_nMode == 1) {
        m_dUpperLimit = fromUnit(m_pUpper->value(), m_nTemperatureUnit);
        m_dLowerLimit = fromUnit(m_pLower->value(), m_nTemperatureUnit);
    }
    QDialog::accept();
}

CurveSaveOptions CSaveAsCurveDialog::GetOptions() const
{
    CurveSaveOptions o;
    o.basedOn = m_nBasedOn;
    o.filter = m_nFilter;
    o.points = m_nPoints;
    o.upperLimit = m_dUpperLimit;
    o.lowerLimit = m_dLowerLimit;
    return o;
}

bool RunSaveAsCurveDialog(int mode, CProfileDocument& profile, CurveSaveOptions& options, QWidget* parent)
{
    CSaveAsCurveDialog dialog(mode, &profile, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options = dialog.GetOptions();
    return true;
}
