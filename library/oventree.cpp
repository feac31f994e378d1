/*
 * Fills and runs the trees from which ovens and their set-ups are opened, created and deleted. The
 * tree mirrors the folders on disk: file paths are rebuilt from item texts, and a level number on
 * each item tells root, oven and set-up apart. Selection drives everything, because a change of
 * the current item calls OpenSelected, and creating or deleting an item relies on that to switch
 * the document. The base class handles ovens, and the derived one overrides the virtual steps for
 * set-ups. Filling the tree happens with signals blocked so that it opens nothing.
 */
#include "library/oventree.h"

#include "ui/common/uihelpers.h"

#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "data/srcdoc.h"
#include "data/uiservices.h"
#include "library/dirtree.h"
#include "library/librarytexts.h"
#include "library/newnamedlg.h"
#include "library/treebar.h"
#include "platform/cmd/cmdtarget.h"
#include "settings/settings.h"
#include "ui/controls/uitexts.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

using qrv::ui::ResourceText;

namespace {

// New and Delete have two ids each, one for the button and one for the tool, and OnCommand treats
// both alike.
enum : int {
    ID_BUTTON_NEW = 36865,
    ID_BUTTON_DELETE = 36866,
    ID_TOOL_NEW = 32806,
    ID_TOOL_DELETE = 32807,
    IDS_NEW_OVEN_SETUP = 1008,
    IDS_REALLY_DELETE = 1289,
    IDS_OVENS_ROOT = 59012,
};

// The next role, Qt::UserRole + 1, is taken as well: it holds the index of the item's closed
// image.
constexpr int kLevelRole = Qt::UserRole;  // 0 root, 1 oven, 2 set-up

QString ovenFileIn(const QString& folder)
{
    return folder + QStringLiteral("/oven.ovn");
}

}  // namespace

// --- The tree control -------------------------------------------------------------

COvenTreeCtrl::COvenTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // An item stores the index of its closed image, and the open one is expected right after it.
    // An oven with image 2 shows image 2 when collapsed and 3 when expanded.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item == m_protected) {
            item->setExpanded(true);  // the root never collapses
            return;
        }
        const int image = item->data(0, Qt::UserRole + 1).toInt();
        if (image >= 0 && size_t(image) < m_images.size())
            item->setIcon(0, m_images[size_t(image)]);
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        const int image = item->data(0, Qt::UserRole + 1).toInt() + 1;
        if (image >= 0 && size_t(image) < m_images.size())
            item->setIcon(0, m_images[size_t(image)]);
    });
}

// Puts the item before the first sibling that sorts after it, so equal texts keep their order of
// insertion: "B" added to A, B, C passes A and the old B and lands at index 2. A null parent means
// the top level. SetImages has to come first, or the item starts without an icon.
QTreeWidgetItem* COvenTreeCtrl::InsertSorted(QTreeWidgetItem* parent, const QString& text, int image)
{
    auto* item = new QTreeWidgetItem(QStringList(text));
    item->setData(0, Qt::UserRole + 1, image);
    if (image >= 0 && size_t(image) < m_images.size())
        item->setIcon(0, m_images[size_t(image)]);
    const int n = parent ? parent->childCount() : topLevelItemCount();
    int at = 0;
    while (at < n) {
        QTreeWidgetItem* other = parent ? parent->child(at) : topLevelItem(at);
        if (QString::localeAwareCompare(text, other->text(0)) < 0)
            break;
        ++at;
    }
    if (parent)
        parent->insertChild(at, item);
    else
        insertTopLevelItem(at, item);
    return item;
}

void COvenTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // The key is turned into a signal and goes no further, so the tree widget does not handle it
    // as well.
    if (event->key() == Qt::Key_Delete) {
        emit deleteKey();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// --- The oven tree ------------------------------------------------------------------

CViewOvenTree::CViewOvenTree(const ViewContext& context, QWidget* parent) : CViewOvenTree(context, parent, 2) {}

// The tree is not filled here because AddChildren is virtual: during this constructor a call would
// reach the base version, and the set-ups would be left out. OnInitialUpdate does it later.
CViewOvenTree::CViewOvenTree(const ViewContext& context, QWidget* parent, int mode) : CView(context, parent), m_nMode(mode)
{
    std::string folder;
    qrv::GetFolderSetting(0, folder);
    // Most paths here are made by adding a name directly to this text, so it has to end with "/":
    // "lib/" and "A" give "lib/A/oven.ovn".
    m_strOvenFolder = QString::fromStdString(folder);
    m_bar = new CTreeBar(142, mode,
                         {{ID_BUTTON_NEW, ID_TOOL_NEW, "&New...", "New"},
                          {ID_BUTTON_DELETE, ID_TOOL_DELETE, "&Del", "Delete"}},
                         this);
    m_pTree = new COvenTreeCtrl(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_pTree, 1);
    m_bar->RouteTo(this);
    // The document is opened first and the bar updated second, so the buttons reflect the state
    // after the change. OpenSelected is virtual, so the set-up tree opens set-ups through this
    // same connection.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this] {
        OpenSelected();
        m_bar->UpdateState();
    });
    connect(m_pTree, &COvenTreeCtrl::deleteKey, this, [this] { DeleteSelected(); });
}

// Closing the pane is a point where unsaved changes could be lost, so the document gets to ask
// about them here.
CViewOvenTree::~CViewOvenTree()
{
    if (CSrcDoc* doc = GetDocument())
        doc->PromptSaveModified(true);
}

// The first call fills the tree. Later calls select the item of the document's path, or open that
// path directly when no item matches. While the library has no ovens the list stays empty, so each
// call reads the folder again.
void CViewOvenTree::OnInitialUpdate()
{
    if (m_ovenItems.isEmpty()) {
        FillTree();
        return;
    }
    CSrcDoc* doc = GetDocument();
    if (!doc || doc->GetPathName().empty())
        return;
    const QString path = QString::fromStdString(doc->GetPathName());
    if (!SelectTreePath(path))
        doc->OpenDocumentOfType(path.toStdString(), GetLibraryKind());
}

void CViewOvenTree::FillTree()
{
    qrv::WaitCursor wait;
    QStyle* s = style();
    const QIcon closed = s->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = s->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon file = s->standardIcon(QStyle::SP_FileIcon);
    m_pTree->SetImages({s->standardIcon(QStyle::SP_DriveHDIcon), s->standardIcon(QStyle::SP_DriveHDIcon),
                        m_nMode == 3 ? closed : closed, open, file, file});
    // Holds until the function ends. Clearing the tree would otherwise change the current item and
    // make OpenSelected switch the document.
    const QSignalBlocker quiet(m_pTree);
    m_pTree->clear();
    // The items were deleted by clear(), so these pointers must not be used again.
    m_ovenItems.clear();
    m_root = m_pTree->InsertSorted(nullptr, ResourceText(IDS_OVENS_ROOT, "Ovens"), 0);
    m_root->setData(0, kLevelRole, 0);
    const QDir dir(m_strOvenFolder);
    // A folder counts as an oven when it contains oven.ovn; other folders are left out.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!QFileInfo::exists(ovenFileIn(info.filePath())))
            continue;
        QTreeWidgetItem* oven = m_pTree->InsertSorted(m_root, info.fileName(), 2);
        oven->setData(0, kLevelRole, 1);
        m_ovenItems.append(oven);
        AddChildren(info.filePath(), oven, 4);
    }
    OnTreeFilled();
}

void CViewOvenTree::changeEvent(QEvent* event)
{
    // The root has no text to renew until FillTree has run, hence the test of m_root.
    if (event->type() == QEvent::LanguageChange && m_root)
        m_root->setText(0, ResourceText(IDS_OVENS_ROOT, "Ovens"));
    CView::changeEvent(event);
}

// Runs while FillTree still blocks the tree's signals, so expanding the root does not trigger the
// icon change and the icon is set by hand.
void CViewOvenTree::OnTreeFilled()
{
    m_root->setExpanded(true);
    m_root->setIcon(0, m_pTree->style()->standardIcon(QStyle::SP_DriveHDIcon));
    m_pTree->SetProtectedItem(m_root);
}

bool CViewOvenTree::IsOvenItem(const QTreeWidgetItem* item) const
{
    return item && item->data(0, kLevelRole).toInt() == 1;
}

bool CViewOvenTree::IsSetupItem(const QTreeWidgetItem* item) const
{
    return item && item->data(0, kLevelRole).toInt() == 2;
}

