// The files of a record set that the "DB" command packs and measures: per
// record its File fields' files, then its comments' files, only what the
// acting user may read; the archive as Python's zipfile reads it, its size
// limit, the size report and the refusals of the downloads and exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "QV/dbcommand/HDBCommand.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBRecordSetFiles.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/formats/HZipWriter.h"
#include "TXTools/process/HException.h"
#include "TXTools/crypto/Sha256.h"
#include "command/CommandTestSupport.h"
#include "db/DesignRightTestSupport.h"

namespace {

class HDBCommandRecordSetFilesTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        system.fileDirectory = scratch.Path();
        docs = NewField("File");
        docs->SetProperty("Name", "Docs");
        secret = NewField("File");
        secret->SetProperty("Name", "Secret");
        // Only the owner reads the field "Secret".
        Entry(Grant(secret, 0), owner, 1);
        NewField("String")->SetProperty("Name", "Title");
        record = NewRecordInDatabase(inner, 7);
    }
    // A stored file of the record's field, its bytes on disk.
    uint32_t AddFile(HDBField* field, const char* name, const std::string& bytes)
    {
        HCollection* items = GetFileItems(record, field->GetID(), true);
        HObject* item = store->CreateObject("Object");
        EXPECT_EQ(items->AddTail(item), 1);
        item->SetProperty("FileName", name);
        HBasicString<> path;
        EXPECT_TRUE(MakeRecordFilePath(path, did, 7, field->GetID(), item->GetID()));
        Write(path.GetText(), bytes);
        return item->GetID();
    }
    // A comment of the record with one attached file.
    uint32_t AddCommentFile(const char* name, const std::string& bytes)
    {
        HDBRecordComments* comments = GetComments(record);
        HObject* comment = comments->GetByID(comments->AddComment(comments->GetCount() + 1, "note", 0));
        auto* files = InterfaceOf<HCollection>(GetChildObject(comment, "AttachFiles", IFACE_COLLECTION, "List"));
        HObject* file = store->CreateObject("Object");
        EXPECT_EQ(files->AddTail(file), 1);
        file->SetProperty("FileName", name);
        file->SetProperty("Size", static_cast<int32_t>(bytes.size()));
        Write(GetCommentFilePath(did, file->GetID()), bytes);
        return file->GetID();
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    HObject* Records() { return inner->GetObject("Records"); }
    std::vector<HDBPackedFile> Collect(bool everyFile)
    {
        bool isSet = false;
        auto files = CollectRecordSetFiles(did, inner, Records(), everyFile, isSet);
        EXPECT_TRUE(isSet);
        record = FindRecordByNumber(inner, 7);
        return files;
    }
    // Python's zipfile reading the archive of the files: "name size sha256"
    // per member, then "test None" when every CRC holds; or the code thrown.
    std::string Archive(const std::vector<HDBPackedFile>& files, int64_t limit, bool backup = false)
    {
        const std::string path = scratch.Path() + "/archive.zip";
        std::FILE* output = std::fopen(path.c_str(), "wb");
        HDateTime stamp;
        stamp.date.Set(2024, 5, 6);
        stamp.time.Set(7, 8, 10, 0);
        std::string answer;
        try {
            HZipWriter writer(backup, output, stamp);
            HBasicString<> store;
            if (backup)
                AddBackupEntries(writer, did, files, limit, GetDatabaseFilePath(store, did));
            else
                AddAttachmentEntries(writer, files, limit);
            writer.Close();
        } catch (const HServerException& error) {
            answer = "code " + std::to_string(error.GetCode());
        }
        std::fclose(output);
        if (!answer.empty())
            return answer + " size " + std::to_string(std::filesystem::file_size(path));
        return RunPythonReference("zip_members.py", path);
    }
    std::string Call(const char* method, const std::vector<HValue>& arguments)
    {
        CommandArgs args(arguments);
        try {
            const HValue* answer = command.Call(method, args);
            return answer->GetTag() == HValue::kEmpty ? "(null)" : answer->GetString();
        } catch (const HServerException& error) {
            return "code " + std::to_string(error.GetCode());
        }
    }
    HValue Did() const { return IntegerValue(static_cast<int32_t>(did)); }
    static std::string Sha(const std::string& bytes)
    {
        HBasicString<> digest;
        Sha256HexString(digest, bytes.data(), static_cast<int>(bytes.size()), false);
        return digest.GetText();
    }
    static std::string Line(const std::string& name, const std::string& bytes)
    {
        return name + " " + std::to_string(bytes.size()) + " " + Sha(bytes) + "\n";
    }

    HDBField* docs = nullptr;
    HDBField* secret = nullptr;
    HDBRecord* record = nullptr;
    HDBCommand command;
};

