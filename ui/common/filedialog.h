// The program's file dialog base and its folder picker, over Qt's own file
// dialog (the same on every desktop, with the language's texts):
// - CFileDialogEx: the base of every open and save dialog; derived dialogs
//   add previews and descriptions by overriding the notification handlers,
//   and see the running dialog's file name, folder and filter in m_ofn.
// - CBrowseDirectory / BrowseForFolder: a folder picker that lists no files
//   and takes a folder in its "Folder name" field.
#pragma once

#include <QFileDialog>

#include <string>

// Dialog results.
enum : int { IDOK_DIALOG = 1, IDCANCEL_DIALOG = 2 };
// Flags the callers pass, with their usual numbers.
enum : unsigned {
    OFN_READONLY = 0x1,
    OFN_OVERWRITEPROMPT = 0x2,
    OFN_HIDEREADONLY = 0x4,
    OFN_ALLOWMULTISELECT = 0x200,
    OFN_PATHMUSTEXIST = 0x800,
    OFN_FILEMUSTEXIST = 0x1000,
};

// What the dialog is opened with and what it gives back.
struct COpenFileName {
    std::string file;        // the chosen path (the first one with several)
    std::string initialDir;  // where the dialog opens
    std::string title;
    std::string defaultExt;  // without the dot
    unsigned flags = 0;
    int filterIndex = 1;  // from 1
};

class CFileDialogEx : public QFileDialog {
    Q_OBJECT
public:
    // `filter` in the language library's form ("Text|patterns|...||").
    CFileDialogEx(bool open, const std::string& defaultExt, const std::string& fileName, unsigned flags,
                  const std::string& filter, QWidget* parent = nullptr);

    // IDOK_DIALOG when the user confirmed, else IDCANCEL_DIALOG; m_ofn then
    // holds the dialog's results.
    virtual int DoModal();
    // The chosen paths (several with OFN_ALLOWMULTISELECT).
    QStringList GetPathNames() const { return m_Chosen; }

    COpenFileName m_ofn;

protected:
    // The notification handlers, for derived dialogs; m_ofn is current when
    // they run. OnFileNameOK returns true to keep the dialog open.
    virtual bool OnFileNameOK() { return false; }
    virtual void OnInitDone() {}
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    virtual void OnTypeChange() {}

    void accept() override;

private:
    void syncFromDialog();
    QStringList m_Filters;
    QStringList m_Chosen;
};

// The folder picker: opens in `initialFolder`; the chosen folder in GetPath().
class CBrowseDirectory : public QFileDialog {
    Q_OBJECT
public:
    explicit CBrowseDirectory(const std::string& initialFolder, QWidget* parent = nullptr);
    int DoModal();
    const std::string& GetPath() const { return m_strPath; }

private:
    std::string m_strPath;
};

// Runs the folder picker on `path`: true when a folder was confirmed, and the
// path then holds it with a trailing '/'; false leaves the path as it was.
bool BrowseForFolder(std::string& path, QWidget* parent = nullptr);
