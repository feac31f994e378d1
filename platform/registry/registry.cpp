/*
 * Keeps trees of keys and values in text files, either in the registry editor's export format or
 * as INI, and shares them between threads and processes. Document parses text into blocks of lines
 * that remember their original wording, so unedited lines go back out as they came in. Store puts
 * a mutex and a cached Document over one file: queries go through refresh, which reloads when the
 * file's stamp has changed, while changes go through modify, which takes a FileLock, reads the
 * file afresh, edits, writes and replaces the cache. Registry holds one Store for the user and one
 * for the machine.
 */
#include "platform/registry/registry.h"
#include "platform/registry/settingslock.h"

#include "platform/file/file.h"
#include "platform/text/textutil.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qrv::registry {
namespace {

// Either header is accepted on reading and goes back out as it was found; a document without one
// gets this first form.
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";
// Skipped only for comparing the header; the stored header line still has it, so it survives a
// rewrite.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Lookups and the headers of the Regedit syntax pass through here, so "\A\B\" and "A\B" name the
// same key.
std::string trimKey(std::string_view key)
{
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    while (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    return std::string(key);
}

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// The backslash test keeps "Software" from counting as below "Soft", while "Soft\App" does. The
// size test comes first because it keeps key[parent.size()] in range, and it asks for at least one
// character after the backslash.
bool isBelow(std::string_view key, std::string_view parent)
{
    return key.size() > parent.size() + 1 && key[parent.size()] == '\\' && EqualNoCase(key.substr(0, parent.size()), parent);
}

// The reverse of unquote. Line breaks become \n and \r escapes because the parser works on
// physical lines, and a raw break would cut the value in two.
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
    // The closing quote is missing; out then holds what was read so far and must not be used.
    return false;
}

// The value 0 to 15 of a hex digit in either case, or -1, which parseHex32 takes as the end of the
// attempt.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// 1 to 8 hex digits and nothing else.
bool parseHex32(std::string_view s, uint32_t& out)
{
    if (s.empty() || s.size() > 8)
        return false;
    out = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        // Each digit moves the earlier ones up four bits: "1f" gives 1, then 0x1f. With at most
        // eight digits no bit is pushed out of the 32.
        out = (out << 4) | uint32_t(d);
    }
    return true;
}

// The part after "name=": a string, a DWORD of at most eight digits, a hex
// list of one- or two-digit bytes, or "-" (the value is deleted). Anything
// else is not a value.
enum class Parsed { Value, Deleted, Bad };
// Fills out only when it returns Value. The text must be used up completely, so that a line with
// something extra at its end is kept as it stands instead of losing that part on a rewrite.
Parsed parseData(std::string_view rest, Value& out)
{
    rest = trimRight(rest);
    if (rest == "-")
        return Parsed::Deleted;
    if (!rest.empty() && rest.front() == '"') {
        size_t j = 0;
        std::string s;
        // After a good unquote j stands behind the closing quote, so a difference from the size
        // means that more text follows the string.
        if (!unquote(rest, j, s) || j != rest.size())
            return Parsed::Bad;
        out = Value::ofString(std::move(s));
        return Parsed::Value;
    }
    if (rest.substr(0, 6) == "dword:") {
        uint32_t v = 0;
        if (!parseHex32(rest.substr(6), v))
            return Parsed::Bad;
        out = Value::ofDword(v);
        return Parsed::Value;
    }
    if (rest.substr(0, 3) != "hex")
        return Parsed::Bad;
    rest.remove_prefix(3);
    uint32_t hexType = kRegBinary;
    // An optional type number in hex: for "(7):01" the bracket closes at index 2 and substr(1, 1)
    // gives "7". Empty brackets fail because parseHex32 refuses empty text.
    if (!rest.empty() && rest.front() == '(') {
        const size_t close = rest.find(')');
        if (close == std::string_view::npos || !parseHex32(rest.substr(1, close - 1), hexType))
            return Parsed::Bad;
        rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest.front() != ':')
        return Parsed::Bad;
    rest.remove_prefix(1);
    std::vector<uint8_t> bytes;
    // Nothing after the colon is a valid value of zero bytes, not an error.
    if (!trimLeft(rest).empty()) {
        size_t i = 0;
        for (;;) {
            const size_t comma = rest.find(',', i);
            // Blanks around an item are allowed, so "01, 2 ,ff" gives 01, 02, ff. An empty item,
            // as after a trailing comma, is refused by parseHex32 and makes the whole value bad.
            const std::string_view item = trimRight(trimLeft(rest.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i)));
            uint32_t b = 0;
            if (item.size() > 2 || !parseHex32(item, b))
                return Parsed::Bad;
            bytes.push_back(uint8_t(b));
            if (comma == std::string_view::npos)
                break;
            i = comma + 1;
        }
    }
    out = Value::ofBinary(std::move(bytes), hexType);
    return Parsed::Value;
}

