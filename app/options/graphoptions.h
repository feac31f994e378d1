// The option sheets of the graph view's Options command: gridlines of the
// 2-D and dew-point graphs, the 3-D surface, and the time-above chart. Each
// edits section "Graph Options" and colour settings, and writes only on OK.
#pragma once

#include "ui/controls/propertysheet.h"

#include <array>

class CColouredBitmapButton;
namespace qrv::ui {
class CSpinEdit;
class CTemperatureEdit;
}
class CLineStyleComboBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

// --- 2-D --------------------------------------------------------------------------------------

class C2DOptionsGridlinesPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit C2DOptionsGridlinesPage(QWidget* parent = nullptr);
    void LoadPage() override;
    void SavePage() override;
    void OnColour(int axis);

    // Per axis: 0 X, 1 Y, 2 second Y, 3 distance.
    std::array<QCheckBox*, 4> m_enabled{};
    std::array<CLineStyleComboBox*, 4> m_styles{};
    std::array<CColouredBitmapButton*, 4> m_colours{};
    QComboBox* m_pScreen = nullptr;
    QComboBox* m_pPrinted = nullptr;
};

// --- 3-D --------------------------------------------------------------------------------------

class CDlg3DOptionsPage : public CPropertyPage {
    Q_OBJECT
public:
    CDlg3DOptionsPage(int temperatureUnit, QWidget* parent = nullptr);
    void LoadPage() override;
    void SavePage() override;

    QComboBox* m_pStyle = nullptr;
    CColouredBitmapButton* m_pColour = nullptr;
    QCheckBox* m_pWireFrame = nullptr;
    QComboBox* m_pZone = nullptr;
    QCheckBox* m_pThermobars = nullptr;
    qrv::ui::CTemperatureEdit* m_pHeight = nullptr;
    QCheckBox* m_pKey = nullptr;
    QCheckBox* m_pTitle = nullptr;

private:
    int m_nUnit;
};

// --- Time above -------------------------------------------------------------------------------

class CTimeAboveOptionsPages : public CPropertyPage {
    Q_OBJECT
public:
    explicit CTimeAboveOptionsPages(QWidget* parent = nullptr);
    void LoadPage() override;
    void SavePage() override;

    QCheckBox* m_pConstraint = nullptr;
    QCheckBox* m_pMax = nullptr;
    QCheckBox* m_pMin = nullptr;
    QComboBox* m_pMethod = nullptr;
    QCheckBox* m_pThick = nullptr;
    CColouredBitmapButton* m_pFill = nullptr;
    CColouredBitmapButton* m_pBorder = nullptr;
};

class CTimeAboveLimitPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CTimeAboveLimitPage(QWidget* parent = nullptr);
    void LoadPage() override;
    void SavePage() override;
    void UpdateEnabling();

    QButtonGroup* m_pType = nullptr;  // 0 autodetect, 1 user set
    qrv::ui::CSpinEdit* m_pMinutes = nullptr;
};

// The sheets, built for a parent (tests look into them before they run).
COptionSheet* Make2DGraphOptions(QWidget* parent);
COptionSheet* Make3DGraphOptions(int temperatureUnit, QWidget* parent);
COptionSheet* MakeTimeAboveOptions(QWidget* parent);

// Run the sheets. After OK the 2-D sheet tells the document's views (hint
// 198) and the time-above sheet the main frame's views (hint 196); the 3-D
// sheet answers 1 on OK (its graph then reloads its options).
void Show2DGraphOptions(QWidget* parent = nullptr);
int Show3DGraphOptions(int temperatureUnit, QWidget* parent = nullptr);
void ShowTimeAboveOptions(QWidget* parent = nullptr);
