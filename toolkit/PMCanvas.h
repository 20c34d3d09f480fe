// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <memory>

#include "toolkit/PMTypes.h"

// A drawing surface for one window, valid while that window handles
// WM_PAINT (elsewhere it draws nothing). Coordinates count from the bottom
// left corner; colours are SYSCLR_* values.
class PMCanvas {
public:
    explicit PMCanvas(HWND hwnd);
    ~PMCanvas();
    PMCanvas(const PMCanvas&) = delete;
    PMCanvas& operator=(const PMCanvas&) = delete;

    bool IsValid() const;
    int Width() const;
    int Height() const;

    void FillRect(int x, int y, int width, int height, LONG sysColor);
    // Text is drawn as plain text with its baseline at y.
    void DrawText(int x, int y, const char* text, LONG sysColor);
    // Draws the text within the box [x, x + width), cut with "..." when longer.
    void DrawTextClipped(int x, int y, int width, const char* text, LONG sysColor);
    void Line(int x1, int y1, int x2, int y2, LONG sysColor);

    int AverageCharWidth() const;
    int MaxBaselineExtent() const;
    int LowerCaseAscent() const;

    HWND hwnd;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
