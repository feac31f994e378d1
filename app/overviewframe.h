// Small floating tool windows of the main frame that each show one view of
// the current document: the graphical overview and the probe layout picture.
// The main frame creates them on first use and shows or hides them
// afterwards; each keeps its place on screen from one run to the next and
// tells the main frame when it closes.
#pragma once

#include "ui/controls/panestatusbar.h"
#include "ui/controls/view.h"

#include <QPointer>
#include <QWidget>

#include <string>

class CMainFrame;
class QAction;
class QMenu;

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
    // Where the window opens before it has a stored placement, below the
    // main window's top right corner; each kind in a place of its own.
    virtual QPoint FirstPlace(const QRect& mainWindow) const { return mainWindow.topRight() - QPoint(220, -60); }

    // While a menu of this window is open, the message pane (id 0) of the
    // view's status bar spans the bar (width 16384, no border) and shows the
    // menu's prompts; when the menu closes the pane is as it was.
    bool IsPromptPaneWidened() const { return m_SavedPane.width >= 0; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    CMainFrame* m_pOwner;

private:
    void OnMenuShown(QMenu* menu);
    void OnMenuHidden(QMenu* menu);
    void ShowMenuPrompt(QAction* action);

    bool m_bHasView = false;
    bool m_bPlacementSaved = false;
    QPointer<CView> m_pView;
    // The message pane as it was before a menu opened; width -1: nothing
    // saved.
    struct SavedPane {
        int width = -1;
        bool border = true;
        QString text;
        int index = 0;
    } m_SavedPane;
    // The menu that widened the pane (its own sub-menus come and go).
    unsigned m_nSavedStyle = 0;
    QPointer<QMenu> m_pMenu;
    bool m_bMenuOpen = false;
};

class CProbeLayoutFrame : public COverviewFrame {
    Q_OBJECT
public:
    using COverviewFrame::COverviewFrame;
    // Shows the probe image view of the current document.
    bool Create(const QString& title, int extraStyle, QWidget* parent);
    std::string GetPlacementName() const override { return "Probe Layout"; }
    // Below the overview's first place, so that neither hides the other.
    QPoint FirstPlace(const QRect& mainWindow) const override
    {
        return COverviewFrame::FirstPlace(mainWindow) + QPoint(0, 240);
    }
};
