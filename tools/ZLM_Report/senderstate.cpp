/*
 * Holds the sender's two pieces of lasting state: a lock file that admits one process at a time,
 * and the desktop entry that starts the program at log-in. The lock belongs to the open descriptor
 * kept in CInstanceLock, so that object must live as long as the claim should hold. The auto-start
 * functions share AutostartEntryPath, so writing and removing reach the same file only when given
 * the same product name.
 */
#include "tools/ZLM_Report/senderstate.h"

#include "platform/companion/companionpaths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qrv::report {

CInstanceLock::~CInstanceLock()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

bool CInstanceLock::Acquire(const std::string& lockFile)
{
    // A second call on the same object succeeds at once, without looking at the path given.
    if (m_Fd >= 0)
        return true;
    // Close-on-exec matters for the lock: a started program that inherited the descriptor would
    // keep the lock after this process ended.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB makes a held lock fail at once instead of waiting; only an interrupting signal leads
    // to another try.
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_Fd = fd;
    return true;
}

std::string AutostartEntryPath(const std::string& product)
{
    // Only absolute paths are taken; a relative XDG_CONFIG_HOME is treated as unset. Without a
    // usable HOME either, the empty result tells callers that there is no place for an entry.
    std::string config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        config = x;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        config = std::string(home) + "/.config";
    else
        return {};
    // Slashes and spaces become dashes so that the name stays a single file name: "My App/2" gives
    // "My-App-2-report-sender.desktop".
    std::string name = product.empty() ? std::string(companion::kDefaultProduct) : product;
    for (char& c : name)
        if (c == '/' || c == ' ')
            c = '-';
    return config + "/autostart/" + name + "-report-sender.desktop";
}

std::string AutostartEntryText(const std::string& product, const std::string& program)
{
    // An Exec argument in double quotes: '"', '`', '$' and '\' escaped with
    // a backslash, that backslash escaped again as the value is a string,
    // and '%' doubled, as desktop entries want it.
    std::string quoted = "\"";
    // By example, one backslash becomes four, "$" becomes two backslashes and "$", and "%" becomes
    // "%%". Line breaks are dropped, as one would end the Exec line early.
    for (char c : program) {
        if (c == '\\') {
            quoted += "\\\\\\\\";
            continue;
        }
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '%')
            quoted += '%';
        if (c == '\n' || c == '\r')
            continue;
        quoted += c;
    }
    quoted += '"';
    std::string name = product;
    for (char& c : name)
        if (c == '\n' || c == '\r')
            c = ' ';
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + name + " Report Sender\n"
           "Exec=" + quoted + "\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool WriteAutostartEntry(const std::string& product, const std::string& program)
{
    const std::string path = AutostartEntryPath(product);
    if (path.empty() || program.empty())
        return false;
    // For "/c/autostart/x.desktop" this is "/c/autostart", and "/c" is created before it. The
    // mkdir results are not looked at, since the folders usually exist; a real failure shows when
    // the file is created.
    const std::string folder = path.substr(0, path.rfind('/'));
    ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    const std::string temp = path + ".new";
    ::unlink(temp.c_str());
    const int fd = companion::CreatePrivateFile(temp);
    if (fd < 0)
        return false;
    const std::string text = AutostartEntryText(product, program);
    // A short write counts as failure, and the old entry then stays, because the rename is not
    // reached.
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool RemoveAutostartEntry(const std::string& product)
{
    const std::string path = AutostartEntryPath(product);
    // An entry that is already gone counts as removed.
    return !path.empty() && (::unlink(path.c_str()) == 0 || errno == ENOENT);
}

}  // namespace qrv::report
