// Build-time generator of the language tables: reads the master tables
// (lang/resources/*.tsv) and writes the C++ source of one language's tables.
//
//   langgen <language column> <output.cpp> <table.tsv>...
//
// Each master file: lines starting with '#' are comments; the first other
// line is the header; every row has exactly as many TAB-separated cells as
// the header. A table is named after its file up to the first dot, so one
// table can be kept in several files ("strings.tsv", "strings.graph.tsv"),
// which are read as one. Fails (exit 1, message on stderr) on a malformed
// row, an empty cell, a bad escape, a key that is not a number or a key
// repeated with other cells (a row repeated word for word, in one file or
// two, is taken once).
//
// Tables by name (the header of each is fixed):
//   menus         menu path position command en de fr it es zh
//   toolbars      bar order command
//   accelerators  table key command
//   pictures      id file
//   any other     1 or 2 key columns, then en de fr it es zh (texts by id)
// The header comment of each master file tells what its cells mean.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kLanguages = {"en", "de", "fr", "it", "es", "zh"};

struct Entry {
    uint32_t key1 = 0, key2 = 0;
    std::string text;
    std::string row;  // every language's cell, to tell a true repeat from a clash
    std::string where;
};

struct Table {
    std::string name;
    std::vector<Entry> entries;
};

[[noreturn]] void fail(const std::string& file, int line, const std::string& what)
{
    std::cerr << file << ":" << line << ": " << what << "\n";
    std::exit(1);
}

// The parts of a text between separators (cells of a line by TAB).
std::vector<std::string> split(const std::string& line, char separator = '\t')
{
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(separator, start);
        cells.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return cells;
}

std::string unescape(const std::string& cell, const std::string& file, int line)
{
    if (cell == "\"\"")
        return {};
    if (cell.empty())
        fail(file, line, "empty cell (write \"\" for an empty text)");
    std::string out;
    for (size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\') {
            out += cell[i];
            continue;
        }
        if (++i >= cell.size())
            fail(file, line, "backslash at the end of a cell");
        switch (cell[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: fail(file, line, std::string("unknown escape \\") + cell[i]);
        }
    }
    return out;
}

uint32_t parseKey(const std::string& cell, const std::string& file, int line)
{
    if (cell.empty() || cell.size() > 10 || cell.find_first_not_of("0123456789") != std::string::npos)
        fail(file, line, "key is not a decimal number: " + cell);
    const unsigned long long v = std::stoull(cell);
    if (v > 0xFFFFFFFFull)
        fail(file, line, "key out of range: " + cell);
    return uint32_t(v);
}

// The name of the table a master file belongs to: its name up to the first dot.
std::string tableName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return base.substr(0, base.find('.'));
}

// Calls row(line number, cells) for every line of a master file that is not
// empty or a comment; the number of lines read.
template <class Row>
int forEachRow(const std::string& path, Row&& row)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(path, 0, "cannot open");
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        row(lineNo, split(line));
    }
    return lineNo;
}

Table readTable(const std::string& path, size_t languageColumn)
{
    Table table;
    table.name = tableName(path);
    size_t keyColumns = 0;
    bool header = false;
    const int lines = forEachRow(path, [&](int lineNo, const std::vector<std::string>& cells) {
        if (!header) {
            keyColumns = cells.size() - kLanguages.size();
            if (cells.size() <= kLanguages.size() || keyColumns > 2)
                fail(path, lineNo, "header must be 1 or 2 key columns then en de fr it es zh");
            for (size_t i = 0; i < kLanguages.size(); ++i)
                if (cells[keyColumns + i] != kLanguages[i])
                    fail(path, lineNo, "header must be 1 or 2 key columns then en de fr it es zh");
            header = true;
            return;
        }
        if (cells.size() != keyColumns + kLanguages.size())
            fail(path, lineNo, "expected " + std::to_string(keyColumns + kLanguages.size()) + " cells, found "
                    + std::to_string(cells.size()));
        Entry e;
        e.where = path + ":" + std::to_string(lineNo);
        for (size_t i = keyColumns; i < cells.size(); ++i)
            e.row += cells[i] + '\t';
        e.key1 = parseKey(cells[0], path, lineNo);
        e.key2 = keyColumns == 2 ? parseKey(cells[1], path, lineNo) : 0;
        // Every language's cell is checked, not only the one written.
        for (size_t i = 0; i < kLanguages.size(); ++i) {
            std::string text = unescape(cells[keyColumns + i], path, lineNo);
            if (i == languageColumn)
                e.text = std::move(text);
        }
        table.entries.push_back(std::move(e));
    });
    if (!header)
        fail(path, lines, "no header line");
    return table;
}

