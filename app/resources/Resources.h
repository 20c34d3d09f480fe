// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <span>

#include "toolkit/PMTemplates.h"

// The program's resources, as the toolkit's template tables.
std::span<const PMDialogTemplate> PageDialogTemplates();   // the five notebook pages
std::span<const PMDialogTemplate> ModalDialogTemplates();  // Accounts, Account Edit, User Info
std::span<const PMMenuTemplate> PopupMenuTemplates();
std::span<const PMIconTemplate> IconTemplates();
std::span<const PMHelpPanel> HelpPanels();

// The controls the chat and channel windows make in their clients, in
// dialog units from the bottom left; the windows stretch them on WM_SIZE.
std::span<const PMControlTemplate> ChatWindowLayout();
std::span<const PMControlTemplate> ChannelWindowLayout();

// Hands every table to the toolkit; once per process, later calls do nothing.
// Must run on the main thread before the first window.
void RegisterQuendrixResources();
