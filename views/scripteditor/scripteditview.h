// The script editor view, in which the VBScript scripts of the open
// template or profile are written, and the read-only output view. Both hold
// a CScriptTextView; the editor colours VBScript with the 18 colour entries
// of the settings ("ColourIds"), loads and stores the template's scripts
// and runs the edited text on the open profile.
#pragma once

#include "platform/base/types.h"
#include "ui/controls/view.h"
#include "views/print/printjob.h"
#include "views/scripteditor/scriptsyntax.h"

#include <Qsci/qscilexercustom.h>

#include <QFont>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <string>

class CScriptTextView;
class CTemplateDocument;

namespace qrv::scripteditor {

// Command ids of the script editor and its frames.
enum : int {
    ID_SCRIPT_COLOR = 32900,
    ID_SCRIPT_BUILD = 32911,
    ID_SCRIPT_EXECUTE = 32912,
    ID_SCRIPT_NAME = 32913,
    ID_FUNCTION_HELP = 33059,
    ID_KEYWORD_HELP = 33058,
    ID_CODE_ASSIST = 33057,
    ID_MATCH_BRACE = 33055,
    ID_MATCH_BRACE2 = 33056,
    ID_FIND_SELECTED = 32921,
    ID_EDIT_CLEAR_ALL = 32928,
    ID_EDIT_DELETE_TEXT = 32857,
    ID_EDIT_DELETE_BACK = 37001,
    ID_EDIT_TAB = 37003,
    ID_EDIT_UNTAB = 37004,
    ID_EDIT_OVERWRITE = 37005,
    ID_BOOKMARK_TOGGLE0 = 37200,
    ID_BOOKMARK_GOTO0 = 37210,
    ID_BOOKMARK_CLEAR_ALL = 37220,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_REPEAT = 57640,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_PAGE_SETUP = 32886,
};

// Where output text goes (the main frame's output windows); set by the
// application.
void SetOutputHandler(std::function<void(const std::string&)> handler);
void AppendOutput(const std::string& text);

// The colouring of VBScript for the editor: ParseLine over each line, the
// state a line leaves kept as the line's state.
class CScriptLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit CScriptLexer(QObject* parent);
    const char* language() const override { return "VBScript"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;
};

// The editor's base font from "Script Editor" / "Font" and "Font Size"
// (tenths of a point).
QFont ScriptEditorFont();
// The font's size in tenths of a point.
int FontTenths(const QFont& font);
void StoreScriptEditorFont(const QFont& font);

// Shared by the two views: a text view filling the view, commands of the
// editing kit and the additions.
class CScriptViewBase : public CView {
    Q_OBJECT
public:
    explicit CScriptViewBase(const ViewContext& context, QWidget* parent = nullptr);
    CScriptTextView* TextView() const { return m_pEdit; }
    // Whether the view and its frame window are active (the inactive look
    // otherwise). The frame counts as active while the main window it belongs
    // to or another of that window's tool windows is.
    bool IsViewActive() const;
    // The base font and tab size, as the format tool bar changes them.
    const QFont& BaseFont() const { return m_BaseFont; }
    virtual void SetBaseFont(const QFont& font);
    int TabSize() const;
    void SetTabSize(int n);
    virtual void ApplyColours() = 0;

    // Printing: what is printed, the settings class of its margins.
    virtual const char* PrintClass() const = 0;
    virtual QString PrintHeader() const = 0;
    std::unique_ptr<qrv::print::IPrintable> MakePrintable() const;
    // Prints (with the print dialog unless `direct`); false when nothing was printed.
    bool Print(bool direct);
    void PrintPreview();

protected:
    virtual bool PrintColours(std::vector<Colour>& palette) const { return false; }
    bool OnCommand(int id, qrv::cmd::CmdMsg& msg) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Draws the view again when the active window changed its look.
    void activationChanged();
    CScriptTextView* m_pEdit;
    QFont m_BaseFont;
    QPointer<QWidget> m_pWatchedWindow;
    int m_nDrawnActive = -1;  // the look last drawn: 1 active, 0 inactive
};

class CScriptEditView : public CScriptViewBase {
    Q_OBJECT
public:
    struct ColourEntry {
        Colour colour = 0;
        bool bold = false;
        bool italic = false;
    };

    explicit CScriptEditView(const ViewContext& context, QWidget* parent = nullptr);
    ~CScriptEditView() override;

    void OnInitialUpdate() override;
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;
    void OnSubDocumentClosing() override;

    void LoadColours();
    // The colour of an index as drawn now (the inactive look while another
    // window is active).
    Colour GetColor(int index) const;
    bool GetBold(int index) const;
    bool GetItalic(int index) const;
    const ColourEntry& Entry(int index) const { return m_Entries[size_t(index)]; }
    void ApplyColours() override;
    void SetBaseFont(const QFont& font) override;
    const char* PrintClass() const override { return "CScriptEditView"; }
    QString PrintHeader() const override;

    int GetCurrentScript() const { return m_nCurrentScript; }
    void SelectScript(int n);
    // The edited text becomes script n of the template; true when it stored.
    bool StoreScript(int n);
    void OnExecute();

    // The new-script text for script n with the date given.
    static std::string NewScriptText(int n, const QString& longDate);
    // The file name of script n ("File Open.script").
    static QString ScriptFileName(int n);

protected:
    bool OnCommand(int id, qrv::cmd::CmdMsg& msg) override;
    bool PrintColours(std::vector<Colour>& palette) const override;

private:
    void showScript(int n);
    void OnColor();
    std::array<ColourEntry, kColourCount> m_Entries{};
    int m_nCurrentScript = -1;
    // The template whose script the buffer shows, only to compare with the
    // document's template on hints 1 and 2 (never used to reach it).
    const void* m_pShownTemplate = nullptr;
    CScriptLexer* m_pLexer;
};

class CScriptOutputView : public CScriptViewBase {
    Q_OBJECT
public:
    explicit CScriptOutputView(const ViewContext& context, QWidget* parent = nullptr);
    void OnInitialUpdate() override;
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;
    void AppendText(const std::string& text);
    void AppendChar(char c);
    void Clear();
    std::string Text() const;
    void ApplyColours() override;
    const char* PrintClass() const override { return "CScriptOutputView"; }
    QString PrintHeader() const override;

protected:
    bool OnCommand(int id, qrv::cmd::CmdMsg& msg) override;
};

}  // namespace qrv::scripteditor
