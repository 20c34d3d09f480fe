// Tests: the status bar and the notebook.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTabWidget>
#include <QWidget>

#include "ToolkitTestSupport.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMNotebookCtrl.h"
#include "toolkit/PMStatusBar.h"
#include "toolkit/PMWin.h"

using namespace tktest;

namespace {

// A main window shaped like the program's: status bar and notebook.
class MainLike : public PMFrameWindow {
public:
    MainLike() : PMFrameWindow(300)
    {
        // The bar is created before the notebook, and the WM_SIZE handler depends on it to place
        // both.
        bar = std::make_unique<PMStatusBar>(this);
        notebook.Create(this, 301, 8, 24, 600, 400);
    }
    ~MainLike() override
    {
        // Pages go while the notebook they sit on still exists. The bar follows, and the notebook
        // itself is destroyed as a member after this body, before the frame.
        pages.clear();
        bar.reset();
    }
    MRESULT WindowProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) override
    {
        // The size message can arrive while there is no bar, during construction or after the
        // destructor has reset it; the base class then handles it.
        if (msg == WM_SIZE && bar) {
            // Layout comes first because the notebook is placed by the bar's height. Coordinates
            // start at the bottom left: with a bar 20 high in an area 400 high, the notebook
            // starts at 40 and is 360 high.
            bar->Layout();
            int barX, barY, barW, barH;
            bar->GetPosition(barX, barY);
            bar->GetSize(barW, barH);
            notebook.SetPosSize(0, 2 * barH, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2) - 2 * barH);
            return TRUE;
        }
        // The notification is only counted here and still goes on to the base class.
        if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == BKN_NEWPAGESIZE)
            ++newPageSize;
        return PMFrameWindow::WindowProc(h, msg, mp1, mp2);
    }
    std::unique_ptr<PMStatusBar> bar;
    PMNotebookCtrl notebook;
    std::vector<std::unique_ptr<DemoDialog>> pages;
    int newPageSize = 0;
};

}  // namespace

TEST(StatusBar, CellsUpToTenTheLastStretching)
{
    MainLike main;
    main.PlaceFrame(0, 0, 640, 480);
    // The new size reaches the window through events, so the bar's width is not checked before
    // they have run.
    testsupport::ProcessEventsFor(30);
    PMStatusBar& bar = *main.bar;
    // A new bar already has one cell, so three calls to AddCell make four.
    EXPECT_EQ(bar.CellCount(), 1);
    EXPECT_TRUE(bar.AddCell(100));
    EXPECT_TRUE(bar.AddCell(60));
    EXPECT_TRUE(bar.AddCell(60));
    EXPECT_EQ(bar.CellCount(), 4);
    int x0, w0, x3, w3;
    bar.CellExtent(0, x0, w0);
    bar.CellExtent(3, x3, w3);
    EXPECT_EQ(x0, 0);
    // Widths are given in dialog units and reported in pixels, so the expected width is converted
    // by the same window.
    EXPECT_EQ(w0, main.DlgUnitsToPixelsX(100));
    int barW, barH;
    bar.GetSize(barW, barH);
    EXPECT_EQ(barW, 640);
    EXPECT_EQ(x3 + w3, barW) << "the last cell reaches the right edge";
    // The bar is filled from four cells up to MaxCells, so that the next call is the first one too
    // many.
    for (int i = 4; i < PMStatusBar::MaxCells; ++i)
        EXPECT_TRUE(bar.AddCell(10));
    EXPECT_FALSE(bar.AddCell(10)) << "an eleventh cell is refused";
    EXPECT_EQ(bar.CellCount(), PMStatusBar::MaxCells);
}

TEST(StatusBar, LayoutKeepsTheBarAtTheBottomOfTheOwner)
{
    MainLike main;
    main.PlaceFrame(0, 0, 500, 300);
    testsupport::ProcessEventsFor(30);
    int x, y, w, h;
    main.bar->GetPosition(x, y);
    main.bar->GetSize(w, h);
    EXPECT_EQ(x, 0);
    // A y of 0 is the bottom edge, since positions count upwards from the bottom left.
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 500);
    QFontMetrics fm(WidgetOf<QWidget>(main.bar->hwnd)->font());
    // The bar is 1.2 times the font height in whole pixels: a font 16 high gives 192 / 10 = 19.
    EXPECT_EQ(h, fm.height() * 12 / 10);
    main.PlaceFrame(0, 0, 700, 400);
    testsupport::ProcessEventsFor(30);
    main.bar->GetPosition(x, y);
    main.bar->GetSize(w, h);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 700);
}

