// What one user does through the windows of a driven copy.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/ScenarioUser.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tests/e2e/driver/DriverProtocol.h"

namespace e2e {

using e2edriver::Quote;

::testing::AssertionResult Do(DrivenClient& c, const std::string& line, std::string* value, int timeoutMs)
{
    // A wait answers when its own time is up: give it that and more.
    if (line.rfind("waitfor ", 0) == 0 || line.rfind("waitnot ", 0) == 0)
        timeoutMs = std::max(timeoutMs, std::atoi(line.c_str() + 8) + 10000);
    // Both prefixes are eight characters long, so atoi starts at the number and stops at the space
    // after it. For "waitfor 30000 Ready status 0" the limit becomes 40000 ms, although the
    // default of 20000 was passed in.
    if (c.Ask(line, value, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << c.lastError;
}

::testing::AssertionResult WaitFor(DrivenClient& c, int ms, const std::string& needle, const std::string& query,
    std::string* value)
{
    // The needle is quoted so that it stays one word. The query is appended as it stands, because
    // its words make up the rest of the command; an argument in it that holds spaces must come
    // already quoted.
    return Do(c, "waitfor " + std::to_string(ms) + " " + Quote(needle) + " " + query, value, ms + 10000);
}

::testing::AssertionResult WaitNot(DrivenClient& c, int ms, const std::string& needle, const std::string& query)
{
    return Do(c, "waitnot " + std::to_string(ms) + " " + Quote(needle) + " " + query, nullptr, ms + 10000);
}

// A command that fails gives false too, just like an answer of 0, so false alone does not tell a
// missing control from a client that did not answer.
bool Has(DrivenClient& c, const std::string& window, const std::string& control)
{
    std::string v;
    return c.Ask("exists " + Quote(window) + (control.empty() ? "" : " " + control), &v) && v == "1";
}

::testing::AssertionResult Configure(const ScenarioUser& u)
{
    DrivenClient& c = *u.client;
    // Stops at the first command that fails and leaves the earlier fields set. The last item is
    // spelled out as std::string because a braced list in a range-for needs elements of one type.
    for (const std::string& line :
        {"settext 317 319 " + Quote(c.DownloadDir()), "settext 317 1007 " + Quote(c.ShareDir()),
            "settext 317 335 " + std::to_string(u.listenPort), std::string("page 200")})
        if (auto r = Do(c, line); !r)
            return r;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Register(const ScenarioUser& u, const std::string& serverText)
{
    DrivenClient& c = *u.client;
    std::string checked;
    // The driver answers a click before the button acts. Each click that opens or closes a window
    // is therefore followed by a wait for that window; without it the next step could run too
    // early.
    std::vector<std::string> steps = {"click 200 1053", "waitfor 10000 1 exists 1054", "click 1054 1058",
        "waitfor 10000 1 exists 1060"};
    for (const auto& s : steps)
        if (auto r = Do(c, s); !r)
            return r;
    // A new account starts on the default server, to be created there.
    if (auto r = Do(c, "checked 1060 1068", &checked); !r || checked != "1")
        return ::testing::AssertionFailure() << "the default server is not chosen for a new account";
    if (auto r = Do(c, "checked 1060 1071", &checked); !r || checked != "1")
        return ::testing::AssertionFailure() << "\"Create on server\" is not set for a new account";
    // The list is replaced, not extended: the first four steps have already run and must not run
    // again.
    steps = {"settext 1060 1063 " + Quote(u.nick), "settext 1060 206 " + Quote(u.nick),
        "settext 1060 204 " + Quote(u.password)};
    if (!serverText.empty()) {
        steps.push_back("click 1060 1069");
        steps.push_back("settext 1060 1070 " + Quote(serverText));
    }
    steps.push_back("click 1060 1");
    // Registration runs on its own thread; the dialog closes when it succeeds.
    steps.push_back("waitfor 30000 0 exists 1060");
    // The new account has to show in the list before the window is confirmed and closed by the
    // next click.
    steps.push_back("waitfor 10000 " + Quote(u.nick) + " rows 1054 1056");
    steps.push_back("click 1054 1");
    steps.push_back("waitfor 10000 0 exists 1054");
    for (const auto& s : steps)
        if (auto r = Do(c, s); !r)
            return r;
    // The driver answers message boxes by itself, so a box does not stop the steps above and has
    // to be asked for here. The driver keeps its record until "clearboxes", so a box from before
    // this call fails the registration too.
    std::string boxes;
    Do(c, "boxes", &boxes);
    if (!boxes.empty())
        return ::testing::AssertionFailure() << "message boxes while registering: " << boxes;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Login(const ScenarioUser& u, int sharedCount)
{
    DrivenClient& c = *u.client;
    std::vector<std::string> steps = {"select 200 1059 " + Quote(u.nick), "click 200 206",
        "waitfor 30000 Ready status 0", "waitfor 10000 Server: status 4"};
    // A negative count skips this wait; 0 does not, and waits for "Shared: 0".
    if (sharedCount >= 0)
        steps.push_back("waitfor 30000 " + Quote("Shared: " + std::to_string(sharedCount)) + " status 1");
    for (const auto& s : steps)
        if (auto r = Do(c, s); !r) {
            // Boxes were answered without halting the program, so their text may be the only trace
            // of why a status never came. It is added to the failure of the step.
            std::string boxes;
            Do(c, "boxes", &boxes);
            return r << " (message boxes: " << boxes << ")";
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Search(const ScenarioUser& u, const std::string& words, const std::string& expectFile)
{
    DrivenClient& c = *u.client;
    std::vector<std::string> steps = {"settext 110 113 " + Quote(words), "select 110 105 128", "click 110 307"};
    for (const auto& s : steps)
        if (auto r = Do(c, s); !r)
            return r;
    // A sharer that has just logged in may still be announcing its files to
    // the server: search again, as a user would, until the file shows.
    ::testing::AssertionResult found = ::testing::AssertionFailure() << "no search ran";
    // found starts out as a failure so that the first attempt runs. Each attempt gives the file 5
    // seconds to show, which makes up to 30 seconds over six attempts, besides the waits for the
    // button and for "Ready".
    for (int attempt = 0; attempt < 6 && !found; ++attempt) {
        // The driver refuses a click on a disabled control, so the button must be enabled again
        // before each attempt.
        for (const std::string s : {"waitfor 10000 1 enabled 110 109", "click 110 109"})
            if (auto r = Do(c, s); !r)
                return r;
        found = Do(c, "waitfor 5000 " + Quote(expectFile) + " rows 110 115");
        // This wait runs after a hit as well, so the caller gets a client that is done searching.
        // If it fails, that failure is returned even when the file was found.
        if (auto r = Do(c, "waitfor 30000 Ready status 0"); !r)
            return r;
    }
    return found;
}

// Rows are split at line breaks and cells at tabs. Empty cells are kept, so column numbers stay
// right: "a", tab, tab, "b" gives the three cells "a", "" and "b". A line without a tab gives one
// cell.
std::vector<std::vector<std::string>> Rows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    if (text.empty())
        return rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace e2e