// Writes the form that parseData reads back. The empty name is the key's default value and is
// written as a bare @ without quotes.
std::string formatValueLine(const std::string& name, const Value& v)
{
    std::string out = name.empty() ? std::string("@") : quote(name);
    out += '=';
    char buf[24];
    switch (v.type) {
    case Type::String: out += quote(v.text); break;
    case Type::Dword:
        // Padded to eight digits: 26 becomes dword:0000001a.
        std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
        out += buf;
        break;
    case Type::Binary:
        // The plain type has the short prefix; other types carry their number, as in hex(7):, so
        // that parseData restores the same hexType.
        if (v.hexType == kRegBinary) {
            out += "hex:";
        } else {
            std::snprintf(buf, sizeof buf, "hex(%x):", v.hexType);
            out += buf;
        }
        for (size_t i = 0; i < v.bytes.size(); ++i) {
            // The comma goes before each byte but the first: the bytes 1 and 171 become 01,ab.
            std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.bytes[i]);
            out += buf;
        }
        break;
    }
    return out;
}

bool isBlank(std::string_view s) { return trimLeft(trimRight(s)).empty(); }

}  // namespace

// Orders names without regard to ASCII case, so that "Path" and "PATH" are one entry in a set.
// Where one name is the beginning of the other, the shorter comes first.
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

// Starts from an empty document of the same syntax. On false the content may be half filled, so a
// caller has to drop it, as Store::refresh and Store::modify do.
bool Document::parse(std::string_view text, std::string& error)
{
    *this = Document{m_syntax};
    // Physical lines without their line ends.
    std::vector<std::string_view> lines;
    // Only lines that really end in a line feed count here; a last line without one says nothing
    // about the style of the file.
    bool sawLf = false, sawCrLf = false;
    for (size_t i = 0; i < text.size();) {
        size_t end = text.find('\n', i);
        std::string_view line = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        // Stray carriage returns at a line's end go with the line end.
        const bool cr = !line.empty() && line.back() == '\r';
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (end != std::string_view::npos)
            (cr ? sawCrLf : sawLf) = true;
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        i = end + 1;
    }
    // Carriage returns are written back only if every ended line had one. A file that mixes both
    // styles comes out with plain line feeds.
    m_eol = (sawCrLf && !sawLf) ? "\r\n" : "\n";
    // A file of no lines or only blank ones is a valid empty document in both syntaxes, so a newly
    // made, still empty settings file can be written to. Its blank lines are kept in the preamble.
    bool empty = true;
    for (std::string_view l : lines)
        empty = empty && isBlank(l);
    if (empty) {
        m_preamble.assign(lines.begin(), lines.end());
        return true;
    }
    if (m_syntax == Syntax::Ini)
        return parseIni(lines, error);
    std::string_view first = lines[0];
    // The mark is cut from the local copy used for the comparison, not from lines[0], which
    // becomes m_header.
    if (first.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        first.remove_prefix(kUtf8Bom.size());
    first = trimRight(first);
    if (first != kHeader5 && first != kHeader4) {
        error = "line 1 is not \"" + std::string(kHeader5) + "\"";
        return false;
    }
    if (text.find('\0') != std::string_view::npos) {
        error = "the file holds binary data";
        return false;
    }
    m_header = lines[0];
    Block* block = nullptr;
    for (size_t i = 1; i < lines.size(); ++i) {
        Line line;
        // The physical lines stay beside the parsed value. format prefers them, so a value that
        // nobody changes keeps its spacing and its line breaks.
        line.raw.emplace_back(lines[i]);
        std::string logical(trimRight(lines[i]));
        // A hex value goes on over lines that end in a backslash.
        if ((!logical.empty() && (logical.front() == '"' || logical.front() == '@')) && logical.find("=hex") != std::string::npos) {
            // A blank line ends it.
            bool ended = false;
            while (!ended && !logical.empty() && logical.back() == '\\' && i + 1 < lines.size()) {
                logical.pop_back();
                ++i;
                line.raw.emplace_back(lines[i]);
                const std::string_view part = trimRight(trimLeft(lines[i]));
                logical += part;
                ended = part.empty();
            }
            // Cut off by the end of the file: a blank line is added, so that a
            // line written after it is not taken as its continuation.
            if (!ended && !logical.empty() && logical.back() == '\\')
                line.raw.emplace_back();
        }
        std::string_view l = logical;
        if (!l.empty() && l.front() == '[') {
            Block b;
            b.rawHeader = lines[i];
            const size_t close = l.rfind(']');
            // Marked as deletion are headers without a closing bracket at the end, the empty []
            // and the form [-Key]. Their lines are not parsed and reindex passes over them, so
            // they take no part in lookups but are written back.
            if (close == std::string_view::npos || close + 1 != l.size() || (close > 1 && l[1] == '-') || close == 1)
                b.deletion = true;  // kept as it stands, never read
            else
                b.key = trimKey(l.substr(1, close - 1));
            m_blocks.push_back(std::move(b));
            block = &m_blocks.back();
            continue;
        }
        // Lines ahead of the first key belong to no block and are written back directly after the
        // header.
        if (!block) {
            m_preamble.insert(m_preamble.end(), line.raw.begin(), line.raw.end());
            continue;
        }
        if (!block->deletion && !l.empty() && (l.front() == '@' || l.front() == '"')) {
            size_t j = 0;
            std::string name;
            // For @ the name stays empty, which stands for the default value. In both cases j then
            // points at the place where the equals sign must be.
            bool named = true;
            if (l.front() == '@')
                j = 1;
            else
                named = unquote(l, j, name);
            if (named && j < l.size() && l[j] == '=') {
                Value v;
                switch (parseData(l.substr(j + 1), v)) {
                case Parsed::Value:
                    line.kind = Line::Set;
                    line.name = std::move(name);
                    line.value = std::move(v);
                    break;
                case Parsed::Deleted:
                    line.kind = Line::Deleted;
                    line.name = std::move(name);
                    break;
                // The line stays Kept, so reading ignores it, but its name is noted: that lets
                // setValue overwrite the unreadable line instead of adding a second one.
                case Parsed::Bad: line.name = std::move(name); break;
                }
            }
        }
        block->lines.push_back(std::move(line));
    }
    reindex();
    return true;
}

// Reads sections and name=value lines. Every value becomes a string, since INI text carries no
// type. Lines that are neither, such as comments starting with a semicolon, are kept as they
// stand.
bool Document::parseIni(const std::vector<std::string_view>& lines, std::string& error)
{
    Block* block = nullptr;
    for (std::string_view raw : lines) {
        if (raw.find('\0') != std::string_view::npos) {
            error = "the file holds binary data";
            return false;
        }
        const std::string_view l = trimLeft(trimRight(raw));
        if (!l.empty() && l.front() == '[' && l.back() == ']') {
            Block b;
            b.rawHeader = raw;
            // Only blanks are trimmed here: "[ Main ]" gives the key "Main".
            b.key = std::string(trimLeft(trimRight(l.substr(1, l.size() - 2))));
            m_blocks.push_back(std::move(b));
            block = &m_blocks.back();
            continue;
        }
        Line line;
        line.raw.emplace_back(raw);
        const size_t eq = l.find('=');
        // The first equals sign divides the line, so "a = b=c" gives the name "a" and the text
        // "b=c". A line starting with the equals sign has no name and is not a value.
        if (block && !l.empty() && l.front() != ';' && eq != std::string_view::npos && eq > 0) {
            line.kind = Line::Set;
            line.name = std::string(trimRight(l.substr(0, eq)));
            line.value = Value::ofString(std::string(trimLeft(l.substr(eq + 1))));
        }
        if (block)
            block->lines.push_back(std::move(line));
        else
            m_preamble.emplace_back(raw);
    }
    reindex();
    return true;
}

// Builds the text of a line that has no raw form, which means one that was set or added after
// parsing.
std::string Document::formatLine(const Line& line) const
{
    if (m_syntax == Syntax::Regedit) {
        if (line.kind == Line::Deleted)
            return (line.name.empty() ? std::string("@") : quote(line.name)) + "=-";
        return formatValueLine(line.name, line.value);
    }
    const Value& v = line.value;
    std::string text;
    switch (v.type) {
    case Type::String: text = v.text; break;
    // Written as a signed decimal number: 0xFFFFFFFF becomes -1. After the next parse it is a
    // string, because parseIni knows no other type.
    case Type::Dword: text = std::to_string(int32_t(v.dword)); break;
    case Type::Binary:
        // Bytes are run together as upper-case hex pairs without separators: 1 and 171 become
        // 01AB.
        for (uint8_t b : v.bytes) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%02X", b);
            text += buf;
        }
        break;
    }
    return line.name + "=" + text;
}

