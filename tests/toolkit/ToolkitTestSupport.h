// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Helpers of the toolkit tests: running the GUI queue, finding widgets, and
// the demo dialog that uses every control the pages need.

#include <QWidget>

#include <functional>
#include <thread>
#include <vector>

#include "tests/support/GuiEvents.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"
#include "toolkit/PMTemplates.h"
#include "toolkit/internal/HandleTable.h"

namespace tktest {

template <typename W>
W* WidgetOf(HWND hwnd)
{
    return dynamic_cast<W*>(pmq::Widget(hwnd));
}

struct Message {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    std::thread::id thread;
};

// Control ids of the demo dialog.
enum DemoId : ULONG {
    DemoDialogId = 900,
    DemoLabel = 901,
    DemoEntry = 902,
    DemoOk = 903,
    DemoHelp = 904,
    DemoCheck = 905,
    DemoRadioA = 906,
    DemoRadioB = 907,
    DemoRadioC = 908,
    DemoRadioX = 909,
    DemoRadioY = 910,
    DemoDropDown = 911,
    DemoList = 912,
    DemoSpin = 913,
    DemoContainer = 914,
    DemoLog = 915,
    DemoGroup = 916,
    DemoSearch = 917,
};

void AddDemoTemplates();

// Records every message; answers WM_COMMAND itself except DID_OK and
// DID_CANCEL, which end the dialog by default processing.
class DemoDialog : public PMDialog {
public:
    explicit DemoDialog(PMWindow* ownerWindow = nullptr, ULONG templateId = DemoDialogId)
        : PMDialog(templateId, ownerWindow)
    {
    }
    ~DemoDialog() override = default;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    std::vector<Message> Received(ULONG msg) const;

    int initCount = 0;
    std::vector<Message> messages;
    PMCtrl entry, ok, check, radioA, radioB, radioC, radioX, radioY, dropDown, list, spin;
};

}  // namespace tktest
