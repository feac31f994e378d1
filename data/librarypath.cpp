#include "data/librarypath.h"
#include "platform/text/textutil.h"

#include "settings/settings.h"

#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace qrv {
namespace {

std::vector<std::string> splitComponents(const std::string& rest)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!cur.empty())
                parts.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(std::move(cur));
    return parts;
}


}  // namespace

bool SplitLibraryPath(const std::string& stored, int& library, std::string& rest)
{
    if (stored.empty() || stored[0] != '$')
        return false;
#ifdef QRV_READER_BUILD
    library = int(std::strtol(stored.c_str() + 1, nullptr, 10));  // the settings' parser, without the settings
#else
    library = int(ParseLeadingLong(stored.substr(1)));
#endif
    const size_t second = stored.find('$', 1);
    rest = second == std::string::npos ? std::string() : stored.substr(second + 1);
    return true;
}

std::optional<std::filesystem::path> ConfinedPath(const std::filesystem::path& folder, const std::string& rest)
{
    if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\'))
        return std::nullopt;
    if (rest.size() >= 2 && rest[1] == ':')  // a drive letter
        return std::nullopt;
    std::vector<std::string> kept;
    for (auto& part : splitComponents(rest)) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (kept.empty())
                return std::nullopt;
            kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::filesystem::path out = folder;
    for (const auto& part : kept)
        out /= part;
    return out;
}

std::filesystem::path ResolveCaseInsensitive(const std::filesystem::path& path)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        return path;
    std::filesystem::path built = path.root_path();
    bool matching = true;
    for (const auto& part : path.relative_path()) {
        const std::filesystem::path exact = built / part;
        if (!matching || std::filesystem::exists(exact, ec)) {
            built = exact;
            continue;
        }
        bool found = false;
        for (std::filesystem::directory_iterator it(built.empty() ? "." : built, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (EqualNoCase(name, part.string())) {
                built /= name;
                found = true;
                break;
            }
        }
        if (!found) {
            built = exact;
            matching = false;
        }
    }
    return built;
}

std::string ExpandLibraryPath(const std::string& stored, bool* inside)
{
    if (inside)
        *inside = true;
    int library = 0;
    std::string rest;
    if (!SplitLibraryPath(stored, library, rest)) {
        std::string out = stored;
        if (out.find('\\') != std::string::npos && !(out.size() >= 2 && out[1] == ':'))
            for (char& c : out)
                if (c == '\\')
                    c = '/';
        return out;
    }
    std::string folder;
#ifdef QRV_READER_BUILD
    // The reader knows no library folders: a library path names nothing.
    if (inside)
        *inside = false;
    return {};
#else
    GetFolderSetting(library, folder);
#endif
    const auto confined = ConfinedPath(folder, rest);
    if (!confined) {
        if (inside)
            *inside = false;
        return {};
    }
    std::string out = confined->string();
    // Keep the folder's trailing separator when the rest is empty.
    if (rest.empty() && !out.empty() && out.back() != '/')
        out += '/';
    return out;
}

std::optional<std::filesystem::path> ResolveLibraryFile(const std::string& stored)
{
    bool inside = true;
    const std::string expanded = ExpandLibraryPath(stored, &inside);
    if (!inside || expanded.empty())
        return std::nullopt;
    std::filesystem::path p = ResolveCaseInsensitive(expanded);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec))  // follows a link only to a regular file
        return std::nullopt;
    return p;
}

std::string SafePathComponent(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|' || u == 0x7F)
            out += '_';
        else
            out += c;
    }
    size_t start = 0;
    while (start < out.size() && (out[start] == '.' || out[start] == ' '))
        ++start;
    out.erase(0, start);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    if (out.empty())
        out = "_";
    if (out.size() > 200) {
        out.resize(200);
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
            out.pop_back();  // a cut UTF-8 sequence
        if (!out.empty() && (static_cast<unsigned char>(out.back()) & 0x80))
            out.pop_back();
    }
    return out;
}

}  // namespace qrv
