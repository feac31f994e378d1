// The resource tables inside a language library: for each table (named after
// its master file: "strings", "dialogs", ...) the entries sorted by key. The
// tables are generated at build time from lang/resources/*.tsv.
#pragma once

#include <cstdint>

namespace qrv {

struct LangEntry {
    uint32_t key1;  // string id, or dialog id
    uint32_t key2;  // 0, or control id
    const char* text;  // UTF-8
};

struct LangTable {
    const char* name;
    const LangEntry* entries;
    uint32_t count;
};

}  // namespace qrv

// Defined by the generated source of each library.
extern const qrv::LangTable kQrvLangTables[];
extern const unsigned kQrvLangTableCount;
