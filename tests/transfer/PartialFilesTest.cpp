// Tests: downloads in progress under a name of their own, and their rename when whole.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/StdFile.h"
#include "library/FileAttributes.h"
#include "tests/transfer/TransferTestSupport.h"
#include "transfer/DownloadFile.h"
#include "transfer/PartialDownloadSet.h"

namespace xfertest {
namespace {

class PartialFilesTest : public TransferTest {
protected:
    // A file with the attributes a download records.
    void WriteDownload(const std::string& path, const std::string& bytes, size_t fullSize)
    {
        WriteFile(path, bytes);
        StdFile file(path.c_str(), 0, DenyNone);
        SetTextAttribute(file, FileSizeAttribute, std::to_string(fullSize).c_str());
        SetTextAttribute(file, Md5Attribute, TestMd5);
        SetTextAttribute(file, SearchAttribute, "tune search");
    }
};

// What is on disk before the download, and where the whole file ends up.
struct PlaceCase {
    const char* name;
    bool push;
    const char* before;  // "", "part", "old partial", "finished"
    const char* finalName;
    int64_t startOffset;
};

TEST_F(PartialFilesTest, ADownloadWritesItsPartFileAndRenamesItWhenWhole)
{
    const PlaceCase cases[] = {
        {"new, direct", false, "", "Tune.mp3", 0},
        {"new, pushed", true, "", "Tune.mp3", 0},
        {"in progress, direct", false, "part", "Tune.mp3", 70000},
        {"in progress, pushed", true, "part", "Tune.mp3", 70000},
        {"an older version's partial under the final name", false, "old partial", "Tune.mp3", 70000},
        {"the final name taken by a finished download", false, "finished", "Tune (2).mp3", 0},
    };
    const std::string content = Content(200000, 4);
    const std::string other = Content(5000, 8);
    int n = 0;
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Client& ann = MakeClient("ann" + std::to_string(n), c.push);
        Client& bob = MakeClient("bob" + std::to_string(n++));
        const std::string full = Share(ann, "Tune.mp3", content);
        const std::string before = c.before;
        if (before == "part")
            WriteDownload(DownloadPath(bob, "Tune.mp3.part"), content.substr(0, 70000), content.size());
        else if (before == "old partial")
            WriteDownload(DownloadPath(bob, "Tune.mp3"), content.substr(0, 70000), content.size());
        else if (before == "finished")
            WriteDownload(DownloadPath(bob, "Tune.mp3"), other, other.size());

        CDownloadStart rc = bob.manager->RequestDownload(Result(bob, ann.session->Nick().Text(), full, content.size()));
        ASSERT_EQ(rc, c.push ? DownloadPushed : DownloadDirect) << bob.manager->ErrorText().Text();
        CRemoteFile* record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
        EXPECT_EQ(record->startOffset, c.startOffset);
        EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, c.finalName)), content));
        EXPECT_FALSE(std::filesystem::exists(DownloadPath(bob, "Tune.mp3.part")));
        EXPECT_STREQ(bob.manager->LocalPath(*record).Text(), ProgramPath(DownloadPath(bob, c.finalName)).c_str());
        if (before == "finished") {
            EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Tune.mp3")), other)) << "never written over";
        }
    }
}

