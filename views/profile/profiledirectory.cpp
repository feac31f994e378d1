#include "views/profile/profiledirectory.h"

#include "data/documenttype.h"
#include "data/srcdoc.h"
#include "platform/cmd/cmdrouter.h"
#include "settings/settings.h"
#include "library/treebar.h"
#include "ui/import/importfiles.h"

CViewProfileDirectory::CViewProfileDirectory(const ViewContext& context, QWidget* parent)
    : CViewDirectoryTree(context, parent, kLibraryKind)
{
    // Profiles are renamed in the tree (the part before "__" is kept).
    GetTree()->SetAllowRename(true);
    // The left pane keeps the width the user gave it: a narrow pane cuts the
    // row of buttons off instead of widening itself.
    GetBar()->setSizePolicy(QSizePolicy::Ignored, GetBar()->sizePolicy().verticalPolicy());
}

void CViewProfileDirectory::GetLibraryFolder(QString& folder, QString& extension) const
{
    std::string path;
    qrv::GetFolderSetting(kFolderSetting, path);
    folder = QString::fromStdString(path);
    extension = QStringLiteral("qrv");
}

void CViewProfileDirectory::OnInitialUpdate()
{
    CViewDirectoryTree::OnInitialUpdate();
    CSrcDoc* document = GetDocument();
    if (!document || !document->IsPathPending())
        return;
    // A profile given by path (command line, recent files, a download) has
    // its path set on the document but is not read yet: it is selected, and
    // opened as a profile when the selection did not open it.
    const std::string path = document->GetPathName();
    if (DocumentTypeFromFileKind(GetDocumentIndexFromExtension(path)) != kDocProfile)
        return;
    SyncToDocument();
    if (document->IsPathPending())
        document->OpenDocumentOfType(path, kDocProfile);
}

QString CViewProfileDirectory::GetTargetFolder() const
{
    const QTreeWidgetItem* item = GetTree()->currentItem();
    if (!item)
        return {};
    if (!IsFolderItem(item))
        item = item->parent();
    return item ? GetItemPath(item) : QString();
}

bool CViewProfileDirectory::OnCommand(int id, qrv::cmd::CmdMsg& msg)
{
    if (id != ID_PROFILE_NEW_BAR && !(id >= 32950 && id <= ID_PROFILE_IMPORT))
        return CViewDirectoryTree::OnCommand(id, msg);
    if (msg.IsUpdate()) {
        if (msg.ui)
            msg.ui->Enable(true);
        return true;
    }
    switch (id) {
    case ID_PROFILE_NEW_BAR:
    case ID_PROFILE_NEW:
        // A new profile is only ever made by a download.
        if (GetContext().router)
            GetContext().router->Execute(ID_DOWNLOAD_ALL);
        return true;
    case ID_PROFILE_IMPORT: {
        const QString folder = GetTargetFolder();
        if (!folder.isEmpty() && ImportFiles(folder.toStdString(), this))
            RefreshTree();
        return true;
    }
    default:
        return true;
    }
}
