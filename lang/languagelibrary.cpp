#include "lang/languagelibrary.h"

#include "identity/programfolder.h"
#include "platform/text/cp1252.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace qrv {

namespace {

using FlagFn = int (*)(void);
using NameFn = char* (*)(char*, int);
using IdFn = unsigned (*)(void);
using FindFn = const char* (*)(const char*, unsigned, unsigned);
template <class T>
using ArrayFn = const T* (*)(unsigned*);

uint32_t idOf(const LangMenuItem& e) { return e.menu; }
uint32_t idOf(const LangToolbarButton& e) { return e.bar; }
uint32_t idOf(const LangAccelerator& e) { return e.table; }
uint32_t idOf(const LangPicture& e) { return e.id; }

// The run of a sorted array whose id is `id`.
template <class T>
std::span<const T> withId(std::span<const T> all, uint32_t id)
{
    auto lo = std::lower_bound(all.begin(), all.end(), id, [](const T& e, uint32_t v) { return idOf(e) < v; });
    auto hi = std::upper_bound(lo, all.end(), id, [](uint32_t v, const T& e) { return v < idOf(e); });
    return {lo, hi};
}

template <class T>
std::span<const T> arrayOf(void* handle, const char* name)
{
    auto fn = reinterpret_cast<ArrayFn<T>>(::dlsym(handle, name));
    unsigned count = 0;
    const T* items = fn ? fn(&count) : nullptr;
    return items ? std::span<const T>(items, count) : std::span<const T>();
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct LocaleLanguage {
    const char* prefix;  // language, or language_TERRITORY
    uint16_t id;
};

// Territory-specific entries first: the first prefix that matches wins.
const LocaleLanguage kLocaleLanguages[] = {
    {"en_gb", 0x809}, {"en_au", 0xC09}, {"en_ca", 0x1009}, {"en_nz", 0x1409}, {"en_ie", 0x1809},
    {"en", 0x409},
    {"de_at", 0xC07}, {"de_ch", 0x807}, {"de", 0x407},
    {"fr_be", 0x80C}, {"fr_ca", 0xC0C}, {"fr_ch", 0x100C}, {"fr", 0x40C},
    {"it_ch", 0x810}, {"it", 0x410},
    {"es_mx", 0x80A}, {"es", 0x40A},
    {"zh_tw", 0x404}, {"zh_hk", 0xC04}, {"zh_sg", 0x1004}, {"zh", 0x804},
    {"nl_be", 0x813}, {"nl", 0x413}, {"pt_br", 0x416}, {"pt", 0x816}, {"ja", 0x411}, {"ko", 0x412},
    {"ru", 0x419}, {"pl", 0x415}, {"sv", 0x41D}, {"da", 0x406}, {"fi", 0x40B}, {"nb", 0x414},
    {"no", 0x414}, {"cs", 0x405}, {"hu", 0x40E}, {"tr", 0x41F}, {"el", 0x408},
};

std::atomic<CLanguageManager*> g_manager{nullptr};

}  // namespace

std::string LanguageLibraryFileName(uint16_t languageId)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "txr%x.so", unsigned(languageId));
    return buf;
}

std::string LanguageLoadFailureMessage(uint16_t languageId)
{
    return "Unable to load resource DLL " + LanguageLibraryFileName(languageId) + ". Try re-installing the software";
}

uint16_t LanguageIdFromLocaleName(std::string_view locale)
{
    // Drop the code set and modifier: "de_DE.UTF-8@euro" -> "de_de".
    std::string name;
    for (char c : locale) {
        if (c == '.' || c == '@')
            break;
        name += char(std::tolower(static_cast<unsigned char>(c == '-' ? '_' : c)));
    }
    if (name.empty())
        return 0;
    if (name == "c" || name == "posix")
        return kEnglishLanguageId;
    // Script subtags of Chinese: Hans is simplified (Chinese, PRC), Hant traditional.
    if (name.rfind("zh_hans", 0) == 0)
        return 0x804;
    if (name.rfind("zh_hant", 0) == 0)
        return 0x404;
    for (const auto& l : kLocaleLanguages) {
        const std::string_view prefix = l.prefix;
        if (name.compare(0, prefix.size(), prefix) == 0
                && (name.size() == prefix.size() || name[prefix.size()] == '_'))
            return l.id;
    }
    return 0;
}

