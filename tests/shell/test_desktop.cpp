// The freedesktop files of the integration, written as -RegServer writes
// them, and the desktop's own tools reading them back.
#include "shell/desktop/desktopfiles.h"
#include "tests/shell/profilefixture.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace qrv::shell;

namespace {

// Returns what the command writes to standard output; error output is included only if the command
// redirects it. Lines longer than the buffer arrive in pieces and are joined again. The exit
// status is dropped, so a caller that needs it has to echo it, and a failed popen gives an empty
// text.
std::string output(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}

}  // namespace

TEST(DesktopFiles, ThumbnailerAndCommandsNameTheHelpers)
{
    CommandTexts texts;
    texts.exportName = {{"", "Export"}, {"de", "Exportieren"}};
    texts.exportTip = {{"", "Export the file"}};
    texts.detailsName = {{"", "Details"}};
    texts.detailsTip = {{"", "Show"}};
    // The space in the path tests the quoting: Exec is a command line and needs quotes, while
    // TryExec is a single path and has none.
    const auto files = IntegrationFiles("/opt/cura val/bin", texts);
    std::map<std::string, std::string> byPath;
    for (const auto& f : files)
        byPath[f.relativePath] = f.content;
    // A path missing from the list gives an empty text through operator[], so the comparison fails
    // instead of crashing.
    EXPECT_EQ(byPath["thumbnailers/curaval.thumbnailer"],
              "[Thumbnailer Entry]\nTryExec=/opt/cura val/bin/ThumbPane\n"
              "Exec=\"/opt/cura val/bin/ThumbPane\" -s %s %i %o\nMimeType=application/x-curaval-profile;\n");
    const std::string kde = byPath["kio/servicemenus/curaval-export.desktop"];
    EXPECT_NE(kde.find("Exec=\"/opt/cura val/bin/curaval-fileinfo\" --export --gui %F\n"), std::string::npos) << kde;
    EXPECT_NE(kde.find("Name[de]=Exportieren\n"), std::string::npos);
    EXPECT_NE(kde.find("application/x-curaval-tolerance-band;"), std::string::npos);
    const std::string nemo = byPath["nemo/actions/curaval-details.nemo_action"];
    EXPECT_NE(nemo.find("Selection=s\nExtensions=qrv;\n"), std::string::npos) << nemo;
}

TEST(DesktopFiles, CommandTextsComeFromTheLanguageLibraries)
{
    const CommandTexts t = CommandTextsOf(QRV_BIN_DIR);
    // The empty key holds the text without a language. at() throws on a missing key, which fails
    // the test.
    EXPECT_EQ(t.exportName.at(""), "Export");
    ASSERT_TRUE(t.detailsName.count("de"));
    EXPECT_EQ(t.exportName.at("de"), "Exportieren");
}

TEST(DesktopFiles, TheDesktopKnowsTheProfileType)
{
    TempDir dir;
    const auto data = dir / "data";
    std::vector<DesktopFile> files = IntegrationFiles(QRV_BIN_DIR, CommandTextsOf(QRV_BIN_DIR));
    files.push_back({"mime/packages/curaval-documents.xml", MimePackageXml()});
    std::string error;
    ASSERT_TRUE(WriteIntegrationFiles(data, files, error)) << error;
    // xdg-mime looks types up in the database built here from the XML package, so this has to run
    // after the files are written and before the query.
    ASSERT_EQ(std::system(("update-mime-database " + (data / "mime").string() + " >/dev/null 2>&1").c_str()), 0);
    fixture::normalProfile().write(dir / "Run 7.QRV");
    // The query sees the temporary data directory in place of the user's own, next to the system's
    // shared one.
    const std::string env = "env XDG_DATA_HOME=" + data.string() + " XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME ";
    EXPECT_EQ(output(env + "xdg-mime query filetype '" + (dir / "Run 7.QRV").string() + "'"),
              "application/x-curaval-profile\n");
    // The desktop entries pass the desktop's validator (the KDE service
    // menus among them).
    int entries = 0;
    for (const DesktopFile& f : files) {
        // The length is tested first because size() - 8 would wrap around for a shorter path.
        if (f.relativePath.size() < 8 || f.relativePath.compare(f.relativePath.size() - 8, 8, ".desktop") != 0)
            continue;
        ++entries;
        const std::string path = (data / f.relativePath).string();
        // The status line must be the whole output, so a mere warning from the validator fails
        // too.
        EXPECT_EQ(output("desktop-file-validate '" + path + "' 2>&1; echo status=$?"), "status=0\n") << path;
    }
    // Without this count the loop would also pass if it found no desktop entry.
    EXPECT_EQ(entries, 2);
    EXPECT_TRUE(RemoveIntegrationFiles(data, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(data / "thumbnailers/curaval.thumbnailer"));
    EXPECT_TRUE(RemoveIntegrationFiles(data, error)) << "removing twice is no failure";
}
