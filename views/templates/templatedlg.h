// The "Template" dialog: takes a template file and copies all of it, or the
// parts the user ticks, into the open profile.
#pragma once

#include <QDialog>

#include <functional>

class CProfileDocument;
class CSrcDoc;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// The parts the dialog offers, in its list's order, with their flag bits.
struct TemplatePart {
    int bit;
    int textId;
    const char* text;
};
extern const TemplatePart kTemplateParts[5];

class CDlgProfileTemplate : public QDialog {
    Q_OBJECT

public:
    explicit CDlgProfileTemplate(QWidget* parent = nullptr);

    // Before the dialog runs: the path and the flags (-1 everything).
    void Init(const QString& path, int flags);
    // After OK: the path and the flags of the parts to copy. "Specify
    // details" gives the ticked bits only, even with every entry ticked: the
    // overlay lists and scripts the list does not show are copied with
    // "Copy all details" alone.
    QString GetPath() const { return m_strPath; }
    int GetFlags() const { return m_nFlags; }

    void accept() override;
    // Opens the file dialog for the template; false when cancelled.
    bool Attach();

    QLineEdit* PathEdit() const { return m_path; }
    QPushButton* AttachButton() const { return m_attach; }
    QRadioButton* CopyAllButton() const { return m_copyAll; }
    QRadioButton* SpecifyButton() const { return m_specify; }
    QListWidget* PartList() const { return m_list; }

private:
    void radioChanged();

    QLineEdit* m_path;
    QPushButton* m_attach;
    QRadioButton* m_copyAll;
    QRadioButton* m_specify;
    QListWidget* m_list;
    QString m_strPath;
    int m_nFlags = -1;
};

// Runs the dialog for the profile of `document` and applies its choice
// (hint 320 to every view, the flags kept in "Template"/"flag"); true on OK.
bool ChooseProfileTemplate(CProfileDocument& profile, CSrcDoc* document, QWidget* parent);
// How the dialog is run: by default modally; tests fill and confirm it.
using TemplateDialogRunner = std::function<int(CDlgProfileTemplate&)>;
void SetTemplateDialogRunner(TemplateDialogRunner runner);