// Sorts a table's entries by key; a repeated key must repeat its row exactly.
void sortAndCheck(Table& table)
{
    std::stable_sort(table.entries.begin(), table.entries.end(), [](const Entry& a, const Entry& b) {
        return a.key1 != b.key1 ? a.key1 < b.key1 : a.key2 < b.key2;
    });
    std::vector<Entry> kept;
    kept.reserve(table.entries.size());
    for (auto& e : table.entries) {
        if (!kept.empty() && kept.back().key1 == e.key1 && kept.back().key2 == e.key2) {
            if (kept.back().row != e.row) {
                std::cerr << e.where << ": key " << e.key1 << " " << e.key2 << " repeated with other texts (first at "
                          << kept.back().where << ")\n";
                std::exit(1);
            }
            continue;
        }
        kept.push_back(std::move(e));
    }
    table.entries = std::move(kept);
}

std::string literal(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}


// --- Menus, tool bars, accelerators and pictures --------------------------

enum class Kind { Text, Menu, Toolbar, Accelerator, Picture };

Kind kindOf(const std::string& table)
{
    if (table == "menus")
        return Kind::Menu;
    if (table == "toolbars")
        return Kind::Toolbar;
    if (table == "accelerators")
        return Kind::Accelerator;
    if (table == "pictures")
        return Kind::Picture;
    return Kind::Text;
}

const std::vector<std::string>& fixedHeader(Kind kind)
{
    static const std::vector<std::string> menu = {"menu", "path", "position", "command"};
    static const std::vector<std::string> toolbar = {"bar", "order", "command"};
    static const std::vector<std::string> accelerator = {"table", "key", "command"};
    static const std::vector<std::string> picture = {"id", "file"};
    static const std::vector<std::string> none;
    switch (kind) {
    case Kind::Menu: return menu;
    case Kind::Toolbar: return toolbar;
    case Kind::Accelerator: return accelerator;
    case Kind::Picture: return picture;
    default: return none;
    }
}

constexpr int32_t kSeparator = 0;
constexpr int32_t kPopup = -1;

struct Item {
    std::vector<uint32_t> order;  // sort key; equal keys are one item
    std::string row;              // every cell but the key, to tell a repeat from a clash
    std::string where;
    uint32_t id = 0;              // menu, bar, accelerator table or picture id
    std::string path;             // menus: positions of the enclosing popups, "" top level
    uint32_t position = 0;        // menus: place in the popup; tool bars: button order
    int32_t command = 0;
    std::string key;              // accelerators: the key, as "Ctrl+Shift+B"
    std::string text;             // menus: the item's text in the language written
    std::string bytes;            // pictures: the file's contents
};

struct Structured {
    Kind kind = Kind::Text;
    std::vector<Item> items;
};

std::vector<uint32_t> parsePath(const std::string& cell, const std::string& file, int line)
{
    std::vector<uint32_t> path;
    if (cell != "-")
        for (const std::string& part : split(cell, '.'))
            path.push_back(parseKey(part, file, line));
    return path;
}