// Writes header, preamble and blocks in their stored order. Every line gets the document's line
// end, the last one too, so a file that lacked it there comes out longer by that much.
std::string Document::format() const
{
    std::string out;
    bool lastBlank = false;
    auto put = [&](std::string_view line) {
        out += line;
        out += m_eol;
        lastBlank = isBlank(line);
    };
    if (m_syntax == Syntax::Regedit)
        put(m_header.empty() ? kHeader5 : std::string_view(m_header));
    else
        lastBlank = true;  // no blank line before the first section
    for (const auto& l : m_preamble)
        put(l);
    for (const Block& b : m_blocks) {
        // An empty raw header marks a block added by createKey. It gets a blank line before it
        // unless one is already there.
        if (b.rawHeader.empty()) {
            if (!lastBlank)
                put("");
            put("[" + b.key + "]");
        } else {
            put(b.rawHeader);
        }
        for (const Line& line : b.lines) {
            // Raw text wins over the parsed value, so whoever changes a value must clear raw, as
            // setValue does.
            if (!line.raw.empty()) {
                for (const auto& r : line.raw)
                    put(r);
            } else if (line.kind != Line::Kept) {
                put(formatLine(line));
            }
        }
    }
    return out;
}

// Rebuilds the lookup from keys and names to positions. Because it stores positions and not
// pointers, it has to run after any insertion or removal of blocks or lines; until then the index
// may point at the wrong line.
void Document::reindex()
{
    m_index.clear();
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        if (m_blocks[b].deletion)
            continue;
        // Several blocks may give the same key; they share one entry, with the block numbers in
        // file order.
        KeyIndex& k = m_index[m_blocks[b].key];
        k.blocks.push_back(b);
        const auto& lines = m_blocks[b].lines;
        for (size_t l = 0; l < lines.size(); ++l)
            if (lines[l].kind != Line::Kept)
                k.values[lines[l].name] = Where{b, l};
    }
}

// Returns the winning line, which may be a Deleted one, so callers check its kind. The pointer
// holds only until blocks or lines are next added or removed.
const Document::Line* Document::find(std::string_view key, std::string_view name) const
{
    const auto k = m_index.find(trimKey(key));
    if (k == m_index.end())
        return nullptr;
    const auto v = k->second.values.find(std::string(name));
    if (v == k->second.values.end())
        return nullptr;
    return &m_blocks[v->second.block].lines[v->second.line];
}

