/*
 * Builds the path and the text of the bus's activation file, and writes or deletes that file.
 * Writing and removing take the path from the same function, so both act on the same file.
 * Failures come back as false with a message naming the path.
 */
#include "app/automation/servicefile.h"

#include "app/automation/automation.h"

#include <QSaveFile>
#include <QString>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qrv::automation {

namespace {

// One argument of the Exec line, quoted as the bus's argument parser reads it.
std::string ExecArgument(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        // A single quote cannot stand inside single quotes, so it ends the string, adds an escaped
        // quote and starts a new one: a'b becomes 'a'\''b'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

std::string ServiceFilePath(const std::string& dataHome)
{
    return (fs::path(dataHome) / "dbus-1" / "services" / (std::string(kServiceName) + ".service")).string();
}

std::string ServiceFileText(const std::string& programPath)
{
    return "[D-BUS Service]\nName=" + std::string(kServiceName) + "\nExec=" + ExecArgument(programPath) +
           " -Automation\n";
}

bool WriteServiceFile(const std::string& dataHome, const std::string& programPath, std::string& error)
{
    const std::string path = ServiceFilePath(dataHome);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    QSaveFile out(QString::fromStdString(path));
    const std::string text = ServiceFileText(programPath);
    // QSaveFile replaces the target at commit, so a failed write leaves an existing file as it
    // was.
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !out.commit()) {
        error = "Cannot write " + path;
        return false;
    }
    return true;
}

bool RemoveServiceFile(const std::string& dataHome, std::string& error)
{
    const std::string path = ServiceFilePath(dataHome);
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) {
        error = "Cannot remove " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace qrv::automation