uint16_t LanguageIdFromEnvironment()
{
    if (const char* language = std::getenv("LANGUAGE"); language && *language) {
        std::string_view list(language);
        const std::string_view first = list.substr(0, list.find(':'));
        if (uint16_t id = LanguageIdFromLocaleName(first))
            return id;
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value)
            return LanguageIdFromLocaleName(value);
    }
    return 0;
}

// --- CLanguageModule -------------------------------------------------------

struct CLanguageModule::Api {
    FlagFn flag = nullptr;
    NameFn name = nullptr;
    IdFn id = nullptr;
    FindFn find = nullptr;
    std::span<const LangMenuItem> menus;
    std::span<const LangToolbarButton> toolbars;
    std::span<const LangAccelerator> accelerators;
    std::span<const LangPicture> pictures;
};

CLanguageModule::~CLanguageModule()
{
    if (m_Handle)
        ::dlclose(m_Handle);
}

std::unique_ptr<CLanguageModule> CLanguageModule::Open(const std::string& absolutePath)
{
    // Never a bare name: the dynamic loader would search its own path for it.
    if (absolutePath.empty() || absolutePath[0] != '/')
        return nullptr;
    void* handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    std::unique_ptr<CLanguageModule> module(new CLanguageModule);
    module->m_Handle = handle;
    module->m_Path = absolutePath;
    module->m_Api = std::make_unique<Api>();
    module->m_Api->flag = reinterpret_cast<FlagFn>(::dlsym(handle, "GetFlagId"));
    module->m_Api->name = reinterpret_cast<NameFn>(::dlsym(handle, "GetStringName"));
    module->m_Api->id = reinterpret_cast<IdFn>(::dlsym(handle, "QrvLangLanguageId"));
    module->m_Api->find = reinterpret_cast<FindFn>(::dlsym(handle, "QrvLangFindText"));
    if (!module->m_Api->find || !module->m_Api->id)
        return nullptr;  // loads, but is no language library
    module->m_Api->menus = arrayOf<LangMenuItem>(handle, "QrvLangMenuItems");
    module->m_Api->toolbars = arrayOf<LangToolbarButton>(handle, "QrvLangToolbarButtons");
    module->m_Api->accelerators = arrayOf<LangAccelerator>(handle, "QrvLangAccelerators");
    module->m_Api->pictures = arrayOf<LangPicture>(handle, "QrvLangPictures");
    return module;
}

uint16_t CLanguageModule::languageId() const
{
    return uint16_t(m_Api->id());
}

int CLanguageModule::GetFlagId() const
{
    return m_Api->flag ? m_Api->flag() : -1;
}

std::string CLanguageModule::GetStringName() const
{
    if (!m_Api->name)
        return {};
    char buf[201] = {};
    m_Api->name(buf, 200);
    return cp1252ToUtf8(buf);
}

const char* CLanguageModule::Find(const char* table, uint32_t key1, uint32_t key2) const
{
    return m_Api->find(table, key1, key2);
}

std::span<const LangMenuItem> CLanguageModule::MenuItems() const
{
    return m_Api->menus;
}

std::span<const LangToolbarButton> CLanguageModule::ToolbarButtons() const
{
    return m_Api->toolbars;
}

std::span<const LangAccelerator> CLanguageModule::Accelerators() const
{
    return m_Api->accelerators;
}

std::span<const LangPicture> CLanguageModule::Pictures() const
{
    return m_Api->pictures;
}

// --- CLanguageManager ------------------------------------------------------

CLanguageManager::CLanguageManager(ILanguageSettings* settings, std::string programFolder)
    : m_Settings(settings), m_Folder(programFolder.empty() ? ProgramFolder() : std::move(programFolder))
{
}

CLanguageManager::~CLanguageManager()
{
    CLanguageManager* self = this;
    g_manager.compare_exchange_strong(self, nullptr);
}

uint16_t CLanguageManager::ChooseLanguageId() const
{
    if (m_Settings) {
        if (auto stored = m_Settings->ReadStoredLanguageId())
            return uint16_t(*stored & 0xFFFF);
    }
    if (uint16_t fromLocale = LanguageIdFromEnvironment())
        return fromLocale;
    return kEnglishLanguageId;
}