std::optional<Value> Document::value(std::string_view key, std::string_view name) const
{
    const Line* line = find(key, name);
    if (!line || line->kind != Line::Set)
        return std::nullopt;
    return line->value;
}

// A key also exists when it is merely on the way to another: with only [A\B\C] in the file, A\B
// exists. The first index entry from "A\B\" onwards is enough to tell.
bool Document::keyExists(std::string_view key) const
{
    const std::string k = trimKey(key);
    if (m_index.count(k))
        return true;
    const auto it = m_index.lower_bound(k + "\\");
    return it != m_index.end() && isBelow(it->first, k);
}

std::vector<std::string> Document::valueNames(std::string_view key) const
{
    std::vector<std::string> names;
    const auto k = m_index.find(trimKey(key));
    if (k == m_index.end())
        return names;
    // In the order the names first appear.
    std::set<std::string, NameLess> seen;
    for (size_t b : k->second.blocks)
        for (const Line& l : m_blocks[b].lines)
            if (l.kind != Line::Kept && seen.insert(l.name).second) {
                // The winning line decides, not the one at hand: a name that is set first and
                // deleted later is left out.
                const Where& w = k->second.values.at(l.name);
                if (m_blocks[w.block].lines[w.line].kind == Line::Set)
                    names.push_back(l.name);
            }
    return names;
}

std::vector<std::string> Document::subKeys(std::string_view key) const
{
    const std::string k = trimKey(key);
    std::vector<std::string> out;
    std::set<std::string, NameLess> seen;
    // Keys below k stand together in the index, so the walk stops at the first that is not below.
    // Only the next level is taken: for A, both A\B and A\B\C give B, and seen lets it through
    // once.
    for (auto it = m_index.lower_bound(k + "\\"); it != m_index.end() && isBelow(it->first, k); ++it) {
        std::string child = it->first.substr(k.size() + 1);
        child = child.substr(0, child.find('\\'));
        if (seen.insert(child).second)
            out.push_back(child);
    }
    return out;
}

// Adds an empty block at the end of the document. A key that exists only through its subkeys has
// no index entry and gets a block of its own here.
void Document::createKey(std::string_view key)
{
    const std::string k = trimKey(key);
    if (m_index.count(k))
        return;
    Block b;
    b.key = k;
    m_blocks.push_back(std::move(b));
    reindex();
}

void Document::setValue(std::string_view key, std::string_view name, const Value& value)
{
    // The last line that gives this value wins on reading, so that is the one
    // to change; otherwise the value goes after the last value of the key.
    Line* line = const_cast<Line*>(find(key, name));
    // Nothing readable has this name. The search runs on to the end without stopping, so that of
    // several unreadable lines the last one is replaced.
    if (!line) {
        // A line of this value that we could not read is what the new value replaces.
        const auto k = m_index.find(trimKey(key));
        for (size_t b = 0; k != m_index.end() && b < k->second.blocks.size(); ++b)
            for (Line& l : m_blocks[k->second.blocks[b]].lines)
                if (l.kind == Line::Kept && !l.name.empty() && EqualNoCase(l.name, name))
                    line = &l;
    }
    if (line) {
        // Kept lines are missing from the index, so turning one into a value needs a reindex. For
        // a line already indexed the position and the name stay the same, and the index still
        // fits.
        const bool wasKept = line->kind == Line::Kept;
        line->kind = Line::Set;  // keeps the case the name was first written with
        line->value = value;
        line->raw.clear();
        if (wasKept)
            reindex();
        return;
    }
    // Makes sure that the key has a block. The index is looked up again afterwards, because
    // createKey may have rebuilt it.
    createKey(key);
    Block& b = m_blocks[m_index.find(trimKey(key))->second.blocks.back()];
    size_t pos = 0;
    for (size_t i = 0; i < b.lines.size(); ++i)
        if (b.lines[i].kind != Line::Kept)
            pos = i + 1;
    // The last block of the key holds no value yet. The new line goes to its end but ahead of
    // trailing blank lines, which separate it from the next header: after a comment and one blank
    // line, pos goes from 2 to 1.
    if (pos == 0) {
        pos = b.lines.size();
        while (pos > 0 && b.lines[pos - 1].raw.size() == 1 && isBlank(b.lines[pos - 1].raw[0]))
            --pos;
    }
    Line added;
    added.kind = Line::Set;
    added.name = std::string(name);
    added.value = value;
    b.lines.insert(b.lines.begin() + std::ptrdiff_t(pos), std::move(added));
    reindex();
}

// Removes every line that sets or deletes the name, in all blocks of the key. Taking only the
// winning line would let an earlier duplicate come back into force.
void Document::deleteValue(std::string_view key, std::string_view name)
{
    const auto k = m_index.find(trimKey(key));
    if (k == m_index.end())
        return;
    for (size_t b : k->second.blocks) {
        auto& lines = m_blocks[b].lines;
        std::erase_if(lines, [&](const Line& l) { return l.kind != Line::Kept && EqualNoCase(l.name, name); });
    }
    reindex();
}

// Takes the key's blocks and those of everything below it. Blocks marked as deletion have no key
// that was read, so they stay.
void Document::deleteKey(std::string_view key)
{
    const std::string k = trimKey(key);
    std::erase_if(m_blocks, [&](const Block& b) { return !b.deletion && (EqualNoCase(b.key, k) || isBelow(b.key, k)); });
    reindex();
}

