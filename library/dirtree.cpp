/*
 * Keeps a library's file tree and the one open document in step. A change of the current item in
 * the tree ends in OpenSelected, which opens the file; in the other direction SyncToDocument and
 * OnUpdate select the document's path in the tree. While m_nRefreshLock is above zero OpenSelected
 * opens nothing, so a rebuilt tree does not load the document again. The first OnInitialUpdate
 * sets the root folder, which must happen before a path can be selected. New files go through
 * NewLibraryDocument, which writes the file before the tree gets an item for it.
 */
#include "library/dirtree.h"

#include "data/srcdoc.h"
#include "data/uiservices.h"
#include "platform/text/pathtext.h"
#include "library/newnamedlg.h"
#include "library/treebar.h"
#include "platform/cmd/cmdtarget.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QVBoxLayout>

// Kinds 3 to 6 map to the kind plus one, but 7 and 8 jump to 13 and 14, so this has to stay a
// table.
int LibraryMode(int kind)
{
    switch (kind) {
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 7: return 13;
    case 8: return 14;
    default: return 0;
    }
}

bool NewLibraryDocument(CSrcDoc& document, const QString& path, int type, const std::function<void(CSrcDoc&)>& preset)
{
    // The document open now may hold changes: they are offered for saving first.
    if (!document.PromptSaveModified(true))
        return false;
    // From here on the old document is gone: a failure below returns false but does not bring it
    // back.
    if (!document.NewDocumentOfType(path.toStdString(), type))
        return false;
    document.SetModifiedFlag(true);
    preset(document);
    if (!document.SaveToFile(path.toStdString()))
        return false;
    // The path is set only once the file is written, so a failed save does not reach this step.
    document.SetPathName(path.toStdString(), true);
    return true;
}

CViewDirectoryTree::CViewDirectoryTree(const ViewContext& context, QWidget* parent, int kind)
    : CView(context, parent), m_kind(kind)
{
    // Mode 7 belongs to kind 6. It has its own New command and texts, and no Clone button.
    const int mode = LibraryMode(kind);
    std::vector<TreeBarCommand> commands = {
        {ID_BUTTON_NEW, mode == 7 ? int(ID_TOOL_NEW_PROFILE) : int(ID_TOOL_NEW), "&New...",
         mode == 7 ? "New Profile\nNew Profile" : "New"},
        {ID_BUTTON_NEW_FOLDER, ID_TOOL_NEW_FOLDER, "&New Folder...", "New Folder"},
        {ID_BUTTON_DELETE, ID_TOOL_DELETE, "&Del", "Delete"},
    };
    // Position 2 puts Clone between New Folder and Delete.
    if (mode != 7)
        commands.insert(commands.begin() + 2,
                        {ID_BUTTON_CLONE, ID_TOOL_CLONE, "&Clone...", "Clone File"});
    m_bar = new CTreeBar(167, mode, std::move(commands), this);
    m_pTree = new CTreeFileCtrl(this, this);
    m_pTree->SetAllowRename(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_pTree, 1);
    m_bar->RouteTo(this);
    connect(m_pTree, &QTreeWidget::currentItemChanged, m_bar, &CTreeBar::UpdateState);
}

CViewDirectoryTree::~CViewDirectoryTree()
{
    // Leaving the library offers to save what was edited here.
    if (CSrcDoc* doc = GetDocument())
        doc->PromptSaveModified(true);
}

void CViewDirectoryTree::GetLibraryFolder(QString& folder, QString& extension) const
{
    folder = QDir::tempPath() + QLatin1Char('/');
    extension = QStringLiteral("tmp");
}

// The folder comes from the virtual GetLibraryFolder, asked here and not in the constructor, where
// a subclass's override would not be reached yet. A tree that already has its root is kept and
// only follows the document.
void CViewDirectoryTree::OnInitialUpdate()
{
    if (m_pTree->topLevelItemCount() > 0) {
        SyncToDocument();
        return;
    }
    QString folder, extension;
    GetLibraryFolder(folder, extension);
    SetRootFolder(folder, extension);
}

void CViewDirectoryTree::SetRootFolder(const QString& folder, const QString& extension)
{
    qrv::WaitCursor wait;
    m_strRoot = folder;
    m_strExtension = extension;
    m_pTree->SetExtension(extension);
    m_pTree->SetRootFolder(folder);
}

void CViewDirectoryTree::SyncToDocument()
{
    CSrcDoc* doc = GetDocument();
    if (!doc)
        return;
    // The document's path as its bytes: a name that is no UTF-8 is opened
    // as it is, not as the text shown for it.
    const std::string bytes = doc->GetPathName();
    const QString path = QString::fromStdU16String(qrv::pathToUtf16(bytes));
    if (path.isEmpty())
        return;
    // Selecting the path opens the file through OpenSelected when the current item changes. A path
    // that is not in the tree, such as one outside the root, is opened directly.
    if (!m_pTree->SelectPath(path, true))
        doc->OpenDocumentOfType(bytes, GetLibraryKind());
}

