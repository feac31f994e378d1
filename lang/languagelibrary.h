// The language libraries as the programs use them: choosing the user-interface
// language at start, loading its library from the program's own folder (by
// absolute path only) with the fallback to English, switching at run time,
// and looking texts up by id in the library in force.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lang/langtable.h"

namespace qrv {

constexpr uint16_t kEnglishLanguageId = 1033;  // 0x409

// "txr" + the identifier in lower-case hexadecimal + ".so".
std::string LanguageLibraryFileName(uint16_t languageId);
// The message shown when a language library cannot be loaded, with the
// requested identifier in hexadecimal.
std::string LanguageLoadFailureMessage(uint16_t languageId);

// Language identifier of a locale name ("de_DE.UTF-8", "fr", "zh_CN",
// "en_GB"); 0 when the name is empty or not known. "C" and "POSIX" are
// English (1033).
uint16_t LanguageIdFromLocaleName(std::string_view locale);
// The user's language from the environment: the first entry of LANGUAGE,
// then LC_ALL, LC_MESSAGES and LANG, the first that is set and known; 0 when
// none is.
uint16_t LanguageIdFromEnvironment();

// Where the chosen language is kept between runs (per user, section
// "Language", value "Id" of the DWORD type).
class ILanguageSettings {
public:
    virtual ~ILanguageSettings() = default;
    // The stored identifier; nothing when the value is missing or not a DWORD.
    virtual std::optional<uint32_t> ReadStoredLanguageId() = 0;
    virtual void WriteStoredLanguageId(uint32_t id) = 0;
};

// One loaded language library.
class CLanguageModule {
public:
    ~CLanguageModule();
    CLanguageModule(const CLanguageModule&) = delete;
    CLanguageModule& operator=(const CLanguageModule&) = delete;

    // Loads the library at an absolute path; null when the file does not load
    // or is not a language library (its exports are missing).
    static std::unique_ptr<CLanguageModule> Open(const std::string& absolutePath);

    const std::string& path() const { return m_Path; }
    void* handle() const { return m_Handle; }
    uint16_t languageId() const;
    int GetFlagId() const;
    // The language's own name, UTF-8.
    std::string GetStringName() const;
    // The text of an id in a table ("strings", "dialogs", ...); null when missing.
    const char* Find(const char* table, uint32_t key1, uint32_t key2 = 0) const;
    // Menus, tool bars, accelerators and pictures, each in its sort order
    // (langtable.h); empty when the library has none.
    std::span<const LangMenuItem> MenuItems() const;
    std::span<const LangToolbarButton> ToolbarButtons() const;
    std::span<const LangAccelerator> Accelerators() const;
    std::span<const LangPicture> Pictures() const;

private:
    CLanguageModule() = default;
    struct Api;
    std::string m_Path;
    void* m_Handle = nullptr;
    std::unique_ptr<Api> m_Api;
};

// Outcome of loading a language library.
struct LanguageLoadResult {
    bool requestedLoaded = false;  // the library of the requested language is in force
    bool anyLoaded = false;        // some language library is in force (maybe English)
    uint16_t loadedId = 0;         // the language now in force, 0 when none
    std::string error;             // the failure message to show, empty when none
};

class CLanguageManager {
public:
    // programFolder empty: the folder of the running program.
    explicit CLanguageManager(ILanguageSettings* settings, std::string programFolder = {});
    ~CLanguageManager();

    // The user-interface language: the stored "Id" when it is a DWORD, else
    // the locale environment, else 1033; only the low 16 bits count.
    uint16_t ChooseLanguageId() const;
    // Always worked out afresh by the rule above.
    uint16_t GetLanguageId() const { return ChooseLanguageId(); }

    // Loads the library of a language. A missing library is replaced by
    // English and 1033 is stored. One that exists but does not load gives the
    // message and stores nothing: the library in force stays (at start, with
    // none, English stands in for the run). When no library can be loaded at
    // all, the message is returned and at start the program must stop.
    // requestedLoaded is true only when the requested language is in force.
    LanguageLoadResult LoadLanguageLibrary(uint16_t languageId);

    // A pick in a language chooser: loads the library when the identifier
    // differs from the last pick of this run (the first pick always loads);
    // when the requested language came in, stores it and remembers it.
    LanguageLoadResult SetLanguage(uint16_t languageId);

    const CLanguageModule* Current() const { return m_Current.get(); }
    // The module of the current language library; null means the program's
    // own resources.
    void* GetResourceHandle() const { return m_Current ? m_Current->handle() : nullptr; }

    // Texts of the library in force; empty when missing or none is loaded.
    std::string LoadString(uint32_t id) const;
    std::string DialogText(uint32_t dialog, uint32_t control) const;
    // Menu `id`: its items in order, each popup before the items inside it.
    std::vector<LangMenuItem> Menu(uint32_t id) const;
    // Tool bar `id`: command ids in button order, 0 for a separator.
    std::vector<uint32_t> ToolBar(uint32_t id) const;
    // Accelerator table `id`, by key.
    std::vector<LangAccelerator> AcceleratorTable(uint32_t id) const;
    // The bytes of picture `id` (a PNG file); empty when missing.
    std::string_view Picture(uint32_t id) const;

    // Called after a library replaced an earlier one (menus and bars are
    // rebuilt from the new library).
    void SetLibraryChangedHandler(std::function<void()> handler) { m_Changed = std::move(handler); }

    const std::string& programFolder() const { return m_Folder; }

private:
    ILanguageSettings* m_Settings;
    std::string m_Folder;
    std::unique_ptr<CLanguageModule> m_Current;
    // Earlier libraries stay loaded: texts already handed out point into them.
    std::vector<std::unique_ptr<CLanguageModule>> m_Retired;
    std::optional<uint16_t> m_LastPick;
    std::function<void()> m_Changed;
};

// A language library found in the program folder, as the language choosers list it.
struct LanguageLibraryInfo {
    std::string path;
    uint16_t languageId = 0;  // from the hexadecimal digits after "txr" in the file name
    std::string name;         // GetStringName, UTF-8
    int flagId = -1;          // GetFlagId; -1 when the export is missing
};
// Every "txr<hex>.so" of the folder that loads, in file name order. The
// identity library txr.so has no digits and is not listed. A library named
// in the folder's "languages.idx" (file TAB flag TAB name in code page 1252
// with octal escapes, one line each, written by the build) is listed from
// there without being loaded.
std::vector<LanguageLibraryInfo> EnumerateLanguageLibraries(const std::string& folder);

// The manager whose library answers the process-wide look-ups below (the
// application installs its own at start; null removes it).
void SetCurrentLanguageManager(CLanguageManager* manager);
CLanguageManager* CurrentLanguageManager();
// String id of the library in force; empty when there is none.
std::string LoadString(uint32_t id);
std::string LoadDialogText(uint32_t dialog, uint32_t control);
std::vector<LangMenuItem> LoadMenu(uint32_t id);
std::vector<uint32_t> LoadToolBar(uint32_t id);
std::vector<LangAccelerator> LoadAcceleratorTable(uint32_t id);
std::string_view LoadPicture(uint32_t id);

}  // namespace qrv
