#include "app/resources.h"

#include "lang/languagelibrary.h"

namespace {

using I = CMenuItem;

// The main menu (128) and the bar menu (193).
CMenuModel MainMenu()
{
    CMenuModel m;
    m.items = {
        I::Popup("&File",
                 {I::Popup("&Open",
                           {I::Command(32782, "&Oven"), I::Command(32783, "Oven &Set-Up"),
                            I::Command(33018, "Probe &Layout"), I::Command(32784, "P&aint Type"),
                            I::Command(33073, "Tolerance Band"), I::Command(33074, "Tarvel-Cure"),
                            I::Command(32785, "&Template"), I::Command(33017, "&Profile")}),
                  I::Command(57603, "&Save\tCtrl+S"), I::Command(57604, "Save &As..."),
                  I::Popup("Save As S&pecial",
                           {I::Command(33009, "Save As &HTML..."), I::Command(33075, "Save As &Tolerance Band"),
                            I::Command(33076, "Save As &Tarvel-Cure")}),
                  I::Command(33020, "&Web Page Preview"), I::Separator(), I::Command(57607, "&Print...\tCtrl+P"),
                  I::Command(57609, "Print Pre&view"), I::Command(32886, "Page Set&up..."), I::Separator(),
                  I::Command(57616, "Recent File"), I::Separator(), I::Command(57665, "E&xit")}),
        I::Popup("&Edit", {I::Command(57634, "&Copy\tCtrl+C"), I::Separator(), I::Command(33022, "&Refesh")}),
        I::Popup("&Logger",
                 {I::Command(33015, "&Download all data to PC..."), I::Command(33057, "Download &Express"),
                  I::Separator(), I::Command(33050, "&Real Time..."), I::Command(33011, "&Configure && Test..."),
                  I::Command(33014, "User Se&ttings..."), I::Separator(),
                  I::Command(33024, "Recently downloaded File")}),
        I::Popup("&View",
                 {I::Popup("&Mode",
                           {I::Popup("S&etup", {I::Command(32828, "&Ovens"), I::Command(32829, "Oven &Setup"),
                                                I::Command(32830, "&Probe Layout"), I::Command(32831, "P&aint-Types"),
                                                I::Command(33069, "Tolerance &Bands"),
                                                I::Command(33070, "&Tarvel-Cures"), I::Command(32832, "&Templates")}),
                            I::Popup("&Run", {I::Command(32833, "Profiles")})}),
                  I::Separator(), I::Command(32850, "&Standard"), I::Command(32851, "&Mode"),
                  I::Command(32852, "S&etup"), I::Command(32853, "&Run"), I::Command(59393, "S&tatus Bar"),
                  I::Command(32771, "Mo&de Bar"), I::Separator(), I::Command(32772, "&Large Icons"),
                  I::Command(32773, "S&mall Icons"), I::Separator(), I::Command(32891, "&Graphical Overview"),
                  I::Command(32959, "&Probe Layout"), I::Command(32896, "&Script Editor"),
                  I::Command(32970, "&Output"), I::Separator(), I::Command(32992, "Print F&ormat Setup"),
                  I::Command(32887, "&Customize Status Bar")}),
        I::Popup("&Tools", {I::Command(32792, "&Options..."), I::Separator(),
                            I::Command(33049, "Import RiloSoft/Brenix V2.X batches")}),
        I::Popup("&Help", {I::Command(32977, "&Contents\tF1"), I::Command(57666, "&Contents Page"),
                           I::Command(57667, "Help Topics:%s..."), I::Command(57668, "Using Help"), I::Separator(),
                           I::Command(33067, "Check for &Updates"), I::Command(33066, "%s on the Web"),
                           I::Separator(), I::Command(57664, "&About %s...")}),
    };
    return m;
}

CMenuModel BarMenu()
{
    CMenuModel m;
    m.items = {I::Popup("Bars", {I::Command(32850, "&Standard"), I::Command(32851, "&Mode"),
                                 I::Command(32852, "S&etup"), I::Command(32853, "&Run"), I::Separator(),
                                 I::Command(32771, "Mo&de Bar"), I::Command(59393, "S&tatus Bar"), I::Separator(),
                                 I::Command(32887, "&Customize Status Bar")})};
    return m;
}

}  // namespace

std::optional<CMenuModel> LoadMenuResource(int id)
{
    switch (id) {
    case 128: return MainMenu();
    case 193: return BarMenu();
    default: return std::nullopt;
    }
}

std::vector<int> LoadToolBarResource(int id)
{
    switch (id) {
    case 128: return {57601, 57603, 0, 33015, 33057, 0, 57607, 32886, 0, 32958, 0, 57664};
    case 227: return {57601, 57603, 0, 33015, 33057, 0, 57607, 57609, 32886, 0, 57634, 0, 32891, 0, 32958, 0, 57664};
    case 137: return {32771, 59393, 0, 32772, 32773};
    case 191: return {32828, 32829, 32830, 32831, 33069, 33070, 32832};
    case 192: return {32833};
    default: return {};
    }
}

std::string LoadCommandString(int id) { return qrv::LoadString(uint32_t(id)); }

std::string CommandPrompt(const std::string& commandString)
{
    const size_t nl = commandString.find('\n');
    return nl == std::string::npos ? commandString : commandString.substr(0, nl);
}

std::string CommandTip(const std::string& commandString)
{
    const size_t nl = commandString.find('\n');
    if (nl == std::string::npos)
        return commandString;
    const std::string tip = commandString.substr(nl + 1);
    return tip.empty() ? commandString.substr(0, nl) : tip;
}
