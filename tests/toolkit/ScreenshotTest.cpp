// Tests: saving a window as a picture.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "ToolkitTestSupport.h"
#include "tests/support/TemplateLayout.h"
#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMIcons.h"
#include "toolkit/PMMLECtrl.h"
#include "toolkit/PMScreenshot.h"
#include "toolkit/PMWin.h"

using namespace tktest;

namespace {

// Fills a demo dialog with sample data in its controls, saves the window as a PNG file and loads
// that file again to check it. The contents are set in OnInit while the dialog loads, and events
// are then processed before the picture is taken. The assertions cover the picture's validity and
// minimum size and the dialog's layout against its template.
class FilledDemo : public DemoDialog {
public:
    void OnInit() override
    {
        // The base goes first because the lines below already use the controls it holds.
        DemoDialog::OnInit();
        entry.SetText("artist - title");
        for (const char* q : {"32", "64", "128", "Any"})
            dropDown.InsertItem(q);
        // Index 3 is "Any", the last of the four items.
        dropDown.SelectItem(3);
        for (const char* n : {"ann", "bob", "carol"})
            list.InsertItem(n);
        spin.SetValue(5);
        radioA.SetChecked(true);
        radioX.SetChecked(true);
        check.SetChecked(true);
        cnr.Bind(this, DemoContainer);
        cnr.AddColumn("", CFA_BITMAPORICON, true);
        cnr.AddColumn("File Name", CFA_STRING, false, 100);
        cnr.AddColumn("Size", CFA_ULONG, true);
        cnr.AddColumn("Nick", CFA_STRING, true, 20);
        cnr.SetSplitBar(1, 250);
        // The third name looks like markup, so the picture shows whether it is drawn literally.
        const char* names[] = {"Some Artist - Some Song.mp3", "Other - Tune.mp3", "<b>not bold</b>.mp3"};
        for (LONG k = 0; k < 3; ++k) {
            // The columns serve as staging cells for AddRecord and are set anew for each record;
            // only record 0 gets an icon.
            cnr.columns[0].value = k == 0 ? WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONINFORMATION, FALSE) : 0;
            cnr.columns[1].text = names[k];
            cnr.columns[2].value = 3000000 + static_cast<ULONG>(k) * 12345;
            cnr.columns[3].text = k == 2 ? "carol" : "ann";
            cnr.AddRecord(k);
        }
        log.Bind(this, DemoLog);
        log.AppendLine("Welcome to the server");
        log.AppendLine("Broadcast message from admin: hello");
    }
    PMContainerDetailCtrl cnr;
    PMMLECtrl log;
};

}  // namespace

TEST(Screenshot, DemoDialogRendersEveryControl)
{
    AddDemoTemplates();
    FilledDemo dlg;
    dlg.Load();
    // Pending layout and paint events get time to run, so the picture shows the settled window.
    testsupport::ProcessEventsFor(100);
    std::string path = std::string(TOOLKIT_TEST_OUTPUT_DIR) + "/demo-dialog.png";
    ASSERT_TRUE(PMGrabWindow(dlg.hwnd, path.c_str()));
    // Loading the file shows that a readable picture was written, which the return value alone
    // does not.
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 300);
    EXPECT_GT(image.height(), 200);
    EXPECT_TRUE(testsupport::DialogMatchesTemplate(dlg.hwnd));
}
