// The "Profile Export" dialog: where the exported text file was written, as
// a link that opens the file (a beep when it cannot be opened). And the
// profile command dialogs of this folder as the document's user interface.
#pragma once

#include "data/srcdoc.h"

#include <QDialog>
#include <QString>

class QLabel;

enum : int { IDD_EXPORT_DONE = 8630, IDC_EXPORT_LINK = 1321 };

class CExportDoneDialog : public QDialog {
public:
    explicit CExportDoneDialog(const QString& path, QWidget* parent = nullptr);
    QLabel* Link() const { return m_pLink; }
    // Opens the written file through the desktop; beeps when that fails.
    bool OpenLink();

private:
    QString m_strPath;
    QLabel* m_pLink = nullptr;
};

// The save-as dialog of bands and curves and the export dialog for the
// document's profile commands; the other dialogs stay with their own folders.
class CProfileCommandDialogs : public IProfileCommandUi {
public:
    explicit CProfileCommandDialogs(QWidget* parent = nullptr) : m_pParent(parent) {}
    bool RunSaveAsCurveDialog(int mode, CProfileDocument& profile, CurveSaveOptions& options) override;
    void ShowExportDone(const std::string& path) override;

private:
    QWidget* m_pParent;
};
