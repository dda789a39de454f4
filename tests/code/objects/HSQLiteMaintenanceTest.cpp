// Store maintenance: integrity check and compaction, the in-memory copy a
// request reads on from, the visit that rewrites every object, conversion
// into a new store file, and removing a store with its companion files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "SQLiteTestSupport.h"
#include "objects/store/SQLiteTransactionStore.h"

namespace {

using HSQLiteMaintenanceTest = SQLiteStoreTest;

// Writes two digits per byte, high half first, in upper case as SQLite's hex() does, so that the
// result can be compared with its output. The loop variable is unsigned because a negative char
// would index before the digit table: 0xFE must give 15 and 14, hence "FE".
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Takes the bytes out lowest first by shifting, so the result does not depend on the machine's
// byte order: 2001 is 0x7D1 and becomes D1 07 00 00.
std::string LittleEndian(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// One length byte, a five-byte marker, then the text: "abc" takes 9 bytes. The marker's length is
// passed explicitly because it begins with a zero byte, at which a plain C string would end. The
// single length byte limits the text to 255 characters.
std::string CurrentString(const std::string& text)
{
    return std::string(1, static_cast<char>(text.size())) + std::string("\x00\xFE\xFF\x00\x00", 5) + text;
}

// The older form has a four-byte length and no marker, so "abc" takes 7 bytes, 03 00 00 00 61 62
// 63.
std::string LegacyString(const std::string& text)
{
    return LittleEndian(static_cast<uint32_t>(text.size())) + text;
}

// A general object's record with one text property and no children or
// relations, the property's name and text written by `string`.
std::string TextRecord(uint32_t id, std::string (*string)(const std::string&))
{
    const uint32_t kStringTag = 3;
    // The leading zero word holds the place of the record size. The class name "Object" is in the
    // current form whichever writer is passed, so two records of the same id differ just in the
    // property's name and text, and in the size that follows from them.
    std::string record = LittleEndian(0) + LittleEndian(id) + CurrentString("Object") + LittleEndian(1) +
                         string("Name") + LittleEndian(kStringTag) + string("abc") + LittleEndian(0) + LittleEndian(0);
    // The size counts its own four bytes as well. With LegacyString the record is 51 bytes long,
    // with CurrentString 55, two more for each of the two strings.
    record.replace(0, 4, LittleEndian(static_cast<uint32_t>(record.size())));
    return record;
}

// Fills a store with 2000 padded objects, deletes nearly all of them and checks that the rebuilt
// file shrinks while ids, values and the id sequence stay as they were.
TEST_F(HSQLiteMaintenanceTest, RebuildCompactsAndKeepsEveryObject)
{
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(StorePath().c_str(), 3, nullptr));
        const std::string padding(500, 'p');
        for (int i = 0; i < 2000; ++i)
            LoadTarget(store, AddObject(store, i + 2))->SetProperty("Padding", padding.c_str());
        ASSERT_TRUE(store.Commit(1));
        // Ids 12 to 2001 go, which leaves the root and objects 2 to 11. The rows are committed
        // before they are deleted, so the file has already grown to its full size.
        for (uint32_t id = 12; id <= 2001; ++id)
            ASSERT_TRUE(store.DeleteID(id));
        ASSERT_TRUE(store.Commit(1));
        EXPECT_TRUE(store.CheckIntegrity());
        ASSERT_TRUE(store.Close(nullptr));
    }
    const StoreReading before = ReadStoreInPython(StorePath());
    const auto sizeBefore = std::filesystem::file_size(StorePath());
    HSQLiteDatabase store;
    HDatabaseException error(0);
    ASSERT_TRUE(store.Rebuild(StorePath().c_str(), &error)) << store.GetErrorText();
    EXPECT_FALSE(store.IsOpen());
    // The rebuilt file must be smaller than a tenth of the old one.
    EXPECT_LT(std::filesystem::file_size(StorePath()) * 10, sizeBefore);
    const StoreReading after = ReadStoreInPython(StorePath());
    EXPECT_EQ(after.integrity, "ok");
    EXPECT_EQ(after.ids, before.ids);
    EXPECT_EQ(after.values, before.values);
    // The sequence stays at the highest id ever given, although the highest remaining row is 11;
    // otherwise ids of deleted objects would be given again.
    EXPECT_EQ(after.sequence, 2001);
}

