// Tests: the plain-text settings file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/TextSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDirectory.h"

namespace {

TEST(TextSettingsTest, Lookups)
{
    testsupport::TempDirectory dir{"quendrix-files"};
    dir.Write("Ostravel.ini",
        "# settings\n"
        "Other=1\n"
        "  linkspeed   =   7   ; the modem\n"
        "LinkSpeed=9\n"
        "Empty=\n"
        "NoEquals\n"
        "Later\n"
        "Later = 5\n"
        "Path = C:\\mp3 dir ;x\n"
        "tab\t= t\n"
            + std::string(120, 'k') + "=long\n");
    std::string file = dir.File("Ostravel.ini");
    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"LinkSpeed", "7"},  // the first matching line wins
        {"OTHER", "1"},
        {"Empty", ""},
        {"NoEquals", ""},
        {"Later", "5"},  // a line without "=" keeps its line feed in the key
        {"Path", "C:\\mp3 dir"},
        {"tab\t", "t"},  // only the blank is white space here
        {"Missing", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ReadTextSetting(c.key, file.c_str()).Text(), c.expected) << c.key;
    EXPECT_STREQ(ReadTextSetting("LinkSpeed", dir.File("none.ini").c_str()).Text(), "");
}

}  // namespace
