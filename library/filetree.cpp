/*
 * Shows a folder on disk as a tree that is filled lazily, and carries out deleting, renaming,
 * moving and copying on the files behind it. Each folder is listed when it is first expanded or
 * when SelectPath passes through it; Refresh throws the tree away and starts again at the root.
 * File operations touch the disk first and change the items only after that worked. A new current
 * item is reported to the owner through onCurrentChanged, unless m_noOpen is above zero, as it is
 * while items are rebuilt or deleted. The root item's text is its full path, and the paths of all
 * other items are built from it.
 */
#include "library/filetree.h"

#include "data/uiservices.h"
#include "library/fileproperties.h"
#include "library/librarynames.h"
#include "library/librarytexts.h"
#include "library/newnamedlg.h"
#include "platform/text/pathtext.h"
#include "ui/controls/uitexts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragMoveEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <vector>

using qrv::library::CompareNames;
using qrv::library::DisplayName;
using qrv::ui::ResourceText;

namespace {

// Whether the item is a folder, stored when the item is made so that later checks need no disk
// access.
constexpr int kFolderRole = Qt::UserRole;
// Set once a folder's children have been listed. Unset means that its contents are unknown, not
// that it is empty.
constexpr int kFilledRole = Qt::UserRole + 1;
// The name as its bytes (lone surrogates for bytes that are no UTF-8), kept
// only where it differs from the text shown.
constexpr int kNameRole = Qt::UserRole + 2;

QString shownName(const QString& name)
{
    return QString::fromStdString(qrv::displayPath(qrv::ui::PathBytes(name)));
}

// Shows display names and edits the shown part of a name; the tree itself
// renames the file and sets the item's text.
class LabelDelegate : public QStyledItemDelegate {
public:
    explicit LabelDelegate(CTreeFileCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The root item has no parent and keeps its full path as text; only the items below it get
        // a display name.
        if (index.parent().isValid())
            option->text = DisplayName(option->text);
        option->textElideMode = Qt::ElideMiddle;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(m_tree->BeginLabelEdit(m_tree->ItemFromIndex(index)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_tree->RenameTo(m_tree->ItemFromIndex(index), line->text());
    }

private:
    CTreeFileCtrl* m_tree;
};

std::string reasonOf(const std::error_code& ec)
{
    return ec.message();
}

bool exists(const QString& path)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path.toStdString(), ec));
}

// Renames without ever replacing what is at the target.
int renameNoReplace(const QString& from, const QString& to)
{
    // With RENAME_NOREPLACE the kernel checks and renames in one step, so nothing can appear at
    // the target in between. The result is 0 or the errno value, such as EEXIST for a taken name
    // or EXDEV for another file system.
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

bool copyTree(const QString& from, const QString& to, std::error_code& ec)
{
    // Without this check, copying a folder onto an existing one would merge the two.
    if (exists(to)) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    std::filesystem::copy(from.toStdString(), to.toStdString(), std::filesystem::copy_options::recursive, ec);
    return !ec;
}

}  // namespace

CTreeFileCtrl::CTreeFileCtrl(ITreeFileOwner* owner, QWidget* parent)
    : QTreeWidget(parent), m_owner(owner), m_icons(new QFileIconProvider)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setItemDelegate(new LabelDelegate(this));
    // No click or key starts an editor by itself; editing begins only through Rename, which checks
    // what may be renamed.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setAutoExpandDelay(900);  // three ticks of the drag timer
    SetAllowDrag(true);
    // Lists a folder the first time it is opened, so a large library costs only the folders that
    // are looked at.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fillIfNeeded(item); });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentChanged(current); });
}

CTreeFileCtrl::~CTreeFileCtrl()
{
    delete m_icons;
}

void CTreeFileCtrl::SetAllowDrag(bool allow)
{
    m_allowDrag = allow;
    setDragEnabled(allow);
    setAcceptDrops(allow);
    viewport()->setAcceptDrops(allow);
}

void CTreeFileCtrl::SetRootFolder(const QString& path)
{
    QString root = path;
    // Drops trailing slashes, because SelectPath compares paths with the root as a prefix:
    // "/lib//" becomes "/lib". A lone "/" stays.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    m_root = root;
    Refresh();
}

void CTreeFileCtrl::SetExtension(const QString& extension)
{
    // Kept with its dot, so "qrv" becomes ".qrv". An empty filter lets every file that is not
    // hidden through.
    m_filter = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
}

