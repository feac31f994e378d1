// Build-time generator of the language tables: reads the master tables
// (lang/resources/*.tsv) and writes the C++ source of one language's tables.
//
//   langgen <language column> <output.cpp> <table.tsv>...
//
// Each master file: lines starting with '#' are comments; the first other
// line is the header (the key columns, then en de fr it es zh); every row has
// exactly as many TAB-separated cells as the header. A table is named after
// its file up to the first dot, so one table can be kept in several files
// ("strings.tsv", "strings.graph.tsv"), which are read as one. Fails (exit 1,
// message on stderr) on a malformed row, an empty cell, a bad escape, a key
// that is not a number or a key repeated with other texts (a row repeated
// word for word, in one file or two, is taken once).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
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

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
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

Table readTable(const std::string& path, size_t languageColumn)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(path, 0, "cannot open");
    Table table;
    {
        const size_t slash = path.find_last_of('/');
        std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
        table.name = base.substr(0, base.find('.'));
    }
    std::string line;
    int lineNo = 0;
    size_t keyColumns = 0;
    bool header = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto cells = split(line);
        if (!header) {
            keyColumns = cells.size() - kLanguages.size();
            if (cells.size() <= kLanguages.size() || keyColumns > 2)
                fail(path, lineNo, "header must be 1 or 2 key columns then en de fr it es zh");
            for (size_t i = 0; i < kLanguages.size(); ++i)
                if (cells[keyColumns + i] != kLanguages[i])
                    fail(path, lineNo, "header must be 1 or 2 key columns then en de fr it es zh");
            header = true;
            continue;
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
    }
    if (!header)
        fail(path, lineNo, "no header line");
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
    for (int i = 3; i < argc; ++i) {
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