TEST(StatusBar, CellTextIsPaintedInsideItsSunkenFrame)
{
    MainLike main;
    main.PlaceFrame(0, 0, 500, 300);
    // A second cell gives cell 0 a right edge inside the bar, so there is an area beyond it where
    // stray pixels would be counted.
    main.bar->AddCell(100);
    testsupport::ProcessEventsFor(30);
    QWidget* w = WidgetOf<QWidget>(main.bar->hwnd);
    // The picture without text is the baseline, so the pixels that differ later come from the
    // text.
    QImage blank = w->grab().toImage();
    main.bar->SetCellText(0, "Disconnected");
    EXPECT_STREQ(main.bar->CellText(0).Text(), "Disconnected");
    QImage painted = w->grab().toImage();
    int x, width;
    main.bar->CellExtent(0, x, width);
    // The cell's first and last columns count as outside because the frame is there: with x = 0
    // and a width of 50, columns 1 to 48 are inside.
    int changedInside = 0, changedOutside = 0;
    for (int px = 0; px < painted.width(); ++px)
        for (int py = 0; py < painted.height(); ++py)
            if (painted.pixel(px, py) != blank.pixel(px, py))
                (px > x && px < x + width - 1 ? changedInside : changedOutside)++;
    EXPECT_GT(changedInside, 20);
    EXPECT_EQ(changedOutside, 0);
    // The frame: dark top edge, light bottom edge.
    EXPECT_NE(painted.pixel(x + width / 2, 0), painted.pixel(x + width / 2, painted.height() - 1));
}

// A text longer than its cell ends in "..." rather than in half a word.
TEST(StatusBar, ALongTextIsCutWithAnEllipsis)
{
    MainLike main;
    main.PlaceFrame(0, 0, 500, 300);
    main.bar->AddCell(40);
    main.bar->AddCell(40);
    testsupport::ProcessEventsFor(30);
    QWidget* w = WidgetOf<QWidget>(main.bar->hwnd);
    const QString longText = "Users: 12345, files: 678901, 2345 GB";
    main.bar->SetCellText(0, longText.toUtf8().constData());
    QImage cut = w->grab().toImage();
    int x, width;
    main.bar->CellExtent(0, x, width);
    int room = width - QFontMetrics(w->font()).averageCharWidth() - 1;
    QString elided = QFontMetrics(w->font()).elidedText(longText, Qt::ElideRight, room);
    ASSERT_NE(elided, longText) << "the cell is narrower than the text";
    main.bar->SetCellText(0, elided.toUtf8().constData());
    EXPECT_EQ(w->grab().toImage(), cut);
    EXPECT_STREQ(main.bar->CellText(0).Text(), elided.toUtf8().constData()) << "the text kept is the one set";
}

TEST(Notebook, PagesStatusLinesAndTurning)
{
    AddDemoTemplates();
    MainLike main;
    const char* tabs[] = {"~Login", "~Search", "Con~figuration"};
    std::vector<ULONG> ids;
    for (const char* t : tabs) {
        // The vector owns the pages and the notebook gets plain pointers. Each page is allocated
        // on its own, so its address stays valid when the vector grows.
        main.pages.push_back(std::make_unique<DemoDialog>(&main));
        ids.push_back(main.notebook.AddPage(main.pages.back().get(), t));
        EXPECT_NE(ids.back(), 0u);
        // AddPage links the page back to the notebook and its id, and has it initialized exactly
        // once. TurnToPage and SetPageStatus on a page work without naming the notebook.
        EXPECT_EQ(main.pages.back()->notebook, &main.notebook);
        EXPECT_EQ(main.pages.back()->pageId, ids.back());
        EXPECT_EQ(main.pages.back()->initCount, 1);
    }
    EXPECT_EQ(main.notebook.PageCount(), 3);
    EXPECT_STREQ(main.notebook.TopPageText().Text(), "~Login");
    main.pages[2]->TurnToPage();
    EXPECT_EQ(main.notebook.TopPageId(), ids[2]);
    EXPECT_STREQ(main.notebook.TopPageText().Text(), "Con~figuration");
    // The "~" of the tab text becomes Qt's "&" in the widget, while TopPageText returns the text
    // as it was given.
    EXPECT_EQ(WidgetOf<QTabWidget>(main.notebook.hwnd)->tabText(2).toStdString(), "Con&figuration");
    main.pages[1]->SetPageStatus("Searching...");
    EXPECT_STREQ(main.notebook.StatusText(ids[1]).Text(), "Searching...");
    // A page's controls are its own.
    EXPECT_NE(WinWindowFromID(main.pages[0]->hwnd, DemoEntry), WinWindowFromID(main.pages[1]->hwnd, DemoEntry));
}