// Entry names join the record number, the field's name and the file's
// name: a separator in either becomes "_", so that no entry unpacks outside
// the folder it is unpacked into; other characters stay as they are.
TEST_F(HDBCommandRecordSetFilesTest, TheArchiveHoldsWhatTheUserMayReadUnderUniqueNames)
{
    HDBField* mixed = NewField("File");
    mixed->SetProperty("Name", "In/Out\\x");
    const struct {
        bool secretField;
        const char* fileName;
        const char* bytes;
        const char* entry;
    } files[] = {
        {false, "a.txt", "first", "00007-Docs-a.txt"},
        {false, "a.txt", "second one", "00007-Docs-a (2).txt"},
        {false, "../../escape.txt", "outside", "00007-Docs-.._.._escape.txt"},
        {false, "..\\..\\win.txt", "windows", "00007-Docs-.._.._win.txt"},
        {false, "/abs.txt", "absolute", "00007-Docs-_abs.txt"},
        {false, "tab\tand\x01.txt", "control", "00007-Docs-tab\tand\x01.txt"},
        {false, "..", "dots", "00007-Docs-.."},
        {true, "pay.txt", "salaries", nullptr},
    };
    for (const auto& one : files)
        AddFile(one.secretField ? secret : docs, one.fileName, one.bytes);
    AddFile(mixed, "a/b.txt", "mixed");
    ToggleRecordComments(did);
    AddCommentFile("memo.txt", "comment bytes");
    AddCommentFile("../c\\d.txt", "second comment");

    As(second);
    std::string expected;
    for (const auto& one : files)
        if (one.entry)
            expected += Line(one.entry, one.bytes);
    expected += Line("00007-In_Out_x-a_b.txt", "mixed") + Line("00007-コメント-001-memo.txt", "comment bytes") +
                Line("00007-コメント-002-.._c_d.txt", "second comment") + "test None\n";
    const std::string read = Archive(Collect(false), 1 << 20);
    EXPECT_EQ(read, expected);
    // As Python's zipfile reads them back: no separator, no parent step.
    for (const auto& one : files) {
        if (!one.entry)
            continue;
        const std::string name = one.entry;
        EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << name;
        EXPECT_NE(name, "..");
        EXPECT_NE(read.find(name + " "), std::string::npos) << name;
    }

    // Every file, for a backup: the field the user may not read is in too.
    const auto every = Collect(true);
    ASSERT_EQ(every.size(), 11u);
    EXPECT_EQ(every[7].fieldName, "Secret");
    EXPECT_EQ(every[7].fileName, "pay.txt");

    // Comments the user may not read stay out.
    As(owner);
    SetCommentAccessLevel(did, "All", false, false);
    As(second);
    const auto withoutComments = Collect(false);
    ASSERT_EQ(withoutComments.size(), 8u);
    EXPECT_FALSE(withoutComments.back().comment);
}

