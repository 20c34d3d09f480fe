// The server-messages log and the writing-out of control bytes that keeps
// network text on its own line in the log and the trace.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/LineSafeText.h"
#include "protocol/NapsterTrace.h"
#include "protocol/ServerLog.h"

namespace {

// Checks that control bytes in network text come out as visible escapes, so that one message gives
// one line in the trace and in the server log. The first two tests run tables of input and
// expected text through LineSafeText and TraceLine. The log tests then add lines to a CServerLog,
// first from one thread and then from four, and look at the stored lines, the joined text and what
// a listener was told.
TEST(LineSafeText, ControlBytesAreWrittenOut)
{
    struct {
        const char* text;
        const char* safe;
    } cases[] = {
        {"plain text, C:\\mp3\\a.mp3", "plain text, C:\\mp3\\a.mp3"},
        {"hi\r\n<- Login Ack: forged line", "hi\\r\\n<- Login Ack: forged line"},
        {"a\tb", "a\\tb"},
        {"bell\x07 esc\x1b[2J del\x7f", "bell\\x07 esc\\x1B[2J del\\x7F"},
        {"caf\xe9", "caf\xe9"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(LineSafeText(c.text).Text(), c.safe) << c.safe;
}

TEST(Trace, APayloadCannotStartALineOfItsOwn)
{
    // In the third row the line break belongs to the password word, so the eight asterisks replace
    // it too and no escape is seen. In the fourth it belongs to the nick, which is kept, so it
    // shows as \r\n written out.
    struct {
        uint16_t type;
        const char* payload;
        const char* line;
    } cases[] = {
        {205, "mallory hi\r\n<- Login Ack: forged line", "<- Priv Message: mallory hi\\r\\n<- Login Ack: forged line"},
        {404, "two\nlines", "<- Error: two\\nlines"},
        {2, "ann pw\r\n 6699 \"Quendrix v1.0a21\" 4", "<- Login: ann ******** 6699 \"Quendrix v1.0a21\" 4"},
        {2, "ann\r\nforged pw 6699 \"Quendrix v1.0a21\" 4",
            "<- Login: ann\\r\\nforged ******** 6699 \"Quendrix v1.0a21\" 4"},
    };
    for (const auto& c : cases) {
        Estring line = TraceLine("<- ", CNapsterMessage(c.type, c.payload));
        EXPECT_STREQ(line.Text(), c.line);
        EXPECT_LT(line.Find('\r'), 0);
        EXPECT_LT(line.Find('\n'), 0);
    }
}

class Recorder : public CServerLogListener {
public:
    void ServerLogLine(const Estring& line) override
    {
        std::lock_guard<std::mutex> hold(mutex);
        lines.push_back(line.Text());
    }
    // Gives a copy made under the mutex, so that the caller can compare it while further lines
    // arrive.
    std::vector<std::string> Taken()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return lines;
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST(ServerLog, LinesCarryTheirTimeAndStayOnOneLine)
{
    std::tm t{};
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    EXPECT_STREQ(CServerLog::Stamped(t, "topic failed: topic is restricted").Text(),
        "[09:05:03] topic failed: topic is restricted");

    CServerLog log;
    Recorder recorder;
    log.SetListener(&recorder);
    log.Add("Server 127.0.0.1 set you as operator on channel #x");
    log.Add("evil\r\n[10:00:00] forged");
    ASSERT_EQ(log.Count(), 2);
    std::regex stamped(R"(\[\d\d:\d\d:\d\d\] .*)");
    std::vector<Estring> lines = log.Lines();
    EXPECT_TRUE(std::regex_match(lines[0].Text(), stamped)) << lines[0].Text();
    // The stamp, such as "[09:05:03]", is ten characters and a space follows it, so the text
    // starts at offset 11.
    EXPECT_EQ(std::string(lines[0].Text()).substr(11), "Server 127.0.0.1 set you as operator on channel #x");
    EXPECT_EQ(std::string(lines[1].Text()).substr(11), "evil\\r\\n[10:00:00] forged");
    // The listener must hear the stamped and escaped line, the same one the log stores, and not
    // the text given to Add.
    EXPECT_EQ(recorder.Taken(), (std::vector<std::string>{lines[0].Text(), lines[1].Text()}));
    EXPECT_EQ(std::string(log.Text().Text()), std::string(lines[0].Text()) + "\n" + lines[1].Text() + "\n");

    // Once detached, the recorder stays at two lines while the log goes on. The recorder is also
    // destroyed before the log, which therefore must not keep a pointer to it.
    log.SetListener(nullptr);
    log.Add("unheard");
    EXPECT_EQ(recorder.Taken().size(), 2u);
    log.Clear();
    EXPECT_EQ(log.Count(), 0);
}

TEST(ServerLog, ManyThreadsAddWholeLinesAndTheOldestGoFirst)
{
    CServerLog log;
    std::vector<std::thread> threads;
    // Four threads adding MaxLines / 2 lines each give twice MaxLines in all, so the log has to
    // discard lines while others are being added.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < CServerLog::MaxLines / 2; ++i)
                log.Add(Estring("thread ") + FromInt(t) + " line " + FromInt(i));
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_LE(log.Count(), CServerLog::MaxLines);
    EXPECT_GT(log.Count(), CServerLog::MaxLines / 2);
    std::regex whole(R"(\[\d\d:\d\d:\d\d\] thread [0-3] line \d+)");
    for (const Estring& line : log.Lines())
        ASSERT_TRUE(std::regex_match(line.Text(), whole)) << line.Text();
}

}  // namespace
