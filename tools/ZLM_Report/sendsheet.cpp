/*
 * The dialogs around sending: a wizard that shows the user the exact mail before it goes out, and
 * a small dialog for the mail account alone. Both use CMailSettingsPage, which turns MailSettings
 * into fields and back. CReportSheet passes the reply-to address through the caller's form text
 * function and shows the result with the packs on CTellUsPage. Nothing is sent or saved here: the
 * caller reads Settings() from the dialog and acts on it.
 */
#include "tools/ZLM_Report/sendsheet.h"

#include "tools/companion/companionui.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qrv::report {

using companion::Text;

namespace {

QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QLabel* hint(const QString& text, QWidget* parent)
{
    QLabel* label = wrapped(text, parent);
    // The palette's placeholder colour sets hints apart from labels and follows the desktop's
    // theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

// --- settings page --------------------------------------------------------------------

CMailSettingsPage::CMailSettingsPage(QWidget* parent) : QWizardPage(parent)
{
    setTitle(Text(51015, "Outgoing Mail Configuration"));
    auto* form = new QFormLayout(this);
    m_Address = new QLineEdit(this);
    m_Server = new QLineEdit(this);
    m_Port = new QLineEdit(this);
    // Keeps numbers above 65535 and letters out while typing. An empty field remains possible;
    // Values() turns it into 25.
    m_Port->setValidator(new QIntValidator(1, 65535, m_Port));
    m_Port->setMaximumWidth(90);
    m_User = new QLineEdit(this);
    m_Address->setMinimumWidth(300);
    // The labels are made by hand and tied to their fields with setBuddy, so that the letter
    // marked with "&" moves the focus there.
    auto* addressLabel = new QLabel(Text(51016, "&Reply to e-mail address:"), this);
    addressLabel->setBuddy(m_Address);
    form->addRow(addressLabel, m_Address);
    form->addRow(QString(), hint(Text(51017, "This is to enable us to identify you as the sender of your emails."), this));
    auto* serverLabel = new QLabel(Text(51018, "Outgoing mail (&SMTP):"), this);
    serverLabel->setBuddy(m_Server);
    form->addRow(serverLabel, m_Server);
    form->addRow(QString(), hint(Text(51020, "For example mail.example.com"), this));
    auto* portLabel = new QLabel(Text(51019, "SMTP server &port:"), this);
    portLabel->setBuddy(m_Port);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_Port);
    portRow->addWidget(hint(Text(51021, "(Default 25)"), this), 1);
    form->addRow(portLabel, portRow);
    auto* userLabel = new QLabel(Text(51035, "SMTP &user name (optional):"), this);
    userLabel->setBuddy(m_User);
    form->addRow(userLabel, m_User);
    // completeChanged makes the wizard ask isComplete() again, and CMailConfigDialog listens to it
    // as well. The user name is optional and has no part in isComplete(), so it is not connected.
    for (QLineEdit* e : {m_Address, m_Server, m_Port})
        connect(e, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
}

void CMailSettingsPage::Load(const MailSettings& settings)
{
    // Without a stored address the page shows the placeholder and also port 25, whatever port is
    // stored. Settings with port "587" and an address show 587; the same port without an address
    // shows 25.
    m_Address->setText(QString::fromStdString(settings.address.empty() ? std::string(kPlaceholderReplyTo)
                                                                        : settings.address));
    m_Server->setText(QString::fromStdString(settings.server));
    m_Port->setText(QString::fromStdString(settings.port.empty() || settings.address.empty() ? std::string("25")
                                                                                           : settings.port));
    m_User->setText(QString::fromStdString(settings.user));
}

MailSettings CMailSettingsPage::Values() const
{
    // Only these four fields are filled in; anything else in MailSettings keeps its default. A
    // caller that stores the result must not take it for a full copy of what Load() was given.
    MailSettings s;
    s.address = m_Address->text().trimmed().toStdString();
    s.server = m_Server->text().trimmed().toStdString();
    s.port = m_Port->text().trimmed().isEmpty() ? std::string("25") : m_Port->text().trimmed().toStdString();
    s.user = m_User->text().trimmed().toStdString();
    return s;
}

bool CMailSettingsPage::isComplete() const
{
    // The address must pass the mail code's check and the server must not be blank. Port and user
    // name may stay empty. Both texts are trimmed just as in Values(), so what is checked is what
    // is returned.
    return mail::IsValidAddress(m_Address->text().trimmed().toStdString()) && !m_Server->text().trimmed().isEmpty();
}

bool CMailSettingsPage::validatePage()
{
    // The wizard calls this when the user moves on; it holds to the same condition that enables
    // the button.
    return isComplete();
}

// --- "Tell Us" ------------------------------------------------------------------------

CTellUsPage::CTellUsPage(MailKind kind, const std::string& productName, QWidget* parent) : QWizardPage(parent)
{
    setTitle(Text(51022, "Tell Us"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrapped(Text(51023,
                                   "Emails will only be sent directly to ZLM for further analysis. This information "
                                   "will be used to correct the problems you have encountered for future releases. "
                                   "No other information will be sent."),
                              this));
    // The kind only picks the sentence shown here; whether sending is possible is for the sheet
    // and its caller to handle.
    layout->addWidget(wrapped(kind == MailKind::None
                                  ? Text(51025, "Did not detect a mail client suitable for automated submission.")
                                  : Text(51024,
                                         "To send these reports to %s now, please click on the \"Send\" button "
                                         "below. Thank you for helping to improve the product.",
                                         {QString::fromStdString(productName)}),
                              this));
    auto* heading = new QLabel(Text(51027, "This mail will be sent:"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* head = new QFormLayout;
    head->addRow(Text(51029, "To:"), new QLabel(QString::fromLatin1(kSupportAddress), this));
    // These are the constants BuildReportMessage puts in the mail, so the page cannot show another
    // recipient or subject than the one used.
    head->addRow(Text(51030, "Subject:"), new QLabel(QString::fromLatin1(kWebFormAddress), this));
    layout->addLayout(head);
    m_Form = new QPlainTextEdit(this);
    m_Form->setReadOnly(true);
    // The form text has one "name: value" pair to a line; wrapping would blur where a field ends.
    m_Form->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_Form->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_Form->setMinimumSize(420, 180);
    layout->addWidget(m_Form, 1);
    layout->addWidget(new QLabel(Text(51028, "Attachments:"), this));
    m_Attachments = new QListWidget(this);
    m_Attachments->setMaximumHeight(90);
    layout->addWidget(m_Attachments);
}

QSize CTellUsPage::minimumSizeHint() const
{
    // Word-wrapped labels grow taller as the page gets narrower, which the plain hint does not
    // allow for. Asking the layout for its height at this width keeps the lower rows from being
    // squeezed.
    QSize size = QWizardPage::minimumSizeHint();
    if (QLayout* l = layout(); l && l->hasHeightForWidth())
        size.setHeight(std::max(size.height(), l->totalHeightForWidth(size.width())));
    return size;
}

void CTellUsPage::ShowMail(const std::string& formText, const std::vector<PendingReport>& reports)
{
    // The mail uses CR LF line ends, the text field plain LF. FormText() reads the field back, so
    // its result differs from the mail body in its line ends.
    QString text = QString::fromStdString(formText);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_Form->setPlainText(text);
    m_Attachments->clear();
    const QLocale locale;
    for (const PendingReport& r : reports) {
        // BuildReportMessage attaches only written packs, so listing others would promise
        // attachments that are not in the mail.
        if (!r.packed)
            continue;
        const QFileInfo info(QString::fromStdString(r.pack));
        // The two-argument arg() fills both places in one pass, so a file name containing "%2" is
        // not mistaken for the place of the size. An entry reads like "a.txt.bz2", two spaces,
        // then the size in brackets.
        m_Attachments->addItem(QStringLiteral("%1  (%2)").arg(info.fileName(), locale.formattedDataSize(info.size())));
    }
}

QString CTellUsPage::FormText() const
{
    return m_Form->toPlainText();
}

QStringList CTellUsPage::AttachmentNames() const
{
    QStringList names;
    // Cuts each entry at the two spaces and bracket that ShowMail() put before the size; the two
    // formats must be changed together.
    for (int i = 0; i < m_Attachments->count(); ++i)
        names << m_Attachments->item(i)->text().section(QLatin1String("  ("), 0, 0);
    return names;
}

// --- the sheet ------------------------------------------------------------------------

CReportSheet::CReportSheet(const std::string& productName, MailKind kind, const MailSettings& settings,
                           bool withSettingsPage, const std::vector<PendingReport>& reports,
                           std::function<std::string(const std::string&)> formTextOf, QWidget* parent)
    : QWizard(parent), m_Settings(settings), m_Reports(reports), m_FormTextOf(std::move(formTextOf))
{
    setWindowTitle(QString::fromStdString(productName));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    // The wizard's Finish button is what the user sees as "Send", so accepting the sheet means
    // consent to send.
    setButtonText(QWizard::FinishButton, Text(51012, "&Send"));
    // The settings page must be added first, as the wizard goes through its pages in the order of
    // their ids and addPage() hands these out rising.
    if (withSettingsPage) {
        m_SettingsPage = new CMailSettingsPage(this);
        m_SettingsPage->Load(settings);
        addPage(m_SettingsPage);
    }
    m_TellUs = new CTellUsPage(kind, productName, this);
    addPage(m_TellUs);
    // Without a settings page the address is already known, so the mail can be shown at once. With
    // one, it waits for initializePage(). The member m_FormTextOf is called and not the parameter,
    // which has been moved from.
    if (!withSettingsPage)
        m_TellUs->ShowMail(m_FormTextOf(m_Settings.address), m_Reports);
    // Nothing can go out without a way to send it.
    if (kind == MailKind::None && !withSettingsPage)
        m_TellUs->setFinalPage(true);
    resize(560, 520);
}

void CReportSheet::initializePage(int id)
{
    QWizard::initializePage(id);
    // Pages are compared by pointer because the id of the "Tell Us" page depends on whether a
    // settings page came before it: 1 with it, 0 without. The wizard runs this again when the user
    // goes back and then forward, so a changed reply-to address reaches the form text.
    if (page(id) == m_TellUs) {
        const MailSettings s = Settings();
        m_TellUs->ShowMail(m_FormTextOf(s.address), m_Reports);
    }
}

MailSettings CReportSheet::Settings() const
{
    // With a settings page, this is what its fields hold now, even before the user has finished;
    // otherwise it is what the constructor was given.
    return m_SettingsPage ? m_SettingsPage->Values() : m_Settings;
}

// --- mail configuration ---------------------------------------------------------------

CMailConfigDialog::CMailConfigDialog(const MailSettings& settings, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(51015, "Outgoing Mail Configuration"));
    auto* layout = new QVBoxLayout(this);
    m_Page = new CMailSettingsPage(this);
    // The window title already carries this text, so the page's own is cleared.
    m_Page->setTitle(QString());
    m_Page->Load(settings);
    layout->addWidget(m_Page);
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Outside a wizard nobody acts on the page's isComplete(), so the dialog switches its OK
    // button itself.
    auto update = [this, buttons] { buttons->button(QDialogButtonBox::Ok)->setEnabled(m_Page->isComplete()); };
    connect(m_Page, &QWizardPage::completeChanged, this, update);
    // Load() ran before the connection was made, so its change signals were missed; this call sets
    // the button's first state.
    update();
    layout->addWidget(buttons);
}

MailSettings CMailConfigDialog::Settings() const
{
    // Reads the fields whichever way the dialog was closed, so the caller must check first that it
    // was accepted.
    return m_Page->Values();
}

}  // namespace qrv::report
