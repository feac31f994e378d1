// "Import RiloSoft/Brenix Version 2": reads the older PC software's Access
// database (read-only) and writes one profile per batch into the target
// folder and one paint type per paint type into the paint-type library.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qrv::ui {
class CPathStatic;
}

class CDlgImportRiloSoft : public QDialog {
public:
    enum ControlId {
        IDC_SOURCE = 1302,
        IDC_BROWSE_SOURCE = 1002,
        IDC_PAINT_TYPES = 1303,
        IDC_BATCHES = 1304,
        IDC_TARGET_LABEL = 1308,
        IDC_TARGET = 1305,
        IDC_BROWSE_TARGET = 1003,
        IDC_TEMPLATE_LABEL = 1307,
        IDC_TEMPLATE = 1306,
        IDC_BROWSE_TEMPLATE = 1004,
        IDC_PROGRESS = 1320,
    };
    static constexpr int kDialogTemplate = 253;

    // userLevel: 0 Basic hides the template row.
    explicit CDlgImportRiloSoft(int userLevel, QWidget* parent = nullptr);

    qrv::ui::CPathStatic* SourceStatic() const { return m_source; }
    qrv::ui::CPathStatic* TargetStatic() const { return m_target; }
    qrv::ui::CPathStatic* TemplateStatic() const { return m_template; }
    QCheckBox* PaintTypesCheck() const { return m_paintTypes; }
    QCheckBox* BatchesCheck() const { return m_batches; }
    QPushButton* OkButton() const { return m_ok; }
    QLabel* ProgressLabel() const { return m_progress; }

    // OK: a missing or damaged database is reported and the dialog stays;
    // otherwise the import runs, says which files it wrote, replaced and
    // kept, and the dialog closes.
    void OnOK();
    void OnBrowseSource();
    void OnBrowseTarget();
    void OnBrowseTemplate();
    void UpdateControls();

private:
    qrv::ui::CPathStatic* m_source = nullptr;
    qrv::ui::CPathStatic* m_target = nullptr;
    qrv::ui::CPathStatic* m_template = nullptr;
    QCheckBox* m_paintTypes = nullptr;
    QCheckBox* m_batches = nullptr;
    QLabel* m_targetLabel = nullptr;
    QLabel* m_templateLabel = nullptr;
    QPushButton* m_browseTarget = nullptr;
    QPushButton* m_browseTemplate = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_progress = nullptr;
};
