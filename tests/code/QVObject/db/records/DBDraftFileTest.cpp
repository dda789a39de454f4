// Draft files in a real file folder: bytes and copied uploads come back as
// written, a rewrite replaces the file whole and leaves nothing beside it, a
// failed rewrite keeps the file that was there, other users and guests can
// neither read nor overwrite it, keys cannot name a place outside the slot
// folder, and a link, folder, pipe or over-long file in the draft's place is
// refused.
#include "QVObject/db/records/DBDraftFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "db/DraftFolderTestSupport.h"
#include "ThrownCode.h"
#include "QVObject/db/records/HDBDraftKey.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class DBDraftFileTest : public DraftFolderTest {
protected:
    void SetUp() override
    {
        DraftFolderTest::SetUp();
        As(owner);
    }

    std::string SlotFolder() const { return scratch.Path() + "/DB/File/1"; }
    static std::string PathOf(const HDBDraftKey& key)
    {
        HBasicString<> path;
        return key.GetFilePath(path) ? path.GetText() : "";
    }
    std::vector<std::string> SlotFolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(SlotFolder()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    static std::string Read(const HDBDraftKey& key, size_t limit = 1 << 20)
    {
        std::string bytes = "left over";
        return ReadDraftFile(key, bytes, limit) ? bytes : "(refused:" + bytes + ")";
    }
};

TEST_F(DBDraftFileTest, BytesComeBackAsWritten)
{
    std::string large(300000, '\0');
    std::mt19937 random(7);
    for (char& c : large)
        c = static_cast<char>(random());
    const std::string cases[] = {"", "x", std::string("a\0b\r\n\xff", 6), "1\n2\n\n", large};
    for (const std::string& bytes : cases) {
        const HDBDraftKey key(nullptr);
        WriteDraftFile(key, bytes);
        EXPECT_EQ(Read(key), bytes);
        EXPECT_EQ(ReadAll(PathOf(key)), bytes);
    }
}

TEST_F(DBDraftFileTest, ARewriteReplacesTheWholeFileAndLeavesNothingBeside)
{
    const HDBDraftKey key(nullptr);
    WriteDraftFile(key, std::string(5000, 'a'));
    WriteDraftFile(key, "short");
    EXPECT_EQ(Read(key), "short");
    EXPECT_EQ(SlotFolderNames(), std::vector<std::string>{key.GetText().GetText()});
    struct stat status {};
    ASSERT_EQ(stat(PathOf(key).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "uploads are no other account's to read";
}

TEST_F(DBDraftFileTest, AnUploadIsCopiedIntoTheDraft)
{
    std::string upload(200000, '\0');
    for (size_t i = 0; i < upload.size(); ++i)
        upload[i] = static_cast<char>(i * 7 + i / 251);
    const std::string source = scratch.Path() + "/upload.tmp";
    WriteAll(source, upload);
    const HDBDraftKey key(nullptr);
    SaveDraftFileFrom(key, source.c_str());
    EXPECT_EQ(Read(key), upload);
    EXPECT_EQ(ReadAll(source), upload) << "the upload itself stays";
}

TEST_F(DBDraftFileTest, AFailedRewriteKeepsTheFileThatWasThere)
{
    const HDBDraftKey key(nullptr);
    WriteDraftFile(key, "kept");
    // A folder reads as an error, not as an empty upload.
    EXPECT_NE(ThrownCode<HFileException>([&] { SaveDraftFileFrom(key, scratch.Path().c_str()); }), -1);
    EXPECT_NE(ThrownCode<HFileException>([&] { SaveDraftFileFrom(key, (scratch.Path() + "/none").c_str()); }), -1);
    EXPECT_EQ(Read(key), "kept");
    EXPECT_EQ(SlotFolderNames(), std::vector<std::string>{key.GetText().GetText()});
}

TEST_F(DBDraftFileTest, OnlyTheOwnerReadsOrWritesADraft)
{
    const HDBDraftKey mine(nullptr);
    WriteDraftFile(mine, "owner's");
    const std::string text = mine.GetText().GetText();
    for (HTarget* other : {second, static_cast<HTarget*>(nullptr)}) {
        SCOPED_TRACE(other ? "another user" : "a guest");
        As(other);
        const HDBDraftKey theirs(text.c_str());
        EXPECT_EQ(Read(theirs), "(refused:)");
        EXPECT_EQ(ThrownCode<HServerException>([&] { WriteDraftFile(theirs, "taken over"); }), 101);
    }
    As(owner);
    EXPECT_EQ(Read(mine), "owner's");
}

TEST_F(DBDraftFileTest, KeysThatNameAnotherPlaceAreRefused)
{
    const std::string id = std::to_string(owner->GetID());
    const HDBDraftKey work(nullptr);
    WriteDraftFile(work, "");
    const std::string outside = scratch.Path() + "/outside-u" + id;
    WriteAll(outside, "secret");
    const std::string keys[] = {
        "",
        "1-../../../outside-u" + id,
        "1/../../../outside-u" + id,
        "2-x\\..\\..\\..\\outside-u" + id,
        // Inside the slot folder, but below a key of its own (a work folder).
        std::string(work.GetText().GetText()) + "/y-u" + id,
        "1-x-u" + id + "\n",
        "x-u" + id,
    };
    for (const std::string& text : keys) {
        SCOPED_TRACE(text);
        const HDBDraftKey key(text.c_str());
        EXPECT_EQ(Read(key), "(refused:)");
        EXPECT_EQ(ThrownCode<HServerException>([&] { WriteDraftFile(key, "written"); }), 101);
    }
    EXPECT_EQ(ReadAll(outside), "secret");
}

TEST_F(DBDraftFileTest, WhatIsNoPlainFileInTheDraftsPlaceIsRefused)
{
    const std::string outside = scratch.Path() + "/outside";
    WriteAll(outside, "secret");
    ASSERT_TRUE(HDBDraftKey(nullptr).CreateFolder());
    const struct {
        const char* what;
        int (*make)(const std::string& path, const std::string& outside);
    } cases[] = {
        {"a link", [](const std::string& path, const std::string& to) { return symlink(to.c_str(), path.c_str()); }},
        {"a folder", [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0700); }},
        {"a pipe", [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0600); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HDBDraftKey key(nullptr);
        ASSERT_EQ(c.make(PathOf(key), outside), 0);
        EXPECT_EQ(Read(key), "(refused:)");
    }
    // Writing puts a file in a link's place; what it pointed to stays.
    const HDBDraftKey linked(nullptr);
    ASSERT_EQ(symlink(outside.c_str(), PathOf(linked).c_str()), 0);
    WriteDraftFile(linked, "draft");
    EXPECT_EQ(Read(linked), "draft");
    EXPECT_EQ(ReadAll(outside), "secret");
}

TEST_F(DBDraftFileTest, AFileLargerThanTheLimitIsRefused)
{
    const HDBDraftKey key(nullptr);
    WriteDraftFile(key, "12345");
    EXPECT_EQ(Read(key, 5), "12345");
    EXPECT_EQ(Read(key, 4), "(refused:)");
    EXPECT_EQ(Read(key, 0), "(refused:)");
}

TEST_F(DBDraftFileTest, ADraftFolderThatCannotBeMadeIsAServerError)
{
    const HDBDraftKey key(nullptr);
    system.fileDirectory = scratch.Path() + "/missing/files";
    EXPECT_EQ(ThrownCode<HServerException>([&] { WriteDraftFile(key, "x"); }), 101);
    EXPECT_EQ(Read(key), "(refused:)");
}

} // namespace