TEST_F(HSQLiteMaintenanceTest, RebuildRefusesADamagedStoreAndLeavesItAlone)
{
    CreateFilledStore(StorePath(), 2000);
    {
        // A page in the middle of the table is overwritten.
        std::string bytes = ScratchDirectory::Read(StorePath());
        // The overwrite covers bytes 40960 to 45055. The file must be longer than 65536 bytes, so
        // the memset stays inside the string and hits the middle of the data rather than its end.
        ASSERT_GT(bytes.size(), 16u * 4096);
        std::memset(bytes.data() + 10 * 4096, 0x5A, 4096);
        scratch.Write("store.odbx", bytes);
    }
    const std::string damaged = ScratchDirectory::Read(StorePath());
    HSQLiteDatabase store;
    HDatabaseException error(0);
    EXPECT_FALSE(store.Rebuild(StorePath().c_str(), &error));
    EXPECT_EQ(error.GetCause(), HFileException::genericException);
    // rfind with position 0 tests for a prefix; what follows it, the detail of the failed check,
    // may vary.
    EXPECT_EQ(std::string(store.GetErrorText()).rfind("Database convert: Integrity check failed", 0), 0u)
        << store.GetErrorText();
    // The refusal must come before anything is written: the file is compared byte for byte, damage
    // included.
    EXPECT_EQ(ScratchDirectory::Read(StorePath()), damaged);

    HSQLiteDatabase missing;
    EXPECT_FALSE(missing.Rebuild((scratch / "missing.odbx").c_str(), nullptr));
    EXPECT_STREQ(missing.GetErrorText(), "Database convert: Database file is not found (0)");
}

// Two pipes fix the order of the two processes: the reader copies the store and reports on
// `ready`, the parent commits a change and reports on `written`, and then the reader goes on
// reading. The child's exit code, 1 to 5, names the step that failed.
TEST_F(HSQLiteMaintenanceTest, InMemoryCopyReadsOnWhileAnotherProcessWrites)
{
    CreateFilledStore(StorePath(), 3);
    int ready[2];
    int written[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(written), 0);
    const pid_t reader = StartChildProcess([&] {
        HSQLiteDatabase store;
        if (!store.Open(StorePath().c_str(), 1, nullptr, 0, nullptr) || ValueOf(LoadTarget(store, 2)) != 2)
            return 1;
        if (!store.CopyToMemory() || store.GetOpenMode() != 1)
            return 2;
        char signal = 1;
        if (write(ready[1], &signal, 1) != 1 || read(written[0], &signal, 1) != 1)
            return 3;
        // The snapshot: the other process's commit is not seen.
        if (ValueOf(LoadTarget(store, 3)) != 3 || ValueOf(LoadTarget(store, 4)) != 4)
            return 4;
        return store.Close(nullptr) ? 0 : 5;
    });
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    {
        HSQLiteDatabase writer;
        // The reader still has its store object open here; its copy in memory must not keep a
        // writer from opening and committing to the file.
        ASSERT_TRUE(writer.Open(StorePath().c_str(), 3, nullptr, 0, nullptr)) << writer.GetErrorText();
        SetValue(writer, 3, 30);
        ASSERT_TRUE(writer.Commit(1));
        ASSERT_TRUE(writer.Close(nullptr));
    }
    ASSERT_EQ(write(written[1], &signal, 1), 1);
    EXPECT_EQ(WaitForChildProcess(reader), 0);
    // The file holds the 30 that the reader did not see.
    EXPECT_EQ(ReadStoreInPython(StorePath()).values, (std::vector<int>{-1, 2, 30, 4}));
}

