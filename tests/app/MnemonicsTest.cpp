// Keyboard use of every page and dialog: each button and each labelled
// field has an Alt+letter mnemonic, and no two on one page share a letter.
// The Configuration page holds more controls than it has letters once the
// notebook's five tabs take theirs: there the link speeds after the first
// (the arrow keys move within the group), three check boxes, the three
// "Browse..." buttons (each sits by the field it fills, a Tab away), the
// number of search results (set once, if ever) and "Rescan" (a Tab after
// "Recurse subdirectories") go without.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/resources/ResourceIds.h"
#include "app/resources/Resources.h"

namespace {

bool IsField(PMControlKind k)
{
    return k == PMControlKind::EntryField || k == PMControlKind::DropDownList || k == PMControlKind::ComboBox
           || k == PMControlKind::ListBox || k == PMControlKind::SpinButton;
}

bool IsButton(PMControlKind k)
{
    return k == PMControlKind::PushButton || k == PMControlKind::CheckBox || k == PMControlKind::RadioButton;
}

// Left without a letter on purpose (see above).
bool GoesWithout(const char* text)
{
    static const char* const without[] = {"33.3k", "Cable", "DSL", "Behind firewall", "Chat line times", "Browse...",
        "Search results to ask for", "Share all media", "Rescan"};
    for (const char* w : without)
        if (std::strcmp(text, w) == 0)
            return true;
    return false;
}

}  // namespace

TEST(Mnemonics, EveryButtonAndLabelledFieldHasOneOfItsOwnOnItsPage)
{
    std::vector<PMDialogTemplate> all;
    for (const PMDialogTemplate& t : PageDialogTemplates())
        all.push_back(t);
    for (const PMDialogTemplate& t : ModalDialogTemplates())
        all.push_back(t);
    for (const PMDialogTemplate& t : all) {
        SCOPED_TRACE(t.title);
        std::map<char, std::string> taken;
        const auto controls = t.controls;
        for (size_t i = 0; i < controls.size(); ++i) {
            const PMControlTemplate& c = controls[i];
            const char* text = c.text ? c.text : "";
            bool labelsAField =
                c.kind == PMControlKind::Static && *text && i + 1 < controls.size() && IsField(controls[i + 1].kind);
            bool wanted = (IsButton(c.kind) && *text) || labelsAField;
            const char* tilde = std::strchr(text, '~');
            if (wanted && (!tilde || !tilde[1]) && !GoesWithout(text)) {
                ADD_FAILURE() << "no mnemonic: \"" << text << "\"";
                continue;
            }
            if (!tilde || !tilde[1] || (!wanted && c.kind == PMControlKind::Static))
                continue;
            char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(tilde[1])));
            auto [at, fresh] = taken.emplace(letter, text);
            EXPECT_TRUE(fresh) << "\"" << text << "\" and \"" << at->second << "\" share Alt+" << letter;
        }
    }
}

// In a pop-up menu the letter chooses the entry at once: two entries with
// one letter would leave the second out of reach from the keyboard. The
// entries of a pair of which a user menu shows only one may share it.
TEST(Mnemonics, NoTwoEntriesOfAPopUpMenuShareALetter)
{
    auto oneShows = [](ULONG a, ULONG b) {
        auto pair = [&](ULONG x, ULONG y) { return (a == x && b == y) || (a == y && b == x); };
        return pair(CmdIgnore, CmdUnignore) || pair(CmdAddFriend, CmdRemoveFriend);
    };
    for (const PMMenuTemplate& menu : PopupMenuTemplates()) {
        SCOPED_TRACE(menu.id);
        std::map<char, const PMMenuItemTemplate*> taken;
        for (const PMMenuItemTemplate& item : menu.items) {
            const char* tilde = item.text ? std::strchr(item.text, '~') : nullptr;
            if (!tilde || !tilde[1])
                continue;
            char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(tilde[1])));
            auto [at, fresh] = taken.emplace(letter, &item);
            EXPECT_TRUE(fresh || oneShows(item.id, at->second->id))
                << "\"" << item.text << "\" and \"" << at->second->text << "\" share " << letter;
        }
    }
}

// Every menu on a user names the user's entries in one order, so that the
// hand finds each where it found it in the other menus.
TEST(Menus, EveryUserMenuListsTheUsersEntriesInOneOrder)
{
    const ULONG order[] = {CmdUserInfo, CmdListFiles, CmdAddFriend, CmdRemoveFriend, CmdChat, CmdIgnore, CmdUnignore,
        CmdPing};
    auto rank = [&](ULONG id) -> int {
        if (id == CmdDeleteFriend)
            id = CmdRemoveFriend;  // the friends list's own place for it
        for (int i = 0; i < static_cast<int>(std::size(order)); ++i)
            if (order[i] == id)
                return i;
        return -1;
    };
    for (const PMMenuTemplate& menu : PopupMenuTemplates()) {
        SCOPED_TRACE(menu.id);
        std::vector<int> ranks;
        for (const PMMenuItemTemplate& item : menu.items)
            if (int r = rank(item.id); r >= 0)
                ranks.push_back(r);
        if (ranks.empty())
            continue;  // not a menu on a user
        EXPECT_TRUE(std::adjacent_find(ranks.begin(), ranks.end(), std::greater_equal<>()) == ranks.end());
        // A friend is a friend already: that menu has no Add.
        EXPECT_EQ(ranks.size(), std::size(order) - (menu.id == MenuFriend ? 1 : 0)) << "each user menu has every entry";
    }
}
