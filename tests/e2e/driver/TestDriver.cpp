// The driver inside the program: reading commands and answering them on the window thread.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/driver/TestDriver.h"

#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "tests/e2e/driver/DriverCommands.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/e2e/driver/DriverWindows.h"
#include "tests/support/Polling.h"
#include "toolkit/internal/GuiThread.h"

namespace e2edriver {
namespace {

FILE* answers = nullptr;
std::mutex readyLock;
std::condition_variable readyChanged;
bool ready = false;

void Answer(const std::string& line)
{
    std::fputs(line.c_str(), answers);
    std::fputc('\n', answers);
    std::fflush(answers);
}

// On the GUI thread: waits, a turn at a time, until the main window exists.
void WatchForMainWindow()
{
    if (!FindWindow("main")) {
        QTimer::singleShot(20, qApp, WatchForMainWindow);
        return;
    }
    PrepareCommands();
    std::lock_guard lock(readyLock);
    ready = true;
    readyChanged.notify_all();
}

void OnApplicationMade()
{
    // Runs inside the application object's constructor: the first loop
    // that turns (the main one, after the main window is built) runs this.
    QMetaObject::invokeMethod(qApp, WatchForMainWindow, Qt::QueuedConnection);
}

std::string OnGui(const std::vector<std::string>& words)
{
    std::string answer = "err program is ending";
    pmq::RunOnGui([&] { answer = Execute(words); });
    return answer;
}

bool Contains(const std::string& answer, const std::string& needle)
{
    if (answer.rfind("ok", 0) != 0)
        return false;
    std::string value = answer.size() > 3 ? Unescape(answer.substr(3)) : std::string();
    return value.find(needle) != std::string::npos;
}

// waitfor / waitnot <ms> <needle> <query...>: repeats the query until its
// value contains (or no longer contains) the needle.
std::string Wait(const std::vector<std::string>& words)
{
    if (words.size() < 4)
        return "err missing arguments";
    const bool present = words[0] == "waitfor";
    const int ms = std::atoi(words[1].c_str());
    const std::string needle = words[2];
    std::vector<std::string> query(words.begin() + 3, words.end());
    std::string last;
    const bool seen = testsupport::WaitUntil(
        [&] {
            last = OnGui(query);
            bool ok = last.rfind("ok", 0) == 0;
            return present ? Contains(last, needle) : ok && !Contains(last, needle);
        },
        ms, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    return seen ? last : "err timeout; last answer: " + Escape(last);
}

void ReadCommands()
{
    {
        std::unique_lock lock(readyLock);
        readyChanged.wait(lock, [] { return ready; });
    }
    Answer("ready");
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> words;
        if (!SplitWords(line, words)) {
            Answer("err unclosed quote");
            continue;
        }
        if (words.empty())
            continue;
        if (words[0] == "waitfor" || words[0] == "waitnot")
            Answer(Wait(words));
        else
            Answer(OnGui(words));
    }
    // The test has gone: leave as a user would.
    OnGui({"quit"});
}

}  // namespace

void StartTestDriver()
{
    int fd = dup(STDOUT_FILENO);
    answers = fdopen(fd, "w");
    if (!answers)
        answers = stdout;
    else
        dup2(STDERR_FILENO, STDOUT_FILENO);
    // A box shown before the main window (a profile moved at start) is
    // recorded and answered as later ones are, instead of waiting for a click.
    PrepareCommands();
    qAddPreRoutine(OnApplicationMade);
    std::thread(ReadCommands).detach();
}

}  // namespace e2edriver
