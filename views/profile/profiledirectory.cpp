#include "views/profile/profiledirectory.h"

#include "data/documenttype.h"
#include "data/srcdoc.h"
#include "platform/cmd/cmdrouter.h"
#include "settings/settings.h"
#include "ui/import/importfiles.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

CViewProfileDirectory::CViewProfileDirectory(const ViewContext& context, QWidget* parent)
    : CView(context, parent), m_model(new QFileSystemModel(this)), m_tree(new QTreeView(this))
{
    m_model->setNameFilters({"*.qrv"});
    m_model->setNameFilterDisables(false);
    m_tree->setModel(m_model);
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->header()->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    connect(m_tree, &QTreeView::activated, this, &CViewProfileDirectory::open);
    connect(m_tree, &QTreeView::clicked, this, &CViewProfileDirectory::open);
}

void CViewProfileDirectory::SetRootFolder(const QString& folder)
{
    m_model->setRootPath(folder);
    m_tree->setRootIndex(m_model->index(folder));
}

QString CViewProfileDirectory::GetRootFolder() const { return m_model->rootPath(); }

void CViewProfileDirectory::OnInitialUpdate()
{
    if (m_model->rootPath().isEmpty() || m_model->rootPath() == "/") {
        std::string folder;
        qrv::GetFolderSetting(8, folder);
        SetRootFolder(QString::fromStdString(folder));
    }
    CSrcDoc* document = GetDocument();
    if (!document)
        return;
    // A file opened by path has its path set on the document but is not read
    // yet: the browser of its mode opens it.
    const std::string path = document->GetPathName();
    if (document->IsPathPending() && DocumentTypeFromFileKind(GetDocumentIndexFromExtension(path)) == kDocProfile)
        document->OpenDocumentOfType(path, kDocProfile);
    SelectPath(QString::fromStdString(path));
}

HintEffect CViewProfileDirectory::OnUpdate(ISrcDocView*, const UpdateHint& hint)
{
    if ((hint.id == 2 || hint.id == 194) && GetDocument())
        SelectPath(QString::fromStdString(GetDocument()->GetPathName()));
    return HintEffect::ReadOnly;
}

bool CViewProfileDirectory::SelectPath(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(GetRootFolder()))
        return false;
    const QModelIndex index = m_model->index(path);
    if (!index.isValid())
        return false;
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    return true;
}

QString CViewProfileDirectory::GetTargetFolder() const
{
    const QModelIndex index = m_tree->currentIndex();
    if (!index.isValid())
        return {};
    return m_model->isDir(index) ? m_model->filePath(index) : m_model->fileInfo(index).absolutePath();
}

void CViewProfileDirectory::open(const QModelIndex& index)
{
    if (!index.isValid() || m_model->isDir(index) || !GetDocument())
        return;
    const std::string path = m_model->filePath(index).toStdString();
    if (path != GetDocument()->GetPathName())
        GetDocument()->OpenDocumentOfType(path, kDocProfile);
}

bool CViewProfileDirectory::OnCommand(int id, qrv::cmd::CmdMsg& msg)
{
    if (id != ID_PROFILE_NEW_BAR && !(id >= 32950 && id <= 32954))
        return false;
    if (msg.IsUpdate()) {
        if (msg.ui)
            msg.ui->Enable(true);
        return true;
    }
    switch (id) {
    case ID_PROFILE_NEW_BAR:
    case ID_PROFILE_NEW:
        if (GetContext().router)
            GetContext().router->Execute(ID_DOWNLOAD_ALL);
        return true;
    case ID_PROFILE_IMPORT: {
        const QString folder = GetTargetFolder();
        if (folder.isEmpty())
            return true;
        ImportFiles(folder.toStdString(), this);
        return true;
    }
    default: return false;
    }
}
