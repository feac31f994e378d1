// The left pane of the library modes: one library folder as a tree of its
// subfolders and library files, with a bar of New, New Folder, Clone and
// Delete. Selecting a file opens it as the one document of the library's
// type; selecting a folder leaves an empty document of that type. Each
// library's browser fixes its kind, folder, extension and New title.
#pragma once

#include "library/filetree.h"
#include "ui/controls/view.h"

#include <QString>

#include <functional>

class CTreeBar;

class CViewDirectoryTree : public CView, public ITreeFileOwner {
    Q_OBJECT

public:
    // Commands of the bar and its tool bar.
    enum : int {
        ID_BAR_TOGGLE = 32769,
        ID_BUTTON_NEW = 36865,
        ID_BUTTON_DELETE = 36866,
        ID_BUTTON_NEW_FOLDER = 36867,
        ID_BUTTON_CLONE = 36868,
        ID_TOOL_NEW = 32806,
        ID_TOOL_DELETE = 32807,
        ID_TOOL_NEW_FOLDER = 32809,
        ID_TOOL_CLONE = 32811,
        ID_TOOL_NEW_PROFILE = 32953,
    };

    // `kind`: the library's document type (0 for the base itself).
    CViewDirectoryTree(const ViewContext& context, QWidget* parent = nullptr, int kind = 0);
    ~CViewDirectoryTree() override;

    virtual void InitNewDocument(CSrcDoc& document) {}
    bool IsFileSelected() override;
    bool OpenSelected() override;
    virtual bool NewFile();
    virtual bool DeleteSelected();
    virtual bool CloneFile() { return true; }
    virtual bool NewFolder();
    virtual int GetLibraryKind() const { return m_kind; }

    void SetRootFolder(const QString& folder, const QString& extension);
    void SyncToDocument();
    void RefreshTree();
    QString GetItemPath(const QTreeWidgetItem* item) const;
    bool IsFolderItem(const QTreeWidgetItem* item) const;

    void OnInitialUpdate() override;
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;

    CTreeFileCtrl* GetTree() const { return m_pTree; }
    CTreeBar* GetBar() const { return m_bar; }
    QString GetRootFolder() const { return m_strRoot; }
    QString GetExtension() const { return m_strExtension; }

protected:
    bool OnCommand(int id, qrv::cmd::CmdMsg& msg) override;
    // The folder and extension the first initial update roots the tree at.
    virtual void GetLibraryFolder(QString& folder, QString& extension) const;

    int m_nNewTitleId = -1;

private:
    int m_kind;
    CTreeBar* m_bar;
    QString m_strRoot;
    QString m_strExtension;
    int m_nRefreshLock = 0;
    CTreeFileCtrl* m_pTree;
};

// The browser mode of a library kind (3 -> 4, ... 8 -> 14); 0 for others.
int LibraryMode(int kind);

// New in a library: after the open document's changes were offered for
// saving (Cancel ends it), a new document of the type at `path`, preset,
// marked modified and saved there at once. False when nothing was saved.
bool NewLibraryDocument(CSrcDoc& document, const QString& path, int type, const std::function<void(CSrcDoc&)>& preset);
