#include "platform/registry/registry.h"

#include "platform/file/file.h"
#include "platform/text/textutil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qrv::registry {
namespace {


std::string trimKey(std::string_view key)
{
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    while (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    return std::string(key);
}

bool isBelow(std::string_view key, std::string_view parent)
{
    return key.size() > parent.size() + 1 && key[parent.size()] == '\\' && EqualNoCase(key.substr(0, parent.size()), parent);
}

std::string quote(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out += c;
    }
    out += '"';
    return out;
}

// Reads a quoted string starting at s[i] == '"'; i ends after the closing quote.
bool unquote(std::string_view s, size_t& i, std::string& out)
{
    if (i >= s.size() || s[i] != '"')
        return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        const char c = s[i++];
        if (c == '"')
            return true;
        if (c == '\\' && i < s.size()) {
            const char e = s[i++];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            out += c;
        }
    }
    return false;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Holds an exclusive lock on "<file>.lock" for one read-modify-write.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& file)
    {
        const auto lockPath = file.string() + ".lock";
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

std::string readWhole(const std::filesystem::path& path)
{
    File f;
    if (!f.open(path, File::Read))
        return {};
    std::string text;
    char buf[8192];
    for (;;) {
        const size_t n = f.read(buf, sizeof buf);
        if (n == 0)
            break;
        text.append(buf, n);
    }
    return text;
}

}  // namespace

bool NameLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

std::string formatContent(const Content& content)
{
    std::string out = "Windows Registry Editor Version 5.00\n";
    for (const auto& [key, values] : content.keys) {
        out += "\n[" + key + "]\n";
        for (const auto& [name, v] : values) {
            out += name.empty() ? std::string("@") : quote(name);
            out += '=';
            switch (v.type) {
            case Type::String: out += quote(v.text); break;
            case Type::Dword: {
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
                out += buf;
                break;
            }
            case Type::Binary: {
                out += "hex:";
                for (size_t i = 0; i < v.bytes.size(); ++i) {
                    char buf[4];
                    std::snprintf(buf, sizeof buf, "%02x", v.bytes[i]);
                    if (i)
                        out += ',';
                    out += buf;
                }
                break;
            }
            }
            out += '\n';
        }
    }
    return out;
}

