/*
 * Edits and searches a tree of menu items held by value. The file-local functions walk the tree by
 * calling themselves for popups, and the CMenuModel methods start them at the top level. Commands
 * are matched by id only on items that are neither popup nor separator, since both of those carry
 * id 0. Deleting can leave separators with nothing to separate, so TidySeparators belongs after
 * the edits.
 */
#include "app/menumodel.h"

#include <algorithm>

namespace {

bool DeleteIn(std::vector<CMenuItem>& items, int id)
{
    bool any = false;
    for (size_t i = 0; i < items.size();) {
        if (!items[i].popup && !items[i].separator && items[i].id == id) {
            // The next item moves into this place, so i stays where it is.
            items.erase(items.begin() + long(i));
            any = true;
            continue;
        }
        // The recursive call stands first so that it runs even when any is already true.
        if (items[i].popup)
            any = DeleteIn(items[i].items, id) || any;
        ++i;
    }
    return any;
}

bool SetTextIn(std::vector<CMenuItem>& items, int id, const std::string& text)
{
    bool any = false;
    for (auto& item : items) {
        if (item.popup)
            any = SetTextIn(item.items, id, text) || any;
        else if (!item.separator && item.id == id) {
            item.text = text;
            any = true;
        }
    }
    return any;
}

const CMenuItem* FindIn(const std::vector<CMenuItem>& items, int id)
{
    for (const auto& item : items) {
        if (item.popup) {
            if (const CMenuItem* found = FindIn(item.items, id))
                return found;
        } else if (!item.separator && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

void Tidy(std::vector<CMenuItem>& items)
{
    for (size_t i = 0; i < items.size();) {
        const bool drop = items[i].separator && (i == 0 || items[i - 1].separator || i + 1 == items.size());
        if (drop) {
            items.erase(items.begin() + long(i));
            // One step back, because dropping this separator may leave the one before it last:
            // from A, separator, separator both go.
            if (i > 0)
                --i;
            continue;
        }
        if (items[i].popup)
            Tidy(items[i].items);
        ++i;
    }
}

}  // namespace

bool CMenuModel::DeleteCommand(int id) { return DeleteIn(items, id); }

bool CMenuModel::DeleteAt(CMenuItem* popup, int position)
{
    auto& list = popup ? popup->items : items;
    if (position < 0 || size_t(position) >= list.size())
        return false;
    list.erase(list.begin() + position);
    return true;
}

void CMenuModel::InsertAt(CMenuItem* popup, int position, CMenuItem item)
{
    auto& list = popup ? popup->items : items;
    const size_t at = position < 0 ? 0 : std::min(size_t(position), list.size());
    list.insert(list.begin() + long(at), std::move(item));
}

bool CMenuModel::SetCommandText(int id, const std::string& text) { return SetTextIn(items, id, text); }

CMenuItem* CMenuModel::TopLevel(int position)
{
    if (position < 0 || size_t(position) >= items.size())
        return nullptr;
    // The pointer is valid only until the top-level list changes, as an insertion or deletion
    // there may move the items.
    return &items[size_t(position)];
}

const CMenuItem* CMenuModel::FindCommand(int id) const { return FindIn(items, id); }

std::vector<std::string> CMenuModel::TopLevelCaptions() const
{
    std::vector<std::string> captions;
    for (const auto& item : items)
        captions.push_back(StripAmpersands(item.text));
    return captions;
}

void CMenuModel::TidySeparators() { Tidy(items); }

std::string StripAmpersands(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // A doubled mark yields one: "A && B" gives "A & B", while "&File" gives "File".
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}
