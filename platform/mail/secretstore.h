// The mail account's password in the desktop's secret service (a keyring on
// the session bus), keyed by server and user name. Where no secret service
// runs, nothing is stored: the password is asked each time.
#pragma once

#include <string>

namespace qrv::mail {

// The stored password; false when there is none or no secret service.
bool LookupMailPassword(const std::string& server, const std::string& user, std::string& password);
// False when no secret service took it.
bool StoreMailPassword(const std::string& server, const std::string& user, const std::string& password);
bool ForgetMailPassword(const std::string& server, const std::string& user);

}  // namespace qrv::mail
