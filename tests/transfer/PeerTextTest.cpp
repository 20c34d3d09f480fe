// Sizes read from a peer's size reply, where the file's bytes follow the digits.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "transfer/PeerText.h"

namespace {

TEST(AnnouncedSize, EndsWhereTheExpectedSizeEnds)
{
    const struct {
        const char* reply;
        int64_t expected;  // from the search result; 0 unknown
        bool ok;
        int64_t size;
        int digits;
    } cases[] = {
        {"20000", 20000, true, 20000, 5},
        {"20000ID3", 20000, true, 20000, 5},
        {"200007abc", 20000, true, 20000, 5},                // data start with a digit
        {"20000012345678901234567", 20000, true, 20000, 5},  // longer than 64 bits as a whole
        {"3000xyz", 20000, true, 3000, 4},                   // another size: taken as sent
        {"2000", 20000, true, 2000, 4},                      // shorter than expected
        {"200007abc", 0, true, 200007, 6},                   // nothing to go by
        {"INVALID REQUEST", 20000, false, 0, 0},
        {"99999999999999999999", 20000, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        int64_t size = -1;
        int digits = -1;
        ASSERT_EQ(AnnouncedSize(c.reply, static_cast<int>(std::strlen(c.reply)), c.expected, &size, &digits), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(digits, c.digits);
    }
}

}  // namespace