QTreeWidgetItem* CViewOvenTree::SelectTreePath(const QString& path)
{
    // The path relative to the oven folder, matched item by item: an oven
    // folder's name followed by "/" or "." ends the match at the oven, a
    // set-up's name followed by "." at the set-up.
    if (!m_root)
        return nullptr;
    QString root = m_strOvenFolder;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    // The leading "::" is needed because the member function hides the free one of the same name.
    return ::SelectTreePath(m_pTree, path, root);
}

// This is also true for the root and for an oven that still has set-ups; DeleteSelected makes the
// finer check and then does nothing.
bool CViewOvenTree::CanDelete()
{
    return !m_pTree || m_pTree->currentItem();
}

// Opens the selected oven. The root, or an oven whose file has disappeared, switches to an empty
// document of kind 1, the oven kind, so the old oven does not stay open under another selection.
bool CViewOvenTree::OpenSelected()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    CSrcDoc* doc = GetDocument();
    if (!item || !doc)
        return false;
    const QString path = ovenFileIn(m_strOvenFolder + item->text(0));
    if (!IsOvenItem(item) || !QFileInfo::exists(path))
        return doc->SwitchToEmptyType(1);
    return doc->OpenDocumentOfType(path.toStdString(), 1);
}

// Returns false and adds no item when the dialog is cancelled, there is no document, the oven
// already exists or the file cannot be created. An existing oven is never overwritten.
bool CViewOvenTree::NewItem()
{
    QString name;
    if (!CNewNameDlg::Ask(-1, this, name))
        return false;
    CSrcDoc* doc = GetDocument();
    if (!doc)
        return false;
    const QString path = ovenFileIn(m_strOvenFolder + name);
    if (QFileInfo::exists(path))
        return false;
    if (!NewLibraryDocument(*doc, path, 1, [&name](CSrcDoc& d) {
            if (COvenDocument* oven = d.GetOvenDocument())
                oven->SetName(name.toStdString());
        }))
        return false;
    QTreeWidgetItem* item = m_pTree->InsertSorted(m_root, name, 2);
    item->setData(0, kLevelRole, 1);
    m_ovenItems.append(item);
    // Selecting the item runs OpenSelected on the file just created.
    m_pTree->setCurrentItem(item);
    return true;
}

// The text shown and the file removed can differ: for an oven the question names the folder while
// oven.ovn is what gets deleted. Returns true once the item is gone.
bool CViewOvenTree::deleteAfterQuestion(QTreeWidgetItem* item, const QString& shownPath, const QString& file,
                                        const QString& folderToRemove)
{
    QString question = ResourceText(IDS_REALLY_DELETE, "Do you really want to delete the file %s?");
    question.replace(QLatin1String("%s"), shownPath);
    if (qrv::library::Ask(question, qrv::MB_YESNO | qrv::MB_ICONQUESTION) != qrv::IDYES)
        return false;
    QFile f(file);
    // A file that was already missing counts as deleted, so a stale item can still be removed from
    // the tree. The warning appears when the file is still there.
    if (!f.remove() && QFileInfo::exists(file)) {
        qrv::library::Ask(ResourceText(qrv::library::IDS_DELETE_FAILED, "Could not delete \"%1\": %2")
                              .arg(file, f.errorString()),
                          qrv::MB_OK | qrv::MB_ICONWARNING);
        return false;
    }
    if (!folderToRemove.isEmpty())
        QDir().rmdir(folderToRemove);  // only an empty folder goes
    // Has to come before the delete, or the list would keep a dangling pointer. For a set-up item
    // this finds nothing and does no harm.
    m_ovenItems.removeAll(item);
    delete item;  // the selection moves on and opens what it reaches
    return true;
}

