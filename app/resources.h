// Menus, tool bars and command strings of the language library in force, in
// the forms the frame builds its menus and bars from.
#pragma once

#include "app/menumodel.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Menu resource `id`; nothing when the library has no such menu.
std::optional<CMenuModel> LoadMenuResource(int id);
// The popup at a top-level position of a menu (by its stored position, which
// may leave gaps); empty when the menu has no popup there.
std::optional<CMenuItem> LoadMenuPopup(int id, int position);
// The command ids of tool-bar resource `id` in button order, 0 for a
// separator; empty when the library has no such bar.
std::vector<int> LoadToolBarResource(int id);
// Accelerator table `id`: the keys ("Ctrl+S") with their commands.
std::vector<std::pair<std::string, int>> LoadAcceleratorResource(int id);
// The command string of an id ("prompt\ntip"); empty when missing.
std::string LoadCommandString(int id);
// The part of a command string before / after its first "\n".
std::string CommandPrompt(const std::string& commandString);
std::string CommandTip(const std::string& commandString);
