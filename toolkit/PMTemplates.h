// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <span>

#include "toolkit/PMTypes.h"

// Resources: dialog, menu and icon templates and help panels are C++ tables
// the application defines (static, they must outlive their use) and hands to
// the toolkit once at start, before the first window that needs them.
//
//   static const PMControlTemplate loginControls[] = {
//       {PMControlKind::Static, 1073, "Account", 8, 150, 40, 8},
//       {PMControlKind::DropDownList, 1059, "", 50, 100, 120, 58},
//       {PMControlKind::PushButton, 206, "Login", 8, 8, 40, 14, BS_DEFAULT},
//       {PMControlKind::PushButton, 1013, "Help", 100, 8, 40, 14, BS_HELP},
//   };
//   static const PMDialogTemplate dialogs[] = {
//       {200, "Login", 0, 0, 300, 180, 0, loginControls},
//   };
//   PMAddDialogTemplates(dialogs);

enum class PMControlKind {
    Static,  // plain text label
    GroupBox,
    PushButton,    // WM_COMMAND; with BS_HELP, WM_HELP; BS_DEFAULT for Enter
    CheckBox,      // WM_CONTROL BN_CLICKED on each click
    RadioButton,   // BN_CLICKED; a run of radio buttons is one group, WS_GROUP starts a new one
    EntryField,    // EN_CHANGE on every change; ES_READONLY, ES_UNREADABLE
    MLE,           // read-only when MLS_READONLY; plain text
    ListBox,       // LN_SELECT, LN_ENTER
    DropDownList,  // combo box without typing: CBN_LBSELECT
    ComboBox,      // combo box with an entry field: CBN_EFCHANGE, CBN_LBSELECT
    SpinButton,    // numeric, lower..upper: SPBN_CHANGE
    Container,     // bind a PMContainerDetailCtrl to it
    TabBar,        // closable tabs, items as a list's: TBN_SELECT, TBN_CLOSE
};

// Positions and sizes in dialog units, from the dialog's bottom left corner.
// Controls are visible unless the dialog hides them; WS_DISABLED disables.
struct PMControlTemplate {
    PMControlKind kind;
    ULONG id;
    const char* text;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    ULONG style = 0;
    LONG limit = 0;  // entry field: most characters; 0 keeps PM's default of 32
    LONG lower = 0;  // spin button range
    LONG upper = 100;
};

// x and y place a top-level dialog on the screen from its bottom left; both
// 0 lets the system centre it. Pages take the notebook's page size.
struct PMDialogTemplate {
    ULONG id;
    const char* title;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    ULONG style;
    std::span<const PMControlTemplate> controls;
};

inline constexpr ULONG MIS_TEXT = 0x0001;
inline constexpr ULONG MIS_SEPARATOR = 0x0004;
inline constexpr ULONG MIA_CHECKED = 0x2000;
inline constexpr ULONG MIA_DISABLED = 0x4000;

struct PMMenuItemTemplate {
    ULONG id;
    const char* text;  // "~" marks the mnemonic
    ULONG style = MIS_TEXT;
    ULONG attribute = 0;
};

struct PMMenuTemplate {
    ULONG id;
    std::span<const PMMenuItemTemplate> items;
};

// An icon or pointer as XPM rows (the C array an .xpm file holds).
struct PMIconTemplate {
    ULONG id;
    const char* const* xpm;
};

// A help panel, found by name; its HTML is the application's own text.
struct PMHelpPanel {
    const char* name;
    const char* html;
};

void PMAddDialogTemplates(std::span<const PMDialogTemplate> dialogs);
void PMAddMenuTemplates(std::span<const PMMenuTemplate> menus);
void PMAddIconTemplates(std::span<const PMIconTemplate> icons);
void PMAddHelpPanels(std::span<const PMHelpPanel> panels);

// Null when no template has the id (the name).
const PMDialogTemplate* PMFindDialogTemplate(ULONG id);
const PMMenuTemplate* PMFindMenuTemplate(ULONG id);
const PMIconTemplate* PMFindIconTemplate(ULONG id);
const PMHelpPanel* PMFindHelpPanel(const char* name);
