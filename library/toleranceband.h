// The tolerance-bands mode and the reference-curves mode: their browsers and
// editors. A band's sheet has a general page (display name, line and
// interior colours, thickness) and, for a band defined by phases, a phases
// page that keeps the corridor continuous: each phase starts where the one
// before it ends. A reference curve has the general page without the
// interior colour; curves are made from profiles, never by New.
#pragma once

#include "data/profilerecords.h"
#include "library/dirtree.h"
#include "library/sheetview.h"

#include <functional>

class CToleranceBandDocument;

enum : int {
    HINT_BAND_PHASES = 330,
    HINT_BAND_PHASE_SHOWN = 331,
};

namespace qrv::band {

using Phases = qrv::CToleranceBandSectionList;

// Start time of phase n: the durations of the phases before it (hundredths).
int32_t PhaseStart(const Phases& phases, int n);
// Sets the lower (upper = false) or upper end value of phase n and the
// matching start value of the phase after it.
void SetPhaseEnd(Phases& phases, int n, bool upper, ReadingWord value);
// Inserts a phase after phase n (at the head when n names none) and gives
// its index: a copy of phase n flat at its end values (phase n no longer
// infinite), else a 60-100 °C phase; named "New", one minute long, shown
// by name, infinite when no phase follows it.
int InsertPhase(Phases& phases, int n);
// Removes phase n; the phase before takes the start values of the phase
// after as its end values. The index to show next (at least 0).
int DeletePhase(Phases& phases, int n);
// The two phases of a new band.
void PresetNewBand(CToleranceBandDocument& band);

}  // namespace qrv::band

class CModelessToleranceBandPropSheet : public CModelessPropertySheet {
    Q_OBJECT

public:
    CModelessToleranceBandPropSheet(CSrcDoc* document, std::function<void(const UpdateHint&)> notify,
                                    QWidget* parent = nullptr);
    // Hands the band to the general page and adds the phases page for a band
    // defined by phases (removes it otherwise).
    void SetBand(CSubDocument* band);
    bool HasPhasesPage() const;

private:
    CSrcDoc* m_pDocument;
    std::function<void(const UpdateHint&)> m_notify;
    CPropertyPage* m_pPhases = nullptr;
};

class CViewToleranceBandSetup : public CSheetView {
    Q_OBJECT

public:
    explicit CViewToleranceBandSetup(const ViewContext& context, QWidget* parent = nullptr);
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;

protected:
    CSubDocument* SheetDocument() const override;
};

class CViewToleranceBandsDir : public CViewDirectoryTree {
    Q_OBJECT

public:
    explicit CViewToleranceBandsDir(const ViewContext& context, QWidget* parent = nullptr);
    void InitNewDocument(CSrcDoc& document) override;

protected:
    void GetLibraryFolder(QString& folder, QString& extension) const override;
};

class CModelessTarvelCurvePropSheet : public CModelessPropertySheet {
    Q_OBJECT

public:
    CModelessTarvelCurvePropSheet(CSrcDoc* document, std::function<void(const UpdateHint&)> notify,
                                  QWidget* parent = nullptr);
};

class CViewTarvelCurveSetup : public CSheetView {
    Q_OBJECT

public:
    explicit CViewTarvelCurveSetup(const ViewContext& context, QWidget* parent = nullptr);
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;

protected:
    CSubDocument* SheetDocument() const override;
};

class CViewTarvelCurvesDir : public CViewDirectoryTree {
    Q_OBJECT

public:
    explicit CViewTarvelCurvesDir(const ViewContext& context, QWidget* parent = nullptr);
    // Curves are made from profiles: New creates nothing.
    bool NewFile() override { return false; }

protected:
    void GetLibraryFolder(QString& folder, QString& extension) const override;
};
