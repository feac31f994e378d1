/*
 * Gathers facts about the machine and the libraries loaded into this process, and shows them as
 * two tabbed lists in a dialog. The collecting functions read system files, kernel calls and the
 * environment, and mostly answer a failed read by leaving out a row or falling back to another
 * source. The dialog calls them through FillPage, which fills a list when its tab is first shown
 * and then keeps it. Parsing of the os-release and mounts texts is kept apart from reading them,
 * so both parsers work on a plain string.
 */
#include "app/periphery/systeminfo.h"

#include "identity/productidentity.h"
#include "identity/programfolder.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/uitexts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gnu/libc-version.h>
#include <link.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace qrv::periphery {

namespace {

QString Text(int id, const char* english) { return ui::ResourceText(id, english); }

// Returns an empty string when the file can't be opened, which callers treat like an empty file.
// It streams to the end instead of asking for the size first, because files under /proc report a
// size of 0.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Mount points in the mounts table write blanks, tabs, line feeds and
// backslashes as three octal digits after a backslash.
std::string UnescapeMountField(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Three more characters must follow the backslash. For "my\040disk" the digits 040 are
        // octal for 32, a blank, and the result is "my disk"; a backslash without three octal
        // digits is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += char(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Resolves links first, so that a name under /dev/disk leads to the real device name, such as
// sda1. Any failure answers false, which keeps the disk in the list.
bool KernelSaysRemovable(const std::string& device)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(device, error);
    if (error)
        return false;
    const std::string name = real.filename().string();
    const std::filesystem::path block = std::filesystem::path("/sys/class/block") / name;
    // A partition has no "removable" file of its own. Its entry in /sys/class/block is a link into
    // the folder of its disk, so ".." reaches that disk's flag: for sda1 it is the one of sda. The
    // path must not be normalised as text, or ".." would lead to /sys/class/block instead.
    for (const std::filesystem::path& flag : {block / "removable", block / ".." / "removable"}) {
        std::ifstream in(flag);
        int value = 0;
        if (in >> value)
            return value != 0;
    }
    return false;
}

// File systems kept on a local disk.
const std::set<std::string>& LocalFileSystems()
{
    static const std::set<std::string> kinds = {"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs", "reiserfs",
                                                "zfs", "vfat", "exfat", "ntfs", "ntfs3", "hfsplus", "bcachefs"};
    return kinds;
}

std::string VersionText(const std::array<uint16_t, 4>& parts)
{
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
           std::to_string(parts[3]);
}

// "2.36" as "2.36.0.0".
std::string FourPartVersion(const std::string& dotted)
{
    std::array<uint16_t, 4> parts{};
    std::istringstream in(dotted);
    std::string part;
    // Parts not given stay 0 and parts after the fourth are ignored. A part that doesn't begin
    // with a number counts as 0.
    for (size_t i = 0; i < parts.size() && std::getline(in, part, '.'); ++i)
        parts[i] = uint16_t(std::strtoul(part.c_str(), nullptr, 10));
    return VersionText(parts);
}

// The C library and the parts that come with it, numbered by their
// interface rather than by the release.
bool IsCLibraryPart(const std::string& file)
{
    // The prefixes include ".so" so that "libm.so.6" matches but "libmount.so.1" does not.
    for (const char* prefix : {"libc.so", "libm.so", "libpthread.so", "libdl.so", "librt.so", "libresolv.so",
                               "libutil.so", "ld-linux"})
        if (file.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Callback for dl_iterate_phdr; a result other than 0 would end the walk. Objects without a name
// are stored as empty strings, so that positions in the list still match the loader's order and
// index 0 remains the program.
int CollectModule(dl_phdr_info* info, size_t, void* data)
{
    auto* names = static_cast<std::vector<std::string>*>(data);
    names->push_back(info->dlpi_name ? info->dlpi_name : "");
    return 0;
}

// The labels are set before the widths because they create the columns. The parent given here owns
// the list.
QTreeWidget* MakeList(QWidget* parent, const QStringList& columns, const std::vector<int>& widths)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels(columns);
    for (size_t i = 0; i < widths.size(); ++i)
        list->setColumnWidth(int(i), widths[i]);
    return list;
}

}  // namespace

// Rounds to the nearest whole unit by adding half of it before dividing: 1572864 bytes are 1.5 MB
// and give 2. The unit is chosen before rounding, so 1048575 bytes show as 1024 KB. MB is the
// largest unit.
QString FormatFreeSpace(uint64_t bytes)
{
    constexpr uint64_t kKilo = 1024, kMega = 1024 * 1024;
    if (bytes >= kMega)
        return QString::number((bytes + kMega / 2) / kMega) + Text(51962, "MB");
    if (bytes >= kKilo)
        return QString::number((bytes + kKilo / 2) / kKilo) + Text(51963, "KB");
    return QString::number(bytes) + Text(51964, "Bytes");
}

// Reads KEY=value lines and skips comments, lines without "=" and lines with an empty key. When a
// key comes twice, the later value wins.
std::map<std::string, std::string> ParseOsRelease(const std::string& text)
{
    std::map<std::string, std::string> fields;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0)
            continue;
        const std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // Trailing blanks and carriage returns must go first, or the closing quote would not be
        // the last character and the quotes would stay in the value.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            const char quote = value.front();
            std::string plain;
            for (size_t i = 1; i + 1 < value.size(); ++i) {
                // A backslash escapes the next character in double quotes only; in single quotes
                // it is plain text. The bound keeps the closing quote from being taken as the
                // escaped character.
                if (quote == '"' && value[i] == '\\' && i + 2 < value.size())
                    ++i;
                plain += value[i];
            }
            value = plain;
        }
        fields[key] = value;
    }
    return fields;
}

