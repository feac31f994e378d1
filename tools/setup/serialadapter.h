// What the user needs for the datalogger's USB serial adapter. The kernel
// carries its driver (cp210x), so nothing is downloaded or installed: the
// user's account needs the group that may open serial ports.
#pragma once

#include <QString>
#include <QStringList>

namespace qrv::setup {

inline constexpr char kSerialGroup[] = "dialout";

struct SerialAccess {
    QString user;              // the account's name
    bool groupExists = false;  // the system has the group
    bool inGroupDatabase = false;  // the group database lists the account
    bool inSession = false;    // this session already has the group
};

// The facts for the account running Setup.
SerialAccess CurrentSerialAccess();

// The command that adds `user` to the group (the name quoted for the shell
// when it needs it).
QString AddToGroupCommand(const QString& user);

// The explanation shown for the adapter link and after an installation.
QString SerialAdapterText(const SerialAccess& access);

}  // namespace qrv::setup
