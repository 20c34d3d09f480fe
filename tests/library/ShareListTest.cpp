// The walk over share directories against the test server: which entries are
// announced, recursion, the shared list and count, the status cell, the
// message boxes of each failure and the walks that stop.
// SPDX-License-Identifier: GPL-2.0-or-later

#include "library/ShareList.h"

#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "library/ShareAnnounce.h"
#include "protocol/NapsterServer.h"

#include "ShareTestSupport.h"

#include <chrono>
#include <set>

using namespace libtest;
using namespace sharetest;

namespace {

// Runs the directory walk behind Upload and checks it from several sides: the announcements at the
// test server, the session's shared list and log, and a recorder standing in for the window. Mp3
// writes a file and, if it should be announced, stores its expected payload, which the tests then
// compare with Announced. The recorder keeps the count, the cell texts and the message boxes, and
// its status and callback let a test steer the walk. Tests that run several passes replace the
// recorder before each one, since its values otherwise carry on. Unusable files cost only
// themselves, while a bad directory name or a failed send ends the walk.
constexpr uint32_t ErrorBoxFlags = 0x0040;  // OK button, error icon

// The file system decides the listing order, so results are compared without it. A multiset still
// counts duplicates, which a set would hide.
std::multiset<std::string> AsSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// Fixture that keeps the expected payloads next to the files it writes, so each test states its
// expectation as it creates a file.
class ShareListTest : public ShareSessionTest {
protected:
    // Writes a synthetic 128 kbit/s file and remembers its announcement.
    void Mp3(const std::string& below, size_t size, bool expected)
    {
        // The seed steps up for every file, expected or not, so the contents differ and can be
        // rebuilt later from the file's place in the order.
        const Bytes bytes = Mp3Bytes(size, ++seed);
        Write(below, bytes);
        if (expected)
            payloads.insert(Payload(Name(below), bytes, 128, 44100));
    }
    // Takes the path from between the quotes that open a payload. In "C:\a.mp3" the closing quote
    // is at index 9, so eight characters are taken from index 1.
    std::multiset<std::string> ExpectedPaths() const
    {
        std::multiset<std::string> paths;
        for (const std::string& p : payloads)
            paths.insert(p.substr(1, p.find('"', 1) - 1));
        return paths;
    }

