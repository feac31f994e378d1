// The class registry and creation of objects by class id or ProgID.
//
// Classes are registered by class files: text files named "<module>.classes"
// lying in the program folder (the folder of the running executable), one per
// component module, installed next to the module. Only that folder is read,
// and a class file can name only a module file in that same folder, so nothing
// outside the suite's own installation is ever loaded. A class file holds one
// section per class:
//
//     # comment
//     [{41FBB2DD-0FB1-44AE-9D5D-E0359DA0FFF8}]
//     Description=ZLM_General Class
//     ProgID=ZLMLogger.ZLM_General.1
//     VersionIndependentProgID=ZLMLogger.ZLM_General
//     Module=libLogger.so
//     Factory=QrvCreateObject
//     ThreadingModel=Apartment
//
// Module is a bare file name (no folder part). Factory is optional
// (QrvCreateObject, see server.h). Keys and ProgIDs compare case-insensitively.
// A version-independent ProgID stands for the class that declares it (its
// current version). When two files register the same class id or ProgID, the
// file whose name sorts first wins and the other entry is reported in
// problems().
//
// Creation loads the module by its absolute path (dlopen) on first use and
// keeps it loaded; freeUnusedModules unloads the modules that report that no
// object of theirs is alive. Objects are created in this process only.
#pragma once

#include "platform/com/unknown.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::com {

struct ClassEntry {
    CLSID clsid;
    std::string description;
    std::string progId;
    std::string versionIndependentProgId;
    std::string module;  // file name in the registry's folder
    std::string factory = "QrvCreateObject";
    std::string threadingModel;
    std::filesystem::path classFile;  // where the entry came from
};

class ClassRegistry {
public:
    // Reads every "*.classes" file of the folder.
    explicit ClassRegistry(std::filesystem::path folder);

    // The folder of the running executable.
    static std::filesystem::path programFolder();

    const std::filesystem::path& folder() const { return folder_; }
    // Reads the folder's class files again.
    void reload();
    // Reads the class files of another folder in place of this one's.
    void setFolder(std::filesystem::path folder);

    std::optional<ClassEntry> findClass(const CLSID& clsid) const;
    // By ProgID or version-independent ProgID.
    std::optional<ClassEntry> findProgId(std::string_view progId) const;
    // A ProgID, or a class id in braces, to the class id; CO_E_CLASSSTRING
    // when the text names no registered class.
    HRESULT classIdFrom(std::string_view progIdOrClsid, CLSID& clsid) const;
    std::vector<ClassEntry> classes() const;

    // Lines and entries that were skipped while reading, one message each.
    std::vector<std::string> problems() const;

    // Creates an object of the class and hands out interface iid.
    // REGDB_E_CLASSNOTREG: no such class; COM_E_MODULE_NOT_FOUND: the module
    // file is missing or does not load; COM_E_PROC_NOT_FOUND: it lacks the
    // factory symbol; otherwise the factory's own result. *object is null on
    // failure. A text saying what went wrong goes to *why when given.
    HRESULT createInstance(const CLSID& clsid, const IID& iid, void** object, std::string* why = nullptr) const;
    HRESULT createInstance(std::string_view progIdOrClsid, const IID& iid, void** object,
                           std::string* why = nullptr) const;

    template <Interface I>
    HRESULT create(const CLSID& clsid, ComPtr<I>& out, std::string* why = nullptr) const
    {
        return createInstance(clsid, I::iid, out.putVoid(), why);
    }
    template <Interface I>
    HRESULT create(std::string_view progIdOrClsid, ComPtr<I>& out, std::string* why = nullptr) const
    {
        return createInstance(progIdOrClsid, I::iid, out.putVoid(), why);
    }

private:
    void load();

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::vector<ClassEntry> entries_;
    std::vector<std::string> problems_;
};

// Creation through the registry in use: the class files of the program folder
// unless useClassFolder chose another folder.
HRESULT createInstance(const CLSID& clsid, const IID& iid, void** object, std::string* why = nullptr);
HRESULT createInstance(std::string_view progIdOrClsid, const IID& iid, void** object, std::string* why = nullptr);

template <Interface I>
HRESULT createInstance(const CLSID& clsid, ComPtr<I>& out, std::string* why = nullptr)
{
    return createInstance(clsid, I::iid, out.putVoid(), why);
}
template <Interface I>
HRESULT createInstance(std::string_view progIdOrClsid, ComPtr<I>& out, std::string* why = nullptr)
{
    return createInstance(progIdOrClsid, I::iid, out.putVoid(), why);
}

// The registry that createInstance uses; the object lives as long as the
// process.
ClassRegistry& currentRegistry();
// Makes the program (tests, an installer's check) use the class files of
// another folder; only code can choose this, no environment or setting does.
// An empty path goes back to the program folder.
void useClassFolder(const std::filesystem::path& folder);

// Unloads every loaded module whose QrvCanUnloadNow says S_OK; returns how
// many were unloaded. Modules without that export stay loaded.
size_t freeUnusedModules();
// The number of modules loaded through the registry.
size_t loadedModuleCount();

}  // namespace qrv::com