// A download that stops keeps its in-progress name; the search's mark and a
// later download (the queue keeps the final name) find it there.
TEST_F(PartialFilesTest, AFailedDownloadKeepsItsPartFileAndIsFoundThere)
{
    const std::string content = Content(150000, 9);
    const std::string remote = "C:\\music\\Again.mp3";
    ScriptedSharer sharer([&](NetTcpSocket& s) {
        ReadGetRequest(s);
        SendBytes(s, std::to_string(content.size()));
        SendBytes(s, content.substr(0, 60000));
    });
    AddVirtualSharer("vic", sharer.Port(), remote, content.size());
    Client& bob = MakeClient("bob");
    ASSERT_EQ(bob.manager->RequestDownload(Result(bob, "vic", remote, content.size())), DownloadDirect);
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferFailed);
    EXPECT_FALSE(std::filesystem::exists(DownloadPath(bob, "Again.mp3")));
    EXPECT_EQ(ReadFile(DownloadPath(bob, "Again.mp3.part")).size(), 60000u);

    CPartialDownloadSet partials;
    ASSERT_EQ(partials.Rebuild(bob.settings.DownloadDirectory()), 1);
    CRemoteFile found = Result(bob, "ann", "", content.size());
    PartialDownload* partial = partials.Lookup(found.md5);  // the "*" of the Search page
    ASSERT_NE(partial, nullptr);
    EXPECT_STREQ(partial->path.Text(), ProgramPath(DownloadPath(bob, "Again.mp3")).c_str());
    EXPECT_STREQ(partial->file.Text(), ProgramPath(DownloadPath(bob, "Again.mp3.part")).c_str());
    const PartialDownload* byName = partials.Find(Digest{}, "C:\\x\\again.MP3", content.size());
    ASSERT_NE(byName, nullptr) << "by name without a digest";
    EXPECT_STREQ(byName->path.Text(), partial->path.Text());

    Client& ann = MakeClient("ann");
    const std::string full = Share(ann, "Another name.mp3", content);
    CRemoteFile result = Result(bob, "ann", full, content.size());
    result.localName = partial->path;
    ASSERT_EQ(bob.manager->RequestDownload(result), DownloadDirect) << bob.manager->ErrorText().Text();
    record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_EQ(record->startOffset, 60000);
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Again.mp3")), content));
    EXPECT_FALSE(std::filesystem::exists(DownloadPath(bob, "Again.mp3.part")));
    EXPECT_EQ(partials.Rebuild(bob.settings.DownloadDirectory()), 0) << "a whole file is no partial download";
}

TEST_F(PartialFilesTest, TheRenameNeverReplacesAFile)
{
    const std::string d = (dir / "renames").string();
    std::filesystem::create_directories(d);
    struct Case {
        const char* target;
        std::vector<const char*> taken;
        const char* ends;
    } cases[] = {
        {"a.mp3.part", {}, "a.mp3"}, {"b.mp3.part", {"b.mp3"}, "b (2).mp3"},
        {"c.mp3.part", {"c.mp3", "c (2).mp3"}, "c (3).mp3"}, {"README.part", {"README"}, "README (2)"},
        {".hidden.part", {".hidden"}, ".hidden (2)"},
        {"old.mp3", {}, "old.mp3"},  // an older partial is already in place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        WriteFile(d + "/" + c.target, "whole");
        for (const char* t : c.taken)
            WriteFile(d + "/" + t, "other");
        Estring ended;
        Estring error;
        ASSERT_TRUE(CompleteDownload(ProgramPath(d + "/" + c.target).c_str(), ended, error)) << error.Text();
        EXPECT_STREQ(ended.Text(), ProgramPath(d + "/" + c.ends).c_str());
        EXPECT_EQ(ReadFile(d + "/" + c.ends), "whole");
        for (const char* t : c.taken)
            EXPECT_EQ(ReadFile(d + "/" + t), "other");
    }
}

// What counts as a whole copy already on disk, and where a second copy goes.
TEST_F(PartialFilesTest, AWholeCopyIsToldAndASecondCopyTakesAFreeName)
{
    const std::string d = (dir / "copies").string();
    std::filesystem::create_directories(d);
    struct Case {
        const char* name;
        std::vector<const char*> present;  // "name" or "name:bytes" as a finished download
        int64_t size;
        bool whole;
        const char* second;
    } cases[] = {
        {"none.mp3", {}, 5, false, "none (2).mp3"},
        {"short.mp3", {"short.mp3"}, 6, false, "short (2).mp3"},
        {"long.mp3", {"long.mp3"}, 5, true, "long (2).mp3"},
        {"going.mp3", {"going.mp3", "going.mp3.part"}, 5, false, "going (2).mp3"},
        {"finished.mp3", {"finished.mp3:5"}, 900, true, "finished (2).mp3"},
        {"taken.mp3", {"taken.mp3", "taken (2).mp3", "taken (3).mp3.part"}, 5, true, "taken (4).mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::string p : c.present) {
            size_t colon = p.find(':');
            if (colon == std::string::npos)
                WriteFile(d + "/" + p, "whole");
            else
                WriteDownload(d + "/" + p.substr(0, colon), "whole", std::stoul(p.substr(colon + 1)));
        }
        Estring path = ProgramPath(d + "/" + c.name).c_str();
        EXPECT_EQ(HoldsWholeCopy(path, c.size), c.whole);
        EXPECT_STREQ(SecondCopyName(path).Text(), ProgramPath(d + "/" + c.second).c_str());
    }
}

}  // namespace
}  // namespace xfertest
