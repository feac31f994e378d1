/*
 * Converts the records of the language library into menu models, tool-bar ids, accelerator pairs
 * and command strings, keeping nothing between calls. A menu arrives as flat rows, each with the
 * path of the popup it belongs to. Both menu loaders group the rows by that path, and Build then
 * assembles the tree recursively from the groups.
 */
#include "app/resources.h"

#include "lang/languagelibrary.h"

#include <map>

namespace {

// The items of the popup at `path`, with their own popups filled in.
std::vector<CMenuItem> Build(const std::map<std::string, std::vector<const qrv::LangMenuItem*>>& byPath,
                             const std::string& path)
{
    std::vector<CMenuItem> items;
    const auto it = byPath.find(path);
    // A popup without rows becomes an empty popup, which also ends the recursion.
    if (it == byPath.end())
        return items;
    for (const qrv::LangMenuItem* row : it->second) {
        const std::string text = row->text ? row->text : "";
        // The command field also tells the kind of row: two reserved values mark separators and
        // popups, and any other value is a command id.
        if (row->command == qrv::kLangMenuSeparator) {
            items.push_back(CMenuItem::Separator());
        } else if (row->command == qrv::kLangMenuPopup) {
            // Paths are stored positions joined by dots: the popup at position 3 of the menu has
            // path "3", and one at position 2 inside it has "3.2".
            const std::string inner = (path.empty() ? "" : path + ".") + std::to_string(row->position);
            items.push_back(CMenuItem::Popup(text, Build(byPath, inner)));
        } else {
            items.push_back(CMenuItem::Command(row->command, text));
        }
    }
    return items;
}

}  // namespace

std::optional<CMenuModel> LoadMenuResource(int id)
{
    // The groups hold pointers into this vector, so it must stay alive and unchanged until Build
    // has copied the rows into items.
    const std::vector<qrv::LangMenuItem> rows = qrv::LoadMenu(uint32_t(id));
    if (rows.empty())
        return std::nullopt;
    // Rows come sorted by path and position: one pass groups them.
    std::map<std::string, std::vector<const qrv::LangMenuItem*>> byPath;
    for (const qrv::LangMenuItem& row : rows)
        byPath[row.path ? row.path : ""].push_back(&row);
    CMenuModel model;
    model.items = Build(byPath, "");
    return model;
}

std::optional<CMenuItem> LoadMenuPopup(int id, int position)
{
    const std::vector<qrv::LangMenuItem> rows = qrv::LoadMenu(uint32_t(id));
    std::map<std::string, std::vector<const qrv::LangMenuItem*>> byPath;
    const qrv::LangMenuItem* popup = nullptr;
    for (const qrv::LangMenuItem& row : rows) {
        const std::string path = row.path ? row.path : "";
        byPath[path].push_back(&row);
        // Only a popup row at the top level counts; a plain command at the same position leaves
        // the result empty.
        if (path.empty() && row.position == uint32_t(position) && row.command == qrv::kLangMenuPopup)
            popup = &row;
    }
    if (!popup)
        return std::nullopt;
    // A top-level popup has no parent path, so its position alone is the key of its rows.
    return CMenuItem::Popup(popup->text ? popup->text : "", Build(byPath, std::to_string(position)));
}

std::vector<int> LoadToolBarResource(int id)
{
    const std::vector<uint32_t> buttons = qrv::LoadToolBar(uint32_t(id));
    return std::vector<int>(buttons.begin(), buttons.end());
}

std::vector<std::pair<std::string, int>> LoadAcceleratorResource(int id)
{
    std::vector<std::pair<std::string, int>> keys;
    for (const qrv::LangAccelerator& a : qrv::LoadAcceleratorTable(uint32_t(id)))
        keys.emplace_back(a.key ? a.key : "", int(a.command));
    return keys;
}

std::string LoadCommandString(int id) { return qrv::LoadString(uint32_t(id)); }

// From "Open a file\nOpen" this returns "Open a file" and CommandTip returns "Open". Without a
// line break both return the whole string.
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
    // A string that ends in its line break has no tip of its own, so the prompt stands in.
    return tip.empty() ? commandString.substr(0, nl) : tip;
}