int32_t parseCommand(const std::string& cell, bool popupAllowed, const std::string& file, int line)
{
    if (cell == "separator")
        return kSeparator;
    if (popupAllowed && cell == "popup")
        return kPopup;
    const uint32_t id = parseKey(cell, file, line);
    if (id == 0 || id > 0xFFFF)
        fail(file, line, "command id out of range 1-65535: " + cell);
    return int32_t(id);
}

// "Ctrl+Shift+B", "F5", "Del": modifiers first, then one key name.
void checkKey(const std::string& key, const std::string& file, int line)
{
    static const std::set<std::string> modifiers = {"Ctrl", "Shift", "Alt", "Meta"};
    const std::vector<std::string> parts = split(key, '+');
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (parts[i].empty() || parts[i].find_first_of(" \t") != std::string::npos
                || (!last && !modifiers.count(parts[i])) || (last && modifiers.count(parts[i])))
            fail(file, line, "key must be modifiers (Ctrl, Shift, Alt, Meta) then one key, joined by '+': " + key);
    }
}

std::string readPicture(const std::string& table, const std::string& name, int line)
{
    // Pictures live beside the tables; a name may not leave that folder.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos || name.find('\\') != std::string::npos)
        fail(table, line, "picture file must be a path below the tables' folder: " + name);
    const size_t slash = table.find_last_of('/');
    const std::string path = (slash == std::string::npos ? std::string() : table.substr(0, slash + 1)) + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(table, line, "cannot read picture " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (bytes.str().compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0)
        fail(table, line, "not a PNG file: " + path);
    return bytes.str();
}

void readStructured(const std::string& path, Kind kind, size_t languageColumn, Structured& into)
{
    const std::vector<std::string>& fixed = fixedHeader(kind);
    const bool languages = kind == Kind::Menu;
    std::string expected;
    for (const auto& c : fixed)
        expected += c + " ";
    if (languages)
        for (const auto& l : kLanguages)
            expected += l + " ";
    expected.pop_back();

    const size_t width = fixed.size() + (languages ? kLanguages.size() : 0);
    bool header = false;
    const int lines = forEachRow(path, [&](int lineNo, const std::vector<std::string>& cells) {
        if (!header) {
            std::string got;
            for (const auto& c : cells)
                got += c + " ";
            if (!got.empty())
                got.pop_back();
            if (got != expected)
                fail(path, lineNo, "header must be: " + expected);
            header = true;
            return;
        }
        if (cells.size() != width)
            fail(path, lineNo, "expected " + std::to_string(width) + " cells, found " + std::to_string(cells.size()));
        Item item;
        item.where = path + ":" + std::to_string(lineNo);
        item.id = parseKey(cells[0], path, lineNo);
        switch (kind) {
        case Kind::Menu: {
            const std::vector<uint32_t> popupPath = parsePath(cells[1], path, lineNo);
            for (uint32_t p : popupPath)
                item.path += (item.path.empty() ? "" : ".") + std::to_string(p);
            item.position = parseKey(cells[2], path, lineNo);
            item.command = parseCommand(cells[3], true, path, lineNo);
            // Menu, the popup path with each position + 1 ending in 0 (so a
            // popup sorts before its items), then the position.
            item.order.push_back(item.id);
            for (uint32_t p : popupPath)
                item.order.push_back(p + 1);
            item.order.push_back(0);
            item.order.push_back(item.position);
            item.row = cells[3] + '\t';
            for (size_t i = 0; i < kLanguages.size(); ++i) {
                std::string text = unescape(cells[4 + i], path, lineNo);
                if ((item.command == kSeparator) != text.empty())
                    fail(path, lineNo, item.command == kSeparator ? "a separator has no text (write \"\")"
                                                                  : "a menu item needs a text in every language");
                item.row += cells[4 + i] + '\t';
                if (i == languageColumn)
                    item.text = std::move(text);
            }
            break;
        }
        case Kind::Toolbar:
            item.position = parseKey(cells[1], path, lineNo);
            item.command = parseCommand(cells[2], false, path, lineNo);
            item.order = {item.id, item.position};
            item.row = cells[2];
            break;
        case Kind::Accelerator:
            item.key = unescape(cells[1], path, lineNo);
            checkKey(item.key, path, lineNo);
            item.command = parseCommand(cells[2], false, path, lineNo);
            if (item.command == kSeparator)
                fail(path, lineNo, "an accelerator needs a command id");
            item.order = {item.id};
            item.row = cells[2];
            break;
        case Kind::Picture:
            item.bytes = readPicture(path, unescape(cells[1], path, lineNo), lineNo);
            item.order = {item.id};
            item.row = item.bytes;
            break;
        case Kind::Text:
            break;
        }
        into.items.push_back(std::move(item));
    });
    if (!header)
        fail(path, lines, "no header line");
}

std::string keyText(const Item& item, Kind kind)
{
    switch (kind) {
    case Kind::Menu: return std::to_string(item.id) + " " + (item.path.empty() ? "-" : item.path) + " " + std::to_string(item.position);
    case Kind::Toolbar: return std::to_string(item.id) + " " + std::to_string(item.position);
    case Kind::Accelerator: return std::to_string(item.id) + " " + item.key;
    default: return std::to_string(item.id);
    }
}

void sortAndCheck(Structured& table)
{
    // Accelerators are keyed by table and key; the rest by their order alone.
    auto less = [&](const Item& a, const Item& b) {
        return a.order != b.order ? a.order < b.order : a.key < b.key;
    };
    std::stable_sort(table.items.begin(), table.items.end(), less);
    std::vector<Item> kept;
    kept.reserve(table.items.size());
    for (auto& item : table.items) {
        if (!kept.empty() && !less(kept.back(), item)) {
            if (kept.back().row != item.row) {
                std::cerr << item.where << ": " << keyText(item, table.kind) << " repeated with other cells (first at "
                          << kept.back().where << ")\n";
                std::exit(1);
            }
            continue;
        }
        kept.push_back(std::move(item));
    }
    table.items = std::move(kept);
    if (table.kind != Kind::Menu)
        return;
    // Every item inside a popup has that popup: the item at the path's last
    // position in the enclosing path.
    std::set<std::pair<uint32_t, std::string>> popups;
    for (const auto& item : table.items)
        if (item.command == kPopup)
            popups.insert({item.id, item.path.empty() ? std::to_string(item.position)
                                                      : item.path + "." + std::to_string(item.position)});
    for (const auto& item : table.items)
        if (!item.path.empty() && !popups.count({item.id, item.path})) {
            std::cerr << item.where << ": menu " << item.id << " has no popup at path " << item.path << "\n";
            std::exit(1);
        }
}

std::string byteLiteral(const std::string& bytes)
{
    std::string out;
    char buf[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", unsigned(static_cast<unsigned char>(bytes[i])));
        out += buf;
        if (i % 24 == 23)
            out += "\n    ";
    }
    return out;
}

// One array "kQrvLang<name>s" of `type` with its count "kQrvLang<name>Count",
// always defined (a dummy entry when empty; the count says 0).
template <class Row>
void writeArray(std::ostringstream& out, const char* type, const char* name, const std::vector<Item>& items,
                const char* dummy, Row&& row)
{
    out << "extern const qrv::" << type << " kQrvLang" << name << "s[] = {\n";
    for (size_t n = 0; n < items.size(); ++n)
        out << "    {" << row(n, items[n]) << "},\n";
    if (items.empty())
        out << "    {" << dummy << "},\n";
    out << "};\nextern const unsigned kQrvLang" << name << "Count = " << items.size() << "u;\n";
}

void writeStructured(std::ostringstream& out, const Structured& table)
{
    const auto& items = table.items;
    auto u = [](uint32_t v) { return std::to_string(v) + "u"; };
    switch (table.kind) {
    case Kind::Menu:
        writeArray(out, "LangMenuItem", "MenuItem", items, "0u, \"\", 0u, 0, \"\"", [&](size_t, const Item& i) {
            return u(i.id) + ", " + literal(i.path) + ", " + u(i.position) + ", " + std::to_string(i.command) + ", "
                + literal(i.text);
        });
        break;
    case Kind::Toolbar:
        writeArray(out, "LangToolbarButton", "ToolbarButton", items, "0u, 0u, 0u", [&](size_t, const Item& i) {
            return u(i.id) + ", " + u(i.position) + ", " + u(uint32_t(i.command));
        });
        break;
    case Kind::Accelerator:
        writeArray(out, "LangAccelerator", "Accelerator", items, "0u, \"\", 0u", [&](size_t, const Item& i) {
            return u(i.id) + ", " + literal(i.key) + ", " + u(uint32_t(i.command));
        });
        break;
    case Kind::Picture:
        for (size_t n = 0; n < items.size(); ++n)
            out << "static const unsigned char kPicture" << n << "[] = {\n    " << byteLiteral(items[n].bytes) << "\n};\n";
        writeArray(out, "LangPicture", "Picture", items, "0u, nullptr, 0u", [&](size_t n, const Item& i) {
            return u(i.id) + ", kPicture" + std::to_string(n) + ", " + u(uint32_t(i.bytes.size()));
        });
        break;
    case Kind::Text:
        break;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: langgen <language> <output.cpp> <table.tsv>...\n";
        return 2;
    }
    const std::string language = argv[1];
    const auto it = std::find(kLanguages.begin(), kLanguages.end(), language);
    if (it == kLanguages.end()) {
        std::cerr << "unknown language " << language << "\n";
        return 2;
    }
    const size_t column = size_t(it - kLanguages.begin());
    std::vector<Table> tables;
    std::map<Kind, Structured> structured;
    for (Kind k : {Kind::Menu, Kind::Toolbar, Kind::Accelerator, Kind::Picture})
        structured[k].kind = k;
    for (int i = 3; i < argc; ++i) {
        if (const Kind kind = kindOf(tableName(argv[i])); kind != Kind::Text) {
            readStructured(argv[i], kind, column, structured[kind]);
            continue;
        }
        Table t = readTable(argv[i], column);
        auto same = std::find_if(tables.begin(), tables.end(), [&](const Table& x) { return x.name == t.name; });
        if (same == tables.end()) {
            tables.push_back(std::move(t));
        } else {
            for (auto& e : t.entries)
                same->entries.push_back(std::move(e));
        }
    }
    for (auto& t : tables)
        sortAndCheck(t);
    for (auto& [kind, t] : structured)
        sortAndCheck(t);

    std::ostringstream out;
    out << "// Generated by langgen from the master tables; do not edit.\n"
        << "#include \"lang/langtable.h\"\n\nnamespace {\n";
    for (size_t t = 0; t < tables.size(); ++t) {
        out << "const qrv::LangEntry kTable" << t << "[] = {\n";
        for (const auto& e : tables[t].entries)
            out << "    {" << e.key1 << "u, " << e.key2 << "u, " << literal(e.text) << "},\n";
        if (tables[t].entries.empty())
            out << "    {0u, 0u, nullptr},\n";
        out << "};\n";
    }
    out << "}  // namespace\n\nextern const qrv::LangTable kQrvLangTables[] = {\n";
    for (size_t t = 0; t < tables.size(); ++t)
        out << "    {" << literal(tables[t].name) << ", kTable" << t << ", " << tables[t].entries.size() << "u},\n";
    out << "};\nextern const unsigned kQrvLangTableCount = " << tables.size() << "u;\n";
    for (const auto& [kind, t] : structured)
        writeStructured(out, t);

    // Write only when changed, so an unchanged table does not rebuild.
    const std::string text = out.str();
    {
        std::ifstream old(argv[2], std::ios::binary);
        std::ostringstream oldText;
        oldText << old.rdbuf();
        if (old && oldText.str() == text)
            return 0;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << text;
    return file ? 0 : 1;
}