    uint32_t seed = 0;
    // Clearing this between passes does not reset the seed.
    std::multiset<std::string> payloads;
};

TEST_F(ShareListTest, NamesSizesAndRecursion)
{
    struct Case {
        const char* what;
        bool recurse;
    };
    for (const Case& c : {Case{"without recursion", false}, Case{"with recursion", true}}) {
        SCOPED_TRACE(c.what);
        const std::string top = "top" + std::to_string(c.recurse);
        MakeDirectory(top + "/sub/deeper");
        MakeDirectory(top + "/.hidden");
        MakeDirectory(top + "/old.mp3");
        payloads.clear();
        Mp3(top + "/SONG.MP3", 310000, true);
        Mp3(top + "/small.mp3", 309999, false);
        Mp3(top + "/song.mp3.bak", 320000, false);
        Mp3(top + "/coming.mp3.part", 320000, false);  // a download in progress
        Mp3(top + "/song.mp", 320000, false);
        Mp3(top + "/.dot.mp3", 320000, true);  // a hidden file is still a file
        Mp3(top + "/old.mp3/inside.mp3", 320000, c.recurse);
        Mp3(top + "/sub/a.Mp3", 330000, c.recurse);
        Mp3(top + "/sub/deeper/b.mp3", 340000, c.recurse);
        Mp3(top + "/.hidden/c.mp3", 320000, false);

        window = WindowRecorder();
        session->Disconnect();  // a new connection starts a new shared list
        Estring text = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
        ASSERT_TRUE(session->Connect(text));
        ASSERT_TRUE(session->Login("ann", "secret"));

        EXPECT_TRUE(Upload(Name(top), c.recurse));
        std::vector<std::string> got = Announced();
        // Only this connection's announcements: the server keeps what earlier
        // logins of ann sent.
        std::multiset<std::string> mine;
        for (const std::string& p : got)
            if (p.find("\\" + top + "\\") != std::string::npos)
                mine.insert(p);
        EXPECT_EQ(payloads, mine);
        EXPECT_EQ(AsSet(SharedList()), ExpectedPaths());
        EXPECT_EQ(static_cast<int32_t>(payloads.size()), window.count);
        ASSERT_FALSE(window.cells.empty());
        EXPECT_EQ("Shared: " + std::to_string(payloads.size()), window.cells.back());
        EXPECT_TRUE(window.boxes.empty());
    }
}

// The cell is a call to the window thread: a walk pays for it a few times a
// second at most, not once per entry, and ends with the final count.
TEST_F(ShareListTest, CellShowsTheCountAtTheStartAFewTimesASecondAndAtTheEnd)
{
    constexpr int Files = 40;
    for (int i = 0; i < Files; ++i)
        Mp3("f" + std::to_string(i) + ".mp3", 320000, true);
    Write("readme.txt", Bytes{'h', 'i'});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Upload(Name(), false));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_FALSE(window.cells.empty());
    // The first entry shows at once, in the order the file system lists them.
    EXPECT_TRUE(window.cells.front() == "Shared: 0" || window.cells.front() == "Shared: 1") << window.cells.front();
    EXPECT_EQ("Shared: " + std::to_string(Files), window.cells.back());
    EXPECT_LE(window.cells.size(), 2u + static_cast<size_t>(ms / 250)) << ms << " ms";
    EXPECT_EQ(Files, window.count);
}

// MP3 files too small to announce are counted in the log, with the
// directory as the user writes it; nothing is said when there are none.
TEST_F(ShareListTest, TheLogSaysHowManyFilesWereTooSmall)
{
    struct Case {
        const char* what;
        std::vector<size_t> sizes;
        std::string line;  // empty: no line at all
    };
    const Case cases[] = {
        {"none too small", {310000, 320000}, ""},
        {"one", {309999, 320000}, "1 MP3 file under 310,000 bytes was not shared in "},
        {"three", {1, 200000, 309999, 310000}, "3 MP3 files under 310,000 bytes were not shared in "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string below = "small" + std::to_string(n++);
        MakeDirectory(below);
        int i = 0;
        for (size_t size : c.sizes)
            Mp3(below + "/" + std::to_string(i++) + ".mp3", size, size >= 310000);
        // Neither a short file of another kind nor a short download counts.
        Write(below + "/note.txt", Bytes{'h', 'i'});
        Write(below + "/coming.mp3.part", Bytes{'h', 'i'});
        session->ServerLog().Clear();
        EXPECT_TRUE(Upload(Name(below), false));
        const std::string log = session->ServerLog().Text().Text();
        const std::string posix = DrivePathToPosix(Name(below).c_str()).Text();
        if (c.line.empty())
            EXPECT_EQ(log.find("not shared"), std::string::npos) << log;
        else
            EXPECT_NE(log.find(c.line + posix + "\n"), std::string::npos) << log;
    }
}

TEST_F(ShareListTest, CountGoesOnFromTheWindowsValue)
{
    // The walk must add to this value: one file turns 5 into 6, and the cell shows the total, not
    // the files of this walk.
    window.count = 5;  // not reset at login
    Mp3("one.mp3", 320000, true);
    EXPECT_TRUE(Upload(Name(), false));
    EXPECT_EQ(6, window.count);
    EXPECT_EQ("Shared: 6", window.cells.back());
}

TEST_F(ShareListTest, RealFilesFromLame)
{
    if (!HaveLame())
        GTEST_FAIL() << "lame is not installed (scripts/setup.sh installs it)";
    sandbox.Write("tone.wav", Wav(30));
    struct Encoding {
        const char* name;
        const char* options;
        bool vbr;
    };
    const Encoding encodings[] = {
        {"cbr.mp3", "-b 128", false},
        {"vbr.mp3", "-V 4", true},
        {"tagged.mp3", "-b 128 --add-id3v2 --tt Title --ta Artist", false},
    };
    for (const Encoding& e : encodings) {
        const std::string out = sandbox.Posix(std::string("share/") + e.name).string();
        const std::string command = std::string("lame --quiet ") + e.options + " " + sandbox.Posix("tone.wav").string()
                                    + " " + out + " > /dev/null 2>&1";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
    }

    std::multiset<std::string> expected;
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.name);
        std::ifstream in(sandbox.Posix(std::string("share/") + e.name), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), MinimumSharedSize);
        const size_t at = FirstSync(bytes);
        ASSERT_LT(at + 40, bytes.size());
        int rate = 128;
        // lame's VBR files carry a Xing header after 32 bytes of side information.
        const bool xing = std::string(reinterpret_cast<const char*>(&bytes[at + 36]), 4) == "Xing";
        EXPECT_EQ(e.vbr, xing);
        if (std::string(e.name) == "tagged.mp3") {
            EXPECT_GT(at, 0u) << "lame wrote no ID3v2 tag";
        }
        if (xing) {
            const uint32_t frames = Big32(bytes, at + 44);
            const uint32_t total = Big32(bytes, at + 48);
            ASSERT_GT(frames, 0u);
            rate = static_cast<int>(44100.0 * (double(total) / frames) / 144000.0);
            EXPECT_GT(rate, 64);
            EXPECT_LT(rate, 256);
        }
        expected.insert(Payload(Name(e.name), bytes, rate, 44100));
    }
    EXPECT_TRUE(Upload(Name(), false));
    EXPECT_EQ(expected, AsSet(Announced()));
    EXPECT_EQ(3, window.count);
    EXPECT_EQ(3u, SharedList().size());
    EXPECT_TRUE(window.boxes.empty());
}

