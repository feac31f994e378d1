/*
 * Registers the program and its document types with the desktop by writing files below the user's
 * data folder, and removes them again. Both directions work from the root that ShellDataHome
 * gives, so the environment must name the same folder for removal to find what registration wrote.
 * After the files have changed, the desktop's database tools are run.
 */
#include "app/shellregistration.h"

#include "shell/desktop/desktopfiles.h"

#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Quotes a path for the Exec key of a desktop entry.
std::string DesktopQuoted(const std::string& path)
{
    // The quotes keep a path with spaces together as one argument. A backslash goes before the
    // four characters listed, so "/opt/a$b" is written as "/opt/a\$b".
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Runs a database tool when it is installed; its outcome does not matter.
void Refresh(const char* tool, const std::string& folder)
{
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    // The call waits until the tool has finished.
    if (!program.isEmpty())
        QProcess::execute(program, {QString::fromStdString(folder)});
}

}  // namespace

std::string ShellDataHome()
{
    const char* home = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, as the XDG base directory rules require. The fallback is the
    // home folder, or "/tmp" when that is unset or empty.
    if (home && *home == '/')
        return home;
    const char* user = std::getenv("HOME");
    return std::string(user && *user ? user : "/tmp") + "/.local/share";
}

std::string DesktopEntryText(const std::string& programPath)
{
    std::string mimeTypes;
    // Each type, the last one included, ends in a semicolon, as lists in desktop entries do.
    for (const auto& kind : qrv::shell::DocumentMimeTypes())
        mimeTypes += std::string(kind.mime) + ";";
    return "[Desktop Entry]\nType=Application\nName=Curaval\nComment=Oven temperature profiles\n"
           "Exec=" + DesktopQuoted(programPath) + " %f\nIcon=curaval\nTerminal=false\nCategories=Science;Engineering;\n"
           "MimeType=" + mimeTypes + "\n";
}

bool RegisterShellFileTypes(const std::string& programPath, std::string& error)
{
    const fs::path root = ShellDataHome();
    const std::string xml = qrv::shell::MimePackageXml();
    const std::string desktop = DesktopEntryText(programPath);
    // With them the file managers' thumbnailer, service menus and actions,
    // naming the helpers beside the program.
    const fs::path folder = fs::path(programPath).parent_path();
    std::vector<qrv::shell::DesktopFile> files = qrv::shell::IntegrationFiles(folder, qrv::shell::CommandTextsOf(folder));
    // The two files join the integration files so that one call writes them all and one error
    // covers them.
    files.push_back({kMimePackageFile, xml});
    files.push_back({kDesktopEntryFile, desktop});
    if (!qrv::shell::WriteIntegrationFiles(root, files, error))
        return false;
    // The tools build their databases from the files in these folders, so they can run only after
    // the writing has succeeded.
    Refresh("update-mime-database", (root / "mime").string());
    Refresh("update-desktop-database", (root / "applications").string());
    return true;
}

bool UnregisterShellFileTypes(std::string& error)
{
    const fs::path root = ShellDataHome();
    // A failure is remembered but does not stop the work, so as much as possible is removed. If
    // several steps fail, the error holds the text of the last.
    bool ok = true;
    if (!qrv::shell::RemoveIntegrationFiles(root, error))
        ok = false;
    for (const char* file : {kDesktopEntryFile, kMimePackageFile}) {
        std::error_code ec;
        // Removing a file that does not exist is no error here, so a missing file does not count
        // as a failure.
        fs::remove(root / file, ec);
        if (ec) {
            error = "Cannot remove " + (root / file).string() + ": " + ec.message();
            ok = false;
        }
    }
    // Run even after a failure, because some of the files may already be gone.
    Refresh("update-mime-database", (root / "mime").string());
    Refresh("update-desktop-database", (root / "applications").string());
    return ok;
}
