/*
 * Builds one support mail from the gathered reports and sends it over SMTP or hands it to the
 * desktop's mail program. SendPendingReports gathers and packs the folder itself, then goes
 * through SendGatheredReports, which a caller that already holds a gathered list calls directly.
 * The route depends on whether the request names a server; DetectMailKind answers separately which
 * route the settings and the desktop offer. Files are deleted only after SendSmtp has succeeded.
 */
#include "tools/ZLM_Report/reportmail.h"

#include "platform/mail/desktopmail.h"
#include "platform/mail/smtpclient.h"
#include "settings/mailsettings.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qrv::report {

std::string BuildFormText(const std::string& productName, const std::string& replyTo, uint16_t systemLanguageId)
{
    // The ids are compared whole: 1031 gives "german", 1043 and 2067 give "dutch", and any other,
    // such as the default 1033, gives "english".
    const char* language = systemLanguageId == 1031                              ? "german"
                           : systemLanguageId == 1043 || systemLanguageId == 2067 ? "dutch"
                                                                                  : "english";
    const std::string business = productName == "Curaval" ? "Industrial Finishing" : "Protective Coatings";
    const std::string version = productName + " Reports Version 4.0.94";
    std::string text;
    text += "Form type: crashreport\r\n";
    text += "Company name: \r\n";
    text += "Address: \r\n";
    text += "City: \r\n";
    text += "Country: \r\n";
    text += "VAT No.: \r\n";
    text += "Nature of business: " + business + "\r\n";
    text += "Name: \r\n";
    text += "E-mail: " + replyTo + "\r\n";
    text += "Phone: \r\nFax: \r\nPosition: \r\nGender: \r\n";
    text += std::string("Language: ") + language + "\r\n";
    text += "Subscribe ZLM newsletter: \r\n";
    text += "Found us through: " + version + "\r\n";
    text += "Send Catalogue: \r\nSend Software: \r\nOrder: \r\nQuantity: \r\nContact me about: \r\nItems: \r\n";
    return text;
}

mail::Message BuildReportMessage(const std::vector<PendingReport>& reports, const std::string& formText,
                                 const std::string& replyTo)
{
    mail::Message m;
    m.from = replyTo;
    m.to = {kSupportAddress};
    m.subject = kWebFormAddress;
    m.textBody = formText;
    // An unpacked report is left out because its pack path may name no file, or an older pack.
    for (const PendingReport& r : reports)
        if (r.packed)
            m.attachments.push_back({r.pack, {}, "application/x-bzip2"});
    return m;
}

MailKind DetectMailKind()
{
    MailSettings settings;
    GetMailSettings(settings);
    // A configured server wins before PATH is looked at, so an installed xdg-email matters only
    // without one.
    if (!settings.server.empty())
        return MailKind::Smtp;
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        // Walks the colon-separated folders: "/usr/bin::/bin" yields "/usr/bin", an empty entry
        // that is skipped, and "/bin". The break after the last folder is needed, because npos + 1
        // wraps to 0 and nothing more would be removed from the rest.
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            const std::string folder(rest.substr(0, colon));
            if (!folder.empty() && ::access((folder + "/xdg-email").c_str(), X_OK) == 0)
                return MailKind::Desktop;
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    return MailKind::None;
}

SendOutcome SendPendingReports(const SendRequest& request, std::string& error)
{
    std::string packError;
    const std::vector<PendingReport> reports = GatherReports(request.folder, packError);
    return SendGatheredReports(reports, packError, request, error);
}

SendOutcome SendGatheredReports(const std::vector<PendingReport>& reports, const std::string& packError,
                                const SendRequest& request, std::string& error)
{
    size_t packed = 0;
    for (const PendingReport& r : reports)
        packed += r.packed ? 1 : 0;
    // Without a single pack there is no mail. An empty list means Nothing; a list in which each
    // packing failed means NotSent, with the packing reason as the error.
    if (packed == 0) {
        error = packError;
        return reports.empty() ? SendOutcome::Nothing : SendOutcome::NotSent;
    }
    const mail::Message message =
        BuildReportMessage(reports, BuildFormText(request.productName, request.replyTo, request.systemLanguageId),
                           request.replyTo);
    // Success here only means that the desktop's program took the mail over, not that it went out,
    // so FinishReports is not called and the files stay.
    if (request.server.empty()) {
        if (!mail::SendThroughDesktop(message, error, request.desktopProgram))
            return SendOutcome::NotSent;
        return SendOutcome::HandedOver;
    }
    mail::SmtpAccount account;
    account.server = request.server;
    account.port = mail::PortOf(request.port);
    account.user = request.user;
    account.password = request.password;
    if (!mail::SendSmtp(account, message, error))
        return SendOutcome::NotSent;
    FinishReports(reports, true);
    // Some reports may have failed to pack while the others went out. The outcome is then Sent
    // with a non-empty error, so callers must judge by the outcome and not by the error text.
    if (!packError.empty())
        error = packError;
    return SendOutcome::Sent;
}

}  // namespace qrv::report