namespace {

// Milliseconds. Atomic because it is set without holding any of the mutexes that modify uses.
std::atomic<int64_t> g_lockWaitMs{5000};

// Holds the lock of one file for one read-modify-write: flock on
// "<file>.lock", and where the file system refuses flock, a lock file
// "<file>.lck" that appears (by a hard link) already naming its holder. A
// lock file whose holder process is gone, that names no holder, or that is
// older than any write takes, is stale and is broken. Nobody ever writes
// without the lock. The lock is waited for no longer than `wait`; a lock file
// that cannot be used or judged (a folder, a link, a live holder that never
// lets go) ends the wait with the reason, naming the lock file.
class FileLock {
public:
    // The constructor does all the waiting; afterwards ok() tells whether the lock is held, and
    // error has the reason if it is not.
    FileLock(const std::filesystem::path& file, std::string& error, std::chrono::milliseconds wait)
        : m_deadline(std::chrono::steady_clock::now() + wait)
    {
        const std::string lockPath = file.string() + ".lock";
        // Never through a link, never waiting on a pipe put in its place.
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (m_fd < 0) {
            // Saved at once, because building the message may itself change errno.
            const int why = errno;
            error = why == ELOOP ? "the lock file " + lockPath + " is a link, which is not followed"
                                 : "the lock file " + lockPath + " cannot be used: " + std::strerror(why);
            return;
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error = "the lock file " + lockPath + " is not a file";
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        // The pause doubles from half a millisecond to at most 20: 0.5, 1, 2, 4, 8, 16, 20. Short
        // holds are noticed quickly and long ones cost little processor time.
        auto pause = std::chrono::microseconds(500);
        for (;;) {
            // Asked without blocking, since a blocking flock could not keep to the deadline. The
            // attempt comes before the time check, so a wait of zero still gets one try.
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_locked = true;
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                break;  // flock refused here: the lock file below
            if (std::chrono::steady_clock::now() >= m_deadline) {
                error = "the settings file " + file.string() + " is locked by another program (lock file " +
                        lockPath + ")";
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(20000));
        }
        ::close(m_fd);
        m_fd = -1;
        // Uses what is left of the same deadline; the time spent above is not granted a second
        // time.
        lockExclusive(file.string() + ".lck", error);
    }
    ~FileLock()
    {
        // The .lock file itself stays on disk. If it were removed, one process could hold the lock
        // on the removed file while another locks a new one of the same name.
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
        // Here the existence of the file is the lock, so it has to go. The inode is compared
        // first, because the file may have been broken as stale and the name may now belong to
        // another holder.
        if (!m_exclPath.empty()) {
            struct stat st {};
            if (::stat(m_exclPath.c_str(), &st) == 0 && st.st_ino == m_exclIno)
                ::unlink(m_exclPath.c_str());
        }
    }
    bool ok() const { return m_locked; }

private:
    static constexpr int64_t kStaleAfterSeconds = 60;

    static std::string hostName()
    {
        // Zeroed and filled to one byte less than its size, so the name is terminated even if it
        // was cut.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        return host;
    }

    // True when the lock file's holder is a process of this host that is gone,
    // or when the file is older than a holder could need.
    static bool isStale(const std::string& path, const struct stat& st)
    {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        // Age alone decides here, before the holder is looked at. This is the way out for locks of
        // other hosts, whose processes cannot be asked after.
        if (std::chrono::duration_cast<std::chrono::seconds>(now).count() - st.st_mtim.tv_sec > kStaleAfterSeconds)
            return true;
        std::string text;
        File f;
        // A file that cannot be read is not judged stale; the caller goes on waiting until its
        // deadline.
        if (!f.open(path, File::Read))
            return false;
        try {
            char buf[512];
            text.assign(buf, f.read(buf, sizeof buf));
        } catch (const FileError&) {
            return false;
        }
        const size_t blank = text.find(' ');
        if (blank == std::string::npos)
            return true;  // no holder: lock files appear with their holder already written
        // The content is the process number, a blank, the host name and a line feed, as
        // lockExclusive writes it: "4711 box" gives 4711 and "box".
        const long pid = std::strtol(text.c_str(), nullptr, 10);
        std::string host = text.substr(blank + 1);
        while (!host.empty() && (host.back() == '\n' || host.back() == '\r'))
            host.pop_back();
        // Signal 0 delivers nothing and only checks for the process. ESRCH means that it is gone;
        // a refusal for lack of rights means that it lives. The host must match, because the same
        // number elsewhere is a different process.
        return pid > 0 && host == hostName() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    }

    // The lock for file systems without flock. It loops over three steps: try to create the file,
    // break it if stale, otherwise pause until the deadline.
    void lockExclusive(const std::string& path, std::string& error)
    {
        const auto deadline = m_deadline;
        auto pause = std::chrono::microseconds(500);
        const std::string holder = std::to_string(::getpid()) + " " + hostName() + "\n";
        // The holder is written to a file of our own first, which is then
        // linked in as the lock file: the lock file never exists without its
        // holder, so one without a holder (a program killed half way) is
        // stale at once. Where the file system has no links, the lock file
        // is made and written in place.
        const std::string mine = path + "." + std::to_string(::getpid()) + ".new";
        bool viaLink = false;
        {
            const int fd = ::open(mine.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                // Anything short of the full text counts as failure, and the lock file is then
                // made in place.
                viaLink = ::write(fd, holder.data(), holder.size()) == ssize_t(holder.size());
                ::close(fd);
                if (!viaLink)
                    ::unlink(mine.c_str());
            }
        }
        // Drops the private name on every way out of the function. A lock already linked is not
        // affected, since the file lives on under its second name.
        struct RemoveMine {
            const std::string& name;
            bool active;
            ~RemoveMine()
            {
                if (active)
                    ::unlink(name.c_str());
            }
        } removeMine{mine, viaLink};
        for (;;) {
            if (viaLink) {
                // A hard link is made in one step and fails if the name exists, so of several
                // programs trying at once only one gets the lock.
                if (::link(mine.c_str(), path.c_str()) == 0) {
                    struct stat st {};
                    ::stat(path.c_str(), &st);
                    m_exclPath = path;
                    // Remembered so that the destructor can tell this file from a later one of the
                    // same name.
                    m_exclIno = st.st_ino;
                    m_locked = true;
                    return;
                }
                if (errno != EEXIST) {
                    viaLink = false;  // no links here: make the file in place
                    ::unlink(mine.c_str());
                    removeMine.active = false;
                    continue;
                }
            }
            // O_EXCL gives the same guarantee as the link: the call fails if the file is already
            // there. With -1 on the link route, control falls through to the stale check.
            const int fd = viaLink ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                struct stat st {};
                ::fstat(fd, &st);
                const bool written = ::write(fd, holder.data(), holder.size()) == ssize_t(holder.size());
                ::close(fd);
                // Noted before the result of the write is looked at, so that the destructor also
                // removes a lock file whose holder could not be written.
                m_exclPath = path;
                m_exclIno = st.st_ino;
                if (!written) {
                    error = "cannot write the lock file " + path + ": " + std::strerror(errno);
                    return;
                }
                m_locked = true;
                return;
            }
            if (!viaLink && errno != EEXIST) {
                error = "cannot create the lock file " + path + ": " + std::strerror(errno);
                return;
            }
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && isStale(path, st)) {
                // Take the stale file out of the way under a name of our own;
                // if it was replaced by a live lock meanwhile, put that back.
                const std::string aside = path + ".stale." + std::to_string(::getpid());
                if (::rename(path.c_str(), aside.c_str()) == 0) {
                    struct stat moved {};
                    if (::stat(aside.c_str(), &moved) == 0 && moved.st_ino != st.st_ino)
                        ::link(aside.c_str(), path.c_str());
                    ::unlink(aside.c_str());
                }
                continue;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                error = "the settings file is locked by another program, or its lock file " + path +
                        " cannot be judged";
                return;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(20000));
        }
    }

