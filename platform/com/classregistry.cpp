#include "platform/com/classregistry.h"

#include "platform/com/server.h"
#include "platform/text/textutil.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <dlfcn.h>

namespace fs = std::filesystem;

namespace qrv::com {
namespace {

constexpr uintmax_t kMaxClassFileSize = 1u << 20;

std::string trim(std::string_view s) { return std::string(TrimBlanks(s)); }

// A module may only be named by a plain file name in the registry's folder.
bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

void setWhy(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
}

// Modules loaded through any registry, by absolute path; they stay loaded
// until freeUnusedModules finds them unused.
struct ModuleTable {
    std::mutex mutex;
    std::map<fs::path, void*> handles;
};

ModuleTable& modules()
{
    static ModuleTable table;
    return table;
}

HRESULT findFactory(const fs::path& path, const std::string& symbol, CreateObjectFunction& factory,
                    std::string* why)
{
    ModuleTable& table = modules();
    std::lock_guard lock(table.mutex);
    void* handle = nullptr;
    bool fresh = false;
    if (auto it = table.handles.find(path); it != table.handles.end()) {
        handle = it->second;
    } else {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            setWhy(why, "module file " + path.string() + " is missing");
            return COM_E_MODULE_NOT_FOUND;
        }
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* err = dlerror();
            setWhy(why, "module " + path.string() + " does not load: " + (err ? err : "unknown error"));
            return COM_E_MODULE_NOT_FOUND;
        }
        fresh = true;
    }
    dlerror();
    void* sym = dlsym(handle, symbol.c_str());
    if (!sym) {
        setWhy(why, "module " + path.string() + " has no factory " + symbol);
        if (fresh)
            dlclose(handle);
        return COM_E_PROC_NOT_FOUND;
    }
    if (fresh)
        table.handles.emplace(path, handle);
    factory = reinterpret_cast<CreateObjectFunction>(sym);
    return S_OK;
}

}  // namespace

ClassRegistry::ClassRegistry(fs::path folder) : folder_(std::move(folder))
{
    load();
}

fs::path ClassRegistry::programFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path(ec);
    return exe.parent_path();
}

void ClassRegistry::reload()
{
    load();
}

void ClassRegistry::setFolder(fs::path folder)
{
    {
        std::lock_guard lock(mutex_);
        folder_ = std::move(folder);
    }
    load();
}

void ClassRegistry::load()
{
    std::vector<ClassEntry> entries;
    std::vector<std::string> problems;
    fs::path folder;
    {
        std::lock_guard lock(mutex_);
        folder = folder_;
    }

    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".classes" && it->is_regular_file(ec))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());

    auto clash = [&](const ClassEntry& e) -> std::string {
        for (const auto& o : entries) {
            if (o.clsid == e.clsid)
                return "class " + e.clsid.toString() + " is registered already by " + o.classFile.filename().string();
            for (const std::string* name : {&e.progId, &e.versionIndependentProgId}) {
                if (name->empty())
                    continue;
                if (EqualNoCase(*name, o.progId) || EqualNoCase(*name, o.versionIndependentProgId))
                    return "ProgID " + *name + " is registered already by " + o.classFile.filename().string();
            }
        }
        return {};
    };

    for (const fs::path& file : files) {
        const std::string where = file.filename().string();
        std::error_code sizeError;
        const uintmax_t size = fs::file_size(file, sizeError);
        if (sizeError || size > kMaxClassFileSize) {
            problems.push_back(where + ": unreadable or too large, skipped");
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            problems.push_back(where + ": cannot be opened, skipped");
            continue;
        }
        std::optional<ClassEntry> current;
        auto finish = [&]() {
            if (!current)
                return;
            if (!isPlainFileName(current->module)) {
                problems.push_back(where + ": class " + current->clsid.toString() +
                                   " names no module file in the program folder, skipped");
            } else if (std::string c = clash(*current); !c.empty()) {
                problems.push_back(where + ": " + c + ", skipped");
            } else {
                entries.push_back(std::move(*current));
            }
            current.reset();
        };
        std::string line;
        int lineNo = 0;
        bool skipping = false;  // inside a section whose header was bad
        while (std::getline(in, line)) {
            ++lineNo;
            const std::string t = trim(line);
            if (t.empty() || t[0] == '#' || t[0] == ';')
                continue;
            if (t.front() == '[') {
                finish();
                const auto id = t.back() == ']' ? Guid::tryParse(trim(std::string_view(t).substr(1, t.size() - 2)))
                                                : std::nullopt;
                if (!id) {
                    problems.push_back(where + ":" + std::to_string(lineNo) + ": section is no class id, skipped");
                    skipping = true;
                    continue;
                }
                skipping = false;
                current.emplace();
                current->clsid = *id;
                current->classFile = file;
                continue;
            }
            if (skipping)
                continue;
            const auto eq = t.find('=');
            if (!current || eq == std::string::npos) {
                problems.push_back(where + ":" + std::to_string(lineNo) + ": line not understood, skipped");
                continue;
            }
            const std::string key = trim(std::string_view(t).substr(0, eq));
            std::string value = trim(std::string_view(t).substr(eq + 1));
            if (EqualNoCase(key, "Description"))
                current->description = std::move(value);
            else if (EqualNoCase(key, "ProgID"))
                current->progId = std::move(value);
            else if (EqualNoCase(key, "VersionIndependentProgID"))
                current->versionIndependentProgId = std::move(value);
            else if (EqualNoCase(key, "Module"))
                current->module = std::move(value);
            else if (EqualNoCase(key, "Factory"))
                current->factory = std::move(value);
            else if (EqualNoCase(key, "ThreadingModel"))
                current->threadingModel = std::move(value);
            else
                problems.push_back(where + ":" + std::to_string(lineNo) + ": unknown key " + key + " ignored");
        }
        finish();
    }

    std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
    problems_ = std::move(problems);
}

