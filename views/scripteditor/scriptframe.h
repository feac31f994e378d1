// The two floating frames of the script editor: the script frame with the
// editor view, its script bar (script choice, Execute, help), the format
// bar (font face, size, tab size, Color), two standard bars and a status
// bar; and the output frame with the read-only output view. Both are tool
// windows of the main window, created once and then shown and hidden; each
// keeps its placement under its settings name.
#pragma once

#include "platform/cmd/cmdtarget.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/viewcontext.h"

#include <QComboBox>
#include <QMainWindow>
#include <QPointer>

#include <map>
#include <string>

class CPaneStatusBar;
class QTimer;

namespace qrv::scripteditor {

class CScriptViewBase;
class CScriptEditView;
class CScriptOutputView;
class CScriptFrame;

// A combo box of the format and script bars: Tab, Esc, Enter and Up/Down
// behave as the bar's boxes do; losing the focus or closing the list calls
// `committed`.
class CFontBarComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CFontBarComboBox(QWidget* parent, bool editable, int textLimit);
    // The selected item's text, else the edit text.
    QString GetTheText() const;
    // Selects the first item equal to (exact) or starting with (case
    // ignored) the text; else clears the selection and shows the text.
    void SetTheText(const QString& text, bool exact);
    void showPopup() override;
signals:
    void committed();
    void escaped();
    void aboutToDropDown();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hidePopup() override;
};

// The format bar: face, size (twips) and tab size of the editor view.
class CFontToolBar : public CQR_ToolBar {
    Q_OBJECT
public:
    explicit CFontToolBar(CScriptFrame* frame);
    CFontBarComboBox* FontNameBox() const { return m_pName; }
    CFontBarComboBox* SizeBox() const { return m_pSize; }
    CFontBarComboBox* TabBox() const { return m_pTab; }
    // Shows the view's values unless a box has the focus.
    void OnUpdateCmdUI();
    void SyncToView();
    void OnFontNameKillFocus();
    void OnFontSizeKillFocus();
    void OnTabSizeKillFocus();
    void OnSizeDropDown();
    // The size box in twips (as last shown).
    int LastTwips() const { return m_nLastTwips; }
    void SetTwipSize(int twips);

    // Messages (1122, 1123) go to the user; tests replace this.
    static void SetMessageHandler(std::function<void(QWidget*, int id, const QString&)> handler);

private:
    CScriptViewBase* view() const;
    void fillSizes(const QString& face);
    void message(int id);
    CScriptFrame* m_pFrame;
    CFontBarComboBox* m_pName;
    CFontBarComboBox* m_pSize;
    CFontBarComboBox* m_pTab;
    int m_nLastTwips = -1;
};

class CScriptFrame : public QMainWindow, public qrv::cmd::CmdTarget {
    Q_OBJECT
public:
    CScriptFrame(const ViewContext& context, QWidget* parent);
    ~CScriptFrame() override;

    // Sets the title, creates the view, the bars and the status bar and
    // restores the placement.
    virtual bool Create(const QString& title);
    virtual std::string GetSettingsName() const { return "Script Editor"; }

    CScriptViewBase* GetActiveView() const;
    CScriptEditView* GetEditView() const;
    CScriptOutputView* GetOutputView() const;
    CFontToolBar* FontBar() const { return m_pFontBar; }
    CFontBarComboBox* ScriptNameBox() const { return m_pScriptName; }
    CPaneStatusBar* StatusBar() const { return m_pStatusBar; }
    QAction* Action(int id) const;

    void AppendOutputText(const std::string& text);
    void AppendOutputChar(char c);
    void ClearOutput();

    // Runs a command through the frame's chain (view, document, frame).
    void ExecuteCommand(int id);
    // The state of the bars' buttons and panes.
    void UpdateCommandUI();

    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;

protected:
    virtual CScriptViewBase* CreateView();
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuFor(QWidget* editor, int subMenu);
    void createStandardBars();
    void createStatusBar();
    void bindAccelerators();
    QAction* commandAction(int id);

    ViewContext m_Context;
    QPointer<CScriptViewBase> m_pView;
    CFontToolBar* m_pFontBar = nullptr;
    CQR_ToolBar* m_pScriptBar = nullptr;
    CFontBarComboBox* m_pScriptName = nullptr;
    CPaneStatusBar* m_pStatusBar = nullptr;
    QTimer* m_pIdle = nullptr;
    std::map<int, QAction*> m_Actions;
    bool m_bPlacementRestored = false;
};

class COutputFrame : public CScriptFrame {
    Q_OBJECT
public:
    using CScriptFrame::CScriptFrame;
    bool Create(const QString& title) override;
    std::string GetSettingsName() const override { return "Output Editor"; }

protected:
    CScriptViewBase* CreateView() override;
};

}  // namespace qrv::scripteditor