    // On the steady clock, so setting the system time neither shortens nor stretches the wait.
    std::chrono::steady_clock::time_point m_deadline;
    int m_fd = -1;
    bool m_locked = false;
    // Empty unless the lock is a .lck file; together with the inode it tells the destructor what
    // to remove.
    std::string m_exclPath;
    ino_t m_exclIno = 0;
};

// The whole file; false with the reason when it exists but cannot be read.
bool readWhole(const std::filesystem::path& path, std::string& text, std::string& error)
{
    text.clear();
    File f;
    if (!f.open(path, File::Read)) {
        error = "cannot read the settings file " + path.string() + ": " + std::strerror(f.lastError());
        return false;
    }
    try {
        char buf[8192];
        for (;;) {
            // A read of zero bytes is the end of the file; shorter reads before that are simply
            // appended.
            const size_t n = f.read(buf, sizeof buf);
            if (n == 0)
                break;
            text.append(buf, n);
        }
    } catch (const FileError& e) {
        error = "cannot read the settings file " + path.string() + ": " + std::strerror(e.osError());
        return false;
    }
    return true;
}

}  // namespace

// Reads nothing yet; the file is first looked at by a query or a change.
Store::Store(std::filesystem::path file, bool writable, Syntax syntax)
    : m_file(std::move(file)), m_writable(writable), m_syntax(syntax), m_cache(syntax)
{
}

// A cheap fingerprint of the file. The inode reveals a file replaced by another of the same size;
// a failing stat gives the empty stamp, which equals that of an absent file.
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

namespace {

// Both are per thread, so a scope opened in one thread has no effect on reads in another. A
// t_scope of 0 means that no scope is open.
thread_local int t_scopeDepth = 0;
thread_local uint64_t t_scope = 0;

}  // namespace

ReadScope::ReadScope()
{
    static std::atomic<uint64_t> next{1};
    // Only the outermost scope draws a number; nested ones share it, and the last to close sets it
    // back to 0.
    if (t_scopeDepth++ == 0)
        t_scope = next.fetch_add(1, std::memory_order_relaxed);
}

ReadScope::~ReadScope()
{
    if (--t_scopeDepth == 0)
        t_scope = 0;
}

// Brings the cache up to date; the caller must hold m_mutex. Inside a ReadScope a store that has
// been checked for that scope's number returns at once, which saves a stat for every single value
// read.
void Store::refresh() const
{
    if (t_scope != 0) {
        if (m_scopeChecked == t_scope)
            return;
        m_scopeChecked = t_scope;
    }
    // Taken before the file is read. If someone writes during the read, the remembered stamp is
    // the older one and the next check loads again.
    const Stamp now = stampNow();
    if (now == m_stamp)
        return;
    // A file that cannot be read or parsed reads as empty: every value then
    // comes from its default.
    std::string text, error;
    if (!now.exists || !readWhole(m_file, text, error) || !m_cache.parse(text, error))
        m_cache = Document{m_syntax};
    m_stamp = now;
    m_generation = newGeneration();
}