TEST_F(HDBCommandRecordSetFilesTest, TheSizeLimitRefusesBeforeAByteIsWritten)
{
    AddFile(docs, "a.txt", std::string(600, 'a'));
    AddFile(docs, "b.txt", std::string(500, 'b'));
    const auto files = Collect(false);
    const struct {
        int64_t limit;
        std::string expected;
    } cases[] = {
        {1101, Line("00007-Docs-a.txt", std::string(600, 'a')) + Line("00007-Docs-b.txt", std::string(500, 'b')) +
                   "test None\n"},
        // The total reaching the limit is too much.
        {1100, "code 13985 size 0"},
        {600, "code 13985 size 0"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Archive(files, row.limit), row.expected) << row.limit;
    // A file missing on disk is neither counted nor packed.
    std::filesystem::remove(files[0].path);
    EXPECT_EQ(Archive(files, 501), Line("00007-Docs-b.txt", std::string(500, 'b')) + "test None\n");
}

// A backup packs every file under its ids, then the store file, the icon
// and the background image; the store counts against the limit too.
TEST_F(HDBCommandRecordSetFilesTest, ABackupPacksEveryFileAndTheStore)
{
    const uint32_t open = AddFile(docs, "a.txt", "first");
    const uint32_t hidden = AddFile(secret, "pay.txt", "salaries");
    HBasicString<> folder, storePath;
    GetDatabaseRecordFilesPath(folder, did);
    Write(std::string(folder.GetText()) + "/IconFile", "icon");
    GetDatabaseFilePath(storePath, did);
    Write(storePath.GetText(), "store bytes");
    As(second);
    const auto files = Collect(true);
    const std::string d = std::to_string(docs->GetID()), s = std::to_string(secret->GetID());
    EXPECT_EQ(Archive(files, 1 << 20, true),
              Line("Files/" + d + "/7-" + std::to_string(open), "first") +
                  Line("Files/" + s + "/7-" + std::to_string(hidden), "salaries") + Line("data.dbmx", "store bytes") +
                  Line("Files/IconFile", "icon") + "test None\n");
    // 5 + 8 + 11 bytes reach a limit of 24.
    EXPECT_EQ(Archive(files, 24, true), "code 13986 size 0");
}

TEST_F(HDBCommandRecordSetFilesTest, TheSizeOfASetsFiles)
{
    const HValue set = HValue().SetObject(Records());
    // A record without files.
    EXPECT_EQ(Call("GetTotalRowSetSizeKB", {Did(), IntegerValue(0), set}), "0");
    AddFile(docs, "a.txt", std::string(10, 'x'));
    EXPECT_EQ(Call("GetTotalRowSetSizeKB", {Did(), IntegerValue(0), set}), "1");
    AddFile(docs, "b.txt", std::string(3000, 'x'));
    EXPECT_EQ(Call("GetTotalRowSetSizeKB", {Did(), IntegerValue(0), set}), "2");
    // The field the user may not read counts only for the database's
    // administrator's all-files request.
    AddFile(secret, "c.txt", std::string(2000, 'x'));
    As(second);
    EXPECT_EQ(Call("GetTotalRowSetSizeKB", {Did(), IntegerValue(1), set}), "2");
    As(owner);
    EXPECT_EQ(Call("GetTotalRowSetSizeKB", {Did(), IntegerValue(1), set}), "4");
    EXPECT_EQ(Call("GetTotalRowSetSizeKB", {Did(), IntegerValue(0), IntegerValue(3)}), "(null)");

    // Only the database's readers learn anything.
    Grant(inner, 0);
    As(second);
    EXPECT_EQ(Call("GetTotalRowSetSizeKB", {Did(), IntegerValue(0), set}), "code 10103");
    EXPECT_EQ(Call("ExportAttachment", {Did(), IntegerValue(0), set}), "code 10103");
    As(nullptr);
    EXPECT_EQ(Call("GetTotalRowSetSizeKB", {Did(), IntegerValue(0), set}), "code 10102");
    EXPECT_EQ(Call("ExportAttachment", {Did(), IntegerValue(0), set}), "code 10102");
}

// The store file and a backup hold every record, field and comment: only
// the database's administrator gets them.
TEST_F(HDBCommandRecordSetFilesTest, StoreExportsAreTheDatabaseAdministrators)
{
    AddFile(docs, "a.txt", "first");
    const HValue set = HValue().SetObject(Records());
    const struct {
        const char* method;
        std::vector<HValue> arguments;
    } cases[] = {
        {"Export", {Did(), IntegerValue(1), TextValue(".dbmx"), IntegerValue(1)}},
        {"PrepareExport", {Did()}},
        {"ExportFull", {Did(), set, IntegerValue(1)}},
    };
    for (const auto& row : cases) {
        As(second);
        EXPECT_EQ(Call(row.method, row.arguments), "code 10103") << row.method;
        As(nullptr);
        EXPECT_EQ(Call(row.method, row.arguments), "code 10102") << row.method;
    }
}

TEST_F(HDBCommandRecordSetFilesTest, AnArchiveOfASetWithoutFilesIsRefused)
{
    AddFile(secret, "pay.txt", "salaries");
    As(second);
    EXPECT_EQ(Call("ExportAttachment", {Did(), IntegerValue(0), HValue().SetObject(Records())}), "code 101");
}

// A file the user may not reach is answered as a missing one.
TEST_F(HDBCommandRecordSetFilesTest, DownloadsOfFilesTheUserMayNotReadAreMissing)
{
    const uint32_t open = AddFile(docs, "a.txt", "bytes");
    const uint32_t hidden = AddFile(secret, "pay.txt", "salaries");
    const auto download = [&](HDBField* field, uint32_t number, uint32_t file) {
        return Call("Download", {TextValue("text/plain"), TextValue("x.txt"), IntegerValue(0), Did(),
                                 IntegerValue(static_cast<int32_t>(field->GetID())),
                                 IntegerValue(static_cast<int32_t>(number)), IntegerValue(static_cast<int32_t>(file)),
                                 IntegerValue(0)});
    };
    As(second);
    EXPECT_EQ(download(secret, 7, hidden), "code 10302");
    // The file id of another field, another record, a file not on disk.
    EXPECT_EQ(download(docs, 7, hidden), "code 10302");
    EXPECT_EQ(download(docs, 8, open), "code 10302");
    std::filesystem::remove(Collect(false)[0].path);
    As(owner);
    EXPECT_EQ(download(docs, 7, open), "code 10302");
    Grant(inner, 0);
    As(second);
    EXPECT_EQ(download(docs, 7, open), "code 10302");
    // Too few arguments: nothing.
    EXPECT_EQ(Call("Download", {TextValue("text/plain")}), "(null)");
}

// A comment's file is reached only through a readable comment of a
// readable record of the database it is asked for.
TEST_F(HDBCommandRecordSetFilesTest, CommentFilesOnlyForReadersOfTheRecordsComments)
{
    ToggleRecordComments(did);
    const uint32_t file = AddCommentFile("memo.txt", "comment bytes");
    const uint32_t other = NewDatabase("Other")->GetID();
    const std::string path = GetCommentFilePath(did, file);
    As(second);
    EXPECT_EQ(FindReadableCommentFile(did, file), path);
    const auto downloads = [&](uint32_t database, uint32_t id) {
        const HValue d = IntegerValue(static_cast<int32_t>(database)), f = IntegerValue(static_cast<int32_t>(id));
        return Call("DownloadCommentFile", {TextValue(""), TextValue("x.txt"), d, f}) + " " +
               Call("DownloadCommentImageFile", {TextValue("image"), TextValue("png"), TextValue("x.png"), d, f,
                                                 IntegerValue(0), IntegerValue(0)});
    };
    const std::string missing = "code 10302 code 10302";
    EXPECT_EQ(downloads(did, file + 1000), missing) << "no such attachment";
    EXPECT_EQ(downloads(other, file), missing) << "another database's id";
    EXPECT_EQ(downloads(did, docs->GetID()), missing) << "an object that is no attachment";
    // Each refusal on its own, undone before the next.
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    } refusals[] = {
        {"comments the user may not read", [&] { SetCommentAccessLevel(did, "All", false, false); },
         [&] { SetCommentAccessLevel(did, "All", true, true); }},
        {"records the user may not read", [&] { Grant(inner, 0); }, [&] { Grant(inner, 15); }},
        {"comments switched off", [&] { ToggleRecordComments(did); }, [&] { ToggleRecordComments(did); }},
    };
    for (const auto& row : refusals) {
        As(owner);
        row.change();
        As(second);
        EXPECT_EQ(FindReadableCommentFile(did, file), "") << row.what;
        EXPECT_EQ(downloads(did, file), missing) << row.what;
        As(owner);
        row.undo();
        As(second);
        EXPECT_EQ(FindReadableCommentFile(did, file), path) << row.what;
    }
    // A guest, where the database's records are closed to him.
    Grant(inner, 0);
    As(nullptr);
    EXPECT_EQ(downloads(did, file), missing);
}

} // namespace