TEST(Notebook, NewPageSizeFollowsTheWindowAndPagesKeepControlsAtTheBottom)
{
    AddDemoTemplates();
    MainLike main;
    main.pages.push_back(std::make_unique<DemoDialog>(&main));
    main.notebook.AddPage(main.pages.back().get(), "~Login");
    // Sizes that fit the test screen: a frame is kept on the screen.
    main.PlaceFrame(0, 0, 600, 500);
    testsupport::ProcessEventsFor(50);
    EXPECT_GT(main.newPageSize, 0);
    int w1, h1;
    main.notebook.PageSize(w1, h1);
    DemoDialog& page = *main.pages[0];
    int pw, ph;
    page.GetSize(pw, ph);
    EXPECT_EQ(pw, w1);
    EXPECT_EQ(ph, h1);
    int okX, okY;
    page.ok.GetPosition(okX, okY);

    int before = main.newPageSize;
    main.PlaceFrame(0, 0, 700, 600);
    testsupport::ProcessEventsFor(50);
    EXPECT_GT(main.newPageSize, before);
    int w2, h2;
    main.notebook.PageSize(w2, h2);
    // The bar's height depends on the font and not on the window, so the page gains the full 100
    // pixels in each direction.
    EXPECT_EQ(w2, w1 + 100);
    EXPECT_EQ(h2, h1 + 100);
    int x, y;
    page.ok.GetPosition(x, y);
    EXPECT_EQ(x, okX);
    EXPECT_EQ(y, okY) << "controls keep their distance from the page's bottom";
    // A list stretched on BKN_NEWPAGESIZE as the pages do: W - 2x, H - y - x.
    PMCtrl list(&page, DemoList);
    // The control is attached to the page's existing list by its id, and its current position
    // supplies the margins.
    list.GetPosition(x, y);
    // The left margin x is repeated at the right and at the top: a page 600 wide with x = 10 gives
    // a list 580 wide.
    list.SetPosSize(x, y, w2 - 2 * x, h2 - y - x);
    int lw, lh;
    list.GetSize(lw, lh);
    EXPECT_EQ(lw, w2 - 2 * x);
    EXPECT_EQ(lh, h2 - y - x);
}

TEST(Notebook, APageDestroyedBeforeItsNotebookLeavesTheTabEmpty)
{
    AddDemoTemplates();
    MainLike main;
    main.pages.push_back(std::make_unique<DemoDialog>(&main));
    main.notebook.AddPage(main.pages.back().get(), "~Login");
    main.PlaceFrame(0, 0, 600, 400);
    testsupport::ProcessEventsFor(30);
    main.pages.clear();  // as a window's members go: pages before the notebook
    testsupport::ProcessEventsFor(10);
    // Resizing the tab afterwards must not reach the page that is gone.
    main.PlaceFrame(0, 0, 700, 500);
    testsupport::ProcessEventsFor(30);
    // The tab still counts as a page after the dialog on it is gone.
    EXPECT_EQ(main.notebook.PageCount(), 1);
}

TEST(StatusBar, ACellSizedForATextShowsItWholeInEveryFont)
{
    MainLike main;
    main.PlaceFrame(0, 0, 640, 480);
    testsupport::ProcessEventsFor(30);
    PMStatusBar& bar = *main.bar;
    ASSERT_TRUE(bar.AddCellFor("Downloads: 999"));
    bar.SetCellText(0, "Downloads: 999");
    bar.SetCellText(1, "the rest");
    EXPECT_TRUE(bar.CellTextFits(0));
    int x = 0, narrow = 0;
    bar.CellExtent(0, x, narrow);
    bar.SetCellText(0, "Downloads: 999999999");
    EXPECT_FALSE(bar.CellTextFits(0)) << "a longer text than the cell was sized for";
    bar.SetCellText(0, "Downloads: 999");
    const char big[] = "20.WarpSans";
    WinSetPresParam(bar.hwnd, PP_FONTNAMESIZE, sizeof big, big);
    testsupport::ProcessEventsFor(30);
    int wide = 0;
    bar.CellExtent(0, x, wide);
    EXPECT_GT(wide, narrow);
    EXPECT_TRUE(bar.CellTextFits(0)) << "the cell grew with the font";
}
