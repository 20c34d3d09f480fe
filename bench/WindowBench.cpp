// What the user waits for in the window, measured on the real main window
// (headless) fed by its session from a peer on loopback that sends prepared
// bytes, each beside an anchor that does the same work plainly:
//  - a browse of 100,000, 300,000 and 1,000,000 files, from the request to
//    the sorted list on the Search page (anchor: the session alone receiving
//    the same bytes), the longest time the window did not answer (anchor: a
//    plain model/view list filled on the window thread in parts of 2,000),
//    and the heap held per result by session and list with the growth of
//    the process's resident memory, a fresh window each run;
//  - a channel of 5,000 users, from their arrival to the full user list;
//  - a flood of 5,000 messages to that channel, CPU per message;
//  - 1,000 new transfers, from their arrival to the Transfers page;
//  - a download queue of 1,000 entries that the Transfers page keeps
//    current (each row counts down its retry every second), sorted by a
//    column, with the longest time the window did not answer, and the time
//    until a worker's 1,000 entries show (anchors: the plain list, its rows
//    handed over one by one from a worker).
// The browse figures of one size alone: window_bench 300000.
// Not a test: run it by hand (QT_QPA_PLATFORM=offscreen is set here).
// SPDX-License-Identifier: GPL-2.0-or-later
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/chat/ChannelWindow.h"
#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/pages/TransferRow.h"
#include "app/resources/Resources.h"
#include "app/settings/PrfProfileStore.h"
#include "bench/BenchFigures.h"
#include "bench/PlainList.h"
#include "net/NetTcpSocket.h"
#include "protocol/NapsterMessageReceiver.h"
#include "protocol/NapsterServer.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/TestWire.h"
#include "toolkit/PMInit.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/internal/HandleTable.h"
#include "transfer/DownloadQueue.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

namespace {

using bench::Clock;
using bench::Seconds;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string Frames(int type, int count, const std::function<std::string(int)>& payload)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        napstertest::EncodeFrame({static_cast<uint16_t>(type), payload(i)}, out);
    return out;
}

std::string BrowseBytes(int files)
{
    std::string out = Frames(212, files, [](int i) {
        int size = 3000000 + i;
        return "bob \"C:\\music\\some artist\\album " + std::to_string(i / 12) + "\\track " + std::to_string(i)
               + ".mp3\" 0123456789abcdef0123456789abcdef-" + std::to_string(size) + " " + std::to_string(size)
               + " 128 44100 " + std::to_string(180 + i % 100);
    });
    napstertest::EncodeFrame({213, "bob 16777343"}, out);
    return out;
}

