// Menus, tool bars, accelerators and pictures of the six language libraries:
// the same structure in every library, the look-ups of the loader, and the
// generator's refusal of tables that would break them.
#include "lang/languagelibrary.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

using namespace qrv;
namespace fs = std::filesystem;

namespace {

// The build passes this folder in. The libraries are opened from it, and the generator is found
// relative to it.
const std::string kBin = QRV_BIN_DIR;
// English is in the list too, so the comparison in step also runs English against itself.
const char* const kFiles[] = {"txr409.so", "txr407.so", "txr40c.so", "txr410.so", "txr40a.so", "txr804.so"};

// Reports no stored language and drops what is written, so a test's language comes only from the
// id it asks for.
class NoSettings : public ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};

// The commands of a menu that holds one popup at `position`, in order: the
// popup's row first, then its items at their positions.
std::vector<int32_t> popupCommands(const std::vector<LangMenuItem>& menu, uint32_t position)
{
    std::vector<int32_t> commands;
    // menu[0] is read next, so an empty menu has to end here. ADD_FAILURE with a plain return is
    // used because the fatal ASSERT macros only compile in functions returning void.
    if (menu.empty()) {
        ADD_FAILURE() << "no menu";
        return commands;
    }
    EXPECT_STREQ(menu[0].path, "");
    EXPECT_EQ(menu[0].position, position);
    EXPECT_EQ(menu[0].command, kLangMenuPopup);
    // An item's path is its popup's position in decimal: for position 2 each item must carry "2",
    // while the popup's own row has an empty path.
    const std::string path = std::to_string(position);
    for (size_t i = 1; i < menu.size(); ++i) {
        EXPECT_STREQ(menu[i].path, path.c_str());
        // Row 0 is the popup, so row i holds position i - 1. A gap or two swapped rows fail here.
        EXPECT_EQ(menu[i].position, i - 1);
        commands.push_back(menu[i].command);
    }
    return commands;
}

}  // namespace

TEST(LanguageResources, SixLibrariesInStep)
{
    auto english = CLanguageModule::Open(kBin + "/txr409.so");
    ASSERT_NE(english, nullptr);
    // Without these four checks, empty tables everywhere would pass, as the loops below would
    // compare nothing.
    ASSERT_FALSE(english->MenuItems().empty());
    ASSERT_FALSE(english->ToolbarButtons().empty());
    ASSERT_FALSE(english->Accelerators().empty());
    ASSERT_FALSE(english->Pictures().empty());
    for (const char* file : kFiles) {
        auto m = CLanguageModule::Open(kBin + "/" + file);
        // Fatal, because m is dereferenced from here on. It ends the whole test, so later
        // libraries are not looked at.
        ASSERT_NE(m, nullptr) << file;
        // Menus: the same items everywhere, a text wherever English has one.
        ASSERT_EQ(m->MenuItems().size(), english->MenuItems().size()) << file;
        // The sizes were asserted equal, so one index is valid in both lists.
        for (size_t i = 0; i < m->MenuItems().size(); ++i) {
            const LangMenuItem& a = english->MenuItems()[i];
            const LangMenuItem& b = m->MenuItems()[i];
            // std::tie compares the three values as one tuple. The path is a C string and is left
            // to EXPECT_STREQ, since tying it would compare addresses from two different
            // libraries.
            EXPECT_EQ(std::tie(a.menu, a.position, a.command), std::tie(b.menu, b.position, b.command)) << file;
            EXPECT_STREQ(a.path, b.path) << file;
            // The wording differs by language, so only emptiness is compared: an English text with
            // an empty translation gives false against true and fails.
            EXPECT_EQ(*a.text == '\0', *b.text == '\0') << file << " menu " << a.menu << " " << a.path << " " << a.position;
        }
        // Tool bars, accelerators and pictures carry no language: equal.
        ASSERT_EQ(m->ToolbarButtons().size(), english->ToolbarButtons().size()) << file;
        for (size_t i = 0; i < m->ToolbarButtons().size(); ++i) {
            const auto& a = english->ToolbarButtons()[i];
            const auto& b = m->ToolbarButtons()[i];
            // Rows are paired by index, so the libraries must also agree on the sequence of the
            // buttons, not just on the set.
            EXPECT_EQ(std::tie(a.bar, a.order, a.command), std::tie(b.bar, b.order, b.command)) << file;
        }
        ASSERT_EQ(m->Accelerators().size(), english->Accelerators().size()) << file;
        for (size_t i = 0; i < m->Accelerators().size(); ++i) {
            const auto& a = english->Accelerators()[i];
            const auto& b = m->Accelerators()[i];
            EXPECT_EQ(a.table, b.table);
            EXPECT_STREQ(a.key, b.key);
            EXPECT_EQ(a.command, b.command);
        }
        ASSERT_EQ(m->Pictures().size(), english->Pictures().size()) << file;
        for (size_t i = 0; i < m->Pictures().size(); ++i) {
            const auto& a = english->Pictures()[i];
            const auto& b = m->Pictures()[i];
            EXPECT_EQ(a.id, b.id);
            // The views carry the size, so the comparison runs through zero bytes inside the
            // picture instead of stopping at the first.
            EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(a.data), a.size),
                      std::string_view(reinterpret_cast<const char*>(b.data), b.size));
        }
    }
}

