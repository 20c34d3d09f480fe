// Tests: the shared compact text of result records.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/SharedText.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks a text whose copies share one block of characters, from construction through copying,
// assigning and moving to use on several threads. Equal content cannot show sharing, so the tests
// compare the pointers that Text() returns: the same address means the same block. After an
// assignment they read the other copies again, because a write into a shared block would show up
// there.
TEST(SharedText, MadeFromEachKindOfSourceHoldsItsBytes)
{
    const struct {
        SharedText text;
        const char* expected;
    } cases[] = {
        {SharedText(), ""},
        {SharedText(static_cast<const char*>(nullptr)), ""},
        {SharedText(""), ""},
        {SharedText("bob"), "bob"},
        {SharedText(Estring("C:\\music\\a rather long name of a file.mp3")),
            "C:\\music\\a rather long name of a file.mp3"},
        {SharedText("abcdef", 3), "abc"},
        {SharedText("abc", 0), ""},
        {SharedText("abc", -1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_STREQ(c.text.Text(), c.expected);
        EXPECT_EQ(c.text.Length(), static_cast<int>(std::string(c.expected).size()));
        EXPECT_EQ(c.text.IsEmpty(), c.expected[0] == '\0');
        EXPECT_STREQ(Estring(c.text).Text(), c.expected);
    }
}

TEST(SharedText, CopiesShareTheBlockAndAssigningLeavesTheOthersAlone)
{
    SharedText first("ann");
    SharedText second(first);
    SharedText third;
    third = second;
    EXPECT_EQ(first.Text(), second.Text());
    EXPECT_EQ(first.Text(), third.Text());
    second = "bob";
    third = Estring("carol");
    EXPECT_STREQ(first.Text(), "ann");
    EXPECT_STREQ(second.Text(), "bob");
    EXPECT_STREQ(third.Text(), "carol");
    // Its own block, and its own bytes, assigned to itself.
    third = third;
    EXPECT_STREQ(third.Text(), "carol");
    // The source lies inside the block being replaced: from "carol", offset 1 and length 3 give
    // "aro". Letting go of the old block before copying would read freed bytes.
    third.Assign(third.Text() + 1, 3);
    EXPECT_STREQ(third.Text(), "aro");
    SharedText moved(std::move(first));
    EXPECT_STREQ(moved.Text(), "ann");
    EXPECT_TRUE(first.IsEmpty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
    second = std::move(moved);
    EXPECT_STREQ(second.Text(), "ann");
    second = "";
    EXPECT_TRUE(second.IsEmpty());
}

TEST(SharedText, AssignSharedTakesTheOtherBlockOnlyForTheSameBytes)
{
    // Only the first n bytes count, so "bobby" with 3 shares the block of "bob", while "Bob"
    // differs in case and gets its own.
    const SharedText nick("bob");
    const struct {
        const char* bytes;
        int n;
        bool shares;
    } cases[] = {{"bob", 3, true}, {"bobby", 3, true}, {"Bob", 3, false}, {"bo", 2, false}, {"bobx", 4, false},
        {"", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes, static_cast<size_t>(c.n)));
        SharedText text;
        text.AssignShared(c.bytes, c.n, nick);
        EXPECT_EQ(text.Text() == nick.Text(), c.shares);
        EXPECT_EQ(std::string(text.Text()), std::string(c.bytes, static_cast<size_t>(c.n)));
        EXPECT_EQ(nick.SameBytes(c.bytes, c.n), c.shares);
    }
    // Zero bytes match an empty text, although they did not match "bob" above.
    EXPECT_TRUE(SharedText().SameBytes("", 0));
}

// Copies made and dropped on several threads at once keep the count right
// (the sanitizer builds see a miscount as a leak or a double free).
TEST(SharedText, CopiesOnSeveralThreadsAtOnce)
{
    const SharedText shared("a text shared by every thread");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                // Each round takes the count up through the copy constructor and through
                // assignment, then down twice as both locals end.
                SharedText copy(shared);
                SharedText other;
                other = copy;
            }
        });
    }
    // The threads hold shared by reference, so they must all end before it does.
    for (auto& t : threads)
        t.join();
    EXPECT_STREQ(shared.Text(), "a text shared by every thread");
}

}  // namespace