// A peer that answers the login, then each frame of a type in `answers`
// with its bytes; `push` sends more bytes at any time.
class Peer {
public:
    explicit Peer(std::map<int, const std::string*> replies) : answers(std::move(replies))
    {
        listener.Listen(0);
        port = listener.LocalPort();
        thread = std::thread([this] { Run(); });
    }
    ~Peer()
    {
        if (connection)
            connection->Close();
        thread.join();
    }
    void Push(const std::string& bytes)
    {
        while (!connected)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        connection->Send(bytes.data(), static_cast<int>(bytes.size()));
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

    int port = 0;

private:
    void Run()
    {
        connection = listener.Accept(port);
        if (!connection)
            return;
        bool loggedIn = false;
        for (;;) {
            unsigned char header[4];
            int got = 0;
            if (connection->ReceiveAll(header, 4, &got) != 0)
                return;
            std::string payload(header[0] | (header[1] << 8), '\0');
            if (!payload.empty() && connection->ReceiveAll(payload.data(), static_cast<int>(payload.size()), &got) != 0)
                return;
            int type = header[2] | (header[3] << 8);
            if (!loggedIn) {
                loggedIn = true;
                std::string ack;
                napstertest::EncodeFrame({3, "bench@localhost"}, ack);
                connection->Send(ack.data(), static_cast<int>(ack.size()));
                connected = true;
                continue;
            }
            auto it = answers.find(type);
            if (it != answers.end())
                connection->Send(it->second->data(), static_cast<int>(it->second->size()));
        }
    }

    std::map<int, const std::string*> answers;
    NetTcpSocket listener;
    std::unique_ptr<NetTcpSocket> connection;
    std::atomic<bool> connected{false};
    std::thread thread;
};

// Runs the GUI until done holds; returns the longest time one turn of the
// event loop took (the window not answering), in seconds.
double RunGuiUntil(const std::function<bool()>& done, double limitSeconds = 120)
{
    QElapsedTimer turn;
    turn.start();
    double longest = 0;
    auto start = Clock::now();
    while (!done() && Seconds(start) < limitSeconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        double s = static_cast<double>(turn.nsecsElapsed()) / 1e9;
        longest = std::max(longest, s);
        turn.restart();
    }
    return longest;
}

bool ConnectInTheBackground(CNapsterServer& session, const std::string& address)
{
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread t([&] {
        Estring text = address.c_str();
        ok = session.Connect(text) && session.Login("bench", "pw");
        done = true;
    });
    RunGuiUntil([&] { return done.load(); });
    t.join();
    return ok;
}

struct Browse {
    double seconds = -1;
    double stall = 0;
    double bytesPerResult = 0;
    double residentPerResult = 0;
};

// The real Search page: from ListUserFiles to the sorted list shown.
Browse PageBrowse(CQuendrixMainDlg& main, const std::string& bytes, int files)
{
    Browse b;
    CSearchPage& page = main.SearchPage();
    main.Server().Disconnect();
    main.Server().Results().Clear();
    page.results.RemoveAllRecords();
    // The browsed user takes no direct browse: the list comes through the
    // server, as for the session alone.
    std::string refusal;
    napstertest::EncodeFrame({642, "bob \"direct browse not supported\""}, refusal);
    Peer peer({{211, &bytes}, {640, &refusal}});
    if (!ConnectInTheBackground(main.Server(), peer.Address()))
        return b;
    main.SetStatus(Ready);
    page.SortResults(1);
    // The next request waits for replies that might trail the login; that
    // wait belongs to the login, not to the browse, so it passes first.
    RunGuiUntil([] { return false; }, (main.Server().Settings().trailSettleMilliseconds + 20) / 1000.0);
    double heap = bench::HeapBytes();
    // What earlier runs freed goes back to the system first, or the list
    // would grow into it unseen.
    malloc_trim(0);
    double resident = bench::ResidentBytes();
    auto start = Clock::now();
    page.ListUserFiles("bob");
    b.stall = RunGuiUntil([&] { return page.WorkersRunning() == 0; });
    b.seconds = Seconds(start);
    b.bytesPerResult = (bench::HeapBytes() - heap) / files;
    b.residentPerResult = (bench::ResidentBytes() - resident) / files;
    if (page.results.RecordCount() != files) {
        std::fprintf(stderr, "the page shows %d of %d\n", page.results.RecordCount(), files);
        b.seconds = -1;
    }
    main.Server().Disconnect();
    return b;
}

// The session alone, the same bytes, on a thread of its own.
double SessionBrowse(const std::string& bytes, int files)
{
    Peer peer({{211, &bytes}});
    // Its own trace, beside the one the window's session holds open.
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::create_directories(here / "alone");
    std::filesystem::current_path(here / "alone");
    CNapsterServer session;
    std::filesystem::current_path(here);
    if (!session.TraceOpen())
        std::fprintf(stderr, "the session alone has no trace\n");
    Estring text = peer.Address().c_str();
    double seconds = -1;
    if (session.Connect(text) && session.Login("bench", "pw")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(session.Settings().trailSettleMilliseconds + 20));
        auto start = Clock::now();
        if (session.ListUser("bob") && session.Results().Count() == files)
            seconds = Seconds(start);
    }
    session.Disconnect();
    return seconds;
}

// The plain list filled on the window thread with the browse's rows in
// parts of 2,000, one part per turn of the event loop, as a plain program
// would show a list a reader thread hands it: the longest turn, seconds.
double PlainBrowseStall(int files)
{
    bench::PlainList list(9);
    int next = 0;
    QElapsedTimer turn;
    turn.start();
    double longest = 0;
    while (next < files) {
        std::vector<QStringList> part;
        for (int end = std::min(next + 2000, files); next < end; ++next)
            part.push_back({QString(), QString("track %1.mp3").arg(next), QStringLiteral("bob"),
                QString::number(3000000 + next), QStringLiteral("128"), QString::number(180 + next % 100),
                QStringLiteral("Unknown"), QStringLiteral("0"), QString("C:\\music\\album %1").arg(next / 12)});
        list.model.Append(std::move(part));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e9);
        turn.restart();
    }
    return longest;
}

