// The profiles mode's browser: the library browser over the profiles folder
// (folder setting 8, files "*.qrv"), with renaming in the tree. Choosing a
// file opens it as the document; "New" asks the main window to download runs
// from the datalogger (a new profile is only ever made by a download);
// "Import" imports files into the chosen folder and refreshes the tree.
#pragma once

#include "library/dirtree.h"

enum ProfileBrowserCommand : int {
    ID_PROFILE_NEW_BAR = 36865,
    ID_PROFILE_NEW = 32953,
    ID_PROFILE_IMPORT = 32954,
    ID_DOWNLOAD_ALL = 33015,
};

class CViewProfileDirectory : public CViewDirectoryTree {
    Q_OBJECT

public:
    static constexpr int kLibraryKind = 6;
    static constexpr int kFolderSetting = 8;

    explicit CViewProfileDirectory(const ViewContext& context, QWidget* parent = nullptr);

    // Roots the tree at the profiles folder the first time, re-selects the
    // document's file every later time; a profile whose path was set but not
    // read yet is opened.
    void OnInitialUpdate() override;
    // The folder a command acts on: the selected folder, or the folder of the
    // selected file; empty without a selection.
    QString GetTargetFolder() const;

protected:
    bool OnCommand(int id, qrv::cmd::CmdMsg& msg) override;
    void GetLibraryFolder(QString& folder, QString& extension) const override;
};
