// Small floating tool windows of the main frame that each show one view of
// the current document: the graphical overview and the probe layout picture.
// The main frame creates them on first use and shows or hides them
// afterwards; each keeps its place on screen from one run to the next and
// tells the main frame when it closes.
#pragma once

#include "ui/controls/view.h"

#include <QPointer>
#include <QWidget>

#include <string>

class CMainFrame;

class COverviewFrame : public QWidget {
    Q_OBJECT
public:
    // The frame reaches the main frame's document, router and OnChildClosed.
    explicit COverviewFrame(CMainFrame* owner);
    ~COverviewFrame() override;

    // A tool window beside the main window, 200 x 200 until the stored
    // placement moves it; then the title.
    bool Create(const QString& title, int extraStyle, QWidget* parent);
    // Shows a view of the class (nothing when the active view already is
    // one); the document stays open when a view is replaced.
    void SetView(const std::string& viewClass);
    bool HasView() const { return m_bHasView && m_pView; }
    CView* GetActiveView() const { return m_pView; }
    // The name under which the placement is stored.
    virtual std::string GetPlacementName() const { return "Overview"; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    CMainFrame* m_pOwner;

private:
    bool m_bHasView = false;
    bool m_bPlacementSaved = false;
    QPointer<CView> m_pView;
};

class CProbeLayoutFrame : public COverviewFrame {
    Q_OBJECT
public:
    using COverviewFrame::COverviewFrame;
    // Shows the probe image view of the current document.
    bool Create(const QString& title, int extraStyle, QWidget* parent);
    std::string GetPlacementName() const override { return "Probe Layout"; }
};
