// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The pages against the test server: a main window on a fresh profile,
// loopback ports of its own, a download directory, MP3 files to share,
// sharing peers played by the test, and steps that drive modal dialogs.

#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/resources/ResourceIds.h"
#include "tests/testserver/NapsterTestServer.h"
#include "tests/transfer/TransferTestSupport.h"

namespace pagestest {

// An MPEG-1 Layer III file of frames at 128 kbit/s, 44100 Hz.
std::string Mp3Bytes(size_t size, unsigned seed);
// The announced signature field for content: 32 hex digits, "-", size.
std::string SignatureField(const std::string& path);

// Steps run one after the other from the event loop, also inside the loops
// of modal dialogs. A step returns true when done, false to run again.
class Steps {
public:
    explicit Steps(std::vector<std::function<bool()>> steps);
    bool Done() const { return next >= steps.size(); }

private:
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    QTimer timer;
};

// A sharing peer: greets, reads GET and the request line, answers the size
// and sends the file from the asked offset in chunks, pausing between them.
class Sharer {
public:
    Sharer(std::string content, int chunk, int pauseMs);
    ~Sharer();
    int Port() const { return sharer->Port(); }
    std::string RequestLine() const;
    bool Finished() const { return finished.load(); }

private:
    std::string content;
    int chunk;
    int pauseMs;
    mutable std::mutex lock;
    std::string request;
    std::atomic<bool> finished{false};
    std::unique_ptr<xfertest::ScriptedSharer> sharer;
};

}  // namespace pagestest

class PagesTest : public MainWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window with its listen port and download directory set.
    CQuendrixMainDlg& OpenPages();
    std::string ServerText() const { return "127.0.0.1:" + std::to_string(server.Port()); }
    // An account of the list, shown on the Login page and selected.
    void AddAccount(const char* name, const char* server, const char* nick, const char* password);
    // Presses Login and waits for the login thread to end.
    void PressLogin();
    bool LoginAs(const char* nick, const char* password = "pw");
    // Waits until no page worker runs and the status is back to Ready.
    bool WaitReady(int timeoutMs = 8000);
    std::string DownloadDir() const { return Path("downloads", true); }
    std::string Cell(int cell) const { return main->StatusCell(cell).Text(); }
    // The result list's file names, top first.
    std::vector<std::string> ShownColumn(PMContainerDetailCtrl& list, int column) const;
    // The Transfers page's row of the first record whose name column is that.
    LONG TransferKey(const char* fileName) const;
    void Screenshot(HWND hwnd, const char* name) const;

    // What the user information dialog showed: the nick in its frame and
    // the link speed once the answer came (empty when no dialog opened).
    struct UserInfoSeen {
        std::string nick;
        std::string linkSpeed;
    };
    // Runs `open`, which is to bring up the user information dialog, reads
    // it once the answer is in (or after giveUpMs) and closes it with OK.
    UserInfoSeen UserInfoFrom(const std::function<void()>& open, int giveUpMs = 5000);
    // A help instance for the window; HelpPanel() is the panel it shows.
    void OpenHelp();
    std::string HelpPanel() const;
    // Chooses the pop-up menu item on the record of that list, as a user would.
    void ChooseFromMenu(HWND page, ULONG listId, LONG key, ULONG item);
    // The nick is a friend, not ignored: Ignore, Unignore, Remove from
    // friends and Ping chosen from that record's menu act on the nick (the
    // server hears the ping), and each menu shows what applies then.
    void ExpectIgnoreAndPingFromMenu(HWND page, ULONG listId, LONG key, const std::string& nick);

    napstertest::NapsterTestServer server;
    int listenPort = 0;
    HWND help = NULLHANDLE;
};
