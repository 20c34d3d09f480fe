// Tests: a browse's files as folders.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/ResultFolders.h"
#include "protocol/NapsterMessage.h"
#include "protocol/RemoteFile.h"

namespace {

class ResultFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* names[] = {"C:\\mp3\\Band\\One.mp3", "C:\\mp3\\band\\Two.mp3", "C:\\mp3\\Loose.mp3",
            "C:\\mp3\\Other\\Deep\\Three.mp3", "D:\\Four.mp3", "C:\\mp3x\\Not below.mp3", "Bare.mp3"};
        int size = 100;
        for (const char* name : names) {
            auto* file = new CRemoteFile(nullptr, CNapsterMessage(0), Estring());
            file->fileName = name;
            file->size = size++;
            list.Add(file);
        }
    }
    std::vector<std::string> Folders(const FolderListing& l)
    {
        std::vector<std::string> out;
        for (const ResultFolder& f : l.folders)
            out.push_back(std::string(f.name.Text()) + " " + std::to_string(f.files) + " " + std::to_string(f.bytes));
        return out;
    }
    RemoteFileList list;
};

}  // namespace

TEST_F(ResultFoldersTest, EachFolderListsItsSubfoldersWithTheirFilesAndItsOwnFiles)
{
    using S = std::vector<std::string>;
    using I = std::vector<int>;
    const struct {
        const char* folder;
        S folders;
        I files;
    } cases[] = {
        {"", S{"C: 5 511", "D: 1 104"}, I{6}},
        {"C:", S{"mp3 4 406", "mp3x 1 105"}, I{}},
        {"c:\\MP3", S{"Band 2 201", "Other 1 103"}, I{2}},  // letters without case; the first spelling names it
        {"C:\\mp3\\Other", S{"Deep 1 103"}, I{}},
        {"C:\\mp3\\Other\\Deep", S{}, I{3}},
        {"C:\\nowhere", S{}, I{}},
    };
    for (const auto& c : cases) {
        FolderListing l = ListFolder(list, c.folder);
        EXPECT_EQ(Folders(l), c.folders) << c.folder;
        EXPECT_EQ(l.files, c.files) << c.folder;
    }
    EXPECT_EQ(FilesUnder(list, "C:\\mp3"), (I{0, 1, 2, 3})) << "not C:\\mp3x";
    EXPECT_EQ(FilesUnder(list, "").size(), 7u);
    EXPECT_EQ(ParentFolder("C:\\mp3\\Band"), "C:\\mp3");
    EXPECT_EQ(ParentFolder("C:"), "");
    EXPECT_EQ(ChildFolder("", "C:"), "C:");
    EXPECT_EQ(ChildFolder("C:", "mp3"), "C:\\mp3");
}
