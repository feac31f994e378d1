// What keeps one report sender per user and brings it back at log-in.
#pragma once

#include <string>

namespace qrv::report {

// A lock on a file of the user's state folder, held while the process
// lives and let go by the system when it ends, however it ends.
class CInstanceLock {
public:
    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;
    // False when another process holds the lock (or the file cannot be had).
    bool Acquire(const std::string& lockFile);

private:
    int m_Fd = -1;
};

// The auto-start entry "$XDG_CONFIG_HOME/autostart/<product>-report-sender.desktop"
// (~/.config when the variable is not set).
std::string AutostartEntryPath(const std::string& product);
// The entry's text: starts `program` at log-in.
std::string AutostartEntryText(const std::string& product, const std::string& program);
// Writes the entry (replaced as a whole); false when it cannot.
bool WriteAutostartEntry(const std::string& product, const std::string& program);
bool RemoveAutostartEntry(const std::string& product);

}  // namespace qrv::report
