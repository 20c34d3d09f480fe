// Tests: sealing and opening stored passwords.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/settings/PasswordCipher.h"
#include "tests/app/ProfileTestDir.h"

namespace {

// Checks how stored passwords are sealed with a key kept in a file, and how they are opened again.
// The fixture gives the tests a profile directory with a key path; sealing creates the key there
// on first use. The tests look at the result from outside as well, through the key file's bytes
// and permission bits. Texts that do not count as sealed are covered too, since opening hands them
// back unchanged.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing file gives 0, which fails the comparisons with 0600 and 0700; the mask strips the file
// type bits.
mode_t Mode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PasswordCipherMarkTest, OnlyLongPrefixedTextsCountAsSealed)
{
    struct Case {
        std::string text;
        bool sealed;
    } cases[] = {
        {"", false},
        {"secret", false},
        {"$sb1$", false},
        {"$sb1$abc", false},                      // a password someone could type
        {"$sb1$" + std::string(25, 'A'), false},  // 30 characters: still a possible password
        {"$sb1$" + std::string(26, 'A'), true},
        {"$sb2$" + std::string(60, 'A'), false},
        {"x$sb1$" + std::string(60, 'A'), false},
    };
    // The limit lies between the two cases around 30: 5 prefix characters plus 25 are refused,
    // plus 26, making 31, are accepted.
    for (const Case& c : cases)
        EXPECT_EQ(CPasswordCipher::IsSealed(c.text.c_str()), c.sealed) << c.text;
}

class PasswordCipherTest : public ProfileTestDir {};

TEST_F(PasswordCipherTest, FirstSealMakesAnOwnerOnlyKeyThatLaterRunsReuse)
{
    Estring sealed;
    {
        // This cipher is gone before the next one is built, so the later one can open the text
        // only with the key from the file.
        CPasswordCipher cipher(KeyPath().c_str());
        ASSERT_TRUE(cipher.Seal("pass word", sealed));
    }
    EXPECT_TRUE(CPasswordCipher::IsSealed(sealed.Text()));
    EXPECT_EQ(Mode(KeyPath()), 0600u);
    EXPECT_EQ(Mode(Path("config/Quendrix")), 0700u);
    const std::string key = FileBytes(KeyPath());
    EXPECT_EQ(key.size(), 32u);

    CPasswordCipher later(KeyPath().c_str());
    Estring password;
    ASSERT_TRUE(later.Open(sealed.Text(), password));
    EXPECT_STREQ(password.Text(), "pass word");
    Estring again;
    ASSERT_TRUE(later.Seal("other", again));
    // A second seal must leave the key alone, or texts sealed earlier could no longer be opened.
    EXPECT_EQ(FileBytes(KeyPath()), key);
}

TEST_F(PasswordCipherTest, KeyFileIsOwnerOnlyWhateverTheUmask)
{
    // With a umask of 0 the system removes no bits, so 0600 has to come from the code that creates
    // the file.
    mode_t old = umask(0);
    Estring sealed;
    CPasswordCipher cipher(KeyPath().c_str());
    bool ok = cipher.Seal("x", sealed);
    // Restored before the assertion, which would leave the test early; the umask belongs to the
    // whole process.
    umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Mode(KeyPath()), 0600u);
}

TEST_F(PasswordCipherTest, EachSealUsesAFreshNonce)
{
    CPasswordCipher cipher(KeyPath().c_str());
    Estring a, b, password;
    ASSERT_TRUE(cipher.Seal("same", a));
    ASSERT_TRUE(cipher.Seal("same", b));
    EXPECT_STRNE(a.Text(), b.Text());
    ASSERT_TRUE(cipher.Open(b.Text(), password));
    EXPECT_STREQ(password.Text(), "same");
}

TEST_F(PasswordCipherTest, SealedTextNeedsNoQuotingInAnAccountValue)
{
    CPasswordCipher cipher(KeyPath().c_str());
    Estring sealed;
    // The password holds a comma, quotes and a backslash itself, so any of them passed through
    // unsealed would be found below.
    ASSERT_TRUE(cipher.Seal("a,\"b\"\\c", sealed));
    std::string text = sealed.Text();
    EXPECT_EQ(text.find_first_of(",\"\\\n"), std::string::npos) << text;
}

TEST_F(PasswordCipherTest, AKeyFileOfTheWrongSizeIsRefusedAndNeverReplaced)
{
    ASSERT_TRUE(MakeDirs());
    {
        // The inner block closes the file, so its five bytes are on disk before the cipher looks.
        std::ofstream out(KeyPath(), std::ios::binary);
        out << "short";
    }
    CPasswordCipher cipher(KeyPath().c_str());
    Estring sealed;
    EXPECT_FALSE(cipher.Seal("secret", sealed));
    // A failed seal leaves the output empty, so the plain password does not end up in it.
    EXPECT_STREQ(sealed.Text(), "");
    EXPECT_EQ(FileBytes(KeyPath()), "short");
}

TEST_F(PasswordCipherTest, PlainTextsAreTakenAsOlderPasswords)
{
    CPasswordCipher cipher(KeyPath().c_str());
    Estring password;
    // Too short to count as sealed, so it opens successfully as itself.
    EXPECT_TRUE(cipher.Open("$sb1$abc", password));
    EXPECT_STREQ(password.Text(), "$sb1$abc");
    EXPECT_TRUE(cipher.Open("", password));
    // The output held the previous text; an empty input has to clear it.
    EXPECT_STREQ(password.Text(), "");
}

}  // namespace

namespace {

// Why a sealed password cannot be opened, as the user is told it.
TEST_F(PasswordCipherTest, TheKeyFilesStateIsToldInWords)
{
    ASSERT_TRUE(MakeDirs());
    Estring sealed;
    {
        CPasswordCipher first(KeyPath().c_str());
        ASSERT_TRUE(first.Seal("secret", sealed));
    }
    struct Case {
        const char* state;
        std::function<void()> make;
        const char* told;
    };
    const Case cases[] = {
        {"missing", [&] { std::filesystem::remove(KeyPath()); }, "is missing"},
        {"cut short", [&] { std::ofstream(KeyPath(), std::ios::binary) << "short"; }, "cannot be read or is damaged"},
        {"another key", [&] { std::ofstream(KeyPath(), std::ios::binary) << std::string(32, 'k'); },
            "is not the one the passwords were sealed with"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.make();
        CPasswordCipher cipher(KeyPath().c_str());
        Estring password;
        EXPECT_FALSE(cipher.Open(sealed.Text(), password));
        std::string told = cipher.KeyProblem().Text();
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_NE(told.find(KeyPath()), std::string::npos) << told;
    }
}

}  // namespace
