// The profiles mode's browser: a folder tree of the profile files under the
// profiles folder. Choosing a file opens it as the document; "New" asks the
// main window to download runs from the datalogger (a new profile is only
// ever made by a download); "Import" imports files into the chosen folder.
#pragma once

#include "ui/controls/view.h"

class QFileSystemModel;
class QTreeView;

enum ProfileBrowserCommand : int {
    ID_PROFILE_NEW_BAR = 36865,
    ID_PROFILE_NEW = 32953,
    ID_PROFILE_IMPORT = 32954,
    ID_DOWNLOAD_ALL = 33015,
};

class CViewProfileDirectory : public CView {
    Q_OBJECT

public:
    explicit CViewProfileDirectory(const ViewContext& context, QWidget* parent = nullptr);

    static constexpr int kLibraryKind = 6;
    int GetLibraryKind() const { return kLibraryKind; }
    void OnInitialUpdate() override;
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;
    void SetRootFolder(const QString& folder);
    QString GetRootFolder() const;
    // The folder a command acts on: the selected folder, or the folder of the
    // selected file; empty without a selection.
    QString GetTargetFolder() const;
    bool SelectPath(const QString& path);
    QTreeView* GetTree() const { return m_tree; }

protected:
    bool OnCommand(int id, qrv::cmd::CmdMsg& msg) override;

private:
    void open(const QModelIndex& index);
    QFileSystemModel* m_model;
    QTreeView* m_tree;
};
