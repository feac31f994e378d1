// The session bus's activation file of the program: a client that calls
// "Curaval.Application" while the program is not running starts it in
// automation mode.
#pragma once

#include <string>

namespace qrv::automation {

// "dbus-1/services/Curaval.Application.service" under the data folder.
std::string ServiceFilePath(const std::string& dataHome);
// The file's text for the program at `programPath`.
std::string ServiceFileText(const std::string& programPath);
// Writes or removes the file under `dataHome`; false with `error` set when
// that fails (a file that is not there counts as removed).
bool WriteServiceFile(const std::string& dataHome, const std::string& programPath, std::string& error);
bool RemoveServiceFile(const std::string& dataHome, std::string& error);

}  // namespace qrv::automation