std::optional<ClassEntry> ClassRegistry::findClass(const CLSID& clsid) const
{
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
        if (e.clsid == clsid)
            return e;
    return std::nullopt;
}

std::optional<ClassEntry> ClassRegistry::findProgId(std::string_view progId) const
{
    if (progId.empty())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
        if (EqualNoCase(e.progId, progId) || EqualNoCase(e.versionIndependentProgId, progId))
            return e;
    return std::nullopt;
}

HRESULT ClassRegistry::classIdFrom(std::string_view text, CLSID& clsid) const
{
    if (!text.empty() && text.front() == '{') {
        if (auto id = Guid::tryParse(text)) {
            clsid = *id;
            return S_OK;
        }
        return CO_E_CLASSSTRING;
    }
    if (auto e = findProgId(text)) {
        clsid = e->clsid;
        return S_OK;
    }
    return CO_E_CLASSSTRING;
}

std::vector<ClassEntry> ClassRegistry::classes() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> ClassRegistry::problems() const
{
    std::lock_guard lock(mutex_);
    return problems_;
}

HRESULT ClassRegistry::createInstance(const CLSID& clsid, const IID& iid, void** object, std::string* why) const
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const auto entry = findClass(clsid);
    if (!entry) {
        setWhy(why, "class " + clsid.toString() + " is not registered");
        return REGDB_E_CLASSNOTREG;
    }
    fs::path path;
    {
        std::lock_guard lock(mutex_);
        path = folder_ / entry->module;
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    CreateObjectFunction factory = nullptr;
    if (HRESULT hr = findFactory(ec ? path : absolute, entry->factory, factory, why); FAILED(hr))
        return hr;
    HRESULT hr = factory(clsid, iid, object);
    if (FAILED(hr)) {
        *object = nullptr;
        setWhy(why, "module " + entry->module + " refused to create class " + clsid.toString());
    } else if (!*object) {
        setWhy(why, "module " + entry->module + " created no object");
        hr = E_UNEXPECTED;
    }
    return hr;
}

HRESULT ClassRegistry::createInstance(std::string_view progIdOrClsid, const IID& iid, void** object,
                                      std::string* why) const
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CLSID clsid;
    if (FAILED(classIdFrom(progIdOrClsid, clsid))) {
        setWhy(why, "no class is registered as " + std::string(progIdOrClsid));
        return REGDB_E_CLASSNOTREG;
    }
    return createInstance(clsid, iid, object, why);
}

ClassRegistry& currentRegistry()
{
    static ClassRegistry registry(ClassRegistry::programFolder());
    return registry;
}

void useClassFolder(const fs::path& folder)
{
    currentRegistry().setFolder(folder.empty() ? ClassRegistry::programFolder() : folder);
}

HRESULT createInstance(const CLSID& clsid, const IID& iid, void** object, std::string* why)
{
    return currentRegistry().createInstance(clsid, iid, object, why);
}

HRESULT createInstance(std::string_view progIdOrClsid, const IID& iid, void** object, std::string* why)
{
    return currentRegistry().createInstance(progIdOrClsid, iid, object, why);
}

size_t freeUnusedModules()
{
    ModuleTable& table = modules();
    std::lock_guard lock(table.mutex);
    size_t unloaded = 0;
    for (auto it = table.handles.begin(); it != table.handles.end();) {
        auto canUnload = reinterpret_cast<CanUnloadNowFunction>(dlsym(it->second, kCanUnloadNowSymbol));
        if (canUnload && canUnload() == S_OK) {
            dlclose(it->second);
            it = table.handles.erase(it);
            ++unloaded;
        } else {
            ++it;
        }
    }
    return unloaded;
}

size_t loadedModuleCount()
{
    ModuleTable& table = modules();
    std::lock_guard lock(table.mutex);
    return table.handles.size();
}

}  // namespace qrv::com