void CViewDirectoryTree::RefreshTree()
{
    // Refresh selects the earlier item again and reports that to OpenSelected. The lock makes that
    // call return without touching the document. It is a counter, so nested refreshes keep it held
    // until the last one ends.
    ++m_nRefreshLock;
    m_pTree->Refresh();
    --m_nRefreshLock;
}

QString CViewDirectoryTree::GetItemPath(const QTreeWidgetItem* item) const
{
    QString path = m_pTree->GetItemPath(item);
    // Folders end in a slash here, unlike in the tree's own GetItemPath. NewFile relies on it when
    // it appends the file name: "/lib/" and "ride.tmp" give "/lib/ride.tmp".
    if (IsFolderItem(item) && !path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool CViewDirectoryTree::IsFolderItem(const QTreeWidgetItem* item) const
{
    return m_pTree->ItemIsFolder(item);
}

bool CViewDirectoryTree::IsFileSelected()
{
    QTreeWidgetItem* item = m_pTree ? m_pTree->currentItem() : nullptr;
    return item && !IsFolderItem(item);
}

bool CViewDirectoryTree::OpenSelected()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    if (!item)
        return false;
    const QString path = GetItemPath(item);
    if (m_nRefreshLock > 0)
        return false;
    CSrcDoc* doc = GetDocument();
    if (!doc)
        return false;
    if (m_pTree->ItemIsFile(item))
        return doc->OpenDocumentOfType(qrv::pathFromUtf16(path.toStdU16String()), GetLibraryKind());
    return doc->SwitchToEmptyType(GetLibraryKind());
}

bool CViewDirectoryTree::NewFile()
{
    QString name;
    if (!CNewNameDlg::Ask(m_nNewTitleId, this, name))
        return false;
    // The folder: the selected one, the selected file's, else the library's own.
    QTreeWidgetItem* folderItem = m_pTree->currentItem();
    if (folderItem && !IsFolderItem(folderItem))
        folderItem = folderItem->parent();
    // With nothing selected the new file goes to the root item, which is the only top-level item.
    if (!folderItem)
        folderItem = m_pTree->topLevelItem(0);
    CSrcDoc* doc = GetDocument();
    if (!folderItem || !doc)
        return false;
    const QString fileName = name + QLatin1Char('.') + m_strExtension;
    const QString path = GetItemPath(folderItem) + fileName;
    if (QFileInfo::exists(path))
        return false;  // an existing file is never touched
    if (!NewLibraryDocument(*doc, path, GetLibraryKind(), [this](CSrcDoc& d) { InitNewDocument(d); }))
        return false;
    doc->UpdateAllViews(nullptr, 2);
    // InsertFirst adds nothing to a folder not listed yet. SelectPath then lists that folder from
    // disk and finds the file there, as it is already saved.
    m_pTree->InsertFirst(folderItem, fileName, path);
    m_pTree->SelectPath(path, false);
    return true;
}

bool CViewDirectoryTree::DeleteSelected()
{
    // Holding Shift deletes for good instead of moving to the trash.
    m_pTree->Delete(m_pTree->currentItem(), QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    m_pTree->setFocus();
    return true;
}

bool CViewDirectoryTree::NewFolder()
{
    return m_pTree->NewFolder();
}

HintEffect CViewDirectoryTree::OnUpdate(ISrcDocView*, const UpdateHint& hint)
{
    if (hint.id == 5 || hint.id == 194) {
        // New files (a download, a live profile) come in; the one the
        // document shows now is the one highlighted, without opening it again.
        ++m_nRefreshLock;
        m_pTree->Refresh();
        // Runs after Refresh, so the document's path wins over the item Refresh selected again.
        // The lock covers both selections.
        if (CSrcDoc* doc = GetDocument(); doc && !doc->GetPathName().empty())
            m_pTree->SelectPath(QString::fromStdU16String(qrv::pathToUtf16(doc->GetPathName())), false);
        --m_nRefreshLock;
    }
    return HintEffect::ReadOnly;
}

bool CViewDirectoryTree::OnCommand(int id, qrv::cmd::CmdMsg& msg)
{
    switch (id) {
    case ID_BUTTON_NEW:
    case ID_TOOL_NEW:
        return AnswerCommand(msg, true, [this] { NewFile(); });
    case ID_BUTTON_NEW_FOLDER:
    case ID_TOOL_NEW_FOLDER:
        return AnswerCommand(msg, true, [this] { NewFolder(); });
    case ID_BUTTON_CLONE:
    case ID_TOOL_CLONE:
        return AnswerCommand(msg, false, [] {});
    case ID_BUTTON_DELETE:
    case ID_TOOL_DELETE:
        return AnswerCommand(msg, IsFileSelected(), [this] { DeleteSelected(); });
    default:
        return false;
    }
}
