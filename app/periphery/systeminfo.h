// The system information sheet of the about box, for support calls: facts
// about the computer (operating system, kernel, free space of the local
// disks, folders) and the shared libraries loaded into the program with their
// versions, found through the dynamic linker.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QTabWidget;
class QTreeWidget;

namespace qrv::periphery {

struct SystemFact {
    QString label;
    QString value;
};

struct LoadedModule {
    std::string file;     // the name it was loaded by ("libQt6Core.so.6")
    std::string version;  // "6.4.2.0"
    std::string path;     // the file itself, links followed
};

// Free bytes as a whole number with its unit, no blank between: at least
// 1 MiB in "MB", at least 1 KiB in "KB", else "Bytes"; rounded.
QString FormatFreeSpace(uint64_t bytes);

// The fields of an os-release file (KEY=value, values maybe quoted).
std::map<std::string, std::string> ParseOsRelease(const std::string& text);

// The mount points of local disks in a mounts table (/proc/self/mounts
// format): file systems kept on a local block device, and the root; network,
// memory and pseudo file systems are left out, and a device mounted twice is
// listed once. `removable` tells whether a device is removable (those are
// left out too); null asks the kernel.
std::vector<std::string> LocalMountPoints(const std::string& mountsText,
                                          bool (*removable)(const std::string& device) = nullptr);

// The rows of the first page, in order.
std::vector<SystemFact> CollectSystemData(const std::string& programFolder);

// Every shared object the dynamic linker has loaded, the program first, with
// its version: modules of the program folder have the build's version (from
// the identity library there), others the numbers their file names carry
// (the C library its own version). Modules without a version are left out.
std::vector<LoadedModule> CollectLoadedModules(const std::string& programFolder);

// The modal sheet: "System Information" and "Support Libraries", each a list
// filled the first time it is shown, under a wait cursor.
class CHelpSystem : public QDialog {
    Q_OBJECT
public:
    explicit CHelpSystem(std::string programFolder, QWidget* parent = nullptr);
    QTabWidget* Tabs() const { return m_pTabs; }
    QTreeWidget* DataList() const { return m_pData; }
    QTreeWidget* ModulesList() const { return m_pModules; }
    // Fills page `index` when its list is still empty.
    void FillPage(int index);

private:
    std::string m_strProgramFolder;
    QTabWidget* m_pTabs = nullptr;
    QTreeWidget* m_pData = nullptr;
    QTreeWidget* m_pModules = nullptr;
};

}  // namespace qrv::periphery
