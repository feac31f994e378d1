// The profiles mode's right-hand data view and its modeless profile sheet:
// results, readings, events, notes, details, oven start, limits, probe
// positions and the 2-D overlay of the open profile. Only the active page holds the profile; a page reloads it
// from the document each time it becomes active; hints reach the active
// page through the sheet's dispatch.
#pragma once

#include "library/probesetup.h"
#include "ui/controls/propertysheet.h"
#include "ui/controls/view.h"

#include <QPointer>

#include <array>

class CProfileDocument;
class CProfilePage;
class CTemplateOveralPage;
class QScrollArea;

// The probe layout editor's Details page in the profile sheet ("Probe
// Position"): it edits the probe layout the open profile holds.
class CProfileProbePositionPage : public CProbePropertyInfoPage {
    Q_OBJECT

public:
    explicit CProfileProbePositionPage(CSrcDoc* document, QWidget* parent = nullptr);
    // A profile is shown through its probe layout.
    void SetDocument(CSubDocument* document) override;
    CSrcDoc* GetSourceDocument() const { return m_pSource; }

private:
    CSrcDoc* m_pSource;
};

class CModelessProfileSheet : public CModelessPropertySheet {
    Q_OBJECT

public:
    // Page numbers for dispatch.
    enum Page : int {
        kResults = 0,
        kData = 1,
        kEvents = 2,
        kDetails = 3,
        kNotes = 4,
        kOvenStart = 5,
        kOverlay = 6,
        kProbePosition = 7,
        kLimits = 8,
        kPageCount = 9,
    };

    // Adds the pages the user level and the product's features allow.
    explicit CModelessProfileSheet(CSrcDoc* document, QWidget* parent = nullptr);

    // Keeps the profile and hands it to the active page only.
    void SetPageDocument(CProfileDocument* profile);
    CProfileDocument* GetPageDocument() const { return m_pProfile; }
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override;
    // The index among the added pages of page `number`; -1 when absent.
    int FindPageIndex(int number) const;
    // The number of the active page (0 when it is none of the nine).
    int GetActivePageIndex() const;
    CPropertyPage* GetNumberedPage(int number) const
    {
        return number >= 0 && number < kPageCount ? m_pages[size_t(number)] : nullptr;
    }
    void SetTabTitles();
    // The help context of a page of the sheet (0 for none).
    static int HelpContextOf(const CPropertyPage* page);

private:
    void addNumbered(int number, CPropertyPage* page);
    void activated(int index);

    CSrcDoc* m_pDocument;
    CProfileDocument* m_pProfile = nullptr;
    std::array<CPropertyPage*, kPageCount> m_pages{};
    int m_nPreviousIndex = -1;
};

class CProfileDataView : public CView {
    Q_OBJECT

public:
    explicit CProfileDataView(const ViewContext& context, QWidget* parent = nullptr);

    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;
    void OnInitialUpdate() override;
    // The profile is about to go: no page keeps it.
    void OnSubDocumentClosing() override;
    // Enables the sheet when the document holds a document; the document or null.
    CSrcDoc* EnableSheet();
    CModelessProfileSheet* GetSheet() const { return m_sheet; }

protected:
    qrv::cmd::CmdTarget* GetCommandChild() const override { return m_sheet; }
    void focusInEvent(QFocusEvent* event) override;
    // A new language: the sheet built afresh in it, on the page that was active.
    void changeEvent(QEvent* event) override;

private:
    void placeSheet();

    QPointer<CModelessProfileSheet> m_sheet;
    QScrollArea* m_area = nullptr;
};
