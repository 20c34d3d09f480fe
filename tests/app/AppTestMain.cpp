// The app tests run headless with the one application object of the
// process and the program's resources, as the program itself does.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/resources/Resources.h"
#include "foundation/CodePage.h"
#include "toolkit/PMInit.h"

int main(int argc, char** argv)
{
    // Headless, on a screen of a real monitor's size (Qt's default for it
    // is smaller than the program's windows).
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::strcmp(platform, "offscreen") == 0)
        setenv("QT_QPA_PLATFORM", (std::string("offscreen:configfile=") + QUENDRIX_TEST_SCREEN).c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BuildCodePageTables();
    PMInit init;
    RegisterQuendrixResources();
    return RUN_ALL_TESTS();
}