bool CViewOvenTree::DeleteSelected()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    if (!IsOvenItem(item))
        return true;
    const QString folder = m_strOvenFolder + item->text(0);
    const QDir dir(folder);
    // Hidden and system files count too, so a set-up that the tree does not list still keeps its
    // oven from being deleted.
    if (!dir.entryList({QStringLiteral("*.ost")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty())
        return true;  // an oven with set-ups stays
    deleteAfterQuestion(item, folder, ovenFileIn(folder), folder);
    return true;
}

HintEffect CViewOvenTree::OnUpdate(ISrcDocView*, const UpdateHint&)
{
    return HintEffect::ReadOnly;
}

bool CViewOvenTree::OnCommand(int id, qrv::cmd::CmdMsg& msg)
{
    switch (id) {
    case ID_BUTTON_NEW:
    case ID_TOOL_NEW:
        // A set-up needs an oven to go into, so kind 2 asks for a selection first, while an oven
        // can be created at any time. The root passes this test too; CViewOvenSetupTree::NewItem
        // then creates nothing.
        return AnswerCommand(msg, GetLibraryKind() != 2 || m_pTree->currentItem() != nullptr, [this] { NewItem(); });
    case ID_BUTTON_DELETE:
    case ID_TOOL_DELETE:
        return AnswerCommand(msg, CanDelete(), [this] { DeleteSelected(); });
    default:
        return false;
    }
}

// --- The set-up tree -------------------------------------------------------------------

CViewOvenSetupTree::CViewOvenSetupTree(const ViewContext& context, QWidget* parent) : CViewOvenTree(context, parent, 3)
{
}

void CViewOvenSetupTree::AddChildren(const QString& ovenFolder, QTreeWidgetItem* ovenItem, int image)
{
    const QDir dir(ovenFolder);
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.ost")}, QDir::Files, QDir::Name)) {
        // completeBaseName cuts off the last suffix alone: "a.b.ost" becomes "a.b", and adding
        // ".ost" in OpenSelected leads back to the same file. Cutting at the first dot would lose
        // part of the name.
        QTreeWidgetItem* item = m_pTree->InsertSorted(ovenItem, info.completeBaseName(), image);
        item->setData(0, kLevelRole, 2);
    }
}

bool CViewOvenSetupTree::CanDelete()
{
    return IsSetupItem(m_pTree->currentItem());
}

// Clicking an oven here leaves the open document as it is, since an oven is just a heading in this
// tree. The root, or no selection at all, switches to an empty set-up document.
bool CViewOvenSetupTree::OpenSelected()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    CSrcDoc* doc = GetDocument();
    if (!doc)
        return false;
    if (IsOvenItem(item))
        return false;
    if (IsSetupItem(item)) {
        const QString path = m_strOvenFolder + item->parent()->text(0) + QLatin1Char('/') + item->text(0) +
                             QStringLiteral(".ost");
        return doc->OpenDocumentOfType(path.toStdString(), 2);
    }
    return doc->SwitchToEmptyType(2);
}

bool CViewOvenSetupTree::NewItem()
{
    QTreeWidgetItem* selected = m_pTree->currentItem();
    QString name;
    if (!CNewNameDlg::Ask(IDS_NEW_OVEN_SETUP, this, name))
        return false;
    CSrcDoc* doc = GetDocument();
    // A new set-up goes beside the selected set-up or into the selected oven. With the root
    // selected there is no oven, and nothing is created.
    QTreeWidgetItem* oven = IsSetupItem(selected) ? selected->parent() : IsOvenItem(selected) ? selected : nullptr;
    if (!doc || !oven)
        return false;
    const QString path = m_strOvenFolder + oven->text(0) + QLatin1Char('/') + name + QStringLiteral(".ost");
    if (QFileInfo::exists(path))
        return false;
    if (!NewLibraryDocument(*doc, path, 2, [&name](CSrcDoc& d) {
            if (COvenSetupDocument* setup = d.GetOvenSetupDocument())
                setup->SetName(name.toStdString());
        }))
        return false;
    QTreeWidgetItem* item = m_pTree->InsertSorted(oven, name, 4);
    item->setData(0, kLevelRole, 2);
    oven->setExpanded(true);
    m_pTree->setCurrentItem(item);
    return true;
}

bool CViewOvenSetupTree::DeleteSelected()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    if (!IsSetupItem(item))
        return true;
    const QString path = m_strOvenFolder + item->parent()->text(0) + QLatin1Char('/') + item->text(0) +
                         QStringLiteral(".ost");
    // The empty last argument keeps the oven's folder in place, because oven.ovn and other set-ups
    // live there.
    deleteAfterQuestion(item, path, path, {});
    return true;
}
