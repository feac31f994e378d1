// The "Results" page of the profile sheet: the profile's results table on
// screen, where the user adds, edits, deletes and moves result columns,
// renames probes, changes their colours and switches them on and off.
#pragma once

#include "views/pages/profilepage.h"

#include <string>
#include <vector>

class CProbeDocument;
class CProfileResults;
class CResultColumn;
class CResultsListCtrl;

class CProfileResultsPage : public CProfilePage {
    Q_OBJECT

public:
    enum FillMode { kBuild, kRefreshAll, kRefreshCurrent };

    explicit CProfileResultsPage(QWidget* parent = nullptr);

    void HandOver(CProfileDocument* profile) override { SetDocument(profile, true); }
    void SetProfile(CProfileDocument* profile) override { SetDocument(profile, false); }
    void SetDocument(CProfileDocument* profile, bool rereadUnit);
    void Refresh(CProfileDocument* profile);
    // zoom: start and end in seconds (null: keep the current zoom range).
    void SetZoomAndRefresh(const float* zoom);
    void SetTemperatureUnit(int unit);
    int GetTemperatureUnit() const { return m_nTemperatureUnit; }
    void UpdateProbeState(int probe);
    void SaveHeaderLayout();
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override;
    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;

    CResultsListCtrl* GetList() const { return m_list; }
    int RowOfProbe(int probe) const;

    // Commands.
    void OnNewColumn();
    void OnEditColumn();
    void OnDeleteColumn();
    bool SwapColumns(int a, int b);
    void OnGeneralMove();
    void OnSelectProbeColour();
    void ToggleProbe(int row);

protected:
    // Runs the column dialog; true on OK (the column was stored).
    virtual bool RunColumnDialog(bool isNew, int column);
    // Runs the colour dialog: true on OK with the chosen colour.
    virtual bool PickColour(uint32_t current, uint32_t automatic, uint32_t& chosen);
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildColumns();
    void fillValues(FillMode mode);
    void fillPeakDifference(CProfileResults& engine, const std::vector<int>& columns, FillMode mode);
    int columnCount();
    void rebuild() { SetDocument(m_pProfile, false); }
    // Whether a growing profile has a probe the rows do not show yet that
    // has readings among the samples added since the rows were last checked,
    // or probes were added or removed.
    bool probesGainedReadings();
    bool isHidden(int probe) const;
    // The probe of a row and the profile's probe layout (null: none).
    CProbeDocument* probeOfRow(int row, int& probe) const;
    void addColourPrefix(const CResultColumn& column, std::string& text) const;

    CResultsListCtrl* m_list;
    int m_nTableIndex = 0;
    int m_nTemperatureUnit = 0;
    std::vector<int32_t> m_hiddenProbes;
    std::vector<int> m_probeToRow;
    std::vector<int> m_rowToProbe;
    int m_nFirstProbe = -1;
    int m_nLastProbe = -1;
    int32_t m_nSamplesChecked = 0;  // samples the rows were chosen over
};
