// The app tests run headless with the one application object of the
// process and the program's resources, as the program itself does.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/resources/Resources.h"
#include "foundation/CodePage.h"
#include "toolkit/PMInit.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BuildCodePageTables();
    PMInit init;
    RegisterQuendrixResources();
    return RUN_ALL_TESTS();
}
