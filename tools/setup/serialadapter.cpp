/*
 * Finds out whether the account may open serial ports and words the advice for it. The facts are
 * gathered once into a SerialAccess, and the text is chosen from them alone, so it can be built
 * for made-up facts too. Session and group database are asked separately because a new membership
 * counts only after the next log-in.
 */
#include "tools/setup/serialadapter.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace qrv::setup {

SerialAccess CurrentSerialAccess()
{
    SerialAccess access;
    const passwd* pw = ::getpwuid(::geteuid());
    if (pw && pw->pw_name)
        access.user = QString::fromLocal8Bit(pw->pw_name);
    const group* gr = ::getgrnam(kSerialGroup);
    if (!gr)
        return access;
    access.groupExists = true;
    // The id is copied because later group look-ups may overwrite the entry behind gr.
    const gid_t serialGid = gr->gr_gid;
    // The groups of this session.
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(n));
        const int got = ::getgroups(n, groups.data());
        for (int i = 0; i < got; ++i)
            access.inSession = access.inSession || groups[size_t(i)] == serialGid;
    }
    // The system may leave the effective group out of the getgroups list, so it is compared
    // separately.
    access.inSession = access.inSession || ::getegid() == serialGid;
    // The groups the account gets at its next log-in.
    if (pw && pw->pw_name) {
        int count = 64;
        std::vector<gid_t> groups(static_cast<size_t>(count));
        // When the array is too small the call returns -1 and puts the needed number in count:
        // with 100 groups the first call fails, the array grows from 64 to 100, and the second
        // call fills it.
        if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0 && count > 0) {
            groups.resize(size_t(count));
            ::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count);
        }
        for (int i = 0; i < count && i < int(groups.size()); ++i)
            access.inGroupDatabase = access.inGroupDatabase || groups[size_t(i)] == serialGid;
    }
    return access;
}

QString AddToGroupCommand(const QString& user)
{
    QString name = user;
    bool plain = !name.isEmpty();
    for (QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.'));
    // Inside single quotes a quote must be closed, escaped and reopened: o'neil becomes
    // 'o'\''neil'. An empty name becomes ''.
    if (!plain)
        name = QLatin1Char('\'') + name.replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
    return QStringLiteral("sudo usermod -a -G %1 %2").arg(QLatin1String(kSerialGroup), name);
}

QString SerialAdapterText(const SerialAccess& access)
{
    QString text = QStringLiteral(
        "The datalogger's USB serial adapter needs no driver: the Linux kernel has it. "
        "Once plugged in, the adapter appears as a serial port such as /dev/ttyUSB0.\n\n");
    if (!access.groupExists)
        return text + QStringLiteral("Serial ports on this system are not given to users through the group \"%1\". "
                                     "Ask the administrator how to get access to them.")
                          .arg(QLatin1String(kSerialGroup));
    text += QStringLiteral("To use serial ports, a user account must be in the group \"%1\". ").arg(QLatin1String(kSerialGroup));
    // The session is tested first: if it has the group, the ports work now, whatever the database
    // says.
    if (access.inSession)
        return text + QStringLiteral("Your account \"%1\" is in it: nothing else is needed.").arg(access.user);
    if (access.inGroupDatabase)
        return text + QStringLiteral("Your account \"%1\" has been added to it. Log out and in again, "
                                     "and the ports can be used.").arg(access.user);
    return text + QStringLiteral("Your account \"%1\" is not in it yet. Run this command in a terminal, "
                                 "then log out and in again:\n\n%2")
                      .arg(access.user, AddToGroupCommand(access.user));
}

}  // namespace qrv::setup
