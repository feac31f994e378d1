// The text view of the script editor and of the output window: a
// QScintilla editor with the additions both windows share: code assist
// (pick lists of parameter values, functions and keywords under the caret),
// deleting, finding the selected text, bracket matching, clearing the whole
// text, numbered bookmarks, and find and replace.
#pragma once

#include "views/scripteditor/codeassist.h"

#include <Qsci/qsciscintilla.h>

#include <QFrame>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;

// What the editor needs of the application: the program folder (ending with
// a separator) where the code-assist files lie, the user-interface language
// id, and the product's copyright text for the print footer. The application
// sets it at start; by default the folder of the executable and English.
struct ScriptEditorEnvironment {
    std::string programFolder;
    unsigned languageId = 0x409;
    std::string copyright;
};
void SetScriptEditorEnvironment(const ScriptEditorEnvironment& environment);
ScriptEditorEnvironment GetScriptEditorEnvironment();

// The pop-up list of code assist: each item shows its text up to the first
// "!"; the character after it marks the kind (K keyword, F function; C is
// shown with its text in tool-tip colours). A strip below shows the selected
// item's description. It never takes the keyboard focus: the view routes its
// keys (see CScriptTextView::keyPressEvent).
class CCompletionList : public QFrame {
    Q_OBJECT
public:
    explicit CCompletionList(const std::vector<std::string>& items, QWidget* owner);
    int CurrentRow() const;
    void SetCurrentRow(int row);
    int Count() const;
    QListWidget* List() const { return m_pList; }
signals:
    void chosen(int index);

private:
    void showDescription(int row);
    std::vector<std::string> m_Items;
    QListWidget* m_pList;
    QLabel* m_pStrip;
};

class CScriptTextView : public QsciScintilla {
    Q_OBJECT
public:
    explicit CScriptTextView(QWidget* parent = nullptr);
    ~CScriptTextView() override;

    // --- Buffer ----------------------------------------------------------------
    // The whole text with CR LF line ends; empty for a single empty line.
    std::string GetWholeText() const;
    // Replaces the text (pieces between CR LF pairs are lines); clears undo
    // and the modified mark.
    void LoadFromString(const std::string& text);
    // Appends text at the end, with the read-only state lifted.
    void AppendText(const std::string& text);

    // --- Commands of the additions ----------------------------------------------
    // Flags 1 parameter values, 2 function list, 4 keyword list (each later
    // kind only when the earlier gave nothing).
    void ShowCodeAssist(int flags);
    void ShowCompletionList();
    void OnCompletionChosen(int index);
    void CloseCompletionList();
    bool IsCompletionListShown() const { return m_pList != nullptr; }
    CCompletionList* CompletionList() const { return m_pList; }
    const std::vector<std::string>& CompletionItems() const { return m_Items; }

    void OnDeleteText();
    void OnFindSelected();
    void OnMatchBracket();
    void OnClearAll();
    // Whether the text is anything but a single empty line.
    bool HasText() const;

    // Find and replace (the last search is shared by Find, Find Again and
    // Find Selected).
    void OnEditFind();
    void OnEditReplace();
    void OnEditRepeat();
    bool FindText(const QString& text, bool matchCase, bool wholeWord, bool wrap);
    const QString& LastSearchText() const { return m_strLastSearch; }
    bool LastMatchCase() const { return m_bMatchCase; }
    bool LastWholeWord() const { return m_bWholeWord; }
    void SetSearchOptions(const QString& text, bool matchCase, bool wholeWord);

    // Bookmarks 0 to 9.
    void ToggleBookmark(int n);
    void GoToBookmark(int n);
    void ClearBookmarks();
    int BookmarkLine(int n) const;

    CCodeAssistDefs& CodeAssist() { return m_Defs; }

    // The current line and column (from 1) for the status bar.
    void GetCaretLineColumn(int& line, int& column) const;

    // Messages (not found) go to the user; tests replace this.
    static void SetMessageHandler(std::function<void(QWidget*, const QString&)> handler);

signals:
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::string lineBytes(int line) const;
    int currentPos() const;
    void showMessage(const QString& text);

    CCodeAssistDefs m_Defs;
    std::vector<std::string> m_Items;
    QPointer<CCompletionList> m_pList;
    QString m_strLastSearch;
    bool m_bMatchCase = false;
    bool m_bWholeWord = false;
};
