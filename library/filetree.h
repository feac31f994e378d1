// The tree inside every library browser: one folder with its subfolders and
// the library files of one extension. Folders are read when first expanded;
// the labels show names without a "__" prefix and without their extension.
// Renames, deletes (to the freedesktop trash; with Shift for good, after a
// question), moves and copies by drag and drop never replace an existing file
// or folder; a failure is reported and leaves the tree as it was.
#pragma once

#include <QString>
#include <QTreeWidget>

class QFileIconProvider;

// What the tree asks of the browser it lives in.
class ITreeFileOwner {
public:
    virtual ~ITreeFileOwner() = default;
    virtual bool IsFileSelected() = 0;
    virtual bool OpenSelected() = 0;
};

class CTreeFileCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit CTreeFileCtrl(ITreeFileOwner* owner, QWidget* parent = nullptr);
    ~CTreeFileCtrl() override;

    void SetRootFolder(const QString& path);
    QString GetRootFolder() const { return m_root; }
    // Only files with this extension (without the dot); empty: all files.
    void SetExtension(const QString& extension);
    void SetAllowRename(bool allow) { m_allowRename = allow; }
    void SetAllowDelete(bool allow) { m_allowDelete = allow; }
    void SetAllowDrag(bool allow);

    // Rebuilds the tree and selects the path selected before (the root when
    // nothing was).
    void Refresh();
    // Selects the item of a path below the root, expanding the folders on
    // the way (and the item itself when `expand`); null when there is none.
    QTreeWidgetItem* SelectPath(const QString& path, bool expand);
    QString GetItemPath(const QTreeWidgetItem* item) const;
    bool ItemIsFile(const QTreeWidgetItem* item) const;
    bool ItemIsFolder(const QTreeWidgetItem* item) const;
    // An item for a file or folder under `parent` (last), or null.
    QTreeWidgetItem* InsertFileItem(const QString& name, const QString& path, QTreeWidgetItem* parent);
    // A new file's item as the first child of a folder already read (found
    // there when it is already listed); null when the folder was not read yet.
    QTreeWidgetItem* InsertFirst(QTreeWidgetItem* parent, const QString& name, const QString& path);
    QIcon GetIcon(const QString& path) const;
    QTreeWidgetItem* FindSibling(QTreeWidgetItem* parent, const QString& text) const;
    QTreeWidgetItem* ItemFromIndex(const QModelIndex& index) const { return itemFromIndex(index); }

    // New Folder: asks a name; the folder under the selected folder (or the
    // selected file's folder). False when cancelled, refused or failed.
    bool NewFolder();
    // Deletes the item's file or folder: to the trash, or for good after a
    // question; the item goes only once the file is gone.
    bool Delete(QTreeWidgetItem* item, bool permanently);
    // Starts editing the item's label.
    bool Rename(QTreeWidgetItem* item);
    // Renames the item's file or folder to what the user typed (the shown
    // part of a file name); false when refused or failed.
    bool RenameTo(QTreeWidgetItem* item, const QString& typed);
    // The text the label editor starts with.
    QString BeginLabelEdit(QTreeWidgetItem* item);
    // Moves (or copies) the item's file or folder into the drop folder of
    // `target`; never replaces anything there.
    bool MoveOrCopy(QTreeWidgetItem* item, QTreeWidgetItem* target, bool copy);
    // The folder a drop onto `target` goes to, null when refused.
    QTreeWidgetItem* DropFolder(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const;

    // The properties of the item's file or folder (the desktop's file
    // manager, else a window of our own); false without an item.
    bool ShowProperties(QTreeWidgetItem* item);

    // Context-menu and key commands.
    enum : int {
        ID_NEW_FOLDER = 32809,
        ID_RENAME = 33082,
        ID_DELETE_ITEM = 33083,
        ID_PROPERTIES = 33081,
        ID_DELETE_KEY = 32796,
    };

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void displayPath(const QString& folder, QTreeWidgetItem* parent);
    void fillIfNeeded(QTreeWidgetItem* item);
    void sortChildren(QTreeWidgetItem* parent);
    void onCurrentChanged(QTreeWidgetItem* current);
    void reportFailure(int id, const QString& first, const QString& second, const QString& reason);

    ITreeFileOwner* m_owner;
    QString m_root;
    QString m_filter;  // "." + extension, or empty
    bool m_allowRename = true;
    bool m_allowDelete = true;
    bool m_allowDrag = true;
    int m_noOpen = 0;  // while rebuilding: selection changes open nothing
    QString m_prefix;  // kept while a file label is edited
    QFileIconProvider* m_icons;
};
