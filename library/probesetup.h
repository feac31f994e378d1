// The probe layout mode: the browser of the probe layout library, and the
// editor (a sheet of five pages: General, Image, Details, Colors, Gridlines)
// over the probe layout document. Every change is written at once and told to
// the other views (the probe image view follows) by an update hint.
#pragma once

#include "library/dirtree.h"
#include "library/sheetview.h"

#include <functional>

class CProbeDocument;
namespace qrv::ui {
class CSpinEdit;
class CLengthEdit;
}  // namespace qrv::ui
class CColourButton;
class QLineEdit;
class QLabel;
class QGroupBox;
class QCheckBox;

// Update hints of the probe layout editor; the object is the probe where
// one probe changed.
enum : int {
    HINT_PROBE_PICTURE = 201,
    HINT_PROBE_AREA_WIDTH = 202,
    HINT_PROBE_AREA_HEIGHT = 203,
    HINT_PROBE_DISTANCE_UNIT = 204,
    HINT_PROBE_STRETCH = 205,
    HINT_PROBE_POSITION = 207,
    HINT_PROBE_COUNT = 208,
    HINT_PROBE_DISPLAY_IMAGE = 209,
    HINT_PROBE_FLOW = 210,
    HINT_PROBE_DISPLAY = 211,
    HINT_PROBE_LAGS = 212,
    HINT_PROBE_ENABLED = 213,
    HINT_PROBE_COLOUR = 214,
    HINT_PROBE_DRAG_ENDED = 215,
    HINT_PROBE_AIR = 216,
    HINT_DISPLAY_ATTRIBUTES = 199,
};

namespace qrv::library {
// The user level the editors show their fields for (0 Basic, 1 Advanced,
// 2 Professional); the application installs its own. Without one: 2.
void SetUserLevelSource(std::function<int()> source);
int UserLevel();
}  // namespace qrv::library

class CViewProbesDir : public CViewDirectoryTree {
    Q_OBJECT

public:
    explicit CViewProbesDir(const ViewContext& context, QWidget* parent = nullptr);
    // The dew-point variant presets a new layout with its fixed channels.
    void InitNewDocument(CSrcDoc& document) override;

protected:
    void GetLibraryFolder(QString& folder, QString& extension) const override;
};

// The presets of a new layout of the dew-point variant.
void PresetDewPointLayout(CProbeDocument& layout);

class CProbePropertyInfoPage;

class CModelessProbePropSheet : public CModelessPropertySheet {
    Q_OBJECT

public:
    CModelessProbePropSheet(CSrcDoc* document, std::function<void(const UpdateHint&)> notify,
                            QWidget* parent = nullptr);
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override;

private:
    CProbePropertyInfoPage* m_info;
};

class CViewProbeSetup : public CSheetView {
    Q_OBJECT

public:
    explicit CViewProbeSetup(const ViewContext& context, QWidget* parent = nullptr);

protected:
    CSubDocument* SheetDocument() const override;
};

// The probe Details page, also placed in the profile sheet (help id given).
class CProbePropertyInfoPage : public CPropertyPage {
    Q_OBJECT

public:
    CProbePropertyInfoPage(std::function<CProbeDocument*()> source, std::function<void(const UpdateHint&)> notify,
                           int helpId, QWidget* parent = nullptr);
    void SetDocument(CSubDocument* document) override;
    // Reloads probe p's position (and lag) when it is the one shown.
    void RefreshProbe(int probe);
    void ShowProbe();
    int GetHelpId() const { return m_helpId; }

private:
    CProbeDocument* current() const;
    void positionChanged();
    void pickColour();

    std::function<CProbeDocument*()> m_source;
    std::function<void(const UpdateHint&)> m_notify;
    int m_helpId;
    CProbeDocument* m_pDoc = nullptr;
    CProbeDocument* m_loading = nullptr;
    bool m_quiet = false;
    qrv::ui::CSpinEdit* m_probe;
    QLineEdit* m_name;
    CColourButton* m_colour;
    QLabel* m_unit;
    qrv::ui::CLengthEdit* m_x;
    qrv::ui::CLengthEdit* m_y;
    qrv::ui::CLengthEdit* m_lag;
    QLabel* m_positionLabel;
    QLabel* m_lagLabel;
    QLabel* m_enabledLabel;
    QGroupBox* m_group;
    QCheckBox* m_air;
    QCheckBox* m_enabled;
};
