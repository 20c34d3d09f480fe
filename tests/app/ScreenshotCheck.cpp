// Screenshots of the app tests and what is checked on each.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "ScreenshotCheck.h"

#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>

#include "app/resources/ResourceIds.h"
#include "tests/support/GuiEvents.h"
#include "tests/support/TemplateLayout.h"
#include "toolkit/PMScreenshot.h"
#include "toolkit/PMWin.h"

namespace apptest {

// Takes a picture of a window and decides whether it is fit to be looked at. The checks run in
// order and the first failure ends them with a message naming the picture: saved, readable, same
// size as the window, more than a plain fill, controls where their templates put them, texts
// fitting. The lists named here are resized by the main window, so they are handed to the layout
// check as exceptions.
const std::set<ULONG>& StretchedLists()
{
    static const std::set<ULONG> lists{IdLoginLog, IdResultList, IdTransferList, IdFriendList, IdChannelList};
    return lists;
}

const std::set<ULONG>& BarsOnLists()
{
    static const std::set<ULONG> bars{IdResultTabs, IdGroupResults, IdFolderView};
    return bars;
}

std::string ScreenshotFolder()
{
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    if (!scale || !*scale || std::string(scale) == "1")
        return "screenshots";
    return std::string("screenshots-") + scale + "x";
}

::testing::AssertionResult Shoot(HWND hwnd, const std::string& path)
{
    // Moves and sizes still queued land first.
    testsupport::ProcessEventsFor(0);
    if (!PMGrabWindow(hwnd, path.c_str()))
        return ::testing::AssertionFailure() << "no picture saved at " << path;
    QImage picture(QString::fromStdString(path));
    if (picture.isNull())
        return ::testing::AssertionFailure() << path << " is no picture";
    RECTL rect{};
    if (!WinQueryWindowRect(hwnd, &rect))
        return ::testing::AssertionFailure() << "no window to compare " << path << " with";
    // A scaled desktop (2x) grabs device pixels: the window's size times the scale.
    const double scale = qApp->devicePixelRatio();
    auto device = [scale](LONG points) { return static_cast<int>(std::lround(points * scale)); };
    if (device(rect.xRight - rect.xLeft) != picture.width() || device(rect.yTop - rect.yBottom) != picture.height())
        return ::testing::AssertionFailure()
               << path << " is " << picture.width() << "x" << picture.height() << ", the window "
               << rect.xRight - rect.xLeft << "x" << rect.yTop - rect.yBottom;
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height() && colours.size() <= 2; y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            colours.insert(picture.pixel(x, y));
    if (colours.size() <= 2)
        return ::testing::AssertionFailure() << path << " shows a plain fill";
    ::testing::AssertionResult placed =
        testsupport::LayoutMatchesTemplates(hwnd, StretchedLists(), false, BarsOnLists());
    if (!placed)
        return ::testing::AssertionFailure() << path << ":" << placed.message();
    ::testing::AssertionResult fit = testsupport::TextsFit(hwnd);
    if (!fit)
        return ::testing::AssertionFailure() << path << ":" << fit.message();
    return ::testing::AssertionSuccess();
}

}  // namespace apptest
