// Two copies on one machine: QUENDRIX_CONFIG_DIR names where one copy keeps
// its profile and key file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/settings/ProfilePath.h"
#include "app/settings/SecretKeyFile.h"

namespace {

class ConfigDirVariable : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv(ConfigDirectoryVariable);
        hadOld = old != nullptr;
        if (old)
            oldValue = old;
    }
    void TearDown() override
    {
        if (hadOld)
            setenv(ConfigDirectoryVariable, oldValue.c_str(), 1);
        else
            unsetenv(ConfigDirectoryVariable);
    }
    bool hadOld = false;
    std::string oldValue;
};

TEST_F(ConfigDirVariable, NamesTheProfileAndKeyDirectory)
{
    setenv(ConfigDirectoryVariable, "/tmp/quendrix-copy-two", 1);
    EXPECT_STREQ("/tmp/quendrix-copy-two/", ConfigDirectory().Text());
    // Not beside the executable, even when that directory can be written.
    EXPECT_STREQ("/tmp/quendrix-copy-two/Quendrix.ini", ProfileFilePath().Text());
    EXPECT_STREQ("/tmp/quendrix-copy-two/Quendrix.key", SecretKeyFilePath().Text());
}

TEST_F(ConfigDirVariable, RelativeOrEmptyValueIsIgnored)
{
    unsetenv(ConfigDirectoryVariable);
    const Estring usual = ConfigDirectory();
    for (const char* value : {"relative/dir", ""}) {
        setenv(ConfigDirectoryVariable, value, 1);
        EXPECT_STREQ(usual.Text(), ConfigDirectory().Text()) << value;
    }
}

}  // namespace