TEST_F(ShareListTest, SpellingsOfTheDirectoryGiveTheSamePaths)
{
    Mp3("x.mp3", 320000, true);
    const std::string canonical = Name();
    const std::string posix = sandbox.Posix("share").string();
    std::string slashes = canonical;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    // Drive form and POSIX form, each with and without a trailing separator, plus the drive form
    // with forward slashes.
    const std::string spellings[] = {canonical, canonical + "\\", slashes, posix, posix + "/"};
    for (const std::string& s : spellings) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(Upload(s, false));
    }
    const std::vector<std::string> got = Announced();
    ASSERT_EQ(5u, got.size());
    for (const std::string& p : got)
        EXPECT_EQ(*payloads.begin(), p);
    // Five identical announcements leave one entry, because every spelling ends in the same
    // normalised name. The window's count still rises with each send, to 5.
    EXPECT_EQ(std::vector<std::string>{Name("x.mp3")}, SharedList());
    EXPECT_EQ(5, window.count);
}

TEST_F(ShareListTest, SameDirectoryTwiceSendsTwiceAndListsOnce)
{
    Mp3("a.mp3", 320000, true);
    Mp3("b.mp3", 330000, true);
    EXPECT_TRUE(Upload(Name(), false));
    EXPECT_TRUE(Upload(Name(), false));
    EXPECT_EQ(4u, Announced().size());
    EXPECT_EQ(2u, SharedList().size());
    // The count follows announcements, not distinct files: two files sent twice make 4, while the
    // list holds 2.
    EXPECT_EQ(4, window.count);
}

