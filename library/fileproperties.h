// The properties of a file or folder of a library tree: shown by the
// desktop's file manager where one answers on the session bus, else in a
// small window of our own with the name, type, size, dates and location.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;

class CFilePropertiesDlg : public QDialog {
    Q_OBJECT

public:
    explicit CFilePropertiesDlg(const QString& path, QWidget* parent = nullptr);

    // The value shown in a row: "name", "type", "location", "size",
    // "created", "modified", "accessed"; empty for a row not shown.
    QString Value(const QString& row) const;
};

namespace qrv::library {

// Asks the desktop's file manager (org.freedesktop.FileManager1,
// ShowItemProperties) to show the properties of the path; false when no file
// manager answers.
bool ShowPropertiesByFileManager(const QString& path);

// The properties of the path: the file manager's, else our own window.
void ShowFileProperties(const QString& path, QWidget* parent);

}  // namespace qrv::library