int BrowseFigures(const std::function<std::unique_ptr<CQuendrixMainDlg>()>& makeWindow, int files)
{
    const std::string bytes = BrowseBytes(files);
    const std::string count = std::to_string(files);
    bench::Figure time("window_bench", "browse of " + count + " files to the sorted Search page", "s", "own/anchor",
        "<= 1.5");
    bench::Figure stall("window_bench", "longest time the window did not answer, browse of " + count, "s", "own/anchor",
        "own <= 0.05 s");
    bench::Figure memory("window_bench", "heap per result held by session and Search page, " + count, "bytes",
        "own/wire", "own <= 400");
    bench::Figure resident("window_bench", "process memory growth per result, browse of " + count, "bytes", "own/wire",
        "");
    const double wire = static_cast<double>(bytes.size()) / files;
    for (int i = 0; i < bench::Runs(); ++i) {
        double alone = 0, plainStall = 0;
        Browse page;
        // A fresh window each run: the heap a list leaves behind for the next
        // one to reuse would flatter the figure.
        std::unique_ptr<CQuendrixMainDlg> main = makeWindow();
        if (i % 2 == 0) {
            alone = SessionBrowse(bytes, files);
            plainStall = PlainBrowseStall(files);
            page = PageBrowse(*main, bytes, files);
        } else {
            page = PageBrowse(*main, bytes, files);
            plainStall = PlainBrowseStall(files);
            alone = SessionBrowse(bytes, files);
        }
        main->SearchPage().results.RemoveAllRecords();
        main->Server().Results().Clear();
        main.reset();
        if (alone < 0 || page.seconds < 0)
            return 1;
        time.Add(alone, page.seconds, page.seconds / alone);
        stall.Add(plainStall, page.stall, page.stall / plainStall);
        memory.Add(wire, page.bytesPerResult, page.bytesPerResult / wire);
        resident.Add(wire, page.residentPerResult, page.residentPerResult / wire);
    }
    time.Print();
    stall.Print();
    memory.Print();
    resident.Print();
    return 0;
}

// Counts what a bare session hands over.
class Counter : public CNapsterMessageReceiver {
public:
    void NapsterMessage(const CNapsterMessage&) override { ++count; }
    std::atomic<int> count{0};
};

int ChannelFigures(CQuendrixMainDlg& main)
{
    const int users = 5000, lines = 5000;
    const std::string join = Frames(405, 1, [](int) { return std::string("Bench"); }) + Frames(408, users, [](int i) {
        return "Bench user" + std::to_string(i) + " 10 3";
    }) + Frames(409, 1, [](int) { return std::string("Bench"); });
    const std::string flood = Frames(403, lines,
        [](int i) { return "Bench user" + std::to_string(i % 50) + " flood line " + std::to_string(i); });
    bench::Figure shown("window_bench", "channel of 5000 users, arrival to the full user list", "s", "own/anchor",
        "own <= 0.3 s");
    bench::Figure cpu("window_bench", "channel flood of 5000 messages, CPU per message", "ms", "own/anchor",
        "own <= 0.1 ms");
    for (int i = 0; i < bench::Runs(); ++i) {
        // The anchor: a session without a window takes the same bytes.
        double aloneShown = 0, aloneCpu = 0;
        {
            Peer peer({{400, &join}});
            // Its own trace, beside the one the window's session holds open.
            std::filesystem::path here = std::filesystem::current_path();
            std::filesystem::create_directories(here / "alone");
            std::filesystem::current_path(here / "alone");
            CNapsterServer session;
            std::filesystem::current_path(here);
            Counter counter;
            session.SetReceiver(&counter);
            Estring text = peer.Address().c_str();
            if (!session.Connect(text) || !session.Login("bench", "pw"))
                return 1;
            auto start = Clock::now();
            session.JoinChannel("Bench");
            while (counter.count < users + 2)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            aloneShown = Seconds(start);
            double cpu0 = CpuSeconds();
            peer.Push(flood);
            while (counter.count < users + 2 + lines)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            aloneCpu = (CpuSeconds() - cpu0) * 1000 / lines;
            session.SetReceiver(nullptr);
            session.Disconnect();
        }
        Peer peer({{400, &join}});
        if (!ConnectInTheBackground(main.Server(), peer.Address()))
            return 1;
        main.SetStatus(Ready);
        auto start = Clock::now();
        auto* window = new PMChannelWindow(main, main, main, main, "Bench");
        main.ChannelWindows().Insert(window);
        RunGuiUntil([&] { return window->UserCount() == users; });
        double ownShown = Seconds(start);
        auto* edit = pmq::WidgetAs<QPlainTextEdit>(window->conversation.hwnd);
        int before = edit->document()->blockCount();
        double cpu0 = CpuSeconds();
        peer.Push(flood);
        RunGuiUntil([&] { return edit->document()->blockCount() >= before + lines; });
        double ownCpu = (CpuSeconds() - cpu0) * 1000 / lines;
        main.ChannelWindows().Lookup(&window->channel);
        main.ChannelWindows().RemoveCurrent();
        RunGuiUntil([] { return false; }, 0.05);
        main.Server().Disconnect();
        shown.Add(aloneShown, ownShown, ownShown / aloneShown);
        cpu.Add(aloneCpu, ownCpu, ownCpu / aloneCpu);
    }
    shown.Print();
    cpu.Print();
    return 0;
}

