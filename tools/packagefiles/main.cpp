// Writes the package's files that name the installed program, at build time:
//     curaval-packagefiles OUTPUT_FOLDER INSTALLED_PROGRAM DOCUMENT_ICON.svg
// The desktop entry, the session bus's activation file and the icon of each
// document type (the same picture under every type's icon name), laid out
// as they go below the data folder (/usr/share).
#include "app/automation/servicefile.h"
#include "app/shellregistration.h"
#include "shell/desktop/desktopfiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

bool WriteFile(const fs::path& path, const std::string& text)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "curaval-packagefiles: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// "application/x-curaval-oven" -> "application-x-curaval-oven", the icon
// name shared-mime-info gives a type without an icon of its own.
std::string IconNameOf(const std::string& mimeType)
{
    std::string name = mimeType;
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: curaval-packagefiles OUTPUT_FOLDER INSTALLED_PROGRAM DOCUMENT_ICON.svg\n");
        return 1;
    }
    const fs::path out = argv[1];
    const std::string program = argv[2];
    std::ifstream iconFile(argv[3], std::ios::binary);
    const std::string icon((std::istreambuf_iterator<char>(iconFile)), std::istreambuf_iterator<char>());
    if (!iconFile.good() && !iconFile.eof()) {
        std::fprintf(stderr, "curaval-packagefiles: cannot read %s\n", argv[3]);
        return 1;
    }
    if (icon.empty()) {
        std::fprintf(stderr, "curaval-packagefiles: %s is empty\n", argv[3]);
        return 1;
    }
    bool ok = WriteFile(out / "applications" / "curaval.desktop", DesktopEntryText(program));
    ok = WriteFile(qrv::automation::ServiceFilePath(out.string()), qrv::automation::ServiceFileText(program)) && ok;
    for (const auto& kind : qrv::shell::DocumentMimeTypes())
        ok = WriteFile(out / "icons/hicolor/scalable/mimetypes" / (IconNameOf(kind.mime) + ".svg"), icon) && ok;
    return ok ? 0 : 1;
}
