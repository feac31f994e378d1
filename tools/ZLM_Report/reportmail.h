// The support-report mail: the form text, the message with the packs, and
// sending it through the mail account of the settings.
#pragma once

#include "platform/mail/mailmessage.h"
#include "tools/ZLM_Report/reportpacks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrv::report {

// Where the reports go: the maker's support address; the subject is the
// address of the maker's e-mail web form.
inline constexpr const char kSupportAddress[] = "support@curaval.example";
inline constexpr const char kWebFormAddress[] = "https://www.curaval.example/webform/email";
// Filled into an empty reply-to field of the mail settings page.
inline constexpr const char kPlaceholderReplyTo[] = "name@company.example";

// The form text. Only what the user gave (the reply-to address) and what
// says nothing about the machine or the person (the product, its version,
// the desktop's language) is filled in; company, country and name stay
// empty.
std::string BuildFormText(const std::string& productName, const std::string& replyTo, uint16_t systemLanguageId);

// To the support address, from the reply-to address, the form text as body
// and every written pack attached as "application/x-bzip2".
mail::Message BuildReportMessage(const std::vector<PendingReport>& reports, const std::string& formText,
                                 const std::string& replyTo);

// How the mail leaves: an SMTP server of the mail settings, the desktop's
// mail program, or nothing.
enum class MailKind { None = 0, Desktop = 1, Smtp = 3 };
MailKind DetectMailKind();

enum class SendOutcome {
    Sent,        // the server took the mail: the reports and packs are gone
    NotSent,     // failed or cancelled: everything stays
    HandedOver,  // given to the desktop's mail program: everything stays
    Nothing,     // there was nothing to send
};

struct SendRequest {
    std::string folder;       // the report folder
    std::string productName;  // for the form text
    std::string replyTo;
    uint16_t systemLanguageId = 1033;
    // The SMTP account; an empty server hands the mail to the desktop's
    // mail program (`desktopProgram`, "xdg-email" when empty).
    std::string server;
    std::string port;
    std::string user;
    std::string password;
    std::string desktopProgram;
};

// Packs every report, sends one mail and, only when the server accepted
// it, deletes the reports and their packs. `error` says why not.
SendOutcome SendPendingReports(const SendRequest& request, std::string& error);
// The same for reports gathered (and shown to the user) before: exactly
// these are sent and deleted. `packError` is the gathering's reason.
SendOutcome SendGatheredReports(const std::vector<PendingReport>& reports, const std::string& packError,
                                const SendRequest& request, std::string& error);

}  // namespace qrv::report