// 1,000 transfers arrive in the transfer list; until the Transfers page
// shows them all. The anchor: the same rows put into the plain list.
int TransferFigures(CQuendrixMainDlg& main)
{
    const int rows = 1000;
    bench::Figure shown("window_bench", "1000 new transfers, arrival to the Transfers page showing them", "s",
        "own/anchor", "own <= 0.3 s");
    CTransferList& list = main.Transfers().Transfers();
    PMContainerDetailCtrl& page = main.TransfersPage().transfers;
    for (int run = 0; run < bench::Runs(); ++run) {
        auto plainStart = Clock::now();
        {
            bench::PlainList plainList(6);
            std::vector<QStringList> items;
            for (int i = 0; i < rows; ++i)
                items.push_back({QString("transfer %1.mp3").arg(i), QStringLiteral("text"), QStringLiteral("text"),
                    QStringLiteral("text"), QStringLiteral("text"), QStringLiteral("text")});
            plainList.model.Append(std::move(items));
            QCoreApplication::processEvents();
        }
        double plain = Seconds(plainStart);
        RunGuiUntil([] { return false; }, 1.2);  // a refresh pass in between
        auto start = Clock::now();
        for (int i = 0; i < rows; ++i) {
            std::string payload = "\"C:\\music\\transfer " + std::to_string(i)
                                  + ".mp3\" 0123456789abcdef0123456789abcdef 3000000 128 44100 180 bob 16777343 7";
            auto* record = new CRemoteFile(&main.Server(), CNapsterMessage(MsgFound, payload.c_str()), "bench");
            record->state = TransferComplete;
            list.AddTransfer(record);
        }
        RunGuiUntil([&] { return page.RecordCount() >= rows; }, 10);
        double own = Seconds(start);
        shown.Add(plain, own, own / plain);
        list.RemoveFinished();
        RunGuiUntil([&] { return page.RecordCount() == 0; }, 10);
    }
    shown.Print();
    return 0;
}

// Longest turn of the event loop while the plain list of `rows` rows, sorted
// by its status, gets every row's status text anew once a second, for
// `seconds`.
double PlainCountdownStall(int rows, double seconds)
{
    bench::PlainList list(8);
    std::vector<QStringList> items;
    for (int i = 0; i < rows; ++i)
        items.push_back({QString("Tune %1.mp3").arg(i), QString("user%1").arg(i % 50), QString(), QString(), QString(),
            QString(), QString(), QString()});
    list.model.Append(std::move(items));
    auto start = Clock::now();
    double longest = 0;
    int tick = -1;
    QElapsedTimer turn;
    turn.start();
    while (Seconds(start) < seconds) {
        int now = static_cast<int>(Seconds(start));
        if (now != tick) {
            tick = now;
            for (int i = 0; i < rows; ++i)
                list.model.SetText(i, 2, QString("Retrying in %1 s").arg(600 - now - i % 7));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e9);
        turn.restart();
    }
    return longest;
}

// Seconds until the plain list shows `rows` rows that a worker hands to
// the window thread one by one, as a plain program queues each download.
double PlainQueueFill(int rows)
{
    bench::PlainList list(8);
    auto start = Clock::now();
    std::thread worker([&] {
        for (int i = 0; i < rows; ++i) {
            QStringList row{QString("Tune %1.mp3").arg(i), QString("user%1").arg(i % 50), QStringLiteral("Queued"),
                QString(), QString(), QString(), QString(), QString()};
            QMetaObject::invokeMethod(
                &list.model, [&list, row] { list.model.Append({row}); }, Qt::QueuedConnection);
        }
    });
    RunGuiUntil([&] { return list.model.rowCount({}) >= rows; }, 60);
    worker.join();
    double seconds = Seconds(start);
    QCoreApplication::processEvents();
    return seconds;
}

