// A button that previews a picture file, kept in its aspect ratio at the top
// left inside a sunken frame, and the file-open dialog for pictures with such
// a preview beside the file list that follows the current selection.
#pragma once

#include "ui/common/filedialog.h"

#include <QPushButton>

#include <functional>

#include <memory>
#include <string>

class CPictureObject;

class CPictureButton : public QPushButton {
    Q_OBJECT
public:
    explicit CPictureButton(QWidget* parent = nullptr);
    ~CPictureButton() override;

    // Drops the picture shown and loads the file (nothing for an empty
    // path); a file that can't be loaded leaves the empty frame.
    bool SetPicture(const std::string& path);
    bool ClearPicture();
    bool IsLoaded() const { return m_bLoaded; }
    const std::string& GetPath() const { return m_strPath; }
    QSize sizeHint() const override { return {160, 110}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_strPath;
    bool m_bLoaded = false;
    std::unique_ptr<CPictureObject> m_pPicture;
};

class CPictureBrowser : public CFileDialogEx {
    Q_OBJECT
public:
    // Opens in the probe pictures folder (folder setting 2), titled "Browse
    // for Image".
    CPictureBrowser(bool open, const std::string& defaultExt, const std::string& fileName, unsigned flags,
                    const std::string& filter, QWidget* parent = nullptr);
    CPictureButton* Preview() const { return m_preview; }

    std::string m_strInitialFolder;
    std::string m_strTitle;

protected:
    void OnInitDone() override;
    void OnFileNameChange() override;
    void OnFolderChange() override;

private:
    CPictureButton* m_preview;
};

// The picture browser as the option pages run it: an open dialog on the
// current picture path with the filter of picture files; true with the
// chosen path. Tests may put their own chooser in place.
bool BrowseForPicture(std::string& path, QWidget* parent);
void SetPictureChooser(std::function<bool(std::string& path, QWidget* parent)> chooser);
