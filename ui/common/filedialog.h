// The program's file dialog base and its folder picker, over Qt's own file
// dialog (the same on every desktop, with the language's texts):
// - CFileDialogEx: the base of every open and save dialog; derived dialogs
//   add previews and descriptions by overriding the notification handlers,
//   and see the running dialog's file name, folder and filter in m_ofn.
// - CBrowseDirectory / BrowseForFolder: a folder picker that lists no files
//   and takes a folder in its "Folder name" field.
// - CUnlistedFiles: the files of the dialog's folder whose names are not
//   valid UTF-8, which the toolkit's listing leaves out, in a row of their
//   own; a name shown with U+FFFD leads back to the file behind it.
#pragma once

#include <QFileDialog>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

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

// A file name made on an older system may hold bytes that are not UTF-8
// (Latin-1). The toolkit leaves such files out of its folder listing, and
// the name it would show (with U+FFFD) is not the file's name. This row
// below a dialog's own controls lists them, shown with U+FFFD; choosing one
// puts that name into the file name field, and NativePath and Check lead
// the shown name back to the file.
class CUnlistedFiles : public QObject {
    Q_OBJECT
public:
    explicit CUnlistedFiles(QFileDialog* dialog);

    // The path on disk (bytes) of a path the dialog gives (selectedFiles):
    // the path itself, or the one file of its folder whose name shows as the
    // path's name. `matches`: how many files showed so (1 for a plain path).
    static std::string NativePath(const QString& path, int* matches = nullptr);

    // On accept, for the dialog's first chosen file: Plain when it needs
    // nothing of this; Resolved when it stands for one file (in `native`,
    // after the replace question of a save dialog was answered yes); Stay
    // when the dialog must stay open (several files show as that name, the
    // user was told, or replacing was declined).
    enum class Outcome { Plain, Resolved, Stay };
    Outcome Check(std::string& native);

    QComboBox* List() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void UpdateAcceptButton();
    QFileDialog* m_dialog;
    QLabel* m_label = nullptr;
    QComboBox* m_list = nullptr;
    QLineEdit* m_edit = nullptr;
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
    CUnlistedFiles* m_Unlisted = nullptr;
    std::string m_Resolved;  // the file behind a chosen name shown with U+FFFD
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
