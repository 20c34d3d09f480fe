// One copy of the program per profile: the lock in the profile's directory.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProfileTestDir.h"
#include "app/settings/ProfileLock.h"

namespace {

class ProfileLockTest : public ProfileTestDir {};

TEST_F(ProfileLockTest, ASecondCopyIsRefusedAndTheFirstCopysProcessIsNamed)
{
    std::string dir = Path("profile", true);
    CProfileLock first;
    ASSERT_TRUE(first.Take(dir.c_str()));
    CProfileLock second;
    EXPECT_FALSE(second.Take(dir.c_str()));
    EXPECT_EQ(second.Why(), CProfileLock::Failure::HeldByAnother);
    EXPECT_EQ(second.HolderPid(), static_cast<long>(getpid()));

    // Another profile is another lock.
    CProfileLock other;
    EXPECT_TRUE(other.Take(Path("other/").c_str())) << "the directory is made when missing";
}

TEST_F(ProfileLockTest, TheLockEndsWithItsCopyAlsoWhenThatCopyIsKilled)
{
    std::string dir = Path("profile", true);
    {
        CProfileLock quit;
        ASSERT_TRUE(quit.Take(dir.c_str()));
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CProfileLock held;
        char ok = held.Take(dir.c_str()) ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    CProfileLock meanwhile;
    EXPECT_FALSE(meanwhile.Take(dir.c_str()));
    EXPECT_EQ(meanwhile.HolderPid(), static_cast<long>(child));

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    CProfileLock after;
    EXPECT_TRUE(after.Take(dir.c_str())) << "a killed copy leaves no stale lock";
}

TEST(ProfileDirectoryOf, IsTheDirectoryOfTheProfileFile)
{
    EXPECT_STREQ(ProfileDirectoryOf("/a/b/Quendrix.ini").Text(), "/a/b/");
    EXPECT_STREQ(ProfileDirectoryOf("Quendrix.ini").Text(), "./");
}

}  // namespace
