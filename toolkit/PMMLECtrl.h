// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMWindow.h"

// A read-only, word-wrapping, plain-text display of lines.
class PMMLECtrl : public PMWindow {
public:
    PMMLECtrl() = default;
    PMMLECtrl(PMWindow* parentWindow, ULONG controlId, int x, int y, int width, int height)
    {
        Create(parentWindow, controlId, x, y, width, height);
    }
    ~PMMLECtrl() override;

    void Create(PMWindow* parent, ULONG id, int x, int y, int width, int height);
    // Also for an MLE of a dialog template.
    void Bind(PMWindow* parent, ULONG id);

    // Appends text and a line feed. When the cursor was at the end, it moves
    // to the new end and the view follows; otherwise cursor and view stay
    // where the user left them.
    void AppendLine(const char* text);
    void AppendLine(const Estring& text) { AppendLine(text.Text()); }
    void ClearText();
    // Keeps at most this many lines: adding one more drops the oldest
    // (0: no limit). Bounds what a flood of lines can hold.
    void SetLineLimit(int lines);

    PMWindow* parent = nullptr;

private:
    bool created = false;
};
