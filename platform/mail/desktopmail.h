// Handing a mail to the desktop's mail program ("xdg-email"), which opens a
// new message with the recipients, subject, body and attachments filled in.
#pragma once

#include <string>
#include <vector>

#include "platform/mail/mailmessage.h"

namespace qrv::mail {

// The argument list of the call (without the program name): each value a
// separate argument, never through a shell. Recipients that are not valid
// addresses are left out.
std::vector<std::string> DesktopMailArguments(const Message& message);

// Starts "xdg-email" (or `program` when given) and waits for it; false, with
// a reason, when it could not be started or failed.
bool SendThroughDesktop(const Message& message, std::string& error, const std::string& program = {});

}  // namespace qrv::mail