// Both stores are opened on one transaction store and differ in size: a has ids 1 to 3, b has ids
// 1 to 6. Object 6 therefore shows which of the two a copy was made from.
TEST_F(HSQLiteMaintenanceTest, InMemoryCopyNeedsAStoreWithoutWriteTransaction)
{
    CreateFilledStore(StorePath("a"), 2);
    CreateFilledStore(StorePath("b"), 5);
    const int child = RunInChild([&] {
        SetUpTransactionStore(TransactionFolder().c_str(), nullptr);
        HSQLiteDatabase a;
        HSQLiteDatabase b;
        ASSERT_TRUE(a.Open(StorePath("a").c_str(), 3, nullptr, 1, GetTransactionStore()));
        ASSERT_TRUE(b.Open(StorePath("b").c_str(), 3, nullptr, 1, GetTransactionStore()));
        // SQLite copies no database that is in the middle of a write.
        EXPECT_FALSE(b.CopyToMemory());
        // A refused copy leaves the store open, and the second attempt below uses the same object.
        EXPECT_TRUE(b.IsOpen());
        SetValue(a, 2, 20);
        // The final phase is set before a's commit, and the copy of b that was refused above
        // succeeds after that commit.
        SetFinalPhase();
        ASSERT_TRUE(a.Commit(1)) << a.GetErrorText();
        // After the final commit: the copy is of b's own file, not of the
        // connection's main database.
        ASSERT_TRUE(b.CopyToMemory()) << b.GetErrorText();
        EXPECT_EQ(b.GetOpenMode(), 1);
        EXPECT_EQ(ValueOf(LoadTarget(b, 6)), 6);
        // A copy of the wrong database would give 3 here, the last id of a.
        EXPECT_EQ(b.GetLastID(), 6u);
        EXPECT_TRUE(a.Close(nullptr)) << a.GetErrorText();
        EXPECT_TRUE(b.Close(nullptr)) << b.GetErrorText();
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(ReadStoreInPython(StorePath("a")).values, (std::vector<int>{-1, 20, 3}));
}

// Visits 2500 objects and the root, and checks that the batches are dropped on the way, that
// changed values reach the file and that a record in the old string form is written back in the
// current one.
TEST_F(HSQLiteMaintenanceTest, VisitAllRewritesEveryObjectInBatchesOfAThousand)
{
    CreateFilledStore(StorePath(), 2500);
    RunSqlite3(StorePath(),
               "UPDATE tx_main SET object_data = X'" + Hex(TextRecord(7, LegacyString)) + "' WHERE oid=7;");
    struct Visit {
        HSQLiteDatabase* store;
        int visits = 0;
        int reloadedPredecessors = 0;
    };
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    Visit visit{&store};
    const bool visited = store.VisitAll(
        [](HPersist* object, void* data) {
            auto* visit = static_cast<Visit*>(data);
            ++visit->visits;
            auto* target = dynamic_cast<HTarget*>(object);
            // A negative value marks an object without a number, such as the root or the replaced
            // object 7. Setting the property on object 7 would also change its record and break
            // the comparison at the end.
            if (ValueOf(target) >= 0)
                target->SetProperty(kValueProperty, ValueOf(target) + 1000);
            // The predecessor is read again only when its batch was dropped.
            int loadedNow = 0;
            // Within a batch the predecessor is still in memory and loadedNow stays 0. Objects
            // 1001 and 2001 find theirs gone, which gives the two reloads expected below.
            if (object->GetID() > 1 && visit->store->LoadObject(object->GetID() - 1, &loadedNow, nullptr) && loadedNow)
                ++visit->reloadedPredecessors;
        },
        &visit);
    EXPECT_TRUE(visited);
    EXPECT_EQ(visit.visits, 2501);
    EXPECT_EQ(visit.reloadedPredecessors, 2) << "dropped after objects 1000 and 2000";
    EXPECT_EQ(store.GetRoot(), nullptr);
    ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();

    const StoreReading reading = ReadStoreInPython(StorePath());
    ASSERT_EQ(reading.values.size(), 2501u);
    // Index 0 is the root, which has no value to raise, and object 7 is compared as raw bytes
    // instead.
    for (size_t i = 1; i < reading.values.size(); ++i) {
        if (reading.ids[i] != 7) {
            EXPECT_EQ(reading.values[i], static_cast<int>(reading.ids[i]) + 1000) << reading.ids[i];
        }
    }
    // Rewritten in the current form: both strings now carry the marker.
    const std::string row7 = RunSqlite3(StorePath(), "SELECT hex(object_data) FROM tx_main WHERE oid=7;");
    // The sqlite3 shell ends the row with a line break, hence the added "\n".
    EXPECT_EQ(row7, Hex(TextRecord(7, CurrentString)) + "\n");
}

TEST_F(HSQLiteMaintenanceTest, VisitAllReportsObjectsItCannotLoad)
{
    CreateFilledStore(StorePath(), 10);
    // One surplus byte makes the record longer than the size it states, so object 5 cannot be
    // loaded.
    RunSqlite3(StorePath(), "UPDATE tx_main SET object_data = object_data || x'00' WHERE oid=5;");
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    int visits = 0;
    EXPECT_FALSE(store.VisitAll([](HPersist*, void* count) { ++*static_cast<int*>(count); }, &visits));
    // The store has 11 objects with the root. One bad object makes the result false but does not
    // stop the visit: the other ten are still passed to the callback.
    EXPECT_EQ(visits, 10);
    ASSERT_TRUE(store.Close(nullptr));
}

class ConversionTest : public HSQLiteMaintenanceTest {
protected:
    // Source: objects 2 to 20 with their ids as values; the highest one,
    // 21, deleted again, so the sequence is above every row.
    void SetUp() override
    {
        CreateFilledStore(Source(), 20);
        DeleteObjects(Source(), {21});
        // Taken after the deletion, since that changes the file too; the tests compare the source
        // with these bytes.
        m_source = ScratchDirectory::Read(Source());
    }
    std::string Source() const { return StorePath("old"); }
    std::string Target() const { return StorePath("new"); }
    void ExpectSourceUnchanged() { EXPECT_EQ(ScratchDirectory::Read(Source()), m_source); }
    void ExpectNoTargetFiles()
    {
        // The empty suffix is the store itself, the others are the files SQLite may keep beside
        // it.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            EXPECT_FALSE(std::filesystem::exists(Target() + suffix)) << suffix;
    }

    std::string m_source;
};

TEST_F(ConversionTest, CopiesEveryObjectAndTheIdSequence)
{
    // The conversion must replace a file already at the target path, even one that is no store.
    scratch.Write("new.odbx", "an older file in the way");
    HSQLiteDatabase converter;
    int seen = 0;
    ASSERT_TRUE(converter.ConvertFromSQLite(
        Source().c_str(), Target().c_str(),
        [](HPersist* object, void* count) {
            ++*static_cast<int*>(count);
            auto* target = dynamic_cast<HTarget*>(object);
            if (ValueOf(target) >= 0)
                target->SetProperty(kValueProperty, ValueOf(target) + 100);
        },
        &seen))
        << converter.GetErrorText();
    EXPECT_EQ(seen, 20);
    EXPECT_FALSE(converter.IsOpen());
    ExpectSourceUnchanged();

    const StoreReading reading = ReadStoreInPython(Target());
    ASSERT_TRUE(reading.ok);
    EXPECT_EQ(reading.integrity, "ok");
    EXPECT_EQ(reading.sequence, 21);
    ASSERT_EQ(reading.ids.size(), 20u);
    for (size_t i = 1; i < reading.ids.size(); ++i) {
        EXPECT_EQ(reading.ids[i], i + 1);
        // Index i holds id i + 1, and the callback added 100 to a value equal to the id: at index
        // 1, object 2 has 102.
        EXPECT_EQ(reading.values[i], static_cast<int>(i) + 101);
    }
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(Target().c_str(), 3, nullptr, 0, nullptr));
    // Object 21 was deleted in the source, but its id counts as used, so the next one is 22 and
    // not 21.
    EXPECT_EQ(AddObject(store, 0), 22u) << "no id is given twice";
}

TEST_F(ConversionTest, ExceptionDuringTheCopyLeavesNoNewFile)
{
    HSQLiteDatabase converter;
    // The exception thrown in the callback must not leave the converter: it becomes a false result
    // and an error text that names the object being handled.
    EXPECT_FALSE(converter.ConvertFromSQLite(
        Source().c_str(), Target().c_str(),
        [](HPersist* object, void*) {
            if (object->GetID() == 17)
                HTHROW(HFileException, HFileException::badSeek);
        },
        nullptr));
    EXPECT_STREQ(converter.GetErrorText(), "Database convert: FileException occurred, OID=17 (9) (0)");
    ExpectNoTargetFiles();
    ExpectSourceUnchanged();
}

TEST_F(ConversionTest, MissingSourceIsReported)
{
    HSQLiteDatabase converter;
    EXPECT_FALSE(converter.ConvertFromSQLite((scratch / "missing.odbx").c_str(), Target().c_str(), nullptr, nullptr));
    EXPECT_STREQ(converter.GetErrorText(), "Database convert: Failed to open odb database (0) (0)");
    ExpectNoTargetFiles();
}

TEST_F(HSQLiteMaintenanceTest, RemoveStoreFilesRemovesTheCompanionsToo)
{
    struct Case {
        std::vector<std::string> present;
    };
    // The stores are all files present, a journal without its store, and nothing at all. Absent
    // files are no failure, and the check for an empty folder also gives the next case a clean
    // start.
    const Case cases[] = {
        {{"", "-journal", "-wal", "-shm"}},
        {{"-journal"}},
        {{}},
    };
    for (const Case& c : cases) {
        for (const std::string& suffix : c.present)
            scratch.Write("store.odbx" + suffix, "x");
        EXPECT_TRUE(HSQLiteDatabase::RemoveStoreFiles(StorePath().c_str()));
        EXPECT_TRUE(std::filesystem::is_empty(scratch.Path()));
    }
}

}  // namespace
