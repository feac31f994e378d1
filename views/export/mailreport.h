// Handing a profile on: the web page preview, and the profile mailed with
// its report page. Pages and pictures are written into a private temporary
// folder of their own (never a fixed name in a shared folder).
#pragma once

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mail/mailmessage.h"
#include "views/export/htmlreport.h"

class CViewGraphContainer;
class QWidget;

namespace qrv::views {

// How mail leaves the program: through the SMTP server of the mail settings,
// handed to the desktop's mail program when no server is set, or not at all
// when neither exists (the Send item is then removed).
enum class MailSystem { None = 0, Desktop = 1, Smtp = 3 };
MailSystem DetectMailSystem();

// A page with its pictures in a private folder; the folder and everything
// in it goes when the object does.
struct ReportPackage {
    std::unique_ptr<QTemporaryDir> folder;
    std::string page;
    HtmlReportFiles files;
    // The page, then its pictures (main picture, logo, further pictures).
    std::vector<std::string> FileList() const;
};

// Writes the view's page from `templateName` as `pageName` into a new
// private folder. False, with a reason, when it could not be written.
bool WriteReportPackage(CViewGraphContainer& view, const std::string& templateName, const std::string& pageName,
                        ReportPackage& package, std::string& error);

// The mail of a profile: the report page and its pictures, then the profile
// file, attached; a short text saying how to view the page.
qrv::mail::Message BuildProfileMail(const ReportPackage& package, const std::string& profilePath,
                                    const std::string& from, const std::vector<std::string>& to,
                                    const std::string& subject);

// Keeps a package's folder until the program ends (the browser or the mail
// program may still read it).
void KeepUntilExit(ReportPackage&& package);

// What the commands ask of the program around them.
struct ExportShell {
    std::function<void()> openMailOptions;  // the options with the mail page
    // Opens a page in the desktop's browser; false when it could not.
    std::function<bool(const std::string& page)> openPage;
    // Asks for the SMTP password; false when cancelled. `remember` is
    // offered only when it can be kept.
    std::function<bool(QWidget* parent, const std::string& server, const std::string& user, std::string& password,
                       bool canRemember, bool& remember)>
        askPassword;
};
ExportShell& GetExportShell();

// Save As HTML: the save-file dialog in the HTML folder, then the page from
// "_standard.html" and its pictures beside it.
void SaveAsHtml(CViewGraphContainer& view, QWidget* parent);
// Web Page Preview: the page from "_standard.html" in a private folder,
// opened in the desktop's browser. False when nothing was shown.
bool ShowWebPagePreview(CViewGraphContainer& view, QWidget* parent);
// Send: the page from "_email.html", the recipients and subject asked, the
// mail sent through the mail system.
void SendProfileByMail(CViewGraphContainer& view, QWidget* parent);
// Whether the view's document can be sent now: a profile that is not
// growing with live readings.
bool CanSendProfile(CViewGraphContainer& view);

// Sends a message through the SMTP account of the mail settings, asking for
// the password when a user name is set and none is kept. False, with a
// reason, when it did not go out; `cancelled` when the user stopped it.
bool SendThroughMailSettings(const qrv::mail::Message& message, QWidget* parent, std::string& error,
                             bool& cancelled);

}  // namespace qrv::views