LanguageLoadResult CLanguageManager::LoadLanguageLibrary(uint16_t languageId)
{
    LanguageLoadResult result;
    const std::string requestedPath = ModulePathIn(m_Folder, LanguageLibraryFileName(languageId));
    const std::string englishPath = ModulePathIn(m_Folder, LanguageLibraryFileName(kEnglishLanguageId));

    std::unique_ptr<CLanguageModule> module;
    uint16_t loadedId = languageId;
    const bool present = fileExists(requestedPath);
    if (present)
        module = CLanguageModule::Open(requestedPath);
    if (!module && present) {
        // There but not loadable: the user is told, and the choice stays as
        // it is stored. The library in force stays; at start, with none,
        // English stands in for this run so that the program has its texts.
        result.error = LanguageLoadFailureMessage(languageId);
        if (!m_Current && languageId != kEnglishLanguageId && fileExists(englishPath))
            if ((module = CLanguageModule::Open(englishPath)))
                m_Current = std::move(module);
        result.anyLoaded = m_Current != nullptr;
        result.loadedId = m_Current ? m_Current->languageId() : 0;
        return result;
    }
    if (!module && languageId != kEnglishLanguageId) {
        // Missing: English takes its place, and becomes the stored choice.
        loadedId = kEnglishLanguageId;
        if (fileExists(englishPath))
            module = CLanguageModule::Open(englishPath);
    }
    if (!module) {
        result.error = LanguageLoadFailureMessage(languageId);
        result.anyLoaded = m_Current != nullptr;
        result.loadedId = m_Current ? m_Current->languageId() : 0;
        return result;
    }

    const bool hadEarlier = m_Current != nullptr;
    if (m_Current)
        m_Retired.push_back(std::move(m_Current));
    m_Current = std::move(module);
    if (hadEarlier && m_Changed)
        m_Changed();
    if (loadedId != languageId && m_Settings)
        m_Settings->WriteStoredLanguageId(kEnglishLanguageId);

    result.anyLoaded = true;
    result.loadedId = loadedId;
    result.requestedLoaded = loadedId == languageId;
    return result;
}

LanguageLoadResult CLanguageManager::SetLanguage(uint16_t languageId)
{
    if (m_LastPick && *m_LastPick == languageId) {
        LanguageLoadResult same;
        same.requestedLoaded = m_Current && m_Current->languageId() == languageId;
        same.anyLoaded = m_Current != nullptr;
        same.loadedId = m_Current ? m_Current->languageId() : 0;
        return same;
    }
    LanguageLoadResult result = LoadLanguageLibrary(languageId);
    if (result.requestedLoaded) {
        if (m_Settings)
            m_Settings->WriteStoredLanguageId(languageId);
        m_LastPick = languageId;
    }
    return result;
}

std::string CLanguageManager::LoadString(uint32_t id) const
{
    if (!m_Current)
        return {};
    const char* text = m_Current->Find("strings", id, 0);
    return text ? std::string(text) : std::string();
}

std::string CLanguageManager::DialogText(uint32_t dialog, uint32_t control) const
{
    if (!m_Current)
        return {};
    const char* text = m_Current->Find("dialogs", dialog, control);
    return text ? std::string(text) : std::string();
}

std::vector<LangMenuItem> CLanguageManager::Menu(uint32_t id) const
{
    if (!m_Current)
        return {};
    const auto items = withId(m_Current->MenuItems(), id);
    return {items.begin(), items.end()};
}

std::vector<uint32_t> CLanguageManager::ToolBar(uint32_t id) const
{
    std::vector<uint32_t> commands;
    if (m_Current)
        for (const LangToolbarButton& b : withId(m_Current->ToolbarButtons(), id))
            commands.push_back(b.command);
    return commands;
}

std::vector<LangAccelerator> CLanguageManager::AcceleratorTable(uint32_t id) const
{
    if (!m_Current)
        return {};
    const auto keys = withId(m_Current->Accelerators(), id);
    return {keys.begin(), keys.end()};
}

std::string_view CLanguageManager::Picture(uint32_t id) const
{
    if (!m_Current)
        return {};
    const auto found = withId(m_Current->Pictures(), id);
    if (found.empty())
        return {};
    return {reinterpret_cast<const char*>(found.front().data), found.front().size};
}

