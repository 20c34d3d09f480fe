// Container speed: 100,000 records of nine columns filled through deferred
// insertion, sorted by a text column, then 1,000 of them updated, beside the
// same work on a plain Qt tree view in the same run; then the longest stall
// of the event loop while a worker thread feeds records. Not a test: run it
// by hand (QT_QPA_PLATFORM=offscreen works).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMInit.h"

namespace {

constexpr int RecordCount = 100000;
constexpr int UpdateCount = 1000;
constexpr int Columns = 9;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

std::string NameOf(int i) { return "artist " + std::to_string((i * 7919) % 5000) + " - track " + std::to_string(i) + ".mp3"; }

void Drain()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class Host : public PMFrameWindow {
public:
    Host() : PMFrameWindow(1) {}
};

void SetUpColumns(PMContainerDetailCtrl& cnr)
{
    cnr.AddColumn("", CFA_BITMAPORICON, true);
    cnr.AddColumn("File Name", CFA_STRING, false, 255);
    for (const char* t : {"Nick", "Speed", "MD5", "Path"})
        cnr.AddColumn(t, CFA_STRING, true, 100);
    for (const char* t : {"Size", "Bitrate", "Length"})
        cnr.AddColumn(t, CFA_ULONG, true);
}

void Stage(PMContainerDetailCtrl& cnr, int i, const char* tag = "")
{
    cnr.columns[1].text = (NameOf(i) + tag).c_str();
    cnr.columns[1].value = i % 2;
    cnr.columns[2].text = "nick";
    cnr.columns[3].text = "Cable";
    cnr.columns[4].text = "0123456789abcdef";
    cnr.columns[5].text = "C:\\music";
    cnr.columns[6].value = 3000000 + i;
    cnr.columns[7].value = 128;
    cnr.columns[8].value = 180;
}

struct Times {
    double fill, sort, update;
};

Times ToolkitRun(bool sortFirst)
{
    Host host;
    host.PlaceFrame(0, 0, 900, 600);
    PMContainerDetailCtrl cnr;
    cnr.Create(&host, 100, 0, 0, 900, 600);
    SetUpColumns(cnr);
    Drain();
    if (sortFirst)
        cnr.SortBy(1);
    auto t = Clock::now();
    cnr.EnableUpdate(false);
    for (int i = 0; i < RecordCount; ++i) {
        Stage(cnr, i);
        cnr.AddRecord(i);
    }
    cnr.EnableUpdate(true);
    Drain();
    Times r{};
    r.fill = Ms(t);
    t = Clock::now();
    cnr.SortBy(1);
    Drain();
    r.sort = Ms(t);
    t = Clock::now();
    for (int i = 0; i < UpdateCount; ++i) {
        Stage(cnr, i * 97, " (updated)");
        cnr.UpdateRecord(i * 97);
    }
    Drain();
    r.update = Ms(t);
    return r;
}

Times PlainRun()
{
    QTreeWidget view;
    view.setColumnCount(Columns);
    view.resize(900, 600);
    view.show();
    Drain();
    auto t = Clock::now();
    QList<QTreeWidgetItem*> items;
    items.reserve(RecordCount);
    for (int i = 0; i < RecordCount; ++i) {
        auto* item = new QTreeWidgetItem;
        item->setText(1, QString::fromStdString(NameOf(i)));
        for (int c = 2; c < 6; ++c)
            item->setText(c, QStringLiteral("text"));
        for (int c = 6; c < 9; ++c)
            item->setText(c, QString::number(3000000 + i));
        items.append(item);
    }
    view.addTopLevelItems(items);
    Drain();
    Times r{};
    r.fill = Ms(t);
    t = Clock::now();
    view.sortItems(1, Qt::AscendingOrder);
    Drain();
    r.sort = Ms(t);
    t = Clock::now();
    for (int i = 0; i < UpdateCount; ++i)
        items[i * 97]->setText(1, QString::fromStdString(NameOf(i * 97) + " (updated)"));
    Drain();
    r.update = Ms(t);
    return r;
}

double LongestStallWhileAWorkerFeeds()
{
    Host host;
    host.PlaceFrame(0, 0, 900, 600);
    PMContainerDetailCtrl cnr;
    cnr.Create(&host, 100, 0, 0, 900, 600);
    SetUpColumns(cnr);
    Drain();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < RecordCount / 10; ++i) {
            // The staging fields belong to one thread at a time: stage and add
            // as one step, as the page threads do through a window message.
            Stage(cnr, i);
            cnr.AddRecord(i);
        }
        done = true;
    });
    QElapsedTimer gap;
    gap.start();
    double longest = 0;
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        double ms = static_cast<double>(gap.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        gap.restart();
    }
    worker.join();
    return longest;
}

}  // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    PMInit init;
    Times plain = PlainRun();
    Times toolkit = ToolkitRun(false);
    Times sorted = ToolkitRun(true);
    std::printf("%d records, %d columns (ms)      fill     sort   update\n", RecordCount, Columns);
    std::printf("plain QTreeWidget              %8.1f %8.1f %8.1f\n", plain.fill, plain.sort, plain.update);
    std::printf("PMContainerDetailCtrl          %8.1f %8.1f %8.1f\n", toolkit.fill, toolkit.sort, toolkit.update);
    std::printf("  ratio                        %8.2f %8.2f %8.2f\n", toolkit.fill / plain.fill, toolkit.sort / plain.sort,
                toolkit.update / plain.update);
    std::printf("sorted before the fill         %8.1f\n", sorted.fill);
    std::printf("longest event-loop stall while a worker adds %d records: %.1f ms\n", RecordCount / 10,
                LongestStallWhileAWorkerFeeds());
    return 0;
}
