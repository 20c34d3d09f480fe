// Container speed: 100,000 records of nine columns filled through deferred
// insertion, sorted by a text column, then 1,000 of them updated, beside the
// same work on a plain Qt table model shown by a tree view with uniform row
// heights, alternating; then the longest stall of the event loop while a
// worker thread feeds 100,000 records in batches as the pages do, beside the
// plain model filled from the window thread in parts of the same size. Not a test: run it by
// hand (QT_QPA_PLATFORM=offscreen works).
// SPDX-License-Identifier: GPL-2.0-or-later
#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFigures.h"
#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMInit.h"

namespace {

// The updates pick every 97th record, so (UpdateCount - 1) * 97 must stay below RecordCount: 999 *
// 97 = 96,903.
constexpr int RecordCount = 100000;
constexpr int UpdateCount = 1000;
// Only the plain views read this; SetUpColumns must add the same number, 1 + 1 + 4 + 3.
constexpr int Columns = 9;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// 7919 shares no factor with 5000, so neighbouring records get scattered artists (1 gives 2919, 2
// gives 838) and the sort has real work. Each artist comes up 20 times in 100,000 records, and the
// track number keeps every name unique.
std::string NameOf(int i)
{
    return "artist " + std::to_string((i * 7919) % 5000) + " - track " + std::to_string(i) + ".mp3";
}

// Handling one round of events can post further ones, such as layout and then painting, hence more
// than one pass. Called before a clock is read, it makes that work count in the timed step.
void Drain()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class Host : public PMFrameWindow {
public:
    Host() : PMFrameWindow(1) {}
};

// The order of the calls fixes the column indexes that Stage and the worker's batch write to: 0
// icon, 1 file name, 2 to 5 text, 6 to 8 numbers.
void SetUpColumns(PMContainerDetailCtrl& cnr)
{
    cnr.AddColumn("", CFA_BITMAPORICON, true);
    cnr.AddColumn("File Name", CFA_STRING, false, 255);
    for (const char* t : {"Nick", "Speed", "MD5", "Path"})
        cnr.AddColumn(t, CFA_STRING, true, 100);
    for (const char* t : {"Size", "Bitrate", "Length"})
        cnr.AddColumn(t, CFA_ULONG, true);
}

// Fills the container's staging fields; nothing reaches a record until the caller follows with
// AddRecord or UpdateRecord for the same number.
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

// With sortFirst the sort column is set before the clock starts, so the fill time includes
// bringing the records into order. main uses only the fill figure of such a run.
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
    // Updates stay off for the whole fill, and the time to turn them on again belongs to the fill
    // as well.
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
        // The tag changes the text of column 1, the one just sorted by, so an update touches the
        // sort column too.
        Stage(cnr, i * 97, " (updated)");
        cnr.UpdateRecord(i * 97);
    }
    Drain();
    r.update = Ms(t);
    return r;
}

// The anchor: a plain table model over rows of texts and numbers, shown by
// a tree view with uniform row heights, as a Qt program would write a list.
struct PlainRow {
    QString name, nick, speed, md5, path;
    quint64 size = 0, bitRate = 0, length = 0;
};

PlainRow PlainRowOf(int i)
{
    // The texts every row shares are shared, as Qt's implicit sharing gives.
    static const QString nick = QStringLiteral("nick"), speed = QStringLiteral("Cable"),
                         md5 = QStringLiteral("0123456789abcdef"), path = QStringLiteral("C:\\music");
    return PlainRow{QString::fromStdString(NameOf(i)), nick, speed, md5, path, 3000000u + static_cast<quint64>(i), 128,
        180};
}

class PlainModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const PlainRow& r = rows[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case 1: return r.name;
        case 2: return r.nick;
        case 3: return r.speed;
        case 4: return r.md5;
        case 5: return r.path;
        case 6: return QString::number(r.size);
        case 7: return QString::number(r.bitRate);
        case 8: return QString::number(r.length);
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QString::number(section);
        return {};
    }
    void Append(std::vector<PlainRow>&& more)
    {
        if (more.empty())
            return;
        int first = static_cast<int>(rows.size());
        beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
        rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        endInsertRows();
    }
    // Stable by the name, in any case, as the container sorts texts.
    void SortByName()
    {
        emit layoutAboutToBeChanged();
        std::stable_sort(rows.begin(), rows.end(),
            [](const PlainRow& a, const PlainRow& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
        emit layoutChanged();
    }
    void SetName(int row, const QString& name)
    {
        rows[static_cast<size_t>(row)].name = name;
        emit dataChanged(index(row, 0), index(row, Columns - 1));
    }
    std::vector<PlainRow> rows;
};

struct PlainList {
    PlainList()
    {
        view.setUniformRowHeights(true);  // as the container's view
        view.setRootIsDecorated(false);
        view.setModel(&model);
        view.resize(900, 600);
        view.show();
        Drain();
    }
    PlainModel model;
    QTreeView view;
};

Times PlainRun()
{
    PlainList list;
    auto t = Clock::now();
    std::vector<PlainRow> rows;
    rows.reserve(RecordCount);
    for (int i = 0; i < RecordCount; ++i)
        rows.push_back(PlainRowOf(i));
    list.model.Append(std::move(rows));
    Drain();
    Times r{};
    r.fill = Ms(t);
    t = Clock::now();
    list.model.SortByName();
    Drain();
    r.sort = Ms(t);
    t = Clock::now();
    // Found by a key as the container finds its records.
    std::vector<int> rowOf(RecordCount);
    for (int row = 0; row < RecordCount; ++row)
        rowOf[static_cast<size_t>(list.model.rows[static_cast<size_t>(row)].size - 3000000u)] = row;
    for (int i = 0; i < UpdateCount; ++i)
        list.model.SetName(rowOf[static_cast<size_t>(i * 97)], QString::fromStdString(NameOf(i * 97) + " (updated)"));
    Drain();
    r.update = Ms(t);
    return r;
}

// Shared by the worker and the plain timer, so both deliver 100,000 records in 50 parts.
constexpr int BatchSize = 2000;

// Runs the event loop until done, returning the longest turn in ms.
double LongestTurnUntil(const std::function<bool()>& done)
{
    // The 5 ms limit only stops processEvents from taking up further events; it cannot cut short a
    // handler that is running. A turn well above 5 ms therefore shows one long piece of work on
    // this thread.
    QElapsedTimer gap;
    gap.start();
    double longest = 0;
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        double ms = static_cast<double>(gap.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        gap.restart();
    }
    return longest;
}

// The calling thread must keep turning the event loop while the worker feeds. The worker sets done
// as its last step, so the join after the loop hardly waits, and it comes before the container
// that the worker refers to is destroyed.
double LongestStallWhileAWorkerFeeds()
{
    Host host;
    host.PlaceFrame(0, 0, 900, 600);
    PMContainerDetailCtrl cnr;
    cnr.Create(&host, 100, 0, 0, 900, 600);
    SetUpColumns(cnr);
    cnr.SortBy(1);
    Drain();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Staged and sorted here, handed over in parts, as the Search page does.
        PMRecordBatch batch(cnr);
        for (int i = 0; i < RecordCount; ++i) {
            PMContainerField* c = batch.columns;
            c[1].text = NameOf(i).c_str();
            c[1].value = i % 2;
            c[2].text = "nick";
            c[3].text = "Cable";
            c[4].text = "0123456789abcdef";
            c[5].text = "C:\\music";
            c[6].value = 3000000 + i;
            c[7].value = 128;
            c[8].value = 180;
            batch.Add(i);
        }
        batch.Sort();
        // The loop relies on AddRecords taking the records it hands over out of the batch; it ends
        // when none are left.
        while (batch.Count() > 0)
            cnr.AddRecords(batch, BatchSize);
        done = true;
    });
    double longest = LongestTurnUntil([&] { return done.load(); });
    worker.join();
    return longest;
}

// The anchor: the plain list filled from the window thread in parts of the
// same size, one part per turn of the event loop.
double PlainLongestStall()
{
    PlainList list;
    int next = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        std::vector<PlainRow> rows;
        for (int end = std::min(next + BatchSize, RecordCount); next < end; ++next)
            rows.push_back(PlainRowOf(next));
        list.model.Append(std::move(rows));
    });
    feed.start(0);
    double longest = LongestTurnUntil([&] { return next >= RecordCount; });
    feed.stop();
    return longest;
}

}  // namespace

int main()
{
    // The final 0 keeps a platform already chosen in the environment. Qt reads the variable when
    // the application object is built, so it has to be set first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    PMInit init;
    bench::Figure fill("container_bench", "fill of 100,000 records, 9 columns", "ms", "own/anchor", "");
    bench::Figure sort("container_bench", "sort of 100,000 records by a text column", "ms", "own/anchor", "");
    bench::Figure update("container_bench", "update of 1,000 records", "ms", "own/anchor", "");
    bench::Figure sorted("container_bench", "fill of 100,000 records into a sorted list", "ms", "own/anchor", "");
    // The goal is only printed beside the figure; missing it does not change the exit status.
    bench::Figure stall("container_bench", "longest event-loop turn while 100,000 records arrive in parts of 2,000",
        "ms", "own/anchor", "own <= 50 ms");
    for (int i = 0; i < bench::Runs(); ++i) {
        Times plain{}, toolkit{};
        if (i % 2 == 0) {
            plain = PlainRun();
            toolkit = ToolkitRun(false);
        } else {
            toolkit = ToolkitRun(false);
            plain = PlainRun();
        }
        // Own over anchor, so above 1 the container is slower: 600 ms against 500 ms gives 1.2.
        fill.Add(plain.fill, toolkit.fill, toolkit.fill / plain.fill);
        sort.Add(plain.sort, toolkit.sort, toolkit.sort / plain.sort);
        update.Add(plain.update, toolkit.update, toolkit.update / plain.update);
        Times inOrder = ToolkitRun(true);
        // The plain view needs a fill and then a sort to reach the same ordered list, so the
        // anchor is their sum.
        sorted.Add(plain.fill + plain.sort, inOrder.fill, inOrder.fill / (plain.fill + plain.sort));
        // The stall pair alternates like the runs above: the anchor goes first in even runs and
        // last in odd ones, where the 0 is replaced before Add divides by it.
        double a = i % 2 == 0 ? PlainLongestStall() : 0;
        double o = LongestStallWhileAWorkerFeeds();
        if (i % 2 != 0)
            a = PlainLongestStall();
        stall.Add(a, o, o / a);
    }
    fill.Print();
    sort.Print();
    update.Print();
    sorted.Print();
    stall.Print();
    return 0;
}
