// Find and Replace of the script editor: the text sought, match case and
// whole word, and in the Replace form the replacement with Replace and
// Replace All. Its choices become the view's last search.
#pragma once

#include <QDialog>

class CScriptTextView;
class QCheckBox;
class QLineEdit;

class CFindReplaceDlg : public QDialog {
    Q_OBJECT
public:
    CFindReplaceDlg(CScriptTextView* view, bool replace);

    QLineEdit* FindEdit() const { return m_pFind; }
    QLineEdit* ReplaceEdit() const { return m_pReplace; }
    void FindNext();
    void ReplaceOne();
    // The number of replacements.
    int ReplaceAll();

private:
    void remember();
    CScriptTextView* m_pView;
    QLineEdit* m_pFind;
    QLineEdit* m_pReplace = nullptr;
    QCheckBox* m_pMatchCase;
    QCheckBox* m_pWholeWord;
};
