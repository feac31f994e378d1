// The resource tables inside a language library: for each text table (named
// after its master file: "strings", "dialogs", ...) the entries sorted by
// key; then the menus, tool bars, accelerators and pictures. The tables are
// generated at build time from lang/resources/*.tsv.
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

// One item of a menu resource. Items are sorted by menu, popup path and
// position, so a popup comes before the items inside it.
struct LangMenuItem {
    uint32_t menu;      // menu resource id
    const char* path;   // positions of the enclosing popups: "" the menu itself, "0", "0.3"
    uint32_t position;  // place inside that popup
    int32_t command;    // command id; kLangMenuSeparator; kLangMenuPopup (its items: path + position)
    const char* text;   // UTF-8, with '&' mnemonics and "\t" before a shortcut
};
constexpr int32_t kLangMenuSeparator = 0;
constexpr int32_t kLangMenuPopup = -1;

// One button of a tool bar resource, sorted by bar and order.
struct LangToolbarButton {
    uint32_t bar;
    uint32_t order;
    uint32_t command;  // 0: a separator
};

// One key of an accelerator table, sorted by table and key.
struct LangAccelerator {
    uint32_t table;
    const char* key;  // modifiers then a key: "Ctrl+Shift+B", "F5"
    uint32_t command;
};

// A picture resource (PNG bytes), sorted by id.
struct LangPicture {
    uint32_t id;
    const unsigned char* data;
    uint32_t size;
};

}  // namespace qrv

// Defined by the generated source of each library.
extern const qrv::LangTable kQrvLangTables[];
extern const unsigned kQrvLangTableCount;
extern const qrv::LangMenuItem kQrvLangMenuItems[];
extern const unsigned kQrvLangMenuItemCount;
extern const qrv::LangToolbarButton kQrvLangToolbarButtons[];
extern const unsigned kQrvLangToolbarButtonCount;
extern const qrv::LangAccelerator kQrvLangAccelerators[];
extern const unsigned kQrvLangAcceleratorCount;
extern const qrv::LangPicture kQrvLangPictures[];
extern const unsigned kQrvLangPictureCount;
