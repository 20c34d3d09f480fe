// The profile as a file on disk that users edit by hand: values stand as
// written, both ways, and files written with the old INI rules still load
// unchanged.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDirectory.h"
#include "toolkit/PMProfile.h"

namespace {

// Puts profile files on disk, once as raw text and once through QSettings, opens them with the Prf
// calls and checks that the values survive both loading and rewriting. The fixture holds one path
// in a temporary directory; some helpers handle the file's bytes directly, the others read through
// an open profile. Both tests read, write one key to force a rewrite, and read again, so the old
// form and the new form of a file are held to the same expected values.
class ProfileFile : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with an
        // empty directory path.
        ASSERT_FALSE(scratch.Root().empty());
        dir = scratch.Root().string();
        path = dir + "/Quendrix.ini";
    }

    void WriteText(const std::string& text)
    {
        // Binary mode keeps the mixed line ends as given. The stream closes when the function
        // returns, so the text is in the file before a profile is opened on it.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string FileText() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string Text(HINI ini, const char* app, const char* key)
    {
        ULONG size = 0;
        // The marker keeps a key that is absent apart from one with an empty value.
        if (!PrfQueryProfileSize(ini, app, key, &size))
            return "<missing>";
        // The size is asked for first, and one byte is added so that a terminating NUL fits in any
        // case.
        std::vector<char> buffer(size + 1);
        PrfQueryProfileString(ini, app, key, "", buffer.data(), ULONG(buffer.size()));
        return buffer.data();
    }
    static std::string Bytes(HINI ini, const char* app, const char* key)
    {
        char buffer[64];
        ULONG size = sizeof buffer;
        if (!PrfQueryProfileData(ini, app, key, buffer, &size))
            return "<missing>";
        // One trailing NUL is dropped, except from values of 4 or 36 bytes, the sizes of the two
        // binary values tested here. The four port bytes end in zeros and so come back whole. The
        // size check comes first, so an empty value never leads to index -1.
        return std::string(buffer, size - (size > 0 && buffer[size - 1] == '\0' && size != 4 && size != 36 ? 1 : 0));
    }

    testsupport::TempDirectory scratch{"quendrix-profile"};
    std::string dir;
    std::string path;
};

struct TextCase {
    const char* app;
    const char* key;
    const char* value;
};

}  // namespace

// Lines a user types: commas, semicolons and backslashes are plain text.
TEST_F(ProfileFile, HandTypedValuesAreReadAsWrittenAndWrittenBackUnchanged)
{
    const TextCase cases[] = {
        {"Accounts", "Napster", "127.0.0.1:8875,ann,secret"},
        {"Quendrix", "ShareDirectory", "/tmp/a;/tmp/b"},
        {"Quendrix", "DownloadDirectory", "C:\\tmp\\new\\dl"},
        {"Quendrix", "FriendList", "ann \"bob\" carl"},
        {"Quendrix", "Odd", "#not a comment; = still the value \\\\ \\x41"},
    };
    // The first pass has no marker comment at the top and the second has one; both must give the
    // same values.
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "a file written by this program" : "a file of the old kind");
        std::string text =
            marked ? "; Quendrix profile: every value stands as written, up to the end of its line\n" : "";
        // The text mixes both kinds of line end and puts blanks around one value: "FriendList =
        // ann "bob" carl " has to load without the outer blanks but with its inner quotes.
        text +=
            "[Accounts]\r\nNapster=127.0.0.1:8875,ann,secret\r\n\n[Quendrix]\n"
            "ShareDirectory=/tmp/a;/tmp/b\nDownloadDirectory=C:\\tmp\\new\\dl\n"
            "FriendList = ann \"bob\" carl \n; a comment line\nOdd=#not a comment; = still the value \\\\ \\x41\n";
        WriteText(text);
        HINI ini = PrfOpenProfile(1, path.c_str());
        ASSERT_NE(ini, NULLHANDLE);
        for (const TextCase& c : cases)
            EXPECT_EQ(Text(ini, c.app, c.key), c.value) << c.key;
        // Any write rewrites the whole file.
        EXPECT_TRUE(PrfWriteProfileString(ini, "Quendrix", "RecurseSubdirs", "1"));
        ASSERT_TRUE(PrfCloseProfile(ini));

        std::string written = FileText();
        // Each pattern ends in a plain newline, so it matches only if nothing follows the value.
        // The first line came in with a carriage return and has to be written without it.
        for (const char* line : {"Napster=127.0.0.1:8875,ann,secret\n", "ShareDirectory=/tmp/a;/tmp/b\n",
                 "DownloadDirectory=C:\\tmp\\new\\dl\n", "FriendList=ann \"bob\" carl\n"})
            EXPECT_NE(written.find(line), std::string::npos) << line << " not in:\n" << written;
        ini = PrfOpenProfile(1, path.c_str());
        for (const TextCase& c : cases)
            EXPECT_EQ(Text(ini, c.app, c.key), c.value) << "after the rewrite: " << c.key;
        PrfCloseProfile(ini);
    }
}

