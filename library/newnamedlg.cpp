/*
 * Asks the user for one name and hands it out only after it has passed the library's name check.
 * Both constructors end in build, which wires the buttons to accept and reject; accept stores the
 * name, and the static Ask wraps the whole run. The free functions at the end send messages
 * through the program's UI services.
 */
#include "library/newnamedlg.h"

#include "data/srcdoc.h"
#include "data/uiservices.h"
#include "library/librarynames.h"
#include "ui/controls/uitexts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {
constexpr int kDialog = 148;
}

CNewNameDlg::CNewNameDlg(int titleId, QWidget* parent) : QDialog(parent)
{
    build(titleId >= 0 ? ResourceText(titleId, "") : QString());
}

CNewNameDlg::CNewNameDlg(const QString& title, QWidget* parent) : QDialog(parent)
{
    build(title);
}

void CNewNameDlg::build(const QString& title)
{
    setWindowTitle(title.isEmpty() ? DialogText(kDialog, 0, "New Oven") : title);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_edit = new QLineEdit(this);
    m_edit->setMinimumWidth(300);
    auto* label = new QLabel(DialogText(kDialog, 1013, "&Name:"), this);
    // The buddy lets the label's mnemonic move the focus to the edit field.
    label->setBuddy(m_edit);
    form->addRow(label, m_edit);
    layout->addLayout(form);
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    // Set by hand because textChanged does not fire for the initial empty text.
    m_ok->setEnabled(false);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& t) { m_ok->setEnabled(!t.isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewNameDlg::reject);
    layout->addWidget(buttons);
}

void CNewNameDlg::accept()
{
    const QString name = m_edit->text();
    // Checked again because accept can also be called without the OK button.
    if (name.isEmpty())
        return;
    if (!qrv::library::IsAcceptableName(name)) {
        qrv::library::ReportInvalidName(name);
        return;
    }
    // Stored only after the check, so GetName stays empty until a name was accepted.
    m_name = name;
    QDialog::accept();
}

bool CNewNameDlg::Ask(int titleId, QWidget* parent, QString& name)
{
    CNewNameDlg dialog(titleId, parent);
    // On Cancel the caller's string is left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.GetName();
    return true;
}

namespace qrv::library {

void ReportInvalidName(const QString& name)
{
    // The quoted name is passed to the prompt as its argument.
    Ask(QString::fromStdString(FrameworkPrompt(AFX_IDP_INVALID_FILENAME, "\"" + name.toStdString() + "\"")),
        qrv::MB_OK | qrv::MB_ICONWARNING);
}

int Ask(const QString& text, unsigned flags)
{
    return qrv::Ui().MessageBox(text.toStdString(), "", flags);
}

}  // namespace qrv::library
