// The sheet of Send: the outgoing mail settings (when they are missing),
// then "Tell Us" with the exact mail that will go out (recipient, subject,
// the whole form text and the attached packs) and the Send button.
#pragma once

#include "settings/mailsettings.h"
#include "tools/ZLM_Report/reportmail.h"

#include <QDialog>
#include <QWizard>
#include <QWizardPage>

#include <functional>

class QLineEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace qrv::report {

// The mail account's fields.
class CMailSettingsPage : public QWizardPage {
    Q_OBJECT
public:
    explicit CMailSettingsPage(QWidget* parent = nullptr);
    void Load(const MailSettings& settings);
    MailSettings Values() const;
    bool isComplete() const override;
    bool validatePage() override;

private:
    QLineEdit* m_Address;
    QLineEdit* m_Server;
    QLineEdit* m_Port;
    QLineEdit* m_User;
};

class CTellUsPage : public QWizardPage {
    Q_OBJECT
public:
    CTellUsPage(MailKind kind, const std::string& productName, QWidget* parent = nullptr);
    // Shows the mail as it will be sent.
    void ShowMail(const std::string& formText, const std::vector<PendingReport>& reports);
    QString FormText() const;
    QStringList AttachmentNames() const;
    // The height the page needs at its narrowest: its wrapped texts take
    // more lines there than the layout's own minimum counts.
    QSize minimumSizeHint() const override;

private:
    QPlainTextEdit* m_Form;
    QListWidget* m_Attachments;
};

class CReportSheet : public QWizard {
    Q_OBJECT
public:
    // `formTextOf` gives the form text for a reply-to address.
    CReportSheet(const std::string& productName, MailKind kind, const MailSettings& settings, bool withSettingsPage,
                 const std::vector<PendingReport>& reports,
                 std::function<std::string(const std::string& replyTo)> formTextOf, QWidget* parent = nullptr);
    // The settings as the sheet ends (those given, or the page's).
    MailSettings Settings() const;
    CTellUsPage* tellUsPage() const { return m_TellUs; }
    CMailSettingsPage* settingsPage() const { return m_SettingsPage; }

protected:
    void initializePage(int id) override;

private:
    MailSettings m_Settings;
    CMailSettingsPage* m_SettingsPage = nullptr;
    CTellUsPage* m_TellUs = nullptr;
    std::vector<PendingReport> m_Reports;
    std::function<std::string(const std::string&)> m_FormTextOf;
};

// "Mail Configuration": the settings page alone with OK and Cancel.
class CMailConfigDialog : public QDialog {
    Q_OBJECT
public:
    CMailConfigDialog(const MailSettings& settings, QWidget* parent = nullptr);
    MailSettings Settings() const;

private:
    CMailSettingsPage* m_Page;
};

}  // namespace qrv::report
