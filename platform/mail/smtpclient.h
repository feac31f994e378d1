// Sending a mail to an SMTP server through libcurl. Without a user name the
// connection is upgraded with STARTTLS whenever the server offers it; with a
// user name TLS is required (STARTTLS, or TLS from the start on port 465),
// so a password never travels in the clear. Server certificates are checked.
#pragma once

#include <string>

#include "platform/mail/mailmessage.h"

namespace qrv::mail {

struct SmtpAccount {
    std::string server;
    int port = 25;
    std::string user;      // empty: no log-in
    std::string password;  // only with a user name
    long timeoutSeconds = 60;
};

// The port of a settings text: 1..65535, else 25.
int PortOf(const std::string& text);

// Sends the message. False, with a reason a person can act on (the server's
// answer where there is one), when the mail did not go out.
bool SendSmtp(const SmtpAccount& account, const Message& message, std::string& error);

}  // namespace qrv::mail
