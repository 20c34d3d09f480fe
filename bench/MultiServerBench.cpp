// A search over several servers at once, on the real main window (headless):
// four scripted servers on loopback answer 100 results each, and the time
// from pressing Search to all 400 rows on the Search page is set beside the
// anchor, the same search with one server logged in and its 100 rows.
// Not a test: run it by hand (QT_QPA_PLATFORM=offscreen is set here).
// SPDX-License-Identifier: GPL-2.0-or-later
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/resources/ResourceIds.h"
#include "app/resources/Resources.h"
#include "app/settings/NapsterAccount.h"
#include "app/settings/PrfProfileStore.h"
#include "bench/BenchFigures.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"
#include "toolkit/PMInit.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int Servers = 4;
constexpr int ResultsEach = 100;

bool RunGuiUntil(const std::function<bool()>& done, double limitSeconds = 30)
{
    auto start = Clock::now();
    while (!done()) {
        if (Seconds(start) > limitSeconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

std::string Address(const napstertest::NapsterTestServer& server)
{
    return "127.0.0.1:" + std::to_string(server.Port());
}

// Each server's sharer holds 100 files that the search finds.
void Share(napstertest::NapsterTestServer& server, int number)
{
    napstertest::VirtualUser sharer;
    sharer.nick = "sharer" + std::to_string(number);
    for (int i = 0; i < ResultsEach; ++i) {
        napstertest::SharedFile f;
        f.fileName = "C:\\mp3\\Band - Song " + std::to_string(number) + "-" + std::to_string(i) + ".mp3";
        f.md5 = "0123456789abcdef0123456789abcdef-" + std::to_string(i);
        f.size = 4000000 + i;
        f.bitRate = 128;
        f.frequency = 44100;
        f.length = 200;
        sharer.files.push_back(f);
    }
    server.AddVirtualUser(sharer);
}

bool LogInOthers(CQuendrixMainDlg& main, napstertest::NapsterTestServer* servers)
{
    for (int i = 1; i < Servers; ++i) {
        CSessionController* session = main.Sessions().At(i);
        if (session && session->Server().IsLoggedIn())
            continue;  // still in from the run before
        if (!main.LoginWithAccount(("s" + std::to_string(i)).c_str(), Address(servers[i]).c_str()))
            return false;
    }
    return RunGuiUntil([&] {
        if (main.Sessions().Count() != Servers)
            return false;
        for (int i = 0; i < Servers; ++i)
            if (!main.Sessions().At(i)->Server().IsLoggedIn())
                return false;
        return true;
    });
}

// Seconds from Search to the rows on the page; -1 when they did not all come.
double SearchSeconds(CQuendrixMainDlg& main, int rows)
{
    CSearchPage& page = main.SearchPage();
    page.songEntry.SetText("Band - Song");
    auto start = Clock::now();
    WinSendMsg(page.hwnd, WM_COMMAND, MPFROMSHORT(IdSearchButton), 0);
    if (!RunGuiUntil([&] { return page.WorkersRunning() == 0 && page.results.RecordCount() == rows; })) {
        std::fprintf(stderr, "%d of %d rows, %d servers logged in\n", page.results.RecordCount(), rows,
            main.Sessions().LoggedIn());
        return -1;
    }
    return Seconds(start);
}

int Figures(CQuendrixMainDlg& main, napstertest::NapsterTestServer* servers)
{
    for (int i = 0; i < Servers; ++i) {
        auto* account = new CNapsterAccount(("s" + std::to_string(i)).c_str(), Address(servers[i]).c_str(),
            ("bench" + std::to_string(i)).c_str(), "pw");
        if (main.Accounts().Insert(account) != 0)
            delete account;
    }
    main.LoginPage().FillAccountList();
    if (!main.LoginWithAccount("s0", Address(servers[0]).c_str())
        || !RunGuiUntil([&] { return main.Status() == Ready && main.Server().IsLoggedIn(); })) {
        std::fprintf(stderr, "no login to the first server\n");
        return 1;
    }
    bench::Figure figure("multi_server_bench", "search over 4 servers, 400 rows shown (anchor: 1 server, 100 rows)",
        "s", "own/anchor", "<= 1.5");
    bool failed = false;
    auto anchor = [&] {
        main.LogoutOtherSessions();
        RunGuiUntil([&] { return main.Sessions().LoggedIn() == 1; });
        double s = SearchSeconds(main, ResultsEach);
        failed |= s < 0;
        return s;
    };
    auto own = [&] {
        if (!LogInOthers(main, servers)) {
            std::fprintf(stderr, "%d servers logged in, %d sessions\n", main.Sessions().LoggedIn(),
                main.Sessions().Count());
            for (const auto& box : PMTakeMessageBoxRecords())
                std::fprintf(stderr, "box: %s: %s\n", box.caption.c_str(), box.text.c_str());
            failed = true;
            return -1.0;
        }
        double s = SearchSeconds(main, Servers * ResultsEach);
        failed |= s < 0;
        return s;
    };
    std::vector<double> anchors, owns;
    // One of each first, unmeasured: the first search of a session waits
    // for replies that may trail its login.
    anchor();
    own();
    bench::Alternate(bench::Runs(), anchor, own, anchors, owns);
    if (failed) {
        std::fprintf(stderr, "a search did not show all its rows\n");
        return 1;
    }
    for (size_t i = 0; i < anchors.size(); ++i)
        figure.Add(anchors[i], owns[i], owns[i] / anchors[i]);
    figure.Print();
    return 0;
}

}  // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testsupport::TempDirectory sandbox("quendrix-multi-server-bench");
    if (!sandbox.Enter())
        return 1;
    const std::filesystem::path dir = sandbox.Root();
    std::filesystem::create_directories(dir / "config");
    napstertest::NapsterTestServer servers[Servers];
    for (int i = 0; i < Servers; ++i) {
        if (!servers[i].Start())
            return 1;
        Share(servers[i], i);
    }
    int status = 0;
    {
        PMInit init;
        RegisterQuendrixResources();
        PMSetMessageBoxAutoAnswer(true);
        CNapsterSettings settings;
        settings.listenPort = 0;
        settings.firewalled = true;
        auto main =
            std::make_unique<CQuendrixMainDlg>(std::make_unique<CPrfProfileStore>((dir / "Quendrix.ini").c_str()),
                (dir / "config" / "key").c_str(), settings);
        status = Figures(*main, servers);
        main.reset();
    }
    for (auto& server : servers)
        server.Stop();
    return status;
}