// The counter is shared by all stores, so two of them do not hand out the same number, and a store
// that takes another's place is noticed as a change too. Relaxed order is enough, as only
// uniqueness matters.
uint64_t Store::newGeneration()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Refreshes first, so that a change made by another program shows up in the number. Callers can
// keep derived data as long as the number stays the same.
uint64_t Store::generation() const
{
    std::lock_guard lock(m_mutex);
    refresh();
    return m_generation;
}

// The queries from here on share one pattern: lock, refresh, then answer with a copy that stays
// valid after the lock is gone.
std::optional<Value> Store::value(std::string_view key, std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    refresh();
    return m_cache.value(key, name);
}

bool Store::keyExists(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    refresh();
    return m_cache.keyExists(key);
}

std::vector<std::string> Store::valueNames(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    refresh();
    return m_cache.valueNames(key);
}

std::vector<std::string> Store::subKeys(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    refresh();
    return m_cache.subKeys(key);
}

// Does not refresh: it reports on the last change attempted, and a successful one leaves it empty.
std::string Store::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

namespace {

// Guards the two callbacks and the set below. modify copies a callback out under this mutex and
// calls it after letting go, so a callback may itself install another.
std::mutex g_noticeMutex;
std::function<void(const std::string&)> g_unreadableNotice;
std::function<bool(const std::string&)> g_lockedQuestion;
// Settings files whose lock the user chose to do without ("save nothing").
std::set<std::string> g_lockRefused;

}  // namespace

void SetUnreadableSettingsNotice(std::function<void(const std::string& reason)> notice)
{
    std::lock_guard lock(g_noticeMutex);
    g_unreadableNotice = std::move(notice);
}

void SetLockedSettingsQuestion(std::function<bool(const std::string& reason)> question)
{
    std::lock_guard lock(g_noticeMutex);
    g_lockedQuestion = std::move(question);
}

// Read anew on each turn of the loop in modify, so a new wait also applies to a retry.
void SetSettingsLockWait(std::chrono::milliseconds wait) { g_lockWaitMs = wait.count(); }

// The one way to write. Returns true once the change is in the file or turned out to alter
// nothing, and false with m_lastError set otherwise; the cache takes over the edited document only
// on success.
template <typename Change>
bool Store::modify(Change change)
{
    std::unique_lock lock(m_mutex);
    if (!m_writable) {
        m_lastError = "the settings file " + m_file.string() + " is read-only";
        return false;
    }
    // An error is not reported here: if the folder is still missing, the lock file cannot be
    // opened, and that message is the one the caller gets.
    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    std::string error;
    // A lock that cannot be had in a bounded wait is put to the user: retry,
    // or save nothing this time. After "nothing", later changes try the lock
    // once without waiting, and are not saved while it stays taken.
    std::optional<FileLock> fileLock;
    // Without an argument it only asks; with one it first records or withdraws the refusal. The
    // set is keyed by path and global, so it outlives a store that is replaced.
    auto refused = [this](std::optional<bool> set = std::nullopt) {
        std::lock_guard noticeLock(g_noticeMutex);
        if (set) {
            if (*set)
                g_lockRefused.insert(m_file.string());
            else
                g_lockRefused.erase(m_file.string());
        }
        return g_lockRefused.count(m_file.string()) != 0;
    };
    for (;;) {
        error.clear();
        const bool doneWithout = refused();
        const auto wait = std::chrono::milliseconds(doneWithout ? 0 : g_lockWaitMs.load());
        fileLock.emplace(m_file, error, wait);
        if (fileLock->ok()) {
            // The lock is free again, so the refusal is forgotten and the next change waits the
            // full time.
            if (doneWithout)
                refused(false);
            break;
        }
        fileLock.reset();
        m_lastError = error;
        // The user has already answered for this file; asking again for every further value would
        // be a stream of questions.
        if (doneWithout)
            return false;
        std::function<bool(const std::string&)> question;
        {
            std::lock_guard noticeLock(g_noticeMutex);
            question = g_lockedQuestion;
        }
        bool retry = false;
        if (question) {
            lock.unlock();  // nobody waits for the settings while the user answers
            retry = question(error);
            lock.lock();
        }
        // Without an installed question retry stays false, so the first failed wait already counts
        // as a refusal.
        if (!retry) {
            refused(true);
            return false;
        }
    }
    // Re-read under the lock: another program may have written meanwhile. A
    // file that is there but cannot be read or is no settings file is left
    // alone, whatever it holds.
    Document doc(m_syntax);
    struct stat st {};
    std::string text;
    bool existed = false;
    // Only ENOENT means a new file. Other stat errors count as existing, so the read below fails
    // and the change is refused rather than written over something unknown.
    if (::stat(m_file.c_str(), &st) == 0 || errno != ENOENT) {
        existed = true;
        bool readable = readWhole(m_file, text, error);
        if (!readable)
            m_lastError = error;
        else if (!doc.parse(text, error)) {
            m_lastError = "the settings file " + m_file.string() + " is not in the expected form (" + error + "); it was left unchanged";
            readable = false;
        }
        if (!readable) {
            // Say so once: every later change is lost the same way.
            if (!m_toldUnreadable) {
                m_toldUnreadable = true;
                std::function<void(const std::string&)> notice;
                {
                    std::lock_guard noticeLock(g_noticeMutex);
                    notice = g_unreadableNotice;
                }
                if (notice)
                    notice(m_lastError);
            }
            return false;
        }
    }
    // Applied to the document just read and not to the cache, which may lack what another program
    // has written since.
    change(doc);
    const std::string formatted = doc.format();
    if (existed && formatted == text) {
        // Nothing changed: the file is neither rewritten nor synced.
        m_cache = std::move(doc);
        // Taken while the file lock is still held, so that the next refresh finds its own stamp
        // and does not load the same content again.
        m_stamp = stampNow();
        m_generation = newGeneration();
        m_lastError.clear();
        return true;
    }
    try {
        AtomicFile out(m_file);
        out.file().write(formatted.data(), formatted.size());
        out.commit();
    } catch (const FileError& e) {
        // The empty stamp matches no existing file, so the next query loads again and shows what
        // is really on disk. The edited document is dropped.
        m_stamp = Stamp{};
        m_lastError = std::string("cannot write the settings file: ") + e.what();
        return false;
    }
    m_cache = std::move(doc);
    m_stamp = stampNow();
    m_generation = newGeneration();
    m_lastError.clear();
    return true;
}

