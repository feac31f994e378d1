// Writes the system-wide freedesktop files of the package at build time:
//     curaval-desktopgen OUTPUT_FOLDER INSTALLED_BIN_FOLDER
// with the command texts of the language libraries beside this program.
#include "platform/com/classregistry.h"
#include "shell/desktop/desktopfiles.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: curaval-desktopgen OUTPUT_FOLDER INSTALLED_BIN_FOLDER\n");
        return 1;
    }
    using namespace qrv::shell;
    const std::filesystem::path out = argv[1];
    std::vector<DesktopFile> files = IntegrationFiles(argv[2], CommandTextsOf(qrv::com::ClassRegistry::programFolder()));
    files.push_back({"mime/packages/curaval-documents.xml", MimePackageXml()});
    std::string error;
    if (!WriteIntegrationFiles(out, files, error)) {
        std::fprintf(stderr, "curaval-desktopgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
