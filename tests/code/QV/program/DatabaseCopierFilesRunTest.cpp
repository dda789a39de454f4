// Files of a record copy through the server's real file-action queue: each
// copied record's file is a file of its own below the destination
// database, with the source's bytes, and it stays when the source's file
// goes.
#include <filesystem>
#include <fstream>
#include <string>

#include "../QVObject/db/copy/DBRecordCopyTestSupport.h"
#include "QV/server/HServerFileActions.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "objects/model/HCollection.h"

namespace {

// Runs the record copy fixture with a real file-action queue and a file directory inside the
// scratch folder. The system keeps only a pointer to the queue member, so file actions can be
// handed over only while the fixture lives.
class DatabaseCopierFilesRunTest : public DBRecordCopyTest {
protected:
    void SetUp() override
    {
        DBRecordCopyTest::SetUp();
        system.fileDirectory = scratch / "files";
        system.runner = &queue;
    }
    // The path is made from the record's number, not its object id, together with the database,
    // field and item ids. A failure is only recorded, as a function that returns a value cannot
    // use ASSERT_TRUE.
    static std::string PathOf(uint32_t did, HObject* record, uint32_t fid, HObject* item)
    {
        HBasicString<> path;
        EXPECT_TRUE(MakeRecordFilePath(path, did, record->GetProperty("RNumber")->GetDWord(), fid, item->GetID()));
        return path.GetText();
    }

    HServerFileActions queue;
};

TEST_F(DatabaseCopierFilesRunTest, CopiedFilesAreFilesOfTheirOwnWithTheSameBytes)
{
    const uint32_t sourceFiles = SourceField("Files", "File");
    const uint32_t files = DestinationField("Files", "File");
    Copier()->AddFieldPair(sourceFiles, files);
    // The explicit length carries the text past its embedded zero: 4 + 1 + 16 + 2 bytes make 23,
    // and the 24th is the literal's own terminator. The second file is longer than 64 KiB and
    // consists of bytes outside ASCII.
    const std::string contents[] = {std::string("plan\0with a zero byte\r\n", 24), std::string(70000, '\xe5')};
    HDBRecord* record = AddSource(owner, {{sourceFiles, TextValue("plan.txt\r\nbig.bin")}});
    HCollection* items = GetFileItems(record, sourceFiles, true);
    std::vector<std::string> sourcePaths;
    for (const std::string& bytes : contents) {
        HObject* item = SourceStore()->CreateObject("Object");
        ASSERT_EQ(items->Add(item), 1);
        // The path is pushed further down, so the list is empty only on the first pass, which
        // names "plan.txt"; the second names "big.bin".
        item->SetProperty("FileName", sourcePaths.empty() ? "plan.txt" : "big.bin");
        item->SetProperty("Size", static_cast<int>(bytes.size()));
        sourcePaths.push_back(PathOf(sourceDID, record, sourceFiles, item));
        std::filesystem::create_directories(std::filesystem::path(sourcePaths.back()).parent_path());
        // The temporary stream is closed at the end of the statement, so the bytes are written out
        // before the copy reads them.
        std::ofstream(sourcePaths.back(), std::ios::binary) << bytes;
    }
    EndRequest();

    CopyAll();
    // The queue is run by hand here, before the copied files are looked at.
    queue.RunFileActions();
    const std::vector<HDBRecord*> copies = Copies();
    ASSERT_EQ(copies.size(), 1u);
    const std::vector<HObject*> made = MembersOf(dynamic_cast<HObject*>(GetFileItems(copies[0], files, false)));
    ASSERT_EQ(made.size(), 2u);
    std::vector<std::string> copiedPaths;
    for (size_t i = 0; i < made.size(); ++i) {
        copiedPaths.push_back(PathOf(did, copies[0], files, made[i]));
        EXPECT_EQ(made[i]->GetProperty("Size")->GetInt(), static_cast<int>(contents[i].size()));
        EXPECT_EQ(ScratchDirectory::Read(copiedPaths[i]), contents[i]);
        // This compares file identity, not contents, so a hard link to the source would fail too.
        EXPECT_FALSE(std::filesystem::equivalent(copiedPaths[i], sourcePaths[i])) << "a file of its own";
    }
    for (const std::string& path : sourcePaths)
        ASSERT_TRUE(std::filesystem::remove(path));
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(ScratchDirectory::Read(copiedPaths[i]), contents[i]) << "it stays when the source goes";
}

} // namespace