// Keeps the order of the mounts table. A null `removable` means asking the kernel; passing another
// function lets the text be judged without real devices.
std::vector<std::string> LocalMountPoints(const std::string& mountsText, bool (*removable)(const std::string&))
{
    if (!removable)
        removable = &KernelSaysRemovable;
    std::vector<std::string> points;
    std::set<std::string> devices;
    std::istringstream in(mountsText);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, point, kind;
        if (!(fields >> device >> point >> kind))
            continue;
        // Must come after the split into fields, since an unescaped blank would break the mount
        // point in two.
        point = UnescapeMountField(point);
        const bool onDisk = LocalFileSystems().count(kind) && device.rfind("/dev/", 0) == 0;
        // The root is listed whatever carries it (an overlay in a container).
        if (!onDisk && point != "/")
            continue;
        if (onDisk && removable(device))
            continue;
        // A file mounted over a file, or a folder mounted again elsewhere,
        // shows the same disk again.
        std::error_code error;
        // The overload with an error code answers false, without throwing, for a mount point that
        // can't be examined.
        if (!std::filesystem::is_directory(point, error))
            continue;
        // This test comes last on purpose: a device first seen mounted over a file has not been
        // recorded yet, so its later mount on a folder is still listed. Of several folders on one
        // device, the first in the table is kept.
        if (onDisk && !devices.insert(device).second)
            continue;
        points.push_back(point);
    }
    return points;
}