namespace {

struct IndexEntry {
    int flag = -1;
    std::string name;  // UTF-8
};

// "languages.idx" of the folder: one line per library, "file TAB flag TAB
// name", the name in code page 1252 with octal escapes ("Fran\347ais").
// Empty when the folder has none.
std::map<std::string, IndexEntry> readLanguageIndex(const std::string& folder)
{
    std::map<std::string, IndexEntry> index;
    std::ifstream in(folder + "/languages.idx", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos)
            continue;
        IndexEntry entry;
        try {
            entry.flag = std::stoi(line.substr(tab1 + 1, tab2 - tab1 - 1));
        } catch (const std::exception&) {
            continue;
        }
        std::string raw;
        for (size_t i = tab2 + 1; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 >= line.size()) {
                raw += line[i];
                continue;
            }
            int value = 0, digits = 0;
            while (digits < 3 && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '7')
                value = value * 8 + (line[++i] - '0'), ++digits;
            raw += digits ? char(value) : line[++i];
        }
        entry.name = cp1252ToUtf8(raw);
        index[line.substr(0, tab1)] = std::move(entry);
    }
    return index;
}

// Languages whose own name code page 1252 cannot write: a library names
// them in English, and the lists show the name a reader of the language
// knows (UTF-8).
struct OwnName {
    uint16_t id;
    const char* english;
    const char* own;
};
const OwnName kOwnNames[] = {
    {0x804, "Chinese", "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87"},  // simplified
    {0x404, "Chinese", "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87"},  // traditional
};

std::string OwnLanguageName(uint16_t id, const std::string& name)
{
    for (const OwnName& n : kOwnNames)
        if (n.id == id && name == n.english)
            return n.own;
    return name;
}

}  // namespace

std::vector<LanguageLibraryInfo> EnumerateLanguageLibraries(const std::string& folder)
{
    std::vector<LanguageLibraryInfo> found;
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir)
        return found;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < 7 || name.compare(0, 3, "txr") != 0 || name.compare(name.size() - 3, 3, ".so") != 0)
            continue;
        const std::string digits = name.substr(3, name.size() - 6);
        if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    // Libraries of the index are listed from it without being loaded; any
    // other library is loaded for its name and flag.
    const std::map<std::string, IndexEntry> index = readLanguageIndex(folder);
    for (const auto& name : names) {
        const std::string path = ModulePathIn(folder, name);
        if (!fileExists(path))
            continue;
        if (const auto known = index.find(name); known != index.end() && path[0] == '/') {
            LanguageLibraryInfo info;
            info.path = path;
            info.languageId = uint16_t(std::stoul(name.substr(3, name.size() - 6), nullptr, 16));
            info.name = OwnLanguageName(info.languageId, known->second.name);
            info.flagId = known->second.flag;
            found.push_back(std::move(info));
            continue;
        }
        void* handle = path[0] == '/' ? ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (!handle)
            continue;
        LanguageLibraryInfo info;
        info.path = path;
        info.languageId = uint16_t(std::stoul(name.substr(3, name.size() - 6), nullptr, 16));
        if (auto nameFn = reinterpret_cast<NameFn>(::dlsym(handle, "GetStringName"))) {
            char buf[201] = {};
            nameFn(buf, 200);
            info.name = OwnLanguageName(info.languageId, cp1252ToUtf8(buf));
        }
        if (auto flagFn = reinterpret_cast<FlagFn>(::dlsym(handle, "GetFlagId")))
            info.flagId = flagFn();
        ::dlclose(handle);
        found.push_back(std::move(info));
    }
    return found;
}

void SetCurrentLanguageManager(CLanguageManager* manager)
{
    g_manager.store(manager);
}

CLanguageManager* CurrentLanguageManager()
{
    return g_manager.load();
}

std::string LoadString(uint32_t id)
{
    CLanguageManager* m = g_manager.load();
    return m ? m->LoadString(id) : std::string();
}

std::string LoadDialogText(uint32_t dialog, uint32_t control)
{
    CLanguageManager* m = g_manager.load();
    return m ? m->DialogText(dialog, control) : std::string();
}

std::vector<LangMenuItem> LoadMenu(uint32_t id)
{
    CLanguageManager* m = g_manager.load();
    return m ? m->Menu(id) : std::vector<LangMenuItem>();
}

std::vector<uint32_t> LoadToolBar(uint32_t id)
{
    CLanguageManager* m = g_manager.load();
    return m ? m->ToolBar(id) : std::vector<uint32_t>();
}

std::vector<LangAccelerator> LoadAcceleratorTable(uint32_t id)
{
    CLanguageManager* m = g_manager.load();
    return m ? m->AcceleratorTable(id) : std::vector<LangAccelerator>();
}

std::string_view LoadPicture(uint32_t id)
{
    CLanguageManager* m = g_manager.load();
    return m ? m->Picture(id) : std::string_view();
}

}  // namespace qrv
