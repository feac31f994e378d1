// A registry-shaped settings store: keys holding typed values (DWORD, string,
// binary and the other hex(n) types) kept in text files in regedit-export
// syntax. One file per hive: the per-user file under $XDG_CONFIG_HOME, the
// machine-wide one in the first folder of $XDG_CONFIG_DIRS that has it
// (read-only unless the caller may write there). Key and value names compare
// without regard to ASCII case and keep the case they were first written with.
//
// Every change is a read-modify-write under a lock and replaces the file
// atomically, so several programs writing at once lose nothing. A file that is
// edited by hand keeps everything a change does not touch: comments, lines we
// cannot read and values of every type stay as they were, byte for byte. A
// file that cannot be read, or is not a settings file at all, is never
// replaced: the change fails and lastError() names the file. Reads are served
// from a cache that is refreshed when the file changes on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::registry {

enum class Type { String, Dword, Binary };

// Registry type numbers of the values written as "hex(n):".
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;
inline constexpr uint32_t kRegQword = 11;

struct Value {
    Type type = Type::String;
    std::string text;              // String
    uint32_t dword = 0;            // Dword
    std::vector<uint8_t> bytes;    // Binary
    uint32_t hexType = kRegBinary; // Binary: the registry type ("hex:" is 3)

    static Value ofString(std::string s) { return Value{Type::String, std::move(s), 0, {}}; }
    static Value ofDword(uint32_t d) { return Value{Type::Dword, {}, d, {}}; }
    static Value ofBinary(std::vector<uint8_t> b, uint32_t hexType = kRegBinary)
    {
        return Value{Type::Binary, {}, 0, std::move(b), hexType};
    }
    friend bool operator==(const Value&, const Value&) = default;
};

// Case-insensitive ordering for key and value names.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// The two file forms: regedit exports, and the private profile file kept
// where there is no registry ("[section]" lines and "name=text" values; all
// values are text there, numbers written in decimal).
enum class Syntax { Regedit, Ini };

// One regedit-export file as it was read: the header, then key blocks in file
// order. Lines that are not values (comments, blank lines, text we cannot
// read) are kept where they stood, and values keep the text they were read
// from until they are changed, so writing the document back changes only what
// was changed.
class Document {
public:
    explicit Document(Syntax syntax = Syntax::Regedit) : m_syntax(syntax) {}

    // Parses the text; false (with the line and reason in error) when the text
    // is not a regedit export at all. An empty text is an empty document.
    bool parse(std::string_view text, std::string& error);
    std::string format() const;

    std::optional<Value> value(std::string_view key, std::string_view name) const;
    bool keyExists(std::string_view key) const;
    std::vector<std::string> valueNames(std::string_view key) const;
    std::vector<std::string> subKeys(std::string_view key) const;

    void setValue(std::string_view key, std::string_view name, const Value& value);
    void createKey(std::string_view key);
    void deleteValue(std::string_view key, std::string_view name);
    void deleteKey(std::string_view key);  // with all keys below it

private:
    struct Line {
        enum Kind { Kept, Set, Deleted } kind = Kept;
        std::string name;                 // Set, Deleted; Kept: a value line we cannot read
        Value value;                      // Set
        std::vector<std::string> raw;     // physical lines as read; empty once changed
    };
    struct Block {
        std::string key;                  // the key path, trimmed of backslashes
        std::string rawHeader;            // "[...]" as read; empty for a new block
        bool deletion = false;            // "[-key]": kept, never a key
        std::vector<Line> lines;
    };
    const Line* find(std::string_view key, std::string_view name) const;
    void reindex();
    bool parseIni(const std::vector<std::string_view>& lines, std::string& error);
    std::string formatLine(const Line& line) const;

    Syntax m_syntax;
    std::string m_header;                 // first line, as read
    std::vector<std::string> m_preamble;  // lines before the first block
    std::vector<Block> m_blocks;
    std::string m_eol = "\n";
    // Key -> its blocks in file order (a hand-edited file may repeat a key)
    // and, per value name, the line that gives the value: the last one.
    struct Where {
        size_t block = 0, line = 0;
    };
    struct KeyIndex {
        std::vector<size_t> blocks;
        std::map<std::string, Where, NameLess> values;
    };
    std::map<std::string, KeyIndex, NameLess> m_index;
};

// Told once per settings file, the first time a change is not saved because
// the file that is there cannot be read or is no settings file (the reason,
// naming the file). Called on the thread that made the change.
void SetUnreadableSettingsNotice(std::function<void(const std::string& reason)> notice);

// While one lives on a thread, each store looks at its file for changes only
// at its first read on that thread: the reads of one piece of work (a page,
// a picture) see one state of the settings, without a look at the file for
// every value. Scopes nest; the outermost one counts.
class ReadScope {
public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
};

class Store {
public:
    Store(std::filesystem::path file, bool writable, Syntax syntax = Syntax::Regedit);

    const std::filesystem::path& file() const { return m_file; }
    bool writable() const { return m_writable; }

    std::optional<Value> value(std::string_view key, std::string_view name) const;
    bool keyExists(std::string_view key) const;
    std::vector<std::string> valueNames(std::string_view key) const;
    std::vector<std::string> subKeys(std::string_view key) const;

    // Changes return false when the file cannot be locked, read or written, or
    // is not a settings file; lastError() then says why, naming the file.
    bool setValue(std::string_view key, std::string_view name, const Value& value);
    bool createKey(std::string_view key);
    bool deleteValue(std::string_view key, std::string_view name);
    bool deleteKey(std::string_view key);  // with all keys below it
    std::string lastError() const;

    // Changes whenever what the values read changes (this program's change
    // or another program's, seen as the next read sees it); never the same
    // number for two states of any store. Caches of what was made from
    // settings keep it to know they are still good.
    uint64_t generation() const;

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
    Syntax m_syntax;
    mutable std::mutex m_mutex;
    mutable Document m_cache;
    mutable Stamp m_stamp;
    mutable uint64_t m_generation = 0;
    // The read scope in which the file was last looked at (0: none).
    mutable uint64_t m_scopeChecked = 0;
    static uint64_t newGeneration();
    std::string m_lastError;
    bool m_toldUnreadable = false;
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
