// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Where the lists of the pages go when the notebook's page area is W x H
// pixels. Positions count from the page's bottom left corner; each list
// keeps its position and grows towards the top and right edges, keeping
// its left margin x as the margin there too. Sizes never go below 0.
struct CPageBox {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

// Login log, search results, transfers: the whole width and height.
CPageBox StretchBoth(int pageWidth, int pageHeight, int x, int y);
// The Chat page's friends list: its own width, the whole height.
CPageBox StretchHeight(int pageHeight, int x, int y, int width);
// The Chat page's channel list at (x2, y2), right of the friends list whose
// left margin is margin: up to the right and top edges.
CPageBox StretchRightPart(int pageWidth, int pageHeight, int x2, int y2, int margin);
// The Search page's tab bar: as wide as the list below it, on top of it.
CPageBox BarAbove(const CPageBox& list, int barHeight);
