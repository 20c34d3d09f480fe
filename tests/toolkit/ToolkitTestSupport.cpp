// Test support for the window layer: a demo dialog and event helpers.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "ToolkitTestSupport.h"

#include "tests/support/GuiEvents.h"
#include "toolkit/PMWin.h"

namespace tktest {

namespace {

// The order of the radio buttons matters: WS_GROUP on DemoRadioX starts a second group, so A to C
// exclude one another and X and Y do so separately. The y values grow upward, from the OK button
// at 4 to the entry field at 160.
const PMControlTemplate demoControls[] = {
    {PMControlKind::Static, DemoLabel, "Song", 8, 160, 40, 10},
    {PMControlKind::EntryField, DemoEntry, "", 50, 160, 150, 10, 0, 100},
    {PMControlKind::PushButton, DemoSearch, "~Search", 210, 158, 50, 14, BS_DEFAULT},
    {PMControlKind::GroupBox, DemoGroup, "Link Speed", 8, 110, 120, 44},
    {PMControlKind::RadioButton, DemoRadioA, "~Equal", 14, 136, 50, 10},
    {PMControlKind::RadioButton, DemoRadioB, "~Min", 14, 126, 50, 10},
    {PMControlKind::RadioButton, DemoRadioC, "Ma~x", 14, 116, 50, 10},
    {PMControlKind::RadioButton, DemoRadioX, "~Cable", 70, 136, 50, 10, WS_GROUP},
    {PMControlKind::RadioButton, DemoRadioY, "~DSL", 70, 126, 50, 10},
    {PMControlKind::CheckBox, DemoCheck, "~Recurse subdirectories", 140, 140, 120, 10},
    {PMControlKind::DropDownList, DemoDropDown, "", 140, 120, 60, 12},
    {PMControlKind::SpinButton, DemoSpin, "", 210, 120, 50, 12, 0, 0, 0, 1000},
    {PMControlKind::ListBox, DemoList, "", 270, 110, 60, 60},
    {PMControlKind::Container, DemoContainer, "", 8, 50, 322, 56},
    {PMControlKind::MLE, DemoLog, "", 8, 24, 322, 24, MLS_READONLY | MLS_WORDWRAP},
    {PMControlKind::PushButton, DemoOk, "OK", 8, 4, 40, 14},
    {PMControlKind::PushButton, DemoHelp, "Help", 52, 4, 40, 14, BS_HELP},
};

const PMDialogTemplate demoDialogs[] = {
    {DemoDialogId, "Demo", 0, 0, 340, 176, 0, demoControls},
};

}  // namespace

void AddDemoTemplates()
{
    // Lives as long as the process, so every test may call this and the templates are still
    // registered just once.
    static bool added = false;
    if (!added)
        PMAddDialogTemplates(demoDialogs);
    added = true;
}

// The PMCtrl members are tied to their controls only here, so a test can use them once the dialog
// has been initialised. The label, group box, container, log, Search and Help have no member.
void DemoDialog::OnInit()
{
    ++initCount;
    entry.Bind(this, DemoEntry);
    ok.Bind(this, DemoOk);
    check.Bind(this, DemoCheck);
    radioA.Bind(this, DemoRadioA);
    radioB.Bind(this, DemoRadioB);
    radioC.Bind(this, DemoRadioC);
    radioX.Bind(this, DemoRadioX);
    radioY.Bind(this, DemoRadioY);
    dropDown.Bind(this, DemoDropDown);
    list.Bind(this, DemoList);
    spin.Bind(this, DemoSpin);
}

MRESULT DemoDialog::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Recorded before any handling, so messages answered below are kept too; the thread id shows
    // where each one was delivered.
    messages.push_back({hwnd, msg, mp1, mp2, std::this_thread::get_id()});
    // Other commands stop here with 0, so pressing Search, for example, leaves the dialog open.
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) != DID_OK && SHORT1FROMMP(mp1) != DID_CANCEL)
        return 0;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Returns copies in order of arrival, or an empty vector if no such message came.
std::vector<Message> DemoDialog::Received(ULONG msg) const
{
    std::vector<Message> out;
    for (const Message& m : messages)
        if (m.msg == msg)
            out.push_back(m);
    return out;
}

}  // namespace tktest
