// The outgoing mail account: per-user key "Software\Ostavik\Error Reporting"
// with the texts "EMail Address" (the sender), "Mail Server" (SMTP) and
// "Mail Port", and the optional "Mail User" (the SMTP log-in name). No
// password is kept here: it lives in the desktop's secret service.
#pragma once

#include <string>

namespace qrv {

struct MailSettings {
    std::string address;
    std::string server;
    std::string port;
    std::string user;  // empty: the server is used without log-in
};

// True when all three values are stored and the server and the address are
// not empty. Otherwise the three are taken only when all three exist, and
// the port becomes "25".
bool GetMailSettings(MailSettings& settings);
bool SetMailSettings(const MailSettings& settings);
// Where the account is stored (the per-user key, or the profile file's section).
std::string MailSettingsKey();

}  // namespace qrv
