// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The driver's commands, run on the GUI thread. Queries answer at once;
// actions a user takes (click, double click, keys, closing) are queued
// behind the answer, because they may open a modal dialog whose loop then
// runs the next commands.
//
//   ping | windows | status <cell> | boxes | clearboxes | answer <button id>
//   exists <win> [<ctl>] | visible <win> [<ctl>] | title <win>
//   text <win> <ctl> | enabled <win> <ctl> | checked <win> <ctl>
//   rows <win> <ctl> | items <win> <ctl> | page <win> | shot <win> <png path>
//   settext <win> <ctl> <text>          type into an entry (after clearing it)
//   select <win> <ctl> <item>           choose a list item by its text
//   selectrow <win> <ctl> <col> <text>  select a container row
//   menu <win> <ctl> <col> <text> <item>  pop-up menu on a row, choose item
//   rclick <win> <ctl> <col> <text> [item]  right mouse button on a row; the
//                                       menu is recorded ("popups"), item chosen
//   popups
//   scrollto <win> <ctl> <col>          scroll a container until the column shows
//   click <win> <ctl> | check <win> <ctl> <0|1> | key <win> <ctl> <key>
//   dblclick <win> <ctl> <col> <text> | close <win> | quit

#include <string>
#include <vector>

namespace e2edriver {

// Called once on the GUI thread before the first command.
void PrepareCommands();

// The answer line without its line feed.
std::string Execute(const std::vector<std::string>& words);

}  // namespace e2edriver
