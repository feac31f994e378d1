#include "views/export/emailmessagedlg.h"

#include "platform/mail/mailmessage.h"
#include "views/export/exporttexts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using qrv::views::ExportText;

CDlgEmailMessage::CDlgEmailMessage(std::string& recipients, std::string& subject, QWidget* parent)
    : QDialog(parent), m_recipients(recipients), m_subject(subject)
{
    setWindowTitle(ExportText(50030, "Email Message"));
    m_pTo = new QLineEdit(QString::fromStdString(recipients), this);
    m_pTo->setObjectName(QStringLiteral("recipients"));
    m_pTo->setMinimumWidth(360);
    m_pTo->setPlaceholderText(ExportText(50031, "name@example.com; other@example.com"));
    m_pSubject = new QLineEdit(QString::fromStdString(subject), this);
    m_pSubject->setObjectName(QStringLiteral("subject"));
    m_pProblem = new QLabel(this);
    m_pProblem->setWordWrap(true);
    m_pProblem->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_pProblem->hide();

    auto* form = new QFormLayout;
    auto* toLabel = new QLabel(ExportText(50032, "&To:"), this);
    toLabel->setBuddy(m_pTo);
    auto* subjectLabel = new QLabel(ExportText(50033, "&Subject:"), this);
    subjectLabel->setBuddy(m_pSubject);
    form->addRow(toLabel, m_pTo);
    form->addRow(subjectLabel, m_pSubject);

    auto* buttons = new QDialogButtonBox(this);
    m_pSend = buttons->addButton(ExportText(50034, "&Send"), QDialogButtonBox::AcceptRole);
    m_pSend->setDefault(true);
    buttons->addButton(ExportText(50035, "&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pProblem);
    layout->addStretch(1);
    layout->addWidget(buttons);

    auto* check = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    connect(check, &QShortcut::activated, this, [this] { OnCheckNames(); });
    m_pTo->setFocus();
}

bool CDlgEmailMessage::OnCheckNames()
{
    const std::string text = m_pTo->text().toStdString();
    if (text.empty())
        return true;
    const std::vector<std::string> names = qrv::mail::SplitRecipients(text);
    std::string joined;
    for (const std::string& name : names) {
        if (!qrv::mail::IsValidAddress(name)) {
            m_pProblem->setText(ExportText(50012, "\"%s\" is not a valid mail address.")
                                    .replace(QLatin1String("%s"), QString::fromStdString(name)));
            m_pProblem->show();
            m_pTo->setFocus();
            return false;
        }
        joined += (joined.empty() ? "" : ";") + name;
    }
    m_pTo->setText(QString::fromStdString(joined));
    m_pProblem->hide();
    return true;
}

void CDlgEmailMessage::accept()
{
    if (!OnCheckNames())
        return;
    if (qrv::mail::SplitRecipients(m_pTo->text().toStdString()).empty()) {
        m_pProblem->setText(ExportText(50013, "Enter at least one recipient."));
        m_pProblem->show();
        m_pTo->setFocus();
        return;
    }
    m_recipients = m_pTo->text().toStdString();
    m_subject = m_pSubject->text().toStdString();
    QDialog::accept();
}
