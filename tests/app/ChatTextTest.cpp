// Chat lines that read well: the time before them, Tab completion of nicks
// and the chat's log file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ProfileTestDir.h"
#include "app/chat/ChatText.h"

namespace {

std::tm At(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

}  // namespace

TEST(ChatText, TheTimeHasHoursAndMinutesOfTwoDigits)
{
    EXPECT_STREQ(ChatTimePrefix(At(2026, 12, 25, 9, 5)).Text(), "09:05 ");
    EXPECT_STREQ(ChatTimePrefix(At(2026, 12, 25, 23, 59)).Text(), "23:59 ");
}

TEST(ChatText, TabCompletesTheNickBeingTyped)
{
    const std::vector<Estring> nicks = {"Annabel", "anne", "bob", "Carla"};
    const struct {
        const char* typed;
        const char* completed;  // nullptr: nothing to complete
    } cases[] = {
        {"bo", "bob: "},               // at the start of the line: addressed
        {"hello ca", "hello Carla "},  // within the line, in the nick's own case
        {"an", "Ann"},                 // two match: their common beginning, no more
        {"Ann", nullptr},              // already as far as the two agree
        {"Annab", "Annabel: "},
        {"anne", "anne: "},  // a whole nick is still addressed
        {"hi zed", nullptr},
        {"hi ", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Estring out;
        bool done = CompleteNick(c.typed, nicks, out);
        EXPECT_EQ(done, c.completed != nullptr);
        if (c.completed) {
            EXPECT_STREQ(out.Text(), c.completed);
        }
    }
}

TEST(ChatText, LogFileNamesStayInTheirDirectory)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"bob", "bob.log"},
        {"#jazz", "#jazz.log"},
        {"../../etc/passwd", "_.._.._etc_passwd.log"},
        {".hidden", "_.hidden.log"},
        {"a b/c", "a_b_c.log"},
        {"", "_.log"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ChatLogFileName(c.name).Text(), c.file) << c.name;
}

class ChatLogTest : public ProfileTestDir {};

TEST_F(ChatLogTest, LinesAreAppendedWithTheirDateToAPrivateFile)
{
    const std::string dir = Path("logs");  // made on the first line
    Estring error;
    ASSERT_TRUE(AppendChatLog(dir.c_str(), "bob", "bob> hi", At(2026, 12, 25, 9, 5), error)) << error.Text();
    ASSERT_TRUE(AppendChatLog(dir.c_str(), "bob", "ann> hello", At(2026, 12, 25, 9, 6), error)) << error.Text();
    std::ifstream in(dir + "/bob.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[2026-12-25 09:05] bob> hi\n[2026-12-25 09:06] ann> hello\n");
    struct stat st {};
    ASSERT_EQ(stat((dir + "/bob.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a chat log is its owner's alone";

    EXPECT_FALSE(AppendChatLog("", "bob", "x", At(2026, 1, 1, 0, 0), error));
    std::ofstream(Path("afile")) << "x";
    EXPECT_FALSE(AppendChatLog(Path("afile").c_str(), "bob", "x", At(2026, 1, 1, 0, 0), error));
    EXPECT_GT(error.Length(), 0);
}
