// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Headless chat tests: the GUI set up once, event pumping with bounded
// waits, a bare session for the other user, and a fixture with the test
// server, one main window logged in as "ann" and a temp directory.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ProfileTestDir.h"
#include "app/mainwindow/QuendrixMainDlg.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterMessageReceiver.h"
#include "protocol/NapsterServer.h"
#include "tests/support/GuiEvents.h"
#include "tests/testserver/NapsterTestServer.h"

namespace chattest {

// The application object (once per process), the resources, automatic
// message boxes and pop-up menus.
void EnsureGui();

// Runs fn on a worker thread while the GUI keeps running; false when it
// did not end within timeoutMs (it is then waited for anyway).
bool RunAside(const std::function<void()>& fn, int timeoutMs = 10000);

// The waits a test can afford.
CNapsterSettings TestSessionSettings(const napstertest::NapsterTestServer& server);

// Another user, without a window: a session that records what it gets.
class CPeer : public CNapsterMessageReceiver {
    // Before the session, so that they outlive it: its end waits for its
    // reader threads, which may still be handing a message over.
    std::mutex lock;
    std::vector<CNapsterMessage> received;

public:
    CPeer(const napstertest::NapsterTestServer& server, const char* nick, int8_t linkSpeed = 0);
    ~CPeer() override;

    bool Login();
    void Logout() { session.Disconnect(); }
    void NapsterMessage(const CNapsterMessage& message) override;
    std::vector<CNapsterMessage> Received(uint16_t type);

    CNapsterServer session;
    std::string nick;
    const napstertest::NapsterTestServer& server;
};

// The lines of an MLE, without the empty one after the last line feed.
std::vector<std::string> Lines(HWND mle);
std::string Text(HWND hwnd);
// The control that has the focus inside the top-level window of hwnd (the
// offscreen platform keeps one application focus for all windows).
HWND FocusIn(HWND hwnd);
// Types the text into an entry field key by key, then presses Enter.
void Type(HWND entry, const char* text, bool enter = true);
void PressKey(HWND control, int qtKey);

// Where screenshots go: "screenshots" beside the test program.
std::string ScreenshotPath(const char* name);

class ChatFixture : public ProfileTestDir {
protected:
    void SetUp() override;
    void TearDown() override;

    // A main window with a profile in the temp directory (kept across
    // MakeMain calls, so a second window sees what the first saved).
    void MakeMain();
    void DestroyMain();
    bool LoginMain(const char* nick = "ann");
    // Logs the peer in on a thread of its own while the window keeps running.
    bool LoginPeer(CPeer& peer);
    // The payloads of the messages of a type ann sent, as the server received them.
    std::vector<std::string> FromAnn(int type);
    // The private chat window with nick once it opens; null when none does.
    PMChatWindow* WaitForWindow(const char* nick);

    napstertest::NapsterTestServer server;
    std::unique_ptr<CQuendrixMainDlg> main;
};

}  // namespace chattest
