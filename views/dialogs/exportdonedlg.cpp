#include "views/dialogs/exportdonedlg.h"

#include "ui/controls/uitexts.h"
#include "views/dialogs/savecurvedlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString dialogText(int control, const char* english)
{
    return qrv::ui::DialogText(IDD_EXPORT_DONE, control, english);
}

}  // namespace

CExportDoneDialog::CExportDoneDialog(const QString& path, QWidget* parent) : QDialog(parent), m_strPath(path)
{
    setWindowTitle(dialogText(0, "Profile Export"));
    auto* text = new QLabel(dialogText(65535, "Successfully exported file to:"), this);
    // The path shortened in the middle, whole in its tool tip.
    auto* link = new qrv::ui::CPathStatic(this);
    link->setObjectName(QString::number(IDC_EXPORT_LINK));
    link->setMinimumWidth(360);
    link->SetLink(true);
    link->SetText(path);
    m_pLink = link;
    connect(m_pLink, &QLabel::linkActivated, this, [this] { OpenLink(); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(dialogText(1, "OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_pLink);
    layout->addWidget(buttons);
}

bool CExportDoneDialog::OpenLink()
{
    const bool ok = QFileInfo::exists(m_strPath) && QDesktopServices::openUrl(QUrl::fromLocalFile(m_strPath));
    if (!ok)
        QApplication::beep();
    return ok;
}

bool CProfileCommandDialogs::RunSaveAsCurveDialog(int mode, CProfileDocument& profile, CurveSaveOptions& options)
{
    return ::RunSaveAsCurveDialog(mode, profile, options, m_pParent);
}

void CProfileCommandDialogs::ShowExportDone(const std::string& path)
{
    CExportDoneDialog dialog(QString::fromStdString(path), m_pParent);
    dialog.exec();
}
