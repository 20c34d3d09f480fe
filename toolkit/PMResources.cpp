// The tables of dialog, menu, icon and help resources.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMTemplates.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Holds four lists of pointers to resource templates, which the application adds and the toolkit
// finds by id or, for help panels, by name. Only the addresses of the table elements are stored
// and handed out, so the tables must stay alive and in place. One mutex guards all four lists, for
// adding as well as searching.
std::mutex resourceMutex;
std::vector<const PMDialogTemplate*> dialogs;
std::vector<const PMMenuTemplate*> menus;
std::vector<const PMIconTemplate*> icons;
std::vector<const PMHelpPanel*> panels;

template <typename T>
void AddAll(std::vector<const T*>& to, std::span<const T> from)
{
    std::lock_guard lock(resourceMutex);
    // Later tables win over earlier ones with the same id.
    for (const T& t : from)
        to.insert(to.begin(), &t);
}

// Returns the first match from the front, where AddAll puts the newest entry. Adding 200 and 201
// leaves 201, 200; a second 200 added later goes in front and is the one found.
template <typename T>
const T* FindById(const std::vector<const T*>& in, ULONG id)
{
    std::lock_guard lock(resourceMutex);
    for (const T* t : in)
        if (t->id == id)
            return t;
    return nullptr;
}

}  // namespace

void PMAddDialogTemplates(std::span<const PMDialogTemplate> d) { AddAll(dialogs, d); }
void PMAddMenuTemplates(std::span<const PMMenuTemplate> m) { AddAll(menus, m); }
void PMAddIconTemplates(std::span<const PMIconTemplate> i) { AddAll(icons, i); }
void PMAddHelpPanels(std::span<const PMHelpPanel> p) { AddAll(panels, p); }

const PMDialogTemplate* PMFindDialogTemplate(ULONG id) { return FindById(dialogs, id); }
const PMMenuTemplate* PMFindMenuTemplate(ULONG id) { return FindById(menus, id); }
const PMIconTemplate* PMFindIconTemplate(ULONG id) { return FindById(icons, id); }

const PMHelpPanel* PMFindHelpPanel(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard lock(resourceMutex);
    // Panels without a name are passed over, as strcmp cannot take null.
    for (const PMHelpPanel* p : panels)
        if (p->name && std::strcmp(p->name, name) == 0)
            return p;
    return nullptr;
}