TEST(LanguageResources, LookUpsByIdThroughTheManager)
{
    // Declared before the manager that gets its address, so it is destroyed after it.
    NoSettings settings;
    CLanguageManager manager(&settings, kBin);
    // Fatal, because the German texts expected below need exactly this library.
    ASSERT_TRUE(manager.LoadLanguageLibrary(0x407).requestedLoaded);
    // The free look-up functions take no manager argument and answer from the one set here.
    SetCurrentLanguageManager(&manager);

    // The edit fields' context menu: its popup first, then the items in order.
    const std::vector<LangMenuItem> menu = LoadMenu(194);
    // One popup row and the ten commands listed below. Being fatal, it also guards menu[1].
    ASSERT_EQ(menu.size(), 11u);
    EXPECT_EQ(popupCommands(menu, 0),
              (std::vector<int32_t>{57643, 0, 57635, 57634, 57637, 32857, 0, 32859, 0, 32860}));
    // The literal is split after \xBC because the c that follows is a hex digit and would be read
    // as part of the escape.
    EXPECT_STREQ(menu[1].text, "&R\xC3\xBC" "ckg\xC3\xA4ngig");

    EXPECT_EQ(LoadToolBar(22920), (std::vector<uint32_t>{0, 1314, 0}));

    // The graphs' pop-up menus: popup 2 "GRAPH ZOOM" holds the zoom commands
    // in the order the zone menu shows them (German library loaded).
    const std::vector<LangMenuItem> graph = LoadMenu(195);
    ASSERT_EQ(graph.size(), 16u);
    // 33056 stands between 32946 and 32947, so the rows must come in order of position and not of
    // command id.
    EXPECT_EQ(popupCommands(graph, 2), (std::vector<int32_t>{32935, 32936, 32937, 32938, 32939, 32940, 32941, 32942,
                                                              32943, 32944, 32945, 32946, 33056, 32947, 32948}));
    // Row 0 is the popup, so graph[3] is position 2 (command 32937) and graph[14] is position 13
    // (command 32947).
    EXPECT_STREQ(graph[3].text, "Zone &1");
    EXPECT_STREQ(graph[14].text, "&N\xC3\xA4" "chste Zone");

    const std::vector<LangAccelerator> keys = LoadAcceleratorTable(260);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_STREQ(keys[0].key, "Ctrl+K");
    EXPECT_EQ(keys[0].command, 1076u);
    EXPECT_STREQ(keys[1].key, "Ctrl+Shift+B");
    EXPECT_EQ(keys[1].command, 174u);

    // The banner: the PNG file's own bytes, 120 x 229 pixels in its header.
    const std::string_view png = LoadPicture(241);
    // The size is read at bytes 16 to 23 below, and substr throws when its start lies beyond the
    // end.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    std::ifstream file(std::string(QRV_SOURCE_DIR) + "/lang/resources/pictures/banner241.png", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(png, bytes.str());
    // Width and height are big-endian 32-bit numbers at offsets 16 and 20: 0x78 is 120 and 0xE5 is
    // 229. The explicit length 8 is needed because the literal starts with a zero byte.
    EXPECT_EQ(png.substr(16, 8), std::string_view("\0\0\0\x78\0\0\0\xE5", 8));

    // Ids that are not there.
    EXPECT_TRUE(LoadMenu(1).empty());
    // 196, 22921, 259 and 240 are each one away from an id found above, so a look-up that settles
    // for a neighbour fails.
    EXPECT_TRUE(LoadMenu(196).empty());
    EXPECT_TRUE(LoadToolBar(22921).empty());
    EXPECT_TRUE(LoadAcceleratorTable(259).empty());
    EXPECT_TRUE(LoadPicture(240).empty());
    // The manager is a local object, so the global pointer is cleared before it goes. The same
    // menu 194 must then come back empty.
    SetCurrentLanguageManager(nullptr);
    EXPECT_TRUE(LoadMenu(194).empty());
}

