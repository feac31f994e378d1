// The save-as dialog of tolerance bands (mode 1) and reference cure curves
// (mode 0) made from a profile: what the band or curve is based on (a probe,
// an average or a peak difference of a probe group), the filter, the number
// of points and, for a band, the upper and lower limits.
#pragma once

#include "data/profileexcerpt.h"

#include <QDialog>

class CProfileDocument;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

// Dialog template and control ids (texts from the language library).
enum : int {
    IDD_SAVE_AS_CURVE = 264,
    IDC_BASED_ON_LABEL = 1001,
    IDC_BASED_ON = 1002,
    IDC_FILTER_LABEL = 1003,
    IDC_FILTER = 1004,
    IDC_POINTS_LABEL = 1005,
    IDC_POINTS = 1006,
    IDC_UPPER_LABEL = 1007,
    IDC_UPPER = 1008,
    IDC_LOWER_LABEL = 1009,
    IDC_LOWER = 1010,
};

class CSaveAsCurveDialog : public QDialog {
public:
    CSaveAsCurveDialog(int mode, CProfileDocument* profile, QWidget* parent = nullptr);

    // The choices, read from the controls on OK.
    CurveSaveOptions GetOptions() const;

    QComboBox* BasedOnList() const { return m_pBasedOn; }
    QComboBox* FilterList() const { return m_pFilter; }
    QSpinBox* PointsSpin() const { return m_pPoints; }
    QDoubleSpinBox* UpperEdit() const { return m_pUpper; }
    QDoubleSpinBox* LowerEdit() const { return m_pLower; }
    QLabel* UpperLabel() const { return m_pUpperLabel; }
    QLabel* LowerLabel() const { return m_pLowerLabel; }

    void accept() override;

    int m_nMode = 0;
    int m_nBasedOn = 0;
    int m_nFilter = 0;
    int m_nPoints = 200;
    int m_nAvailablePoints = 0;
    double m_dUpperLimit = 5.0;  // degrees Celsius
    double m_dLowerLimit = 5.0;
    CProfileDocument* m_pProfile = nullptr;

private:
    void fillBasedOn();

    int m_nTemperatureUnit = 0;
    QComboBox* m_pBasedOn = nullptr;
    QComboBox* m_pFilter = nullptr;
    QSpinBox* m_pPoints = nullptr;
    QDoubleSpinBox* m_pUpper = nullptr;
    QDoubleSpinBox* m_pLower = nullptr;
    QLabel* m_pUpperLabel = nullptr;
    QLabel* m_pLowerLabel = nullptr;
};

// Runs the dialog modally for the document's profile commands; false when cancelled.
bool RunSaveAsCurveDialog(int mode, CProfileDocument& profile, CurveSaveOptions& options, QWidget* parent = nullptr);