// The lambda captures by reference, which is enough because modify runs it before returning.
bool Store::setValue(std::string_view key, std::string_view name, const Value& value)
{
    return modify([&](Document& d) { d.setValue(key, name, value); });
}

// Asks the cache first, so a key that is already there costs no file lock and succeeds even in a
// read-only store. The inner block ends the lock before modify takes the same mutex.
bool Store::createKey(std::string_view key)
{
    {
        std::lock_guard lock(m_mutex);
        refresh();
        if (m_cache.keyExists(key))
            return true;
    }
    return modify([&](Document& d) { d.createKey(key); });
}

bool Store::deleteValue(std::string_view key, std::string_view name)
{
    return modify([&](Document& d) { d.deleteValue(key, name); });
}

bool Store::deleteKey(std::string_view key)
{
    return modify([&](Document& d) { d.deleteKey(key); });
}

// Made on first use; the language guarantees that this happens once even if several threads arrive
// together.
Registry& Registry::instance()
{
    static Registry registry;
    return registry;
}

// Sets up both stores at once, so user() and machine() have something to return before any other
// configuration.
Registry::Registry() { configure("ZLM Curaval"); }

// XDG_CONFIG_HOME counts only as an absolute path, then comes .config under HOME, and /tmp if
// neither is set. With HOME=/home/u and the name App the result is /home/u/.config/QRV/App.reg.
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

// Picks the first candidate that exists, in the order of the folder list, or else the first of the
// list as the place for a new file. writable is set on every call.
std::filesystem::path Registry::machineFileFor(const std::string& baseName, bool& writable)
{
    std::string dirs = "/etc/xdg";
    if (const char* x = std::getenv("XDG_CONFIG_DIRS"); x && *x)
        dirs = x;
    std::vector<std::filesystem::path> candidates;
    size_t i = 0;
    // Splits at colons and skips empty and relative parts: "/a::b:/c" leaves /a and /c.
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
    // Non-throwing forms throughout: a loop of links or a folder that may not
    // be entered counts as absent instead of ending the program.
    std::error_code ec;
    for (const auto& c : candidates) {
        if (std::filesystem::exists(c, ec)) {
            chosen = c;
            break;
        }
    }
    // Writable only for whoever may write the folder (an administrator).
    std::filesystem::path probe = chosen.parent_path();
    // Climbs to the nearest folder that exists, because modify creates missing folders and what
    // counts is whether it may do so there. The root is its own parent, which ends the climb.
    while (!probe.empty() && !std::filesystem::exists(probe, ec) && probe != probe.parent_path())
        probe = probe.parent_path();
    // The folder has to be writable even if the file is, since the lock file is created beside it.
    // A missing file is no obstacle.
    writable = ::access(probe.c_str(), W_OK) == 0
               && (!std::filesystem::exists(chosen, ec) || ::access(chosen.c_str(), W_OK) == 0);
    return chosen;
}

// Replaces both stores, which destroys the old ones together with their caches. References
// obtained earlier from user() or machine() end with them, so this belongs ahead of such use.
void Registry::configure(const std::string& baseName)
{
    std::lock_guard lock(m_mutex);
    bool machineWritable = false;
    const auto machine = machineFileFor(baseName, machineWritable);
    m_user = std::make_unique<Store>(userFileFor(baseName), true);
    m_machine = std::make_unique<Store>(machine, machineWritable);
}

// Takes the paths as given and leaves the decision on machineWritable to the caller; nothing is
// probed. The user store is writable, as in configure.
void Registry::setFiles(const std::filesystem::path& user, const std::filesystem::path& machine, bool machineWritable)
{
    std::lock_guard lock(m_mutex);
    m_user = std::make_unique<Store>(user, true);
    m_machine = std::make_unique<Store>(machine, machineWritable);
}

// The mutex covers only the reading of the pointer; the Store guards its own content. The
// reference is valid until configure or setFiles puts another store in its place.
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