std::vector<SystemFact> CollectSystemData(const std::string& programFolder)
{
    std::vector<SystemFact> rows;
    const auto add = [&](int id, const char* english, const QString& value) {
        rows.push_back({Text(id, english), value});
    };
    utsname names{};
    const bool haveNames = ::uname(&names) == 0;

    // 1. The operating system by its own name.
    auto release = ParseOsRelease(ReadWholeFile("/etc/os-release"));
    if (release.empty())
        release = ParseOsRelease(ReadWholeFile("/usr/lib/os-release"));
    // PRETTY_NAME is preferred, then NAME; a missing NAME yields an empty string, and the kernel's
    // system name steps in below.
    QString system = QString::fromStdString(release.count("PRETTY_NAME") ? release["PRETTY_NAME"] : release["NAME"]);
    if (system.isEmpty() && haveNames)
        system = QString::fromLocal8Bit(names.sysname);
    add(51957, "Operating System :", system);
    // 2. The kernel and the machine.
    if (haveNames) {
        add(51959, "Kernel :", QString::fromLocal8Bit(names.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(names.release));
        add(51958, "Version :", QString::fromLocal8Bit(names.version));
        add(51960, "Machine :", QString::fromLocal8Bit(names.machine));
    }
    // 3. Free space of every local disk whose free space can be read.
    for (const std::string& point : LocalMountPoints(ReadWholeFile("/proc/self/mounts"))) {
        struct statvfs space {};
        if (::statvfs(point.c_str(), &space) != 0)
            continue;
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are
        // widened before multiplying so that large disks don't overflow: 1000000 blocks of 4096
        // bytes are 4096000000 bytes, shown as 3906 MB.
        const uint64_t free = uint64_t(space.f_bavail) * uint64_t(space.f_frsize);
        add(51961, "Space Available ", FormatFreeSpace(free));
        // Completes the row just added, giving a label such as "Space Available /home", so nothing
        // may be added in between.
        rows.back().label += QString::fromStdString(point);
    }
    // 4. The folders a support call asks about.
    add(51965, "Program folder:", QString::fromStdString(programFolder));
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // XDG_CONFIG_HOME counts only as an absolute path; otherwise the folder is .config below HOME.
    // The "/.config" ending belongs to the second branch alone.
    add(51966, "Settings folder:",
        config && *config == '/' ? QString::fromLocal8Bit(config)
                                 : QString::fromLocal8Bit(home ? home : "") + QStringLiteral("/.config"));
    add(51967, "TEMP directory:", QDir::tempPath());
    // 5. The toolkit and the display it runs on.
    add(51968, "Qt version:", QString::fromLatin1(qVersion()));
    QString display = QGuiApplication::platformName();
    if (const char* desktop = std::getenv("XDG_CURRENT_DESKTOP"); desktop && *desktop)
        display += QStringLiteral(" (") + QString::fromLocal8Bit(desktop) + QLatin1Char(')');
    add(51969, "Display:", display);
    return rows;
}

// Lists the objects the loader holds in this process, in its order, once per real file. Objects
// for which no version is found are left out.
std::vector<LoadedModule> CollectLoadedModules(const std::string& programFolder)
{
    std::vector<std::string> names;
    ::dl_iterate_phdr(&CollectModule, &names);
    std::error_code error;
    // If the folder is not given or can't be resolved, the path stays empty and no module is
    // counted as the program's own.
    const std::filesystem::path folder =
        programFolder.empty() ? std::filesystem::path() : std::filesystem::canonical(programFolder, error);
    std::string buildVersion;
    if (!folder.empty()) {
        DllVersionInfo info;
        // One version, read from the identity library, stands for every module that lies directly
        // in the program folder.
        if (GetDllVersion(ModulePathIn(folder.string(), kIdentityLibraryFile), info))
            buildVersion = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
                           std::to_string(info.dwBuildNumber) + ".0";
    }

    std::vector<LoadedModule> modules;
    std::set<std::string> seen;
    for (size_t i = 0; i < names.size(); ++i) {
        // The first object is the program itself, which has no name here.
        const std::string loaded = names[i].empty() && i == 0 ? std::string("/proc/self/exe") : names[i];
        // Drops entries that are not files on disk by full path, such as the kernel's linux-vdso.
        if (loaded.empty() || loaded.front() != '/')
            continue;
        const std::filesystem::path real = std::filesystem::canonical(loaded, error);
        if (error || !seen.insert(real.string()).second)
            continue;
        LoadedModule module;
        // Libraries keep the name they were loaded by, such as libc.so.6, which IsCLibraryPart
        // relies on, while the path shows the file behind the links. The program takes its real
        // name, as it would otherwise appear as "exe".
        module.file = (i == 0 ? real : std::filesystem::path(loaded)).filename().string();
        module.path = real.string();
        std::array<uint16_t, 4> parts{};
        // The program folder is tested first, so a C library shipped there would show the build
        // version and not that of glibc.
        if (!folder.empty() && real.parent_path() == folder) {
            module.version = buildVersion;
        } else if (IsCLibraryPart(module.file)) {
            module.version = FourPartVersion(gnu_get_libc_version());
        } else if (GetFileVersion(real.string(), parts)) {
            module.version = VersionText(parts);
        }
        if (!module.version.empty())
            modules.push_back(std::move(module));
    }
    return modules;
}

CHelpSystem::CHelpSystem(std::string programFolder, QWidget* parent)
    : QDialog(parent), m_strProgramFolder(std::move(programFolder))
{
    setWindowTitle(Text(51950, "System Information"));
    m_pTabs = new QTabWidget(this);
    m_pData = MakeList(m_pTabs, {Text(51955, "Item"), Text(51956, "Value")}, {150, 250});
    m_pModules = MakeList(m_pTabs, {Text(51952, "Files"), Text(51953, "Version"), Text(51954, "Path")}, {120, 90, 400});
    m_pTabs->addTab(m_pData, Text(51950, "System Information"));
    m_pTabs->addTab(m_pModules, Text(51951, "Support Libraries"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs, 1);
    layout->addWidget(buttons);
    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged. The first page is filled by the direct call below, the second when its tab
    // is opened.
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CHelpSystem::FillPage);
    const QFontMetrics fm(font());
    // Sized from the font, 90 letters wide and 28 lines high, so that the sheet grows with larger
    // text.
    resize(fm.horizontalAdvance(QLatin1Char('x')) * 90, fm.height() * 28);
    FillPage(0);
}

// Collects only into an empty list, so the values shown are those from the first visit to the tab.
// An index other than 0 or 1, such as the -1 Qt sends when no tab is left, does nothing.
void CHelpSystem::FillPage(int index)
{
    QTreeWidget* list = index == 0 ? m_pData : index == 1 ? m_pModules : nullptr;
    if (!list || list->topLevelItemCount() > 0)
        return;
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    if (index == 0) {
        for (const SystemFact& fact : CollectSystemData(m_strProgramFolder))
            new QTreeWidgetItem(list, {fact.label, fact.value});
    } else {
        for (const LoadedModule& m : CollectLoadedModules(m_strProgramFolder))
            new QTreeWidgetItem(list, {QString::fromStdString(m.file), QString::fromStdString(m.version),
                                       QString::fromStdString(m.path)});
    }
    // Override cursors are stacked, so this must match the call above under the same condition.
    if (gui)
        QApplication::restoreOverrideCursor();
}

}  // namespace qrv::periphery
