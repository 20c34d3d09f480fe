// Where the trace and the upload log are written.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "protocol/StateFiles.h"
#include "tests/support/TempDirectory.h"

namespace {

class StateFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = testsupport::MakeTempDirectory("quendrix-state");
        ASSERT_FALSE(root.empty());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        std::filesystem::create_directories(root / "work");
        ASSERT_EQ(chdir((root / "work").c_str()), 0);
    }

    void TearDown() override
    {
        SetStateDirectory("");
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
        testsupport::RemoveTempDirectory(root);
    }

    std::filesystem::path root;
    std::string oldCwd;
};

TEST_F(StateFilesTest, WithoutAStateDirectoryFilesStayInTheCurrentDirectory)
{
    EXPECT_STREQ(StateFilePath("ostravel.trace").Text(), "ostravel.trace");
}

TEST_F(StateFilesTest, NewFilesGoToTheStateDirectoryWhichIsMade)
{
    std::string state = (root / "state/Quendrix").string();
    SetStateDirectory(state.c_str());
    EXPECT_EQ(StateFilePath("Ostravel.log").Text(), state + "/Ostravel.log");
    EXPECT_TRUE(std::filesystem::is_directory(state));
}

TEST_F(StateFilesTest, AFileAlreadyInTheCurrentDirectoryStaysThere)
{
    std::ofstream("Ostravel.log") << "old log\n";
    std::string state = (root / "state/Quendrix/").string();
    SetStateDirectory(state.c_str());
    EXPECT_STREQ(StateFilePath("Ostravel.log").Text(), "Ostravel.log");
    EXPECT_EQ(StateFilePath("ostravel.trace").Text(), state + "ostravel.trace");
}

}  // namespace
