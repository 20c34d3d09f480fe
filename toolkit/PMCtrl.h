// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMWindow.h"

// A control of a loaded dialog (or frame client), found by its id.
class PMCtrl : public PMWindow {
public:
    PMCtrl() = default;
    PMCtrl(PMWindow* parentWindow, ULONG controlId) { Bind(parentWindow, controlId); }

    // The parent must have a window and the child must exist; otherwise the
    // program stops with an assertion report.
    void Bind(PMWindow* parent, ULONG id);

    // List and combo boxes, and the tabs of a tab bar (whose texts show as
    // they are, "~" and "&" included).
    int InsertItem(const char* text, ULONG itemHandle = 0);
    int InsertItem(const Estring& text, ULONG itemHandle = 0) { return InsertItem(text.Text(), itemHandle); }
    void SelectItem(int index);
    void DeleteAllItems();
    void DeleteItem(int index);
    void SetItemText(int index, const char* text);
    int SelectedItem() const;  // -1 when none
    int ItemCount() const;
    ULONG ItemHandle(int index) const;
    Estring ItemText(int index) const;

    // Check boxes and radio buttons; setting sends no notification.
    bool IsChecked() const;
    void SetChecked(bool checked);

    // Spin buttons.
    void SetValue(LONG value);
    LONG GetValue() const;
    void SetLimits(LONG lower, LONG upper);

    // Entry fields and editable combo boxes.
    void SetTextLimit(int characters);

    PMWindow* parent = nullptr;
    ULONG id = 0;
};
