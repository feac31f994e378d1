// The list pages of the profile sheet: "Data " (every reading), "Events"
// (the run's events) and "Limits" (the logger's alarm limits per probe).
#pragma once

#include "views/pages/profilepage.h"

#include <vector>

class CHeaderListWnd;
class CHeaderListWnd2;
class CHeaderListWndBase;
class CLimitsListCtrl;

class CProfileDataPage : public CProfilePage {
    Q_OBJECT

public:
    explicit CProfileDataPage(QWidget* parent = nullptr);
    void SetProfile(CProfileDocument* profile) override;
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override;
    void OnKillActive() override;
    CHeaderListWnd2* GetList() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CHeaderListWnd2* m_list;
};

class CProfileAlarmsPage : public CProfilePage {
    Q_OBJECT

public:
    explicit CProfileAlarmsPage(QWidget* parent = nullptr);
    void SetProfile(CProfileDocument* profile) override;
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override;
    void OnKillActive() override;
    CHeaderListWnd* GetList() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CHeaderListWnd* m_list;
};

class CProfileLimitsPage : public CProfilePage {
    Q_OBJECT

public:
    explicit CProfileLimitsPage(QWidget* parent = nullptr);
    void HandOver(CProfileDocument* profile) override { SetDocument(profile, true); }
    void SetProfile(CProfileDocument* profile) override { SetDocument(profile, false); }
    void SetDocument(CProfileDocument* profile, bool rereadUnit);
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override;
    void UpdateProbeState(int probe);
    void ToggleLimitDisplay(int row);
    CLimitsListCtrl* GetList() const { return m_list; }
    // The text of a limit value: empty for 0, "------" when not enabled.
    QString FormatLimit(bool enabled, uint32_t value) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The probe's limit: the last record of the probe, or for the last probe
    // one made from the profile's Delta-T values; false without one.
    struct Limit {
        uint32_t low = 0, high = 0;
        bool enabled = false, shown = false;
    };
    bool findLimit(int probe, Limit& limit) const;
    bool isHidden(int probe) const;

    CLimitsListCtrl* m_list;
    int m_nTemperatureUnit = 0;
    std::vector<int32_t> m_hiddenProbes;
    std::vector<int> m_probeToRow, m_rowToProbe;
};
