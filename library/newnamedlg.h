// The New dialog of the library browsers: one name. OK stays disabled while
// the name is empty; a name that could reach outside the library folder is
// refused with a message and the dialog stays open.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class CNewNameDlg : public QDialog {
    Q_OBJECT

public:
    // Title by string id (-1 or an id without text keeps "New Oven").
    explicit CNewNameDlg(int titleId, QWidget* parent = nullptr);
    explicit CNewNameDlg(const QString& title, QWidget* parent = nullptr);

    QString GetName() const { return m_name; }

    // Runs the dialog; false on Cancel.
    static bool Ask(int titleId, QWidget* parent, QString& name);

    void accept() override;

private:
    void build(const QString& title);

    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QString m_name;
};

namespace qrv::library {
// The message for a refused name: "The file name ... is not valid."
void ReportInvalidName(const QString& name);
// A question or message box through the program's services (quiet in tests).
int Ask(const QString& text, unsigned flags);
}  // namespace qrv::library