// What the program wrote before, through QSettings' own INI rules, loads
// as it was written: escaped backslashes, quoted texts, names with spaces
// and "/", binary values (of every byte), "@" texts.
TEST_F(ProfileFile, FilesWrittenWithTheOldRulesLoadUnchanged)
{
    std::string allBytes;
    // The bytes spread over the whole range: i = 0 gives 44, i = 1 gives 7, i = 3 gives 21 + 44 =
    // 65, and i = 33 gives 275, which wraps to 19 in a char.
    for (int i = 0; i < 36; ++i)
        allBytes.push_back(char(i * 7 + (i % 3 == 0 ? 0x2C : 0)));
    // The length is given because the zero bytes would otherwise end the string. Read as a
    // little-endian integer, the four bytes are 0x1A2B, or 6699.
    const std::string port("\x2b\x1a\0\0", 4);
    const TextCase texts[] = {
        {"Quendrix", "DownloadDirectory", "C:\\MP3"},
        {"Quendrix", "ShareDirectory", "D:\\Music;E:\\More"},
        {"Quendrix", "FriendList", "ann bob"},
        {"Accounts", "home", "127.0.0.1:8888,ann,sb1:q0Lx+/=="},
        {"Accounts", "my acct", "host:8875,\"quoted, nick\",pw"},
        {"Accounts", "home/work", "server:8875,bob,x"},
        {"Accounts", "at", "@home"},
        {"Accounts", "tab", "a\tb \\ \"c\""},
        {"Accounts", "caf\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    {
        // Names as the program gave them to QSettings: "/" and "\" escaped.
        QSettings old(QString::fromStdString(path), QSettings::IniFormat);
        // QSettings takes "/" as a group separator, so only the one between section and key may
        // stay: "home/work" is stored under "Accounts/home%2Fwork".
        for (const TextCase& c : texts)
            old.setValue(QString(c.app) + "/" + QString::fromUtf8(c.key).replace("/", "%2F"),
                QString::fromUtf8(c.value));
        old.setValue("Quendrix/ListenPort", QByteArray(port.data(), 4));
        old.setValue("Quendrix/WindowPos", QByteArray(allBytes.data(), 36));
        // The file must be complete before the profile opens it; the closing brace then ends the
        // QSettings object, so it cannot write later over the new contents.
        old.sync();
    }
    // The write at the end of round 0 makes the program save the file in its own form, and round 1
    // reads that.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as the old rules wrote it" : "after this program rewrote it");
        HINI ini = PrfOpenProfile(1, path.c_str());
        ASSERT_NE(ini, NULLHANDLE);
        for (const TextCase& c : texts)
            EXPECT_EQ(Text(ini, c.app, c.key), c.value) << c.key << " in:\n" << FileText();
        EXPECT_EQ(Bytes(ini, "Quendrix", "ListenPort"), port);
        EXPECT_EQ(Bytes(ini, "Quendrix", "WindowPos"), allBytes);
        EXPECT_TRUE(PrfWriteProfileString(ini, "Quendrix", "Touched", "yes"));
        PrfCloseProfile(ini);
    }
    std::string written = FileText();
    // The raw text shows the new form: a single backslash, and quotes without an escape.
    EXPECT_NE(written.find("DownloadDirectory=C:\\MP3\n"), std::string::npos) << written;
    EXPECT_NE(written.find("my acct=host:8875,\"quoted, nick\",pw\n"), std::string::npos) << written;
}

