// curaval-fileinfo: what file managers ask of a profile file, answered in a
// process of its own so that a damaged file never takes a file manager down.
//
//   curaval-fileinfo --info FILE        the columns and the tip for the
//                                       GNOME Files extension: key=value
//                                       lines, "\n" and "\\" escaped
//   curaval-fileinfo --columns FILE     the five column values, one a line
//   curaval-fileinfo --tip FILE         the info tip
//   curaval-fileinfo --export [--gui] FILE...
//                                       each file to a .csv beside it; with
//                                       --gui failures are also shown in a
//                                       message window
//   curaval-fileinfo --details FILE     the Details window
//   curaval-fileinfo --texts            the menu texts in the user's language
//
// Exit status: 0 done, 1 bad arguments, 2 the profile reader is missing,
// 3 the file could not be read (--tip still prints "Invalid file"), 4 an
// export failed.
#include "lang/languagelibrary.h"
#include "platform/com/classregistry.h"
#include "shell/client/readerclient.h"
#include "shell/columns/columns.h"
#include "shell/infotip/infotip.h"
#include "shell/menu/csvexport.h"
#include "shell/menu/detailswindow.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace qrv::shell;

namespace {

// The environment's language, English in its place.
class EnvironmentLanguage : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};

qrv::CLanguageManager& languages()
{
    static EnvironmentLanguage settings;
    static qrv::CLanguageManager manager(&settings);
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        manager.LoadLanguageLibrary(manager.ChooseLanguageId());
    }
    return manager;
}

std::string text(int id, const char* english)
{
    const std::string t = languages().LoadString(uint32_t(id));
    return t.empty() ? english : t;
}

std::string escaped(const std::string& value)
{
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// The reader's memory is capped: a hostile file ends in a failed read.
void capMemory()
{
    const rlim_t cap = rlim_t(2) << 30;
    rlimit limit{cap, cap};
    setrlimit(RLIMIT_AS, &limit);
}

std::string columnText(const qrv::com::Variant& v)
{
    std::string text;
    if (const auto* s = v.asBstr())
        return std::string(qrv::com::bstrText(*s));
    if (const double* d = v.asDate())
        FormatColumnDate(*d, text);
    return text;
}

int info(const std::string& path, bool forExtension)
{
    capMemory();
    qrv::com::ComPtr<IZLM_DataFile> reader;
    int32_t error = -1;
    if (OpenProfile(path, reader, error) != qrv::S_OK) {
        std::fprintf(stderr, "curaval-fileinfo: the profile reader is missing\n");
        return 2;
    }
    if (error != 0) {
        if (forExtension)
            std::printf("tip=Invalid file\n");
        return 3;
    }
    // The reader has the file: the columns come from it, not from a second read.
    CProfileColumns direct([&](const std::string&, CProfileColumns::Entry& e) {
        CProfileColumns::FillEntry(*reader, e);
        return true;
    });
    static const char* const kKeys[] = {"serial", "downloaded", "startrun", "comments", "author"};
    for (uint32_t i = 0; i < 5; ++i) {
        ColumnInfo column{};
        direct.GetColumnInfo(i, column);
        qrv::com::Variant value;
        direct.GetItemData(column.format, column.propertyId, ColumnFile{path, 0}, value);
        if (forExtension)
            std::printf("%s=%s\n", kKeys[i], escaped(columnText(value)).c_str());
        else
            std::printf("%s\n", columnText(value).c_str());
    }
    if (forExtension)
        std::printf("tip=%s\n", escaped(InfoTipOf(*reader)).c_str());
    return 0;
}

int tip(const std::string& path)
{
    capMemory();
    std::string text;
    if (!BuildInfoTip(path, text)) {
        std::fprintf(stderr, "curaval-fileinfo: the profile reader is missing\n");
        return 2;
    }
    std::printf("%s\n", text.c_str());
    return text == "Invalid file" ? 3 : 0;
}

int exportFiles(int argc, char** argv, const std::vector<std::string>& files, bool gui)
{
    const std::vector<std::string> problems = ExportToCsv(files, UserCsvSeparators());
    for (const auto& p : problems)
        std::fprintf(stderr, "%s\n", p.c_str());
    if (!problems.empty() && gui) {
        QApplication app(argc, argv);
        std::string all;
        for (const auto& p : problems)
            all += p + "\n";
        QMessageBox::warning(nullptr, QString::fromStdString(text(51911, "Export Error")), QString::fromStdString(all));
    }
    return problems.empty() ? 0 : 4;
}

int details(int argc, char** argv, const std::string& path)
{
    QApplication app(argc, argv);
    qrv::com::ComPtr<IZLM_DataFile> reader;
    int32_t error = -1;
    ProfileDetails d;
    if (OpenProfile(path, reader, error, true) == qrv::S_OK && error == 0)
        d = DetailsOf(*reader);
    reader = nullptr;
    CDetailsWindow window(d, [](int id) { return QString::fromStdString(languages().LoadString(uint32_t(id))); });
    window.setWindowTitle(window.windowTitle() + " - " + QString::fromStdString(path.substr(path.find_last_of('/') + 1)));
    window.show();
    return app.exec() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--texts") == 0) {
        std::printf("export=%s\nexport-tip=%s\ndetails=%s\ndetails-tip=%s\n", text(51908, "Export").c_str(),
                    text(51909, "Export the file").c_str(), text(51900, "Details").c_str(),
                    text(51910, "Show the run's details and graphs").c_str());
        std::printf("column-comments=%s\ncolumn-author=%s\ncolumn-tip=%s\n", text(51913, "Comments").c_str(),
                    text(51914, "Author").c_str(), text(51915, "Info tip").c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--info") == 0)
        return info(argv[2], true);
    if (argc == 3 && std::strcmp(argv[1], "--columns") == 0)
        return info(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--tip") == 0)
        return tip(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--details") == 0)
        return details(argc, argv, argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--export") == 0) {
        bool gui = false;
        std::vector<std::string> files;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--gui") == 0 && files.empty())
                gui = true;
            else
                files.emplace_back(argv[i]);
        }
        if (!files.empty())
            return exportFiles(argc, argv, files, gui);
    }
    std::fprintf(stderr,
                 "usage: curaval-fileinfo --info FILE | --columns FILE | --tip FILE | --export [--gui] FILE... |"
                 " --details FILE | --texts\n");
    return 1;
}