// 1,000 downloads wait in the queue (no session: each waits for its retry)
// while the Transfers page, sorted by status, keeps their rows current.
int QueueFigures(CQuendrixMainDlg& main)
{
    const int entries = 1000;
    const double watch = 5;  // seconds: five refreshes of every row
    bench::Figure stall("window_bench", "longest time the window did not answer, queue of 1000 kept current", "s",
        "own/anchor", "own <= 0.05 s");
    bench::Figure shown("window_bench", "queue of 1000 filled by a worker, until the Transfers page shows them", "s",
        "own/anchor", "own <= 0.3 s");
    CDownloadQueue& queue = main.Transfers().Queue();
    CTransfersPage& page = main.TransfersPage();
    main.Server().Disconnect();
    page.transfers.SortBy(TransferColStatus, true);
    for (int run = 0; run < bench::Runs(); ++run) {
        double plain = PlainCountdownStall(entries, watch);
        double plainFill = PlainQueueFill(entries);
        // From a worker, as the Search page asks for each download.
        auto start = Clock::now();
        std::atomic<bool> filled{false};
        std::thread fill([&] {
            for (int i = 0; i < entries; ++i) {
                std::string payload = "\"C:\\music\\Tune " + std::to_string(run) + "-" + std::to_string(i)
                                      + ".mp3\" 0123456789abcdef0123456789abcdef " + std::to_string(3000000 + i)
                                      + " 128 44100 200 user" + std::to_string(i % 50) + " 16777343 7";
                queue.Download(CRemoteFile(&main.Server(), CNapsterMessage(MsgFound, payload.c_str()), "tune"));
            }
            filled = true;
        });
        double own = RunGuiUntil([&] { return filled && page.transfers.RecordCount() >= entries; }, 60);
        fill.join();
        double arrival = Seconds(start);
        own = std::max(own, RunGuiUntil([] { return false; }, watch));
        if (page.transfers.RecordCount() < entries || queue.Count() != entries) {
            std::fprintf(stderr, "the page shows %d of %d queued\n", page.transfers.RecordCount(), queue.Count());
            return 1;
        }
        // Current: each shown status is the queue's own, give or take the
        // second that may have passed since the last refresh.
        int stale = 0;
        int32_t now = TransferSeconds();
        for (const QueueRow& row : queue.Rows(now)) {
            std::string text = page.transfers.ShownText(row.id, TransferColStatus).Text();
            int shownWait = std::atoi(text.c_str() + std::min<size_t>(text.size(), 12));
            const Estring status = QueueStatusText(row.state, row.retryIn);
            int wait = std::atoi(std::string(status.Text()).c_str() + std::min<size_t>(status.Length(), 12));
            if (text.compare(0, 8, std::string(status.Text()), 0, 8) != 0 || std::abs(shownWait - wait) > 2)
                ++stale;
        }
        if (stale > 0)
            std::fprintf(stderr, "%d of %d queue rows are not current\n", stale, entries);
        shown.Add(plainFill, arrival, arrival / plainFill);
        stall.Add(plain, own, own / plain);
        for (const QueueRow& row : queue.Rows(now))
            queue.Remove(row.id);
        RunGuiUntil([&] { return page.transfers.RecordCount() == 0; }, 10);
    }
    page.transfers.SortBy(-1);
    shown.Print();
    stall.Print();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testsupport::TempDirectory sandbox("quendrix-window-bench");
    if (!sandbox.Enter())
        return 1;
    const std::filesystem::path dir = sandbox.Root();
    std::filesystem::create_directories(dir / "config");
    int status = 0;
    {
        PMInit init;
        RegisterQuendrixResources();
        PMSetMessageBoxAutoAnswer(true);
        CNapsterSettings settings;
        settings.listenPort = 0;
        settings.firewalled = true;
        auto makeWindow = [&] {
            return std::make_unique<CQuendrixMainDlg>(std::make_unique<CPrfProfileStore>(
                                                          (dir / "Quendrix.ini").c_str()),
                (dir / "config" / "key").c_str(), settings);
        };
        std::string only = argc > 1 ? argv[1] : "";
        for (int files : {100000, 300000, 1000000})
            if (status == 0 && (only.empty() || only == "browse" || only == std::to_string(files)))
                status = BrowseFigures(makeWindow, files);
        auto main = makeWindow();
        if (status == 0 && (only.empty() || only == "channel"))
            status = ChannelFigures(*main);
        if (status == 0 && (only.empty() || only == "transfers"))
            status = TransferFigures(*main);
        if (status == 0 && (only.empty() || only == "queue"))
            status = QueueFigures(*main);
        main.reset();
    }
    return status;
}
