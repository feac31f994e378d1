#include "ui/common/filedialog.h"

#include "ui/controls/uitexts.h"

#include <QDialogButtonBox>
#include <QPushButton>

CFileDialogEx::CFileDialogEx(bool open, const std::string& defaultExt, const std::string& fileName, unsigned flags,
                             const std::string& filter, QWidget* parent)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    m_ofn.defaultExt = defaultExt;
    m_ofn.file = fileName;
    m_ofn.flags = flags;
    m_Filters = qrv::ui::FilterListFromResource(QString::fromStdString(filter));
    if (!m_Filters.isEmpty())
        setNameFilters(m_Filters);
    connect(this, &QFileDialog::currentChanged, this, [this](const QString&) {
        syncFromDialog();
        OnFileNameChange();
    });
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString&) {
        syncFromDialog();
        OnFolderChange();
    });
    connect(this, &QFileDialog::filterSelected, this, [this](const QString&) {
        syncFromDialog();
        OnTypeChange();
    });
}

void CFileDialogEx::syncFromDialog()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty())
        m_ofn.file = files.first().toStdString();
    m_ofn.initialDir = directory().absolutePath().toStdString();
    const int index = int(m_Filters.indexOf(selectedNameFilter()));
    m_ofn.filterIndex = index < 0 ? 0 : index + 1;
}

int CFileDialogEx::DoModal()
{
    if (!m_ofn.defaultExt.empty())
        setDefaultSuffix(QString::fromStdString(m_ofn.defaultExt));
    if (!m_ofn.title.empty())
        setWindowTitle(QString::fromStdString(m_ofn.title));
    if (!m_ofn.initialDir.empty())
        setDirectory(QString::fromStdString(m_ofn.initialDir));
    if (!m_ofn.file.empty())
        selectFile(QString::fromStdString(m_ofn.file));
    if (m_ofn.filterIndex >= 1 && m_ofn.filterIndex <= m_Filters.size())
        selectNameFilter(m_Filters[m_ofn.filterIndex - 1]);
    if (acceptMode() == QFileDialog::AcceptOpen)
        setFileMode((m_ofn.flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                    : (m_ofn.flags & OFN_FILEMUSTEXIST)  ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, !(m_ofn.flags & OFN_OVERWRITEPROMPT));
    setOption(QFileDialog::ReadOnly, false);
    OnInitDone();
    const int result = exec();
    syncFromDialog();
    if (result != QDialog::Accepted)
        return IDCANCEL_DIALOG;
    m_Chosen = selectedFiles();
    if (!m_Chosen.isEmpty())
        m_ofn.file = m_Chosen.first().toStdString();
    return IDOK_DIALOG;
}

void CFileDialogEx::accept()
{
    syncFromDialog();
    if (OnFileNameOK())
        return;
    QFileDialog::accept();
}

CBrowseDirectory::CBrowseDirectory(const std::string& initialFolder, QWidget* parent) : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(qrv::ui::ResourceText(1085, "Modify Location"));
    setLabelText(QFileDialog::FileName, qrv::ui::DialogText(187, 65535, "Folder &name:"));
    setLabelText(QFileDialog::Accept, qrv::ui::ResourceText(1084, "OK"));
    if (!initialFolder.empty())
        setDirectory(QString::fromStdString(initialFolder));
}

int CBrowseDirectory::DoModal()
{
    if (exec() != QDialog::Accepted)
        return IDCANCEL_DIALOG;
    const QStringList chosen = selectedFiles();
    m_strPath = chosen.isEmpty() ? directory().absolutePath().toStdString() : chosen.first().toStdString();
    return IDOK_DIALOG;
}

bool BrowseForFolder(std::string& path, QWidget* parent)
{
    CBrowseDirectory dialog(path, parent);
    if (dialog.DoModal() != IDOK_DIALOG)
        return false;
    path = dialog.GetPath();
    if (path.empty() || path.back() != '/')
        path += '/';
    return true;
}
