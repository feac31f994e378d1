// The import file dialog of the profiles library: a file-open dialog with the
// name of the profile to be made (proposed from the chosen file, editable)
// and the template to apply, kept in the setting "Import"/"Template".
#pragma once

#include <QFileDialog>

#include <string>

class CUnlistedFiles;
class QLineEdit;
class QPushButton;

namespace qrv::ui {
class CPathStatic;
}

class CImportDlg : public QFileDialog {
public:
    enum ControlId { IDC_NEW_FILE_NAME = 1170, IDC_TEMPLATE_PATH = 1171, IDC_CHOOSE_TEMPLATE = 1169 };
    static constexpr int kDialogTemplate = 8603;

    explicit CImportDlg(QWidget* parent = nullptr);

    // The folder the new profile goes to: a proposed name that is taken there
    // becomes the next free one.
    void SetTargetFolder(const std::string& folder) { m_targetFolder = folder; }

    // Copied from the controls when the user confirms.
    const std::string& GetNewFileName() const { return m_newFileName; }
    const std::string& GetTemplatePath() const { return m_templatePath; }
    std::string GetSourcePath() const;

    // The preview for a selected file (also run on every change of the selection).
    void UpdatePreview(const QString& path);
    // Command 1169: chooses the template in a second file dialog.
    void OnChooseTemplate();

    QLineEdit* NameEdit() const { return m_name; }
    qrv::ui::CPathStatic* TemplateStatic() const { return m_template; }

    void accept() override;
    void done(int result) override;

private:
    QLineEdit* m_name = nullptr;
    qrv::ui::CPathStatic* m_template = nullptr;
    QPushButton* m_choose = nullptr;
    CUnlistedFiles* m_unlisted = nullptr;
    std::string m_targetFolder;
    std::string m_newFileName;
    std::string m_templatePath;
    bool m_settingWritten = false;
};
