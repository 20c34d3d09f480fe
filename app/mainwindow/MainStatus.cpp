// The main window's status codes: their texts and which buttons they enable.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/MainStatus.h"

namespace {

const CMainStatusRow rows[] = {
    {"Ready", false, true, true, true},
    {"Logging in...", false, false, false, false},
    {"Searching...", false, false, false, false},
    {"Disconnected", true, false, false, false},
    {"Initiating Download", false, false, false, false},
    {"Reconnecting...", true, true, false, false},
};

const CMainStatusRow unknown = {nullptr, false, false, false, false};

}  // namespace

const CMainStatusRow& MainStatusRow(uint8_t code) { return code < sizeof rows / sizeof rows[0] ? rows[code] : unknown; }