Content parseContent(std::string_view text)
{
    Content c;
    std::map<std::string, Value, NameLess>* current = nullptr;
    // Join continuation lines of hex values ("...,\" then the next line).
    std::vector<std::string> lines;
    {
        std::string line;
        size_t i = 0;
        while (i <= text.size()) {
            const size_t end = text.find('\n', i);
            std::string_view part = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
            if (!part.empty() && part.back() == '\r')
                part.remove_suffix(1);
            if (!line.empty()) {
                while (!part.empty() && (part.front() == ' ' || part.front() == '\t'))
                    part.remove_prefix(1);
            }
            line += part;
            if (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos) {
                line.pop_back();
            } else {
                lines.push_back(std::move(line));
                line.clear();
            }
            if (end == std::string_view::npos)
                break;
            i = end + 1;
        }
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    for (const std::string& raw : lines) {
        std::string_view l = raw;
        if (l.empty() || l.front() == ';')
            continue;
        if (l.front() == '[') {
            const size_t close = l.rfind(']');
            if (close == std::string_view::npos) {
                current = nullptr;
                continue;
            }
            std::string key = trimKey(l.substr(1, close - 1));
            if (!key.empty() && key.front() == '-') {
                current = nullptr;  // deletion entries are not kept
                continue;
            }
            current = &c.keys[key];
            continue;
        }
        if (!current)
            continue;
        size_t i = 0;
        std::string name;
        if (l.front() == '@') {
            i = 1;
        } else if (!unquote(l, i, name)) {
            continue;
        }
        if (i >= l.size() || l[i] != '=')
            continue;
        ++i;
        std::string_view rest = l.substr(i);
        if (!rest.empty() && rest.front() == '"') {
            size_t j = 0;
            std::string s;
            if (unquote(rest, j, s))
                (*current)[name] = Value::ofString(std::move(s));
        } else if (rest.substr(0, 6) == "dword:") {
            uint32_t v = 0;
            bool ok = rest.size() > 6;
            for (char ch : rest.substr(6)) {
                const int d = hexDigit(ch);
                if (d < 0) {
                    ok = false;
                    break;
                }
                v = (v << 4) | uint32_t(d);
            }
            if (ok)
                (*current)[name] = Value::ofDword(v);
        } else if (rest.substr(0, 3) == "hex") {
            const size_t colon = rest.find(':');
            if (colon == std::string_view::npos)
                continue;
            std::vector<uint8_t> bytes;
            int hi = -1;
            bool ok = true;
            for (char ch : rest.substr(colon + 1)) {
                if (ch == ',' || ch == ' ')
                    continue;
                const int d = hexDigit(ch);
                if (d < 0) {
                    ok = false;
                    break;
                }
                if (hi < 0) {
                    hi = d;
                } else {
                    bytes.push_back(uint8_t(hi * 16 + d));
                    hi = -1;
                }
            }
            if (ok && hi < 0)
                (*current)[name] = Value::ofBinary(std::move(bytes));
        } else if (rest == "-") {
            current->erase(name);
        }
    }
    return c;
}

Store::Store(std::filesystem::path file, bool writable) : m_file(std::move(file)), m_writable(writable) {}

Store::Stamp Store::stampNow() const
{
    struct stat st {};
    Stamp s;
    if (::stat(m_file.c_str(), &st) == 0) {
        s.exists = true;
        s.ino = st.st_ino;
        s.size = uint64_t(st.st_size);
        s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return s;
}

void Store::refresh() const
{
    const Stamp now = stampNow();
    if (now == m_stamp)
        return;
    m_cache = now.exists ? parseContent(readWhole(m_file)) : Content{};
    m_stamp = now;
}

std::optional<Value> Store::value(std::string_view key, std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    refresh();
    const auto k = m_cache.keys.find(trimKey(key));
    if (k == m_cache.keys.end())
        return std::nullopt;
    const auto v = k->second.find(std::string(name));
    if (v == k->second.end())
        return std::nullopt;
    return v->second;
}

bool Store::keyExists(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    refresh();
    const std::string k = trimKey(key);
    if (m_cache.keys.count(k))
        return true;
    for (const auto& [name, values] : m_cache.keys)
        if (isBelow(name, k))
            return true;
    return false;
}

std::vector<std::string> Store::valueNames(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    refresh();
    std::vector<std::string> names;
    const auto k = m_cache.keys.find(trimKey(key));
    if (k != m_cache.keys.end())
        for (const auto& [name, v] : k->second)
            names.push_back(name);
    return names;
}

std::vector<std::string> Store::subKeys(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    refresh();
    const std::string k = trimKey(key);
    std::vector<std::string> out;
    for (const auto& [name, values] : m_cache.keys) {
        if (!isBelow(name, k))
            continue;
        std::string child = name.substr(k.size() + 1);
        child = child.substr(0, child.find('\\'));
        if (out.empty() || !EqualNoCase(out.back(), child))
            out.push_back(child);
    }
    return out;
}

template <typename Change>
bool Store::modify(Change change)
{
    if (!m_writable)
        return false;
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    FileLock fileLock(m_file);
    if (!fileLock.ok())
        return false;
    // Re-read under the lock: another program may have written meanwhile.
    const Stamp before = stampNow();
    Content content = before.exists ? parseContent(readWhole(m_file)) : Content{};
    change(content);
    try {
        AtomicFile out(m_file);
        const std::string text = formatContent(content);
        out.file().write(text.data(), text.size());
        out.commit();
    } catch (const FileError&) {
        m_stamp = Stamp{};
        return false;
    }
    m_cache = std::move(content);
    m_stamp = stampNow();
    return true;
}

bool Store::setValue(std::string_view key, std::string_view name, const Value& value)
{
    const std::string k = trimKey(key);
    const std::string n(name);
    return modify([&](Content& c) {
        auto& values = c.keys[k];
        const auto it = values.find(n);
        if (it != values.end())
            it->second = value;  // keeps the case the name was first written with
        else
            values.emplace(n, value);
    });
}

bool Store::createKey(std::string_view key)
{
    const std::string k = trimKey(key);
    {
        std::lock_guard lock(m_mutex);
        refresh();
        if (m_cache.keys.count(k))
            return true;
    }
    return modify([&](Content& c) { c.keys[k]; });
}

bool Store::deleteValue(std::string_view key, std::string_view name)
{
    const std::string k = trimKey(key);
    const std::string n(name);
    return modify([&](Content& c) {
        const auto it = c.keys.find(k);
        if (it != c.keys.end())
            it->second.erase(n);
    });
}

bool Store::deleteKey(std::string_view key)
{
    const std::string k = trimKey(key);
    return modify([&](Content& c) {
        for (auto it = c.keys.begin(); it != c.keys.end();) {
            if (EqualNoCase(it->first, k) || isBelow(it->first, k))
                it = c.keys.erase(it);
            else
                ++it;
        }
    });
}

Registry& Registry::instance()
{
    static Registry registry;
    return registry;
}

Registry::Registry() { configure("ZLM Curaval"); }

std::filesystem::path Registry::userFileFor(const std::string& baseName)
{
    std::filesystem::path folder;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        folder = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        folder = std::filesystem::path(h) / ".config";
    else
        folder = "/tmp";
    return folder / "QRV" / (baseName + ".reg");
}

std::filesystem::path Registry::machineFileFor(const std::string& baseName, bool& writable)
{
    std::string dirs = "/etc/xdg";
    if (const char* x = std::getenv("XDG_CONFIG_DIRS"); x && *x)
        dirs = x;
    std::vector<std::filesystem::path> candidates;
    size_t i = 0;
    while (i <= dirs.size()) {
        const size_t end = dirs.find(':', i);
        const std::string part = dirs.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (!part.empty() && part.front() == '/')
            candidates.push_back(std::filesystem::path(part) / "QRV" / (baseName + ".reg"));
        if (end == std::string::npos)
            break;
        i = end + 1;
    }
    if (candidates.empty())
        candidates.push_back(std::filesystem::path("/etc/xdg/QRV") / (baseName + ".reg"));
    std::filesystem::path chosen = candidates.front();
    for (const auto& c : candidates) {
        if (std::filesystem::exists(c)) {
            chosen = c;
            break;
        }
    }
    // Writable only for whoever may write the folder (an administrator).
    std::filesystem::path probe = chosen.parent_path();
    while (!probe.empty() && !std::filesystem::exists(probe) && probe != probe.parent_path())
        probe = probe.parent_path();
    writable = ::access(probe.c_str(), W_OK) == 0 && (!std::filesystem::exists(chosen) || ::access(chosen.c_str(), W_OK) == 0);
    return chosen;
}

void Registry::configure(const std::string& baseName)
{
    std::lock_guard lock(m_mutex);
    bool machineWritable = false;
    const auto machine = machineFileFor(baseName, machineWritable);
    m_user = std::make_unique<Store>(userFileFor(baseName), true);
    m_machine = std::make_unique<Store>(machine, machineWritable);
}

void Registry::setFiles(const std::filesystem::path& user, const std::filesystem::path& machine, bool machineWritable)
{
    std::lock_guard lock(m_mutex);
    m_user = std::make_unique<Store>(user, true);
    m_machine = std::make_unique<Store>(machine, machineWritable);
}

Store& Registry::user()
{
    std::lock_guard lock(m_mutex);
    return *m_user;
}

Store& Registry::machine()
{
    std::lock_guard lock(m_mutex);
    return *m_machine;
}

}  // namespace qrv::registry