TEST_F(ShareListTest, DirectoriesWithNothingToAnnounce)
{
    struct Case {
        const char* what;
        std::string directory;
        bool cellWritten;
    };
    MakeDirectory("empty");
    // All three count as success without a box. The empty directory still writes the cell, since
    // "." and ".." are entries of their own; a missing one yields no entries and leaves the cell
    // alone.
    const Case cases[] = {
        {"no directory at all", "", false},
        {"empty directory", Name("empty"), true},
        {"missing directory", Name("missing"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window = WindowRecorder();
        EXPECT_TRUE(Upload(c.directory, true));
        EXPECT_TRUE(window.boxes.empty());
        EXPECT_EQ(0, window.count);
        EXPECT_EQ(c.cellWritten, !window.cells.empty());
        for (const std::string& cell : window.cells)
            EXPECT_EQ("Shared: 0", cell);
    }
    EXPECT_TRUE(Announced().empty());
    EXPECT_TRUE(SharedList().empty());
}

TEST_F(ShareListTest, InvalidDirectoryStopsWithABox)
{
    EXPECT_FALSE(Upload("music:new/rock", true));
    ASSERT_EQ(1u, window.boxes.size());
    EXPECT_EQ("Invalid share directory", window.boxes[0].caption);
    const std::string text = window.boxes[0].text;
    // Just the end of the text is compared: the name with its slash turned into a backslash. What
    // precedes it depends on how the name was resolved.
    const std::string tail = ": music:new\\rock";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
    EXPECT_EQ(ErrorBoxFlags, window.boxes[0].flags);
    // No cell means the walk stopped before it read an entry.
    EXPECT_TRUE(window.cells.empty());
}

// A file that cannot be announced costs only itself: it is named, with its
// reason and its path as the user writes it, in the server-messages log,
// and the walk goes on with the next file and directory.
TEST_F(ShareListTest, FilesThatCannotBeReadAsMp3AreSkippedAndNamedInTheLog)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
        bool holdDenyingRead;
    };
    // The three cases fail at different stages: no frame found, a frame without a usable rate, and
    // a file that does not open.
    const Case cases[] = {
        {"not an MP3", Pattern(320000, 1), "No MPEG audio frame in the file: it is not an MP3 file", false},
        {"no usable bit rate", Mp3Bytes(320000, 2, {0xFF, 0xFB, 0x00, 0x44}), "Invalid bit rate", false},
        {"cannot be opened", Mp3Bytes(320000, 3), SystemErrorText(ErrorSharingViolation).Text(), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string below = "fail" + std::to_string(n++);
        MakeDirectory(below + "/deeper");
        const std::string name = Write(below + "/bad.mp3", c.bytes);
        payloads.clear();
        Mp3(below + "/deeper/good.mp3", 320000, true);
        // Opened after the file is written and kept for the whole walk. Being local to the loop
        // body, it lets go of the file before the next case.
        std::unique_ptr<StdFile> holder;
        if (c.holdDenyingRead)
            holder = std::make_unique<StdFile>(name.c_str(), ReadOnly, DenyReadWrite);
        window = WindowRecorder();
        // Cleared for each case so that an earlier case's entry cannot satisfy the search below.
        session->ServerLog().Clear();
        EXPECT_TRUE(Upload(Name(below), true)) << "the walk goes on";
        EXPECT_TRUE(window.boxes.empty());
        EXPECT_EQ(1, window.count) << "the good file after the bad one";
        std::string log = session->ServerLog().Text().Text();
        std::string posix = DrivePathToPosix(name.c_str()).Text();
        EXPECT_NE(log.find("Not shared: " + posix + ": " + c.error), std::string::npos) << log;
        EXPECT_EQ(log.find("C:\\"), std::string::npos) << log;
    }
    // The session stays connected through the loop, so the good file of each of the three cases is
    // in the list.
    EXPECT_EQ(3u, SharedList().size());
}

TEST_F(ShareListTest, SendFailures)
{
    Mp3("a.mp3", 320000, false);
    session->Disconnect();
    struct Case {
        const char* what;
        uint8_t status;
        size_t boxes;
    };
    // The same failed send is run twice. The box is shown only while the window does not yet know
    // of the disconnection; in both cases the walk returns false and counts nothing.
    for (const Case& c : {Case{"window still thinks it is logged in", 0, 1},
             Case{"window is disconnected", ShareStatusDisconnected, 0}}) {
        SCOPED_TRACE(c.what);
        window = WindowRecorder();
        window.status = c.status;
        EXPECT_FALSE(Upload(Name(), false));
        // Must stop the test on a mismatch, because the first box is read next.
        ASSERT_EQ(c.boxes, window.boxes.size());
        if (c.boxes) {
            EXPECT_EQ(Name("a.mp3") + ": Connection closed", window.boxes[0].text);
        }
        EXPECT_EQ(0, window.count);
    }
    EXPECT_TRUE(SharedList().empty());
}

TEST_F(ShareListTest, ConnectionDroppedByTheServer)
{
    Mp3("a.mp3", 320000, false);
    ASSERT_TRUE(server.Drop("ann"));
    // The session learns of the drop some time after the server makes it, so the test waits;
    // otherwise the upload might still find the connection open.
    ASSERT_TRUE(server.WaitFor([&] { return !session->IsConnected(); }, 5000));
    window.status = ShareStatusDisconnected;
    EXPECT_FALSE(Upload(Name(), false));
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_TRUE(SharedList().empty());
}

TEST_F(ShareListTest, LinksBackUpTheTreeAreNotFollowed)
{
    Mp3("a.mp3", 320000, true);
    MakeDirectory("sub");
    Mp3("sub/b.mp3", 320000, true);
    MakeDirectory("other");
    Mp3("other/c.mp3", 320000, true);
    namespace fs = std::filesystem;
    // A relative target is resolved from the directory holding the link, so up leads to share,
    // self to sub, and root to share by its full path. Following one would announce files again
    // under longer names and make the comparison fail.
    fs::create_directory_symlink("..", sandbox.Posix("share/sub/up"));
    fs::create_directory_symlink(".", sandbox.Posix("share/sub/self"));
    fs::create_directory_symlink(sandbox.Posix("share"), sandbox.Posix("share/other/root"));
    // A link to a directory beside, not above: walked like any directory.
    fs::create_directory_symlink("../other", sandbox.Posix("share/sub/beside"));
    // The linked directory gives c.mp3 a second announcement under its own path. Seed 3 rebuilds
    // the same bytes, as c.mp3 was the third file written, and the total becomes three files plus
    // one.
    payloads.insert(Payload(Name("sub\\beside\\c.mp3"), Mp3Bytes(320000, 3), 128, 44100));

    EXPECT_TRUE(Upload(Name(), true));
    EXPECT_EQ(payloads, AsSet(Announced()));
    EXPECT_EQ(4, window.count);
    EXPECT_TRUE(window.boxes.empty());
}

TEST_F(ShareListTest, DirectoryVanishingDuringTheWalk)
{
    // Marked as not expected because the listing order decides which of the three is announced
    // before the others vanish.
    Mp3("a.mp3", 320000, false);
    Mp3("b.mp3", 320000, false);
    Mp3("c.mp3", 320000, false);
    // Runs when the count changes, that is, after the first announcement and in the middle of the
    // walk. The error_code form keeps remove_all from throwing through the walk.
    window.onCount = [&](int32_t) {
        std::error_code ignored;
        std::filesystem::remove_all(sandbox.Posix("share"), ignored);
    };
    // The files that went are named in the log; the walk ends without a box.
    session->ServerLog().Clear();
    // The return value is left unchecked; the test fixes the count, the log and the absence of a
    // box.
    Upload(Name(), false);
    EXPECT_EQ(1, window.count);
    EXPECT_TRUE(window.boxes.empty());
    std::string log = session->ServerLog().Text().Text();
    // The whole directory is gone, so the reason is a missing path and not a missing file.
    EXPECT_NE(std::string::npos, log.find(": " + std::string(SystemErrorText(ErrorPathNotFound).Text()))) << log;
    EXPECT_EQ(1u, Announced().size());
}

}  // namespace