namespace {

ino_t Inode(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// A kill at any moment leaves a whole file: a new one is never empty, a
// write replaces the file (a new inode) instead of rewriting it in place,
// a write of what is there already leaves it alone, and an update gathers
// many keys into one replacement.
TEST_F(ProfileFile, WritesReplaceTheWholeFileAndOnlyWhenSomethingChanged)
{
    HINI ini = PrfOpenProfile(1, path.c_str());
    ASSERT_NE(ini, NULLHANDLE);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GT(st.st_size, 0) << "a new profile holds its first line from the start";

    ino_t before = Inode(path);
    ASSERT_TRUE(PrfWriteProfileString(ini, "Quendrix", "DownloadDirectory", "/tmp/mp3"));
    ino_t written = Inode(path);
    EXPECT_NE(written, before) << "renamed over, not rewritten in place";
    EXPECT_NE(FileText().find("DownloadDirectory=/tmp/mp3"), std::string::npos);

    int32_t port = 7000;
    ASSERT_TRUE(PrfWriteProfileData(ini, "Quendrix", "ListenPort", &port, sizeof port));
    written = Inode(path);
    // The same values again: the file stays as it is.
    EXPECT_TRUE(PrfWriteProfileString(ini, "Quendrix", "DownloadDirectory", "/tmp/mp3"));
    EXPECT_TRUE(PrfWriteProfileData(ini, "Quendrix", "ListenPort", &port, sizeof port));
    EXPECT_TRUE(PrfWriteProfileString(ini, "Quendrix", "NeverThere", nullptr));
    EXPECT_EQ(Inode(path), written);

    // An update: nothing reaches the file until its end, then all at once.
    ASSERT_TRUE(PrfBeginUpdate(ini));
    ASSERT_TRUE(PrfBeginUpdate(ini));
    EXPECT_TRUE(PrfWriteProfileString(ini, "Quendrix", "ShareDirectory", "/tmp/share"));
    EXPECT_TRUE(PrfWriteProfileString(ini, "Quendrix", "FriendList", "ann bob"));
    EXPECT_TRUE(PrfEndUpdate(ini));
    EXPECT_EQ(Inode(path), written) << "the inner end writes nothing";
    EXPECT_EQ(FileText().find("ShareDirectory"), std::string::npos);
    EXPECT_TRUE(PrfEndUpdate(ini));
    EXPECT_NE(Inode(path), written);
    EXPECT_NE(FileText().find("ShareDirectory=/tmp/share"), std::string::npos);
    EXPECT_NE(FileText().find("FriendList=ann bob"), std::string::npos);
    EXPECT_FALSE(PrfEndUpdate(ini)) << "no update is open";
    PrfCloseProfile(ini);

    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files += entry.path().filename().string().rfind("Quendrix.ini", 0) == 0
                 && entry.path().filename() != "Quendrix.ini" && entry.path().filename() != "Quendrix.ini.lock";
    EXPECT_EQ(files, 0);
}

// What a profile file holds, told before it is opened; the reader skips the
// lines the check calls bad.
TEST_F(ProfileFile, DamagedFilesAreToldApartFromGoodOnes)
{
    struct Case {
        const char* name;
        std::string text;
        ULONG state;
        ULONG badLines;
        ULONG firstBadLine;
    };
    const std::string nuls(4096, '\0');
    const Case cases[] = {
        {"the program's own", "; comment\n[Quendrix]\nListenPort=@ByteArray(\\x58\\x1b\\0\\0)\n", PRF_FILE_GOOD, 0, 0},
        {"comments only", "; Quendrix profile\n", PRF_FILE_GOOD, 0, 0},
        {"a byte-order mark first", "\xEF\xBB\xBF[Quendrix]\nSpeed=3\r\n", PRF_FILE_GOOD, 0, 0},
        {"empty", "", PRF_FILE_EMPTY, 0, 0},
        {"blanks only", " \n\n\t\n", PRF_FILE_EMPTY, 0, 0},
        {"zeros after a crash", nuls, PRF_FILE_DAMAGED, 1, 1},
        {"a line without =", "[Quendrix]\nSpeed=3\nthis is no setting\nBitRate=2\n", PRF_FILE_DAMAGED, 1, 3},
        {"bytes that are not UTF-8", "[Quendrix]\nShareDirectory=/m\xE9t\n", PRF_FILE_DAMAGED, 1, 2},
        {"binary junk in a value", "[Accounts]\nann=x\x01y\nbob=s,b,p\n", PRF_FILE_DAMAGED, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(c.text);
        PRFFILECHECK check;
        ASSERT_TRUE(PrfCheckProfileFile(path.c_str(), &check));
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(check.badLines, c.badLines);
        EXPECT_EQ(check.firstBadLine, c.firstBadLine);
    }

    // The good lines of a damaged file read as ever; the bad ones are no keys.
    WriteText("[Quendrix]\nSpeed=3\njunk\x01=1\nBitRate=2\n");
    HINI ini = PrfOpenProfile(1, path.c_str());
    ASSERT_NE(ini, NULLHANDLE);
    EXPECT_EQ(Text(ini, "Quendrix", "Speed"), "3");
    EXPECT_EQ(Text(ini, "Quendrix", "BitRate"), "2");
    char names[200];
    ULONG size = sizeof names;
    ASSERT_TRUE(PrfQueryProfileData(ini, "Quendrix", nullptr, names, &size));
    EXPECT_EQ(size, std::string("BitRate").size() + std::string("Speed").size() + 3);
    PrfCloseProfile(ini);

    PRFFILECHECK check;
    std::filesystem::remove(path);
    ASSERT_TRUE(PrfCheckProfileFile(path.c_str(), &check));
    EXPECT_EQ(check.state, PRF_FILE_MISSING);
    std::filesystem::create_directory(path);
    ASSERT_TRUE(PrfCheckProfileFile(path.c_str(), &check));
    EXPECT_EQ(check.state, PRF_FILE_UNREADABLE);
    EXPECT_EQ(check.systemError, EISDIR);
    std::filesystem::remove(path);
    if (geteuid() != 0) {
        WriteText("[Quendrix]\nSpeed=3\n");
        chmod(path.c_str(), 0);
        ASSERT_TRUE(PrfCheckProfileFile(path.c_str(), &check));
        EXPECT_EQ(check.state, PRF_FILE_UNREADABLE);
        EXPECT_EQ(check.systemError, EACCES);
        EXPECT_EQ(PrfOpenProfile(1, path.c_str()), NULLHANDLE);
    }
}
