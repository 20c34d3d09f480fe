// Where the trace and the upload log are written.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "protocol/StateFiles.h"
#include "tests/support/TempDirectory.h"

namespace {

// Checks which path StateFilePath gives for a file: the current directory when no state directory
// is set or the file is already there, and the state directory otherwise. The fixture gives each
// test a temporary tree with an empty current directory, and puts the process-wide settings back
// afterwards.
class StateFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Made the current directory, so that the one before is gone back to.
        sandbox.emplace("quendrix-state");
        ASSERT_TRUE(sandbox->Enter());
        root = sandbox->Root();
        std::filesystem::create_directories(root / "work");
        std::filesystem::current_path(root / "work");
    }

    void TearDown() override
    {
        SetStateDirectory("");
        // Destroying the sandbox goes back to the previous directory first and then removes the
        // tree.
        sandbox.reset();
    }

    std::optional<testsupport::TempDirectory> sandbox;
    std::filesystem::path root;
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
    // The temporary stream closes at the end of this statement, so the file exists before its path
    // is asked for.
    std::ofstream("Ostravel.log") << "old log\n";
    // This directory ends in a slash, and the path expected below has no second one.
    std::string state = (root / "state/Quendrix/").string();
    SetStateDirectory(state.c_str());
    EXPECT_STREQ(StateFilePath("Ostravel.log").Text(), "Ostravel.log");
    EXPECT_EQ(StateFilePath("ostravel.trace").Text(), state + "ostravel.trace");
}

}  // namespace
