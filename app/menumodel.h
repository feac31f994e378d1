// A menu as the language library describes it: popups holding command items
// and separators. The main frame loads its menus into this form, edits them
// by user level and feature flags, and builds the Qt menus from the result.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CMenuItem {
    int id = 0;  // command id; 0 for a popup or a separator
    std::string text;
    bool separator = false;
    bool popup = false;
    std::vector<CMenuItem> items;  // a popup's items

    static CMenuItem Command(int id, std::string text) { return {id, std::move(text), false, false, {}}; }
    static CMenuItem Separator() { return {0, {}, true, false, {}}; }
    static CMenuItem Popup(std::string text, std::vector<CMenuItem> items = {})
    {
        return {0, std::move(text), false, true, std::move(items)};
    }
};

class CMenuModel {
public:
    std::vector<CMenuItem> items;  // the top-level popups

    // Deletes every item of the command, searching all popups; true when one went.
    bool DeleteCommand(int id);
    // Deletes item `position` of a popup (the top level when null).
    bool DeleteAt(CMenuItem* popup, int position);
    // Inserts before `position` (at the end when past it).
    void InsertAt(CMenuItem* popup, int position, CMenuItem item);
    // Sets the text of every item of the command.
    bool SetCommandText(int id, const std::string& text);
    CMenuItem* TopLevel(int position);
    // The first item of the command; null when the menu has none.
    const CMenuItem* FindCommand(int id) const;
    // Top-level captions without their '&' marks.
    std::vector<std::string> TopLevelCaptions() const;
    // A separator left at the top of each popup, or two in a row, is dropped.
    void TidySeparators();
};

// A menu text without its '&' marks ("&&" stays one '&').
std::string StripAmpersands(const std::string& text);
