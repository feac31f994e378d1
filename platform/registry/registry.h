// A registry-shaped settings store: keys holding typed values (DWORD, string,
// binary) kept in text files in regedit-export syntax. One file per hive: the
// per-user file under $XDG_CONFIG_HOME, the machine-wide one in the first
// folder of $XDG_CONFIG_DIRS that has it (read-only unless the caller may
// write there). Key and value names compare without regard to ASCII case and
// keep the case they were first written with. Every change is a
// read-modify-write under a lock file and replaces the file atomically, so two
// programs writing at once lose nothing; reads are served from a cache that is
// refreshed when the file changes on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::registry {

enum class Type { String, Dword, Binary };

struct Value {
    Type type = Type::String;
    std::string text;            // String
    uint32_t dword = 0;          // Dword
    std::vector<uint8_t> bytes;  // Binary

    static Value ofString(std::string s) { return Value{Type::String, std::move(s), 0, {}}; }
    static Value ofDword(uint32_t d) { return Value{Type::Dword, {}, d, {}}; }
    static Value ofBinary(std::vector<uint8_t> b) { return Value{Type::Binary, {}, 0, std::move(b)}; }
    friend bool operator==(const Value&, const Value&) = default;
};

// Case-insensitive ordering for key and value names.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// The parsed content of one file: full key path -> (value name -> value).
// The default value of a key has the empty name ("@" in the file).
struct Content {
    std::map<std::string, std::map<std::string, Value, NameLess>, NameLess> keys;
};

std::string formatContent(const Content& content);
// Parses regedit-export text; lines it does not understand are skipped.
Content parseContent(std::string_view text);

class Store {
public:
    Store(std::filesystem::path file, bool writable);

    const std::filesystem::path& file() const { return m_file; }
    bool writable() const { return m_writable; }

    std::optional<Value> value(std::string_view key, std::string_view name) const;
    bool keyExists(std::string_view key) const;
    std::vector<std::string> valueNames(std::string_view key) const;
    std::vector<std::string> subKeys(std::string_view key) const;

    // Changes return false when the file cannot be written.
    bool setValue(std::string_view key, std::string_view name, const Value& value);
    bool createKey(std::string_view key);
    bool deleteValue(std::string_view key, std::string_view name);
    bool deleteKey(std::string_view key);  // with all keys below it

private:
    struct Stamp {
        uint64_t ino = 0, size = 0;
        int64_t mtimeNs = -1;
        bool exists = false;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    Stamp stampNow() const;
    void refresh() const;  // called with m_mutex held
    template <typename Change>
    bool modify(Change change);

    std::filesystem::path m_file;
    bool m_writable;
    mutable std::mutex m_mutex;
    mutable Content m_cache;
    mutable Stamp m_stamp;
};

// The two hives of the program. The file base name is the product's local
// registry name ("ZLM Curaval" unless the product identity says otherwise).
class Registry {
public:
    static Registry& instance();

    // Re-resolves both files from the environment for the given base name.
    void configure(const std::string& baseName);
    // Tests point the hives at files of their own.
    void setFiles(const std::filesystem::path& user, const std::filesystem::path& machine, bool machineWritable);

    Store& user();
    Store& machine();

    static std::filesystem::path userFileFor(const std::string& baseName);
    static std::filesystem::path machineFileFor(const std::string& baseName, bool& writable);

private:
    Registry();
    std::mutex m_mutex;
    std::unique_ptr<Store> m_user;
    std::unique_ptr<Store> m_machine;
};

}  // namespace qrv::registry