// The generator refuses menus, bars, keys and pictures that would break the
// libraries, and reads a table kept in several files as one.
TEST(LanguageResources, GeneratorRefusesBrokenTables)
{
    const std::string gen = kBin + "/../tools/langgen";
    // If the program were missing, each command would fail and the refusal cases would pass for
    // the wrong reason.
    ASSERT_TRUE(fs::exists(gen));
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/qrv-langres-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    fs::create_directories(dir + "/pictures");
    // Eight signature bytes and 13 of filler make 21. The good picture case uses this file, so the
    // generator must accept it on no more than that.
    const std::string png("\x89PNG\r\n\x1a\n-and-the-rest", 21);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // generator runs.
    std::ofstream(dir + "/pictures/a.png", std::ios::binary) << png;
    std::ofstream(dir + "/pictures/a.bmp", std::ios::binary) << "BM-bytes";
    // Same bytes as the good picture, so only its place can be the reason for a refusal.
    std::ofstream(dir + "/outside.png", std::ios::binary) << png;

    const std::string menuHeader = "menu\tpath\tposition\tcommand\ten\tde\tfr\tit\tes\tzh\n";
    const std::string popup = "7\t-\t0\tpopup\tF\tF\tF\tF\tF\tF\n";
    const std::string item = "7\t0\t0\t100\tA\tB\tC\tD\tE\tF\n";
    // Starts with a tab because it is appended straight after the command column. A pair of quotes
    // stands for an empty text.
    const std::string empties = "\t\"\"\t\"\"\t\"\"\t\"\"\t\"\"\t\"\"\n";
    struct Case {
        const char* what;
        const char* file;
        std::string content;
        bool good;
    };
    // Each of the four kinds of table has one good case, so a generator that refused everything
    // would fail as well.
    const Case cases[] = {
        {"menu", "menus.tsv", menuHeader + popup + item + "7\t0\t1\tseparator" + empties, true},
        {"item without its popup", "menus.tsv", menuHeader + item, false},
        {"item in a popup that is a command", "menus.tsv", menuHeader + "7\t-\t0\t5\tF\tF\tF\tF\tF\tF\n" + item, false},
        {"separator with a text", "menus.tsv", menuHeader + popup + "7\t0\t1\tseparator\tx\tx\tx\tx\tx\tx\n", false},
        {"item without a text", "menus.tsv", menuHeader + popup + "7\t0\t0\t100" + empties, false},
        {"command out of range", "menus.tsv", menuHeader + popup + "7\t0\t0\t70000\tA\tB\tC\tD\tE\tF\n", false},
        {"bad path", "menus.tsv", menuHeader + popup + "7\t0.\t0\t100\tA\tB\tC\tD\tE\tF\n", false},
        {"menu texts missing", "menus.tsv", menuHeader + popup + "7\t0\t0\t100\tA\tB\n", false},
        {"same place twice", "menus.tsv", menuHeader + popup + item + "7\t0\t0\t101\tA\tB\tC\tD\tE\tF\n", false},
        {"tool bar", "toolbars.tsv", "bar\torder\tcommand\n5\t0\t100\n5\t1\tseparator\n", true},
        {"tool bar with texts", "toolbars.tsv", "bar\torder\tcommand\ten\n5\t0\t100\tA\n", false},
        {"button twice", "toolbars.tsv", "bar\torder\tcommand\n5\t0\t100\n5\t0\t101\n", false},
        {"keys", "accelerators.tsv", "table\tkey\tcommand\n3\tCtrl+Shift+B\t174\n3\tF5\t2\n", true},
        {"modifier alone", "accelerators.tsv", "table\tkey\tcommand\n3\tCtrl\t174\n", false},
        {"unknown modifier", "accelerators.tsv", "table\tkey\tcommand\n3\tStrg+K\t174\n", false},
        {"key without command", "accelerators.tsv", "table\tkey\tcommand\n3\tF5\tseparator\n", false},
        {"same key twice", "accelerators.tsv", "table\tkey\tcommand\n3\tF5\t1\n3\tF5\t2\n", false},
        {"picture", "pictures.tsv", "id\tfile\n9\tpictures/a.png\n", true},
        {"picture missing", "pictures.tsv", "id\tfile\n9\tpictures/b.png\n", false},
        {"picture that is no PNG", "pictures.tsv", "id\tfile\n9\tpictures/a.bmp\n", false},
        {"picture outside the folder", "pictures.tsv", "id\tfile\n9\tpictures/../outside.png\n", false},
        {"picture by absolute path", "pictures.tsv", "id\tfile\n9\t" + dir + "/outside.png\n", false},
    };
    for (const Case& c : cases) {
        // Leaves only the current case's table in the folder. Removing a file that does not exist
        // is no error.
        for (const char* f : {"menus.tsv", "toolbars.tsv", "accelerators.tsv", "pictures.tsv"})
            fs::remove(dir + "/" + f);
        std::ofstream(dir + "/" + c.file, std::ios::trunc) << c.content;
        const std::string cmd = gen + " fr " + dir + "/out.cpp " + dir + "/" + c.file + " 2>/dev/null";
        // An exit status of 0 means accepted, and any other result counts as a refusal.
        EXPECT_EQ(std::system(cmd.c_str()) == 0, c.good) << c.what;
    }

    // A popup in one file, its items in another; a row repeated word for word
    // is taken once; the same place with another command is refused.
    std::ofstream(dir + "/menus.tsv", std::ios::trunc) << menuHeader << popup << item;
    // This file has no popup row of its own, so its items are valid only when both files are read
    // as one table.
    std::ofstream(dir + "/menus.app.tsv", std::ios::trunc) << menuHeader << item << "7\t0\t1\t101\tG\tH\tI\tJ\tK\tL\n";
    const std::string both = gen + " fr " + dir + "/out.cpp " + dir + "/menus.tsv " + dir + "/menus.app.tsv";
    EXPECT_EQ(std::system((both + " 2>/dev/null").c_str()), 0);
    std::stringstream out;
    out << std::ifstream(dir + "/out.cpp").rdbuf();
    EXPECT_NE(out.str().find("{7u, \"0\", 0u, 100, \"C\"}"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("{7u, \"0\", 1u, 101, \"I\"}"), std::string::npos);
    // Four rows were written, but the repeated item counts once: popup, 100 and 101.
    EXPECT_NE(out.str().find("kQrvLangMenuItemCount = 3u"), std::string::npos);
    // Command 102 claims the place that 100 holds in menus.tsv.
    std::ofstream(dir + "/menus.app.tsv", std::ios::trunc) << menuHeader << "7\t0\t0\t102\tA\tB\tC\tD\tE\tF\n";
    EXPECT_NE(std::system((both + " 2>/dev/null").c_str()), 0);
    fs::remove_all(dir);
}
