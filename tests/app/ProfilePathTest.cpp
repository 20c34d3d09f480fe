// Tests: where the profile, the key and the state files are kept.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/settings/PrfProfileStore.h"
#include "app/settings/ProfilePath.h"
#include "tests/app/ProfileTestDir.h"

namespace {

// Checks where the profile, the executable's directory and the state directory are found, and how
// the profile is created or moved. The tests build small directory trees inside the sandbox of
// ProfileTestDir, call the path functions with explicit directories or changed environment
// variables, and compare the resulting path, file contents or mode bits. Environment variables
// belong to the whole process, so the fixture saves HOME on top of what its base saves and puts it
// back afterwards. The mode helper gives 0 for a path it cannot stat, so a missing file fails a
// comparison with an expected mode.
mode_t Mode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ProfilePathTest : public ProfileTestDir {
protected:
    void SetUp() override
    {
        // The base goes first because it makes the sandbox that Path() builds on.
        ProfileTestDir::SetUp();
        const char* home = std::getenv("HOME");
        // Kept apart from the text, so that an unset HOME is later unset again and not left as an
        // empty string.
        hadHome = home != nullptr;
        if (home)
            oldHome = home;
    }

    void TearDown() override
    {
        // HOME is put back before the base removes the sandbox, since a test may have pointed it
        // in there.
        if (hadHome)
            setenv("HOME", oldHome.c_str(), 1);
        else
            unsetenv("HOME");
        ProfileTestDir::TearDown();
    }

private:
    bool hadHome = false;
    std::string oldHome;
};

TEST_F(ProfilePathTest, ConfigDirectoryFollowsXdgConfigHomeOrHome)
{
    setenv("HOME", Path("home").c_str(), 1);
    // The first two cases differ only in the trailing slash and must give the same path, so
    // joining may not double it. An empty value counts like an unset one and falls back to HOME.
    struct Case {
        const char* xdg;  // null: unset
        std::string expected;
    } cases[] = {
        {"/etc/xdg-test", "/etc/xdg-test/Quendrix/"},
        {"/etc/xdg-test/", "/etc/xdg-test/Quendrix/"},
        {"relative/dir", Path("home") + "/.config/Quendrix/"},  // relative values are ignored
        {"", Path("home") + "/.config/Quendrix/"},
        {nullptr, Path("home") + "/.config/Quendrix/"},
    };
    for (const Case& c : cases) {
        // setenv() needs a real string, so the null case has to go through unsetenv().
        if (c.xdg)
            setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_STREQ(ConfigDirectory().Text(), c.expected.c_str()) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST_F(ProfilePathTest, ProfileLivesBesideTheExecutableOfABuildTreeWhenThatCanBeWritten)
{
    // With the trailing slash in exe, file names can be appended to it directly.
    std::string exe = Path("bin", true);
    std::string config = Path("config/Quendrix", true);
    ASSERT_EQ(mkdir(exe.c_str(), 0755), 0);
    // This marker file makes the directory a build tree; the test of the installed program leaves
    // it out and gets the config directory instead.
    std::ofstream(exe + "CMakeCache.txt") << "\n";
    EXPECT_STREQ(ProfileFilePath(exe.c_str(), config.c_str()).Text(), (exe + "Quendrix.ini").c_str());
    // Without the trailing slash too.
    EXPECT_STREQ(ProfileFilePath(Path("bin").c_str(), config.c_str()).Text(), (exe + "Quendrix.ini").c_str());
}

TEST_F(ProfilePathTest, BuildTreeIsFoundFromTheProgramsOwnDirectoryOrAFewAbove)
{
    ASSERT_EQ(mkdir(Path("build").c_str(), 0755), 0);
    std::ofstream(Path("build/CMakeCache.txt")) << "\n";
    // The marker stays in build alone, two levels above tests/app.
    std::filesystem::create_directories(Path("build/tests/app"));
    std::filesystem::create_directories(Path("installed/usr/bin"));
    EXPECT_TRUE(IsBuildDirectory(Path("build").c_str()));
    // Found by going up: build/tests/app, then build/tests, then build, which holds
    // CMakeCache.txt.
    EXPECT_TRUE(IsBuildDirectory(Path("build/tests/app", true).c_str()));
    EXPECT_FALSE(IsBuildDirectory(Path("installed/usr/bin").c_str()));
    // Neither an empty nor a relative path counts as a build directory.
    EXPECT_FALSE(IsBuildDirectory(""));
    EXPECT_FALSE(IsBuildDirectory("relative/build"));
}

TEST_F(ProfilePathTest, InstalledProgramKeepsItsProfileInTheConfigDirectoryEvenWhereItCouldWrite)
{
    std::string exe = Path("local/bin", true);
    std::string config = Path("config/Quendrix", true);
    // Writable, but without CMakeCache.txt: being able to write there is not enough to keep the
    // profile beside the program.
    std::filesystem::create_directories(exe);
    EXPECT_STREQ(ProfileFilePath(exe.c_str(), config.c_str()).Text(), (config + "Quendrix.ini").c_str());
}

TEST_F(ProfilePathTest, ProfileBesideAnInstalledProgramMovesOnceToTheConfigDirectory)
{
    std::string exe = Path("local/bin", true);
    std::string config = Path("config/Quendrix", true);
    std::filesystem::create_directories(exe);
    // The temporary stream closes at the end of the statement, so the contents are on disk before
    // the move.
    std::ofstream(exe + "Quendrix.ini") << "[Quendrix]\nListenPort=6700\n";

    Estring movedFrom;
    // The config directory does not exist yet, so the move has to make it as well.
    ASSERT_TRUE(MoveProfileToConfigDirectory(exe.c_str(), config.c_str(), movedFrom));
    EXPECT_STREQ(movedFrom.Text(), (exe + "Quendrix.ini").c_str());
    // access() gives 0 for a file that exists; nonzero shows that the old file was moved and not
    // copied.
    EXPECT_NE(access((exe + "Quendrix.ini").c_str(), F_OK), 0);
    std::ifstream in(config + "Quendrix.ini");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
        "[Quendrix]\nListenPort=6700\n");

    // A second start finds nothing to move; a profile already in the config
    // directory is never replaced by an old one beside the program.
    Estring again;
    EXPECT_FALSE(MoveProfileToConfigDirectory(exe.c_str(), config.c_str(), again));
    std::ofstream(exe + "Quendrix.ini") << "old\n";
    EXPECT_FALSE(MoveProfileToConfigDirectory(exe.c_str(), config.c_str(), again));
    // Both refused calls got this string, and it is still empty: the source path is filled in by a
    // successful move.
    EXPECT_EQ(again.Length(), 0);
}

TEST_F(ProfilePathTest, ProfileOfABuildTreeStaysWhereItIs)
{
    std::string exe = Path("build", true);
    std::string config = Path("config/Quendrix", true);
    std::filesystem::create_directories(exe);
    std::ofstream(exe + "CMakeCache.txt") << "\n";
    std::ofstream(exe + "Quendrix.ini") << "[Quendrix]\n";
    Estring movedFrom;
    // The destination is free here, so it is the build tree marker that holds the profile back.
    EXPECT_FALSE(MoveProfileToConfigDirectory(exe.c_str(), config.c_str(), movedFrom));
    EXPECT_EQ(access((exe + "Quendrix.ini").c_str(), F_OK), 0);
}

TEST_F(ProfilePathTest, StateDirectoryFollowsXdgStateHomeOrHome)
{
    setenv("HOME", Path("home").c_str(), 1);
    const char* old = std::getenv("XDG_STATE_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_STATE_HOME", "/var/tmp/state-test", 1);
    EXPECT_STREQ(StateDirectory().Text(), "/var/tmp/state-test/Quendrix/");
    setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_STREQ(StateDirectory().Text(), (Path("home") + "/.local/state/Quendrix/").c_str());
    unsetenv("XDG_STATE_HOME");
    EXPECT_STREQ(StateDirectory().Text(), (Path("home") + "/.local/state/Quendrix/").c_str());
    // A copy with a profile of its own keeps its trace and log there.
    setenv(ConfigDirectoryVariable, Path("own").c_str(), 1);
    EXPECT_STREQ(StateDirectory().Text(), (Path("own") + "/").c_str());
    unsetenv(ConfigDirectoryVariable);
    if (old)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

TEST_F(ProfilePathTest, ProfileMovesToTheConfigDirectoryWhenTheExecutablesDirectoryIsMissing)
{
    std::string config = Path("config/Quendrix", true);
    // Two ways of having no directory: an empty name and an absolute path that does not exist.
    for (const char* exe : {"", "/nonexistent-quendrix-dir/"})
        EXPECT_STREQ(ProfileFilePath(exe, config.c_str()).Text(), (config + "Quendrix.ini").c_str()) << exe;
}

TEST_F(ProfilePathTest, ProfileMovesToTheConfigDirectoryWhenTheBuildTreeIsReadOnly)
{
    std::string config = Path("config/Quendrix", true);
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    std::string readOnly = Path("ro", true);
    ASSERT_EQ(mkdir(readOnly.c_str(), 0755), 0);
    std::ofstream(readOnly + "CMakeCache.txt") << "\n";  // a build tree that cannot be written
    // The write permission goes last, after the marker is in place. Mode 0555 still lets the
    // marker be found while new files are refused.
    ASSERT_EQ(chmod(readOnly.c_str(), 0555), 0);
    EXPECT_STREQ(ProfileFilePath(readOnly.c_str(), config.c_str()).Text(), (config + "Quendrix.ini").c_str());
}

TEST_F(ProfilePathTest, ExecutableDirectoryHoldsThisTestProgram)
{
    Estring dir = ExecutableDirectory();
    // An ASSERT, because the next line indexes Length() - 1.
    ASSERT_GT(dir.Length(), 0);
    EXPECT_EQ(dir[dir.Length() - 1], '/');
    // Ties the test to the program's file name: if the test binary is renamed, app_tests must
    // change here too.
    EXPECT_EQ(access((std::string(dir.Text()) + "app_tests").c_str(), X_OK), 0) << dir.Text();
}

TEST_F(ProfilePathTest, NewProfileIsOwnerOnlyInAnOwnerOnlyDirectory)
{
    std::string path = Path("config/Quendrix/Quendrix.ini");
    mode_t old = umask(0);
    bool created = CPrfProfileStore(path.c_str()).IsOpen();
    umask(old);
    ASSERT_TRUE(created);
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_GT(std::filesystem::file_size(path), 0u) << "a new profile is never an empty file";
    EXPECT_EQ(Mode(Path("config/Quendrix")), 0700u);
    EXPECT_EQ(Mode(Path("config")), 0700u);
}

TEST_F(ProfilePathTest, ExistingProfileIsLeftAsItIs)
{
    std::string path = Path("Quendrix.ini");
    {
        std::ofstream out(path);
        out << "[Quendrix]\nListenPort=1\n";
    }
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_TRUE(CPrfProfileStore(path.c_str()).IsOpen());
    EXPECT_EQ(Mode(path), 0640u);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
        "[Quendrix]\nListenPort=1\n");
}

}  // namespace