void CTreeFileCtrl::Refresh()
{
    // The path and the child state are read before clear() deletes the items. After that the
    // pointer only tells whether something was selected and must not be followed.
    QTreeWidgetItem* selected = currentItem();
    const QString path = GetItemPath(selected);
    const bool hadChildren = selected && selected->childCount() > 0;
    setUpdatesEnabled(false);
    ++m_noOpen;
    clear();
    if (!m_root.isEmpty())
        displayPath(m_root, nullptr);
    // Released before the selection is restored, so the owner hears of the item selected again. An
    // owner that does not want it opened has to hold it off itself.
    --m_noOpen;
    if (selected)
        SelectPath(path, hadChildren);
    else
        SelectPath(m_root, true);
    setUpdatesEnabled(true);
}

void CTreeFileCtrl::displayPath(const QString& folder, QTreeWidgetItem* parent)
{
    qrv::WaitCursor wait;
    // Only the root comes without a parent. Its text is the whole folder path, which GetItemPath
    // uses as the start of every path.
    if (!parent) {
        parent = new QTreeWidgetItem(QStringList(folder));
        parent->setData(0, kFolderRole, true);
        parent->setIcon(0, GetIcon(folder));
        parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        addTopLevelItem(parent);
    }
    qDeleteAll(parent->takeChildren());
    // Also set for a folder that turns out empty or cannot be read, so it is not listed again on
    // each expansion; Refresh starts anew.
    parent->setData(0, kFilledRole, true);

    struct Entry {
        QString name;
        bool folder;
    };
    std::vector<Entry> folders, files;
    // Names as their bytes: one that is no UTF-8 is kept as it is for
    // opening and shown with the replacement character.
    std::error_code ec;
    const std::filesystem::path base(qrv::ui::PathBytes(folder));
    // The error code overload does not throw. An error ends the loop, and the entries found so far
    // are still shown.
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string bytes = it->path().filename().string();
        if (bytes.empty() || bytes[0] == '.')
            continue;  // hidden
        std::error_code kind;
        const QString name = qrv::ui::PathText(bytes);
        // is_directory follows links, so a link to a folder is listed among the folders. Folders
        // are not filtered by extension, while files are, without regard to case: ".qrv" also lets
        // "A.QRV" through.
        if (it->is_directory(kind))
            folders.push_back({name, true});
        else if (m_filter.isEmpty() || name.endsWith(m_filter, Qt::CaseInsensitive))
            files.push_back({name, false});
    }
    // Sorted twice on purpose: first by plain character order, then stably by the order shown to
    // the user. Names that the second comparison takes as equal keep the first order and do not
    // depend on the order the directory returns.
    std::sort(folders.begin(), folders.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::stable_sort(folders.begin(), folders.end(),
                     [](const Entry& a, const Entry& b) { return QString::localeAwareCompare(a.name, b.name) < 0; });
    std::stable_sort(files.begin(), files.end(),
                     [](const Entry& a, const Entry& b) { return CompareNames(a.name, b.name) < 0; });
    // Folders go in before files, so they stand on top.
    for (const auto* list : {&folders, &files})
        for (const Entry& e : *list)
            InsertFileItem(e.name, folder + QLatin1Char('/') + e.name, parent);
    // Takes away the expansion arrow that was shown while the contents were unknown.
    if (parent->childCount() == 0)
        parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Does nothing for files and for folders already listed, so it can be called before each step into
// a folder.
void CTreeFileCtrl::fillIfNeeded(QTreeWidgetItem* item)
{
    if (item && ItemIsFolder(item) && !item->data(0, kFilledRole).toBool()) {
        ++m_noOpen;
        displayPath(GetItemPath(item), item);
        --m_noOpen;
    }
}

QTreeWidgetItem* CTreeFileCtrl::InsertFileItem(const QString& name, const QString& path, QTreeWidgetItem* parent)
{
    const QFileInfo info(path);
    const bool folder = info.isDir();
    auto* item = new QTreeWidgetItem(QStringList(shownName(name)));
    // The name is stored separately only if the shown text differs from it, which lets GetItemPath
    // and FindSibling work with the real name.
    if (item->text(0) != name)
        item->setData(0, kNameRole, name);
    item->setData(0, kFolderRole, folder);
    item->setIcon(0, GetIcon(path));
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                   (folder ? Qt::ItemIsDropEnabled : Qt::NoItemFlags));
    // The folder is not listed yet, so it shows an arrow in any case; without one the user could
    // not expand it.
    if (folder)
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* CTreeFileCtrl::InsertFirst(QTreeWidgetItem* parent, const QString& name, const QString& path)
{
    // A folder not listed yet gets no item, as displayPath will find the file on disk when it
    // lists the folder.
    if (!parent || !parent->data(0, kFilledRole).toBool())
        return nullptr;
    // An item of that name is returned as it is, so a file does not appear twice.
    if (QTreeWidgetItem* there = FindSibling(parent, name))
        return there;
    QTreeWidgetItem* item = InsertFileItem(name, path, parent);
    // InsertFileItem appends at the end. removeChild only detaches the item without deleting it,
    // so it can go back in at the top.
    parent->removeChild(item);
    parent->insertChild(0, item);
    parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

QIcon CTreeFileCtrl::GetIcon(const QString& path) const
{
    const QFileInfo info(path);
    return info.isDir() ? m_icons->icon(QFileIconProvider::Folder) : m_icons->icon(QFileIconProvider::File);
}

// Walks up to the root and joins the names: root "/lib" with "a" and "b.qrv" gives "/lib/a/b.qrv".
// A slash is added only where none stands, so root "/" gives "/a" and not "//a". A null item gives
// an empty path.
QString CTreeFileCtrl::GetItemPath(const QTreeWidgetItem* item) const
{
    if (!item)
        return {};
    QStringList parts;
    for (const QTreeWidgetItem* i = item; i; i = i->parent()) {
        const QVariant name = i->data(0, kNameRole);
        parts.prepend(name.isValid() ? name.toString() : i->text(0));
    }
    QString path = parts.takeFirst();
    for (const QString& p : parts) {
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += p;
    }
    return path;
}

bool CTreeFileCtrl::ItemIsFolder(const QTreeWidgetItem* item) const
{
    return item && item->data(0, kFolderRole).toBool();
}

bool CTreeFileCtrl::ItemIsFile(const QTreeWidgetItem* item) const
{
    return item && !ItemIsFolder(item);
}

// Searches direct children only, or the top level for a null parent. It compares the stored name
// where there is one, else the text, and returns the first match.
QTreeWidgetItem* CTreeFileCtrl::FindSibling(QTreeWidgetItem* parent, const QString& text) const
{
    const int n = parent ? parent->childCount() : topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : topLevelItem(i);
        const QVariant name = child->data(0, kNameRole);
        if ((name.isValid() ? name.toString() : child->text(0)).compare(text, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

// Makes the item of a path current, listing the folders on the way as needed. With root "/lib",
// "/lib/a/b.qrv" leaves "/a/b.qrv" and so the steps "a" and "b.qrv". Returns null, with the
// current item unchanged, when the path is outside the root or a step is not found.
QTreeWidgetItem* CTreeFileCtrl::SelectPath(const QString& path, bool expand)
{
    if (path.isEmpty() || m_root.isEmpty() || topLevelItemCount() == 0)
        return nullptr;
    QString rest = path;
    while (rest.size() > 1 && rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    if (!rest.startsWith(m_root))
        return nullptr;
    rest.remove(0, m_root.size());
    // Root "/" is the exception, as cutting it off "/a" leaves "a" without a slash.
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')) && !m_root.endsWith(QLatin1Char('/')))
        return nullptr;  // "/lib2" is not below "/lib"
    QTreeWidgetItem* item = topLevelItem(0);
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // The children must exist before FindSibling can look through them.
        fillIfNeeded(item);
        item->setExpanded(true);
        item = FindSibling(item, part);
        if (!item)
            return nullptr;
    }
    // This signals the owner through onCurrentChanged only if the current item really changes;
    // selecting the same item again opens nothing.
    setCurrentItem(item);
    scrollToItem(item);
    if (expand)
        item->setExpanded(true);
    return item;
}

void CTreeFileCtrl::onCurrentChanged(QTreeWidgetItem* current)
{
    // m_noOpen is a counter, so nested rebuilds keep the owner quiet until the outermost one is
    // done.
    if (m_noOpen || !m_owner || !current)
        return;
    if (ItemIsFile(current)) {
        if (m_owner->IsFileSelected())
            m_owner->OpenSelected();
    } else {
        m_owner->OpenSelected();
    }
}

// --- Folders, deleting, renaming -------------------------------------------------

bool CTreeFileCtrl::NewFolder()
{
    QString name;
    if (!CNewNameDlg::Ask(301, this, name))
        return false;
    // The new folder goes into the selected folder or beside the selected file. With nothing
    // selected, nothing is made.
    QTreeWidgetItem* parent = currentItem();
    if (parent && !ItemIsFolder(parent))
        parent = parent->parent();
    if (!parent)
        return false;
    const QString path = GetItemPath(parent) + QLatin1Char('/') + name;
    // mkdir also fails if the name is taken, so an existing folder does not get a second item.
    if (!QDir().mkdir(path))
        return false;
    // A folder not listed yet needs no item now: it finds the new one on disk when it is expanded.
    if (parent->data(0, kFilledRole).toBool()) {
        InsertFileItem(name, path, parent);
        parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    viewport()->update();
    return true;
}

bool CTreeFileCtrl::Delete(QTreeWidgetItem* item, bool permanently)
{
    if (!item || !m_allowDelete)
        return false;
    const QString path = GetItemPath(item);
    QString reason;
    if (permanently) {
        const QString question = ResourceText(qrv::library::IDS_DELETE_FOR_GOOD,
                                              "Delete \"%1\" for good? It cannot be restored from the trash.")
                                     .arg(path);
        if (qrv::library::Ask(question, qrv::MB_YESNO | qrv::MB_ICONQUESTION) != qrv::IDYES)
            return false;
        std::error_code ec;
        // Removes a folder with all it holds; links are removed themselves and not followed.
        std::filesystem::remove_all(path.toStdString(), ec);
        if (ec)
            reason = QString::fromStdString(reasonOf(ec));
    } else {
        QFile file(path);
        if (!file.moveToTrash())
            reason = file.errorString();
    }
    // The item leaves the tree only when the path is really gone, even if no error was given.
    if (!reason.isEmpty() || exists(path)) {
        reportFailure(qrv::library::IDS_DELETE_FAILED, path, {}, reason);
        return false;
    }
    QTreeWidgetItem* parent = item->parent();
    // Deleting the current item makes Qt choose another one. The owner is kept quiet meanwhile and
    // told once below, when the tree is complete.
    ++m_noOpen;
    delete item;
    --m_noOpen;
    if (parent && parent->childCount() == 0)
        parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // The selection moved on: the browser opens what is selected now.
    onCurrentChanged(currentItem());
    return true;
}

bool CTreeFileCtrl::ShowProperties(QTreeWidgetItem* item)
{
    if (!item)
        return false;
    qrv::library::ShowFileProperties(GetItemPath(item), this);
    return true;
}

// Only opens the editor. The file is renamed when the delegate passes the typed text to RenameTo.
// The root has no parent and cannot be renamed.
bool CTreeFileCtrl::Rename(QTreeWidgetItem* item)
{
    if (!item || !item->parent() || !m_allowRename)
        return false;
    editItem(item, 0);
    return true;
}

// Returns the part of the name to edit and keeps the part before it in m_prefix. With filter
// ".qrv", "night__ride.qrv" has its mark at 5 and its extension at 11, so the prefix is "night__"
// and four characters from 7 on, "ride", are edited. Folder names are edited whole.
QString CTreeFileCtrl::BeginLabelEdit(QTreeWidgetItem* item)
{
    m_prefix.clear();
    if (!item || !item->parent())
        return {};
    const QString name = item->text(0);
    if (ItemIsFolder(item))
        return name;
    const qsizetype mark = name.indexOf(QLatin1String("__"));
    qsizetype ext = m_filter.isEmpty() ? -1 : name.indexOf(m_filter, 0, Qt::CaseInsensitive);
    // A mark at position 0 has nothing before it, so such a name is treated as one without a mark.
    if (mark > 0) {
        m_prefix = name.left(mark + 2);
        if (ext < mark + 2)
            ext = -1;
        return ext < 0 ? name.mid(mark + 2) : name.mid(mark + 2, ext - mark - 2);
    }
    const QString base = ext < 0 ? name : name.left(ext);
    // A ".qrv" name without a mark uses its own base as the prefix: for "ride.qrv", typing "fast"
    // gives "ride__fast.qrv". With other filters the prefix stays empty.
    if (m_filter.compare(QLatin1String(".qrv"), Qt::CaseInsensitive) == 0)
        m_prefix = base + QLatin1String("__");
    return base;
}

bool CTreeFileCtrl::RenameTo(QTreeWidgetItem* item, const QString& typed)
{
    // Taken and cleared at once, so that no return below leaves a prefix behind for the next
    // rename.
    const QString prefix = m_prefix;
    m_prefix.clear();
    if (!item || !item->parent())
        return false;
    if (!qrv::library::IsAcceptableName(typed)) {
        qrv::library::ReportInvalidName(typed);
        return false;
    }
    // Puts back what the editor did not show: prefix and extension for a file, nothing for a
    // folder.
    const QString newName = ItemIsFolder(item) ? typed : prefix + typed + m_filter;
    const QString oldPath = GetItemPath(item);
    const QString newPath = GetItemPath(item->parent()) + QLatin1Char('/') + newName;
    if (newPath == oldPath)
        return false;
    if (const int error = renameNoReplace(oldPath, newPath)) {
        reportFailure(qrv::library::IDS_RENAME_FAILED, oldPath, newPath,
                      error == EEXIST ? ResourceText(qrv::library::IDS_ALREADY_EXISTS, "it already exists")
                                      : QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    item->setText(0, newName);
    item->setIcon(0, GetIcon(newPath));
    return true;
}

// --- Moving and copying ---------------------------------------------------------

QTreeWidgetItem* CTreeFileCtrl::DropFolder(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const
{
    if (!target || !dragged)
        return nullptr;
    // Dropping on a file means dropping into the folder that holds it.
    QTreeWidgetItem* folder = ItemIsFile(target) ? target->parent() : target;
    // Never into the dragged folder itself or its own branch.
    for (QTreeWidgetItem* a = folder; a; a = a->parent())
        if (a == dragged)
            return nullptr;
    // Null also for the folder the item is already in, so neither a move nor a copy happens there.
    if (!folder || folder == dragged->parent())
        return nullptr;
    return folder;
}

bool CTreeFileCtrl::MoveOrCopy(QTreeWidgetItem* item, QTreeWidgetItem* target, bool copy)
{
    QTreeWidgetItem* folder = DropFolder(item, target);
    // The root item has no parent and can be neither moved nor copied.
    if (!folder || !item->parent())
        return false;
    const QString from = GetItemPath(item);
    const QString name = item->text(0);
    const QString to = GetItemPath(folder) + QLatin1Char('/') + name;
    std::error_code ec;
    if (copy) {
        if (!copyTree(from, to, ec)) {
            reportFailure(qrv::library::IDS_COPY_FAILED, from, to,
                          ec == std::errc::file_exists ? ResourceText(qrv::library::IDS_ALREADY_EXISTS,
                                                                      "it already exists")
                                                       : QString::fromStdString(reasonOf(ec)));
            return false;
        }
    } else if (const int error = renameNoReplace(from, to)) {
        bool moved = false;
        // A rename cannot cross file systems. The move is then a copy followed by removing the
        // source, and it counts as done only if both succeed.
        if (error == EXDEV && copyTree(from, to, ec)) {
            std::filesystem::remove_all(from.toStdString(), ec);
            moved = !ec;
        }
        if (!moved) {
            // After EXDEV the reason is in ec, from the copy or the removal; any other error is
            // the errno of the rename.
            reportFailure(qrv::library::IDS_MOVE_FAILED, from, to,
                          error == EEXIST ? ResourceText(qrv::library::IDS_ALREADY_EXISTS, "it already exists")
                                          : QString::fromLocal8Bit(std::strerror(error == EXDEV ? ec.value() : error)));
            return false;
        }
    }
    // Deleting the moved item would select a neighbour and open it, so the owner hears nothing
    // until SelectPath below picks the item at its new place.
    ++m_noOpen;
    if (!copy) {
        // Read first, as the item is gone after the delete.
        QTreeWidgetItem* oldParent = item->parent();
        delete item;
        if (oldParent->childCount() == 0)
            oldParent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    // A target folder not listed yet is left alone; SelectPath lists it on its way to the new
    // path.
    if (folder->data(0, kFilledRole).toBool() && !FindSibling(folder, name))
        InsertFileItem(name, to, folder);
    folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    --m_noOpen;
    SelectPath(to, false);
    return true;
}

void CTreeFileCtrl::reportFailure(int id, const QString& first, const QString& second, const QString& reason)
{
    QString text;
    switch (id) {
    case qrv::library::IDS_RENAME_FAILED:
        // All values go into one arg() call, which fills the places in a single pass. Chained
        // calls would also replace a "%2" that stands in a file name.
        text = ResourceText(id, "Could not rename \"%1\" to \"%2\": %3").arg(first, second, reason);
        break;
    case qrv::library::IDS_MOVE_FAILED:
        text = ResourceText(id, "Could not move \"%1\" to \"%2\": %3").arg(first, second, reason);
        break;
    case qrv::library::IDS_COPY_FAILED:
        text = ResourceText(id, "Could not copy \"%1\" to \"%2\": %3").arg(first, second, reason);
        break;
    // Deleting has no second path, so its text uses only the first path and the reason.
    default:
        text = ResourceText(id, "Could not delete \"%1\": %2").arg(first, reason);
        break;
    }
    qrv::library::Ask(text, qrv::MB_OK | qrv::MB_ICONWARNING);
}

// --- Input ------------------------------------------------------------------------

void CTreeFileCtrl::keyPressEvent(QKeyEvent* event)
{
    // Keys handled here do not reach QTreeWidget; all others keep its normal behaviour, such as
    // moving with the arrows.
    switch (event->key()) {
    case Qt::Key_Delete:
        Delete(currentItem(), event->modifiers() & Qt::ShiftModifier);
        setFocus();
        return;
    case Qt::Key_F2:
        Rename(currentItem());
        return;
    case Qt::Key_F5:
        Refresh();
        return;
    case Qt::Key_Backspace:
        // Goes up to the parent folder, and stays put at the root.
        if (currentItem() && currentItem()->parent())
            setCurrentItem(currentItem()->parent());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Taken without effect, so neither the base class nor a parent widget acts on Enter.
        return;
    default:
        QTreeWidget::keyPressEvent(event);
    }
}

void CTreeFileCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        QTreeWidgetItem* under = itemAt(event->pos());
        // The menu acts on the current item, so the one under the pointer is made current first,
        // which also reports it to the owner.
        if (under)
            setCurrentItem(under);
        else
            clearSelection();
    } else if (QTreeWidgetItem* item = currentItem()) {
        // Opened by keyboard, the menu appears over the current item and not at the pointer.
        at = viewport()->mapToGlobal(visualItemRect(item).center());
    }
    QTreeWidgetItem* item = currentItem();
    QMenu menu(this);
    QMenu* newMenu = menu.addMenu(ResourceText(qrv::library::IDS_MENU_NEW, "&New"));
    newMenu->addAction(ResourceText(qrv::library::IDS_MENU_NEW_FOLDER, "New &Folder"), this, [this] { NewFolder(); });
    menu.addSeparator();
    QAction* rename =
        menu.addAction(ResourceText(qrv::library::IDS_MENU_RENAME, "&Rename..."), this, [this] { Rename(currentItem()); });
    rename->setEnabled(item && item->parent() && m_allowRename);
    menu.addSeparator();
    // Shift is read when the entry is chosen, not when the menu opens.
    QAction* del = menu.addAction(ResourceText(qrv::library::IDS_MENU_DELETE, "&Delete..."), this, [this] {
        Delete(currentItem(), QApplication::keyboardModifiers() & Qt::ShiftModifier);
        setFocus();
    });
    del->setEnabled(item && m_allowDelete);
    QAction* properties = menu.addAction(ResourceText(qrv::library::IDS_MENU_PROPERTIES, "P&roperties..."), this,
                                         [this] { ShowProperties(currentItem()); });
    properties->setData(int(ID_PROPERTIES));
    properties->setEnabled(item != nullptr);
    menu.exec(at);
}

void CTreeFileCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that began in this tree are taken; files from other windows are refused.
    if (event->source() == this && m_allowDrag)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CTreeFileCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    // Called first because it makes its own choice to accept or ignore, which the code below then
    // overrides.
    QTreeWidget::dragMoveEvent(event);  // auto-scroll and auto-expand
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    // Selection is single, so the current item is the one being dragged. Ctrl turns the move into
    // a copy.
    if (event->source() == this && DropFolder(currentItem(), target)) {
        event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CTreeFileCtrl::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    QTreeWidgetItem* dragged = currentItem();
    // The tree changes itself only after the files moved: Qt moves nothing.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // A drop on empty space has a null target, which DropFolder turns down, so nothing changes.
    if (event->source() == this && dragged)
        MoveOrCopy(dragged, target, event->modifiers() & Qt::ControlModifier);
}
