// The queue of replies between the reader thread and the waiting request.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "protocol/NapsterMessageQueue.h"

namespace {

std::string PayloadOf(int i)
{
    // Empty, short, and now and then long enough to need a heap block.
    if (i % 7 == 0)
        return "";
    return "bob \"file " + std::to_string(i) + "\"" + std::string(static_cast<size_t>(i % 5 == 0 ? 300 : 0), 'x');
}

TEST(MessageQueue, TakesWhatWasAppendedInOrderWithTypeAndCodePage)
{
    CNapsterMessageQueue queue;
    CNapsterMessage out;
    EXPECT_FALSE(queue.TakeFirst(out));
    queue.Append(CNapsterMessage(MsgUserFile, "one"));
    CNapsterMessage utf8(MsgFound, "two");
    utf8.utf8 = true;
    queue.AppendQuietly(utf8);
    EXPECT_EQ(queue.Count(), 2);
    ASSERT_TRUE(queue.TakeFirst(out));
    EXPECT_EQ(out.type, MsgUserFile);
    EXPECT_STREQ(out.payload.Text(), "one");
    EXPECT_FALSE(out.utf8);
    // Appended while the request works through what it took.
    queue.Append(CNapsterMessage(MsgUserDone, ""));
    EXPECT_EQ(queue.Count(), 2);
    ASSERT_TRUE(queue.TakeFirst(out));
    EXPECT_EQ(out.type, MsgFound);
    EXPECT_STREQ(out.payload.Text(), "two");
    EXPECT_EQ(out.payload.Length(), 3);
    EXPECT_TRUE(out.utf8);
    ASSERT_TRUE(queue.TakeFirst(out));
    EXPECT_EQ(out.type, MsgUserDone);
    EXPECT_STREQ(out.payload.Text(), "");
    EXPECT_FALSE(queue.TakeFirst(out));
    queue.Append(CNapsterMessage(MsgUserFile, "dropped"));
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_FALSE(queue.TakeFirst(out));
}

// A browse's worth from another thread, taken while it still arrives.
TEST(MessageQueue, ManyMessagesFromAnotherThreadArriveWhole)
{
    constexpr int Messages = 30000;
    CNapsterMessageQueue queue;
    std::thread reader([&queue] {
        for (int i = 0; i < Messages; ++i) {
            CNapsterMessage m(static_cast<uint16_t>(i % 1000), PayloadOf(i).c_str());
            m.utf8 = i % 3 == 0;
            if (i % 256 == 0)
                queue.Append(m);
            else
                queue.AppendQuietly(m);
        }
        queue.Wake();
    });
    CNapsterMessage out;
    int taken = 0;
    int wrong = -1;  // the first message that came out otherwise
    while (taken < Messages) {
        if (!queue.TakeFirst(out)) {
            queue.WaitForArrival(100);
            continue;
        }
        bool same = out.type == taken % 1000 && out.utf8 == (taken % 3 == 0)
                    && std::string(out.payload.Text()) == PayloadOf(taken)
                    && out.payload.Length() == static_cast<int>(PayloadOf(taken).size());
        if (!same && wrong < 0)
            wrong = taken;
        ++taken;
    }
    reader.join();
    EXPECT_EQ(wrong, -1);
    EXPECT_FALSE(queue.TakeFirst(out));
}

}  // namespace
