/*
 * Builds the texts that tie the document kinds and the two menu commands into a freedesktop
 * desktop, and stores them below a data folder. CommandTextsOf collects the wording per language,
 * IntegrationFiles turns it and the program paths into pairs of relative path and content, and
 * WriteIntegrationFiles puts such pairs on disk. The path constants link writing and removal:
 * RemoveIntegrationFiles deletes by the same names without building any content. MimePackageXml
 * stands apart, as its caller chooses the path and adds it to the list.
 */
#include "shell/desktop/desktopfiles.h"

#include "lang/languagelibrary.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace qrv::shell {

namespace {

// Where each file goes below the data folder.
constexpr const char* kThumbnailer = "thumbnailers/curaval.thumbnailer";
constexpr const char* kKdeExport = "kio/servicemenus/curaval-export.desktop";
constexpr const char* kKdeDetails = "kio/servicemenus/curaval-details.desktop";
constexpr const char* kNemoExport = "nemo/actions/curaval-export.nemo_action";
constexpr const char* kNemoDetails = "nemo/actions/curaval-details.nemo_action";

// Works in one pass, so the ampersand of an added entity is not escaped again. The apostrophe
// stays as it is, so an attribute that holds the result needs double quotes.
std::string xmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A program path as one argument of an Exec key (desktop entry quoting).
std::string execQuoted(const fs::path& program)
{
    std::string out = "\"";
    for (char c : program.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        // A percent sign starts a field code in Exec, so a literal one is doubled. The path
        // /opt/a$b%c comes out as "/opt/a\$b%%c", quotes included.
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

// A value of a desktop entry key: no line breaks.
std::string keyValue(const std::string& text)
{
    // A line break would end the value and let the rest be read as another line of the entry. Each
    // break character becomes one space, so CR LF gives two.
    std::string out;
    for (char c : text)
        out += (c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

std::string localized(const char* key, const LocalizedText& text)
{
    std::string out;
    // The plain key is written even without an English text, then with an empty value, since the
    // bracketed lines are only variants of it. For Name, the texts "" = Export and de =
    // Exportieren give Name=Export and Name[de]=Exportieren.
    const auto english = text.find("");
    out += std::string(key) + "=" + keyValue(english == text.end() ? std::string() : english->second) + "\n";
    for (const auto& [code, value] : text)
        if (!code.empty())
            out += std::string(key) + "[" + code + "]=" + keyValue(value) + "\n";
    return out;
}

}  // namespace

const std::vector<DocumentMimeType>& DocumentMimeTypes()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The profile row repeats kProfileMimeType, and IntegrationFiles spells out further types and
    // extensions of this table, so change them together.
    static const std::vector<DocumentMimeType> kinds = {
        {"application/x-curaval-oven", "ovn", "Oven"},
        {"application/x-curaval-oven-setup", "ost", "Oven set-up"},
        {"application/x-curaval-probe-layout", "ply", "Probe layout"},
        {"application/x-curaval-paint-type", "prd", "Paint type"},
        {"application/x-curaval-template", "tem", "Template"},
        {"application/x-curaval-profile", "qrv", "Profile"},
        {"application/x-curaval-tolerance-band", "tolerance", "Tolerance band"},
        {"application/x-curaval-tarvel-curve", "tarvel", "Reference cure curve"},
    };
    return kinds;
}

std::string MimePackageXml()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    // Only the comment is escaped: types and extensions in the table must be free of XML special
    // characters.
    for (const DocumentMimeType& kind : DocumentMimeTypes())
        xml += std::string("  <mime-type type=\"") + kind.mime + "\">\n    <comment>" + xmlEscaped(kind.comment) +
               "</comment>\n    <glob pattern=\"*." + kind.extension + "\" case-sensitive=\"false\"/>\n  </mime-type>\n";
    xml += "</mime-info>\n";
    return xml;
}

CommandTexts CommandTextsOf(const fs::path& programFolder)
{
    static const std::pair<uint16_t, const char*> kLanguages[] = {
        {0x409, ""}, {0x407, "de"}, {0x40c, "fr"}, {0x410, "it"}, {0x40a, "es"}, {0x804, "zh_CN"}};
    CommandTexts t;
    // The built-in English goes in first, and the 0x409 library, whose code is also "", then
    // replaces it text by text.
    t.exportName[""] = "Export";
    t.exportTip[""] = "Export the file";
    t.detailsName[""] = "Details";
    t.detailsTip[""] = "Show the run's details and graphs";
    for (const auto& [id, code] : kLanguages) {
        const auto module = CLanguageModule::Open((programFolder / LanguageLibraryFileName(id)).string());
        if (!module)
            continue;
        // curaval-fileinfo uses the same four ids and English texts for --texts, so both places
        // must change together.
        const std::pair<LocalizedText*, uint32_t> wanted[] = {
            {&t.exportName, 51908}, {&t.exportTip, 51909}, {&t.detailsName, 51900}, {&t.detailsTip, 51910}};
        // A missing or empty text adds no entry: English keeps its built-in wording, and another
        // language gets no line of its own. The assignment copies the characters while the module
        // is still open.
        for (const auto& [target, textId] : wanted)
            if (const char* found = module->Find("strings", textId); found && *found)
                (*target)[code] = found;
    }
    return t;
}

std::vector<DesktopFile> IntegrationFiles(const fs::path& binFolder, const CommandTexts& texts)
{
    const std::string thumb = execQuoted(binFolder / "ThumbPane");
    const std::string helper = execQuoted(binFolder / "curaval-fileinfo");
    const std::string exportTypes =
        std::string(kProfileMimeType) + ";application/x-curaval-tolerance-band;application/x-curaval-tarvel-curve;";
    std::vector<DesktopFile> files;
    // TryExec gets the bare path and Exec the quoted one, because only Exec is split into
    // arguments.
    files.push_back({kThumbnailer, "[Thumbnailer Entry]\nTryExec=" + (binFolder / "ThumbPane").string() +
                                       "\nExec=" + thumb + " -s %s %i %o\nMimeType=" + kProfileMimeType + ";\n"});
    // A KDE service menu the desktop's validator accepts: a hidden entry of
    // type Application (types and actions are keys of that type only) that
    // names its types and its one action; the file manager offers the action.
    auto kde = [&](const char* action, const std::string& types, const LocalizedText& name, const std::string& exec) {
        // The action id stands both in Actions and in the group heading; the two must match for
        // the action to be found, hence one parameter for both.
        return "[Desktop Entry]\nType=Application\n" + localized("Name", name) +
               "NoDisplay=true\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\nMimeType=" + types + "\nActions=" + action +
               ";\n\n[Desktop Action " + action + "]\n" + localized("Name", name) + "Exec=" + exec + "\n";
    };
    // --gui must come before the files, as curaval-fileinfo takes it for a file name once a file
    // has been seen.
    files.push_back({kKdeExport, kde("curavalExport", exportTypes, texts.exportName, helper + " --export --gui %F")});
    files.push_back({kKdeDetails, kde("curavalDetails", std::string(kProfileMimeType) + ";", texts.detailsName,
                                      helper + " --details %f")});
    auto nemo = [&](const LocalizedText& name, const LocalizedText& tip, const std::string& exec, const char* selection,
                    const char* extensions) {
        return "[Nemo Action]\n" + localized("Name", name) + localized("Comment", tip) + "Exec=" + exec +
               "\nSelection=" + selection + "\nExtensions=" + extensions + "\n";
    };
    files.push_back({kNemoExport, nemo(texts.exportName, texts.exportTip, helper + " --export --gui %F", "notnone",
                                       "qrv;tolerance;tarvel;")});
    // The selection "s" limits the action to a single file, which --details needs:
    // curaval-fileinfo accepts exactly one path there.
    files.push_back({kNemoDetails, nemo(texts.detailsName, texts.detailsTip, helper + " --details %F", "s", "qrv;")});
    return files;
}

bool WriteIntegrationFiles(const fs::path& dataHome, const std::vector<DesktopFile>& files, std::string& error)
{
    for (const DesktopFile& f : files) {
        const fs::path path = dataHome / f.relativePath;
        std::error_code ec;
        // The result is not looked at here: if the folder is missing, opening the temporary file
        // fails and the flush below reports it.
        fs::create_directories(path.parent_path(), ec);
        // The temporary file lies in the target's own folder, so the rename stays within one file
        // system and replaces the old file in one step.
        const fs::path temporary = path.string() + ".new";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << f.content;
            // Catches a failed open as well as a failed write, since both leave the stream in a
            // failed state. The inner block then closes the stream before the rename.
            if (!out.flush()) {
                error = "Cannot write " + temporary.string();
                return false;
            }
        }
        fs::rename(temporary, path, ec);
        if (ec) {
            error = "Cannot write " + path.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

bool RemoveIntegrationFiles(const fs::path& dataHome, std::string& error)
{
    bool ok = true;
    // A path added to IntegrationFiles must be added here too, or its file stays behind after
    // removal.
    for (const char* file : {kThumbnailer, kKdeExport, kKdeDetails, kNemoExport, kNemoDetails}) {
        std::error_code ec;
        fs::remove(dataHome / file, ec);
        // A missing file sets no error code. After a failure the loop goes on with the other
        // files, and `error` keeps the last message.
        if (ec) {
            error = "Cannot remove " + (dataHome / file).string() + ": " + ec.message();
            ok = false;
        }
    }
    return ok;
}

}  // namespace qrv::shell
