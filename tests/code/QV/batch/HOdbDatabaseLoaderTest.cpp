// The block-format loader over stores written by HOdbDatabase and then
// damaged byte by byte at the places the file layout gives: the header's
// status byte, a block's free-list links and trailer, a record's class-name
// length. The fault bits are checked against a table written from the
// layout's rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BatchTestFiles.h"
#include "QV/batch/HOdbDatabaseLoader.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/store/HOdbDatabase.h"

namespace {

// One loader event as the recorder keeps it: the id it was raised for, the event's value (the
// fault bits for kBadRecord) and the loader's error text at that moment.
struct Seen {
    int eventId;
    uint32_t objectId;
    int value;
    std::string text;
};

// Keeps the events in the order they arrive and answers each with go on, so the walk takes its own
// course. A recorder used for a second walk must be reset first, or Count and First would still
// see the events of the first one.
class Recorder : public HDatabaseLoaderEventHandler {
public:
    int OnLoaderEvent(HDatabaseLoader& loader, int eventId, HDatabase*, uint32_t objectId,
                      const HDatabaseLoaderEvent& event) override
    {
        // The text is copied into a string here because the loader is gone by the time a test
        // compares it.
        seen.push_back({eventId, objectId, event.value, loader.GetErrorText().GetText()});
        // The data pointer is read as counts only for kFinished. A walk that ends early leaves
        // counts as constructed, so those tests look at events instead.
        if (eventId == HDatabaseLoader::kFinished && event.data)
            counts = *static_cast<const HDatabaseLoadCounts*>(event.data);
        return HDatabaseLoader::kGoOn;
    }
    int Count(int eventId) const
    {
        int n = 0;
        // The comparison adds 1 or 0.
        for (const Seen& s : seen)
            n += s.eventId == eventId;
        return n;
    }
    // The pointer leads into seen, so it holds only until another event is recorded or the
    // recorder is replaced. Null means no such event came, which callers assert before using it.
    const Seen* First(int eventId) const
    {
        for (const Seen& s : seen)
            if (s.eventId == eventId)
                return &s;
        return nullptr;
    }
    std::vector<Seen> seen;
    HDatabaseLoadCounts counts;
};

// Overwrites four bytes in place, low byte first whatever the host's byte order. For example,
// 12345 (0x3039) is written as 39 30 00 00.
void PutWord(const std::string& path, int64_t offset, uint32_t value)
{
    // Opening for input as well as output keeps the rest of the file; output alone would truncate
    // it.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    file.seekp(offset);
    file.write(reinterpret_cast<const char*>(bytes), 4);
}

class OdbLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    std::string Path() const { return scratch.Path() + "/s.odb"; }
    // The root, a "Users" collection (id 2) and users 3 to count + 2; the
    // ids listed in removed are deleted again.
    void MakeStore(int count, const std::vector<uint32_t>& removed = {})
    {
        // Tests that loop over cases call this again on the same path, so each store starts from
        // no file.
        std::remove(Path().c_str());
        HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        ASSERT_TRUE(store.Create(Path().c_str(), 3, nullptr));
        HPersist* users = store.CreateObject("Users");
        ASSERT_EQ(store.SetObject("Users", users), 1);
        for (int index = 0; index < count; ++index) {
            HPersist* user = store.CreateObject("User");
            // The accounts count from 0 and the ids from 3: id 3 has "u0", id 4 has "u1".
            user->SetProperty("Account", ("u" + std::to_string(index)).c_str());
            InterfaceOf<HCollection>(users)->Add(user);
        }
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close());
        if (removed.empty())
            return;
        // The records go from a store that has not loaded their objects,
        // as a record lost on disk would.
        HOdbDatabase again(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        ASSERT_TRUE(again.Open(Path().c_str(), 3, nullptr));
        for (const uint32_t id : removed)
            ASSERT_TRUE(again.DeleteID(id));
        ASSERT_TRUE(again.Commit(1));
        ASSERT_TRUE(again.Close());
    }
    // Gives the file position of a record's data, from which the tests reach the block header at
    // negative offsets and the record's fields at positive ones. It is -1 if the store does not
    // open. The position belongs to the store last made, so ask again after each MakeStore.
    int32_t PositionOf(uint32_t id)
    {
        HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        if (!store.Open(Path().c_str(), 1, nullptr))
            return -1;
        const int32_t position = store.GetRecordPosition(id);
        // Closed before the caller writes into the file with PutWord.
        store.Close();
        return position;
    }
    // Walks the store with a fresh loader and returns the loader's result: 1 for a walk to the end
    // without faults, 0 when faults were found or the walk ended early. The events add to those
    // already in recorder.
    int Load(int flags = HDatabaseLoader::kLoadObjects)
    {
        HOdbDatabaseLoader loader;
        loader.SetEventHandler(HDatabaseLoader::kAllEvents, &recorder);
        return loader.Load(Path().c_str(), flags);
    }

    ScratchDirectory scratch;
    Recorder recorder;
};

} // namespace

TEST_F(OdbLoaderTest, ASoundStoreIsWalkedIdByIdWithoutFaults)
{
    MakeStore(20);
    EXPECT_EQ(Load(), 1);
    // 20 users, the root and the collection.
    EXPECT_EQ(recorder.counts.foundCount, 22);
    EXPECT_EQ(recorder.counts.faultCount, 0);
    EXPECT_EQ(recorder.Count(HDatabaseLoader::kRecord), 22);
    EXPECT_EQ(recorder.Count(HDatabaseLoader::kLoaded), 22);
    EXPECT_EQ(recorder.seen.front().eventId, HDatabaseLoader::kStart);
    EXPECT_EQ(recorder.seen.back().eventId, HDatabaseLoader::kFinished);
}

TEST_F(OdbLoaderTest, IdsWithoutARecordAreSkippedWithoutAnEvent)
{
    // The ids run from 1 to 12. Two of the gaps lie between records and one is the last id, so 12
    // - 3 = 9 records are left.
    MakeStore(10, {4, 7, 12});
    EXPECT_EQ(Load(), 1);
    EXPECT_EQ(recorder.counts.foundCount, 9);
    for (const Seen& s : recorder.seen)
        EXPECT_TRUE(s.objectId != 4 && s.objectId != 7 && s.objectId != 12) << s.eventId << " " << s.objectId;
}

TEST_F(OdbLoaderTest, AnUnfinishedCommitFailsAtTheHeader)
{
    MakeStore(3);
    // The status byte is at offset 2. The temporary stream ends with this statement, so the byte
    // is in the file before the walk opens it.
    std::fstream(Path(), std::ios::binary | std::ios::in | std::ios::out).seekp(2).put('\x01');
    EXPECT_EQ(Load(), 0);
    const Seen* header = recorder.First(HDatabaseLoader::kBadHeader);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text, "Miss committed.");
    // The walk ends at the header, before the first record and without kFinished.
    EXPECT_EQ(recorder.Count(HDatabaseLoader::kRecord), 0);
    EXPECT_EQ(recorder.Count(HDatabaseLoader::kFinished), 0);
}

TEST_F(OdbLoaderTest, AMissingFileIsReportedAsSuch)
{
    // No store was made, so the scratch directory holds no file at this path.
    EXPECT_EQ(Load(), 0);
    EXPECT_EQ(recorder.Count(HDatabaseLoader::kNoFile), 1);
    EXPECT_EQ(recorder.Count(HDatabaseLoader::kOpened), 0);
}

// Each case damages one word of record 4. A block in use has both free links at 0, so any other
// value there raises 0x20, and a stored id other than the one looked up raises 0x04.
TEST_F(OdbLoaderTest, DamagedBlocksRaiseTheirFaultBits)
{
    struct Case {
        const char* what;
        int64_t relative; // from the record's data position
        uint32_t value;
        int event;
        int bits;
    };
    const Case cases[] = {
        {"previous free link set", -8, 64, HDatabaseLoader::kBadRecord, 0x20},
        {"next free link set", -4, 64, HDatabaseLoader::kBadRecord, 0x20},
        {"stored id differs", 4, 3, HDatabaseLoader::kBadRecord, 0x04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder = Recorder();
        MakeStore(5);
        const int32_t position = PositionOf(4);
        // Also catches the -1 of a store that did not open, before the write below would use it as
        // a position.
        ASSERT_GT(position, 52);
        PutWord(Path(), position + c.relative, c.value);
        EXPECT_EQ(Load(), 0);
        const Seen* fault = recorder.First(c.event);
        ASSERT_NE(fault, nullptr);
        EXPECT_EQ(fault->objectId, 4u);
        // Only the expected bit is tested, since other bits may be set with it.
        EXPECT_EQ(fault->value & c.bits, c.bits) << fault->value;
        // A lower bound, because the object load tried after a record fault can count as a fault
        // of its own.
        EXPECT_GE(recorder.counts.faultCount, 1);
        EXPECT_EQ(recorder.counts.foundCount, 7) << "the walk goes on after a record fault";
    }
}

// The trailer is the word right behind the block's data and holds the position of the block start,
// 12 bytes before the data. Here the value must be exactly 0x40: no other check may object.
TEST_F(OdbLoaderTest, ATrailerThatDoesNotPointBackRaisesBit40)
{
    MakeStore(5);
    const int32_t position = PositionOf(4);
    uint32_t size = 0;
    {
        // The inner scope closes this reader before PutWord opens the file for writing.
        std::ifstream file(Path(), std::ios::binary);
        unsigned char bytes[4];
        // The block size is the first word of the block header, ahead of the two free links at -8
        // and -4.
        file.seekg(position - 12);
        file.read(reinterpret_cast<char*>(bytes), 4);
        // The top byte is made unsigned before the shift, as a value of 0x80 or more shifted by 24
        // would not fit an int.
        size = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    }
    // The size counts neither header nor trailer, so data position plus size is where the trailer
    // starts. Any value other than position - 12 would do.
    PutWord(Path(), position + size, 12345);
    EXPECT_EQ(Load(), 0);
    const Seen* fault = recorder.First(HDatabaseLoader::kBadRecord);
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(fault->value, 0x40);
}

TEST_F(OdbLoaderTest, AClassNameLengthOutOfRangeMakesTheRecordUnreadable)
{
    // Only the low 16 bits are the length: 0xFFFE0FA0 is reported as 4000. The two values lie
    // below and above the accepted range.
    for (const uint32_t length : {0u, 0xFFFE0000u | 4000u}) {
        SCOPED_TRACE(length);
        recorder = Recorder();
        MakeStore(5);
        PutWord(Path(), PositionOf(5) + 8, length);
        EXPECT_EQ(Load(), 0);
        const Seen* fault = recorder.First(HDatabaseLoader::kUnreadable);
        ASSERT_NE(fault, nullptr);
        EXPECT_EQ(fault->objectId, 5u);
        EXPECT_EQ(fault->text, "Invalid class name length " + std::to_string(length & 0xFFFF) + ", OID=5");
        // The record fault, and the object load that is still tried after it.
        EXPECT_EQ(recorder.counts.faultCount, 2);
        EXPECT_EQ(recorder.Count(HDatabaseLoader::kNotLoaded), 1);
    }
}

// CheckRecord works on a filled-in record and a file size alone, so every bit can be tested
// without a store.
TEST(HOdbDatabaseLoader, FaultBitsFollowTheBlockLayout)
{
    // A sound record: data at 100, block of 64 bytes, record of 40 bytes,
    // trailer pointing at the block start 88, in a file of 1000 bytes.
    const auto sound = [] {
        HDatabaseRecordInfo r;
        r.offset = 100;
        r.blockSize = 64;
        r.length = 40;
        r.objectId = 7;
        r.className = "User";
        r.classNameLength = 4;
        // Data position 100 less the 12 header bytes. A case that moves the offset must move this
        // too, or 0x40 would be raised as well: 51 goes with 39.
        r.trailer = 88;
        return r;
    };
    struct Case {
        const char* what;
        // Changes a sound record in place; the lambdas capture nothing, so they convert to this
        // plain function pointer.
        void (*spoil)(HDatabaseRecordInfo&);
        int64_t fileSize;
        int expected;
    };
    // The record must leave four bytes behind it in the file: 100 + 40 + 4 = 144 passes and 143
    // does not. The block size is compared with the file size alone, so a block of 64 at 100
    // raises no 0x10 in a file of 144 bytes. A file size of -1 lifts the upper bounds, which lets
    // the 128 MiB case show its own limit; its block is enlarged so that the length still fits in
    // it. A block size of 0 raises two bits, since 40 is also more than 0.
    const Case cases[] = {
        {"sound", [](HDatabaseRecordInfo&) {}, 1000, 0},
        {"no upper bound", [](HDatabaseRecordInfo&) {}, -1, 0},
        {"offset below 52", [](HDatabaseRecordInfo& r) { r.offset = 51, r.trailer = 39; }, 1000, 0x01},
        {"offset at the file end", [](HDatabaseRecordInfo&) {}, 100, 0x01 | 0x02},
        {"length zero", [](HDatabaseRecordInfo& r) { r.length = 0; }, 1000, 0x02},
        {"length above 128 MiB", [](HDatabaseRecordInfo& r) { r.length = 0x8000001, r.blockSize = 0x10000000; },
         -1, 0x02},
        {"length past the file", [](HDatabaseRecordInfo&) {}, 143, 0x02},
        {"length just inside the file", [](HDatabaseRecordInfo&) {}, 144, 0},
        {"length above the block", [](HDatabaseRecordInfo& r) { r.length = 65; }, 1000, 0x02},
        {"other id", [](HDatabaseRecordInfo& r) { r.objectId = 8; }, 1000, 0x04},
        {"empty class name", [](HDatabaseRecordInfo& r) { r.className = ""; }, 1000, 0x08},
        {"NUL inside the name", [](HDatabaseRecordInfo& r) { r.className = "Us"; }, 1000, 0x08},
        {"block size zero", [](HDatabaseRecordInfo& r) { r.blockSize = 0; }, 1000, 0x02 | 0x10},
        {"block larger than the file", [](HDatabaseRecordInfo& r) { r.blockSize = 2000; }, 1000, 0x10},
        {"free links", [](HDatabaseRecordInfo& r) { r.prevFree = 1; }, 1000, 0x20},
        {"trailer", [](HDatabaseRecordInfo& r) { r.trailer = 100; }, 1000, 0x40},
    };
    for (const Case& c : cases) {
        // A new sound record for each case, so no earlier spoiling carries over.
        HDatabaseRecordInfo record = sound();
        c.spoil(record);
        EXPECT_EQ(HOdbDatabaseLoader::CheckRecord(record, 7, c.fileSize), c.expected) << c.what;
    }
}

namespace {

// Answers one event for one id as told, every other event with go on.
class AnsweringRecorder : public Recorder {
public:
    AnsweringRecorder(int eventId, uint32_t objectId, int answer) : m_eventId(eventId), m_objectId(objectId), m_answer(answer) {}
    int OnLoaderEvent(HDatabaseLoader& loader, int eventId, HDatabase* store, uint32_t objectId,
                      const HDatabaseLoaderEvent& event) override
    {
        // Recorded first, so Count and First also cover the event that gets the special answer.
        Recorder::OnLoaderEvent(loader, eventId, store, objectId, event);
        return eventId == m_eventId && objectId == m_objectId ? m_answer : HDatabaseLoader::kGoOn;
    }

private:
    int m_eventId;
    uint32_t m_objectId;
    int m_answer;
};

// What a reader of the store sees for each id: the class and the account.
std::vector<std::string> ReadBack(const std::string& path, uint32_t& lastID)
{
    std::vector<std::string> out;
    HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    // An entry no record can produce, so a store that fails to open is not taken for an empty one.
    // lastID is left as it was.
    if (!store.Open(path.c_str(), 1, nullptr))
        return {"<does not open>"};
    lastID = store.GetLastID();
    for (uint32_t id = 1; id <= lastID; ++id) {
        // Null stands for an id without a record; the gap shows in the numbers of the lines that
        // follow.
        HPersist* object = store.LoadObject(id, nullptr, nullptr);
        if (!object)
            continue;
        const HValue* account = object->GetProperty("Account");
        // Gives lines such as "3 User u0". An object without an account, like the root, ends in
        // the blank after its class.
        out.push_back(std::to_string(id) + " " + object->ClassName() + " " +
                      (account ? std::string(account->GetString()) : std::string()));
    }
    store.Close();
    return out;
}

using BatchTestFiles::ReadWhole;

} // namespace

TEST_F(OdbLoaderTest, TheRebuildCopyReadsBackEqualAndPassesTheWalk)
{
    // Id 32 is the last one given out, so the highest record left is 31 while the store's last id
    // stays 32. A copy that took its last id from the records would be found out below.
    MakeStore(30, {4, 7, 32});
    uint32_t sourceLast = 0, copyLast = 0;
    const std::vector<std::string> before = ReadBack(Path(), sourceLast);
    ASSERT_EQ(before.size(), 29u);
    EXPECT_EQ(Load(HDatabaseLoader::kLoadObjects | HDatabaseLoader::kWriteCopy), 1);
    EXPECT_EQ(recorder.Count(HDatabaseLoader::kOpened), 2) << "the walked store, then the copy";
    EXPECT_EQ(recorder.Count(HDatabaseLoader::kNotCopied), 0);
    const std::string copy = Path() + ".dup";
    EXPECT_EQ(ReadBack(copy, copyLast), before);
    EXPECT_EQ(copyLast, sourceLast) << "the copy gives no id of the source again";
    EXPECT_EQ(ReadBack(Path(), sourceLast), before) << "the walked store is only read";

    // The copy is a sound store of its own: walked, and written to.
    recorder = Recorder();
    // The fixture's Load walks only the source path, so the copy needs a loader of its own.
    HOdbDatabaseLoader loader;
    loader.SetEventHandler(HDatabaseLoader::kAllEvents, &recorder);
    EXPECT_EQ(loader.Load(copy.c_str(), HDatabaseLoader::kLoadObjects), 1);
    EXPECT_EQ(recorder.counts.foundCount, 29);
    HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    ASSERT_TRUE(store.Open(copy.c_str(), 3, nullptr));
    // The collection is fetched by name, which shows that the root's named entries came over with
    // the records.
    HPersist* users = InterfaceOf<HPersist>(store.GetObject("Users"));
    ASSERT_NE(users, nullptr);
    HPersist* user = store.CreateObject("User");
    InterfaceOf<HCollection>(users)->Add(user);
    // The next id is 33: neither 32, which the source had used, nor one of the gaps.
    EXPECT_EQ(user->GetID(), sourceLast + 1);
    EXPECT_TRUE(store.Commit(1));
    EXPECT_TRUE(store.Close());
    EXPECT_EQ(ReadBack(copy, copyLast).size(), 30u);
}

TEST_F(OdbLoaderTest, AnExistingRebuildCopyIsLeftAloneAndEndsTheWalk)
{
    MakeStore(3);
    const std::string copy = Path() + ".dup";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the walk.
    std::ofstream(copy, std::ios::binary) << "someone else's file";
    EXPECT_EQ(Load(HDatabaseLoader::kWriteCopy), 0);
    const Seen* failed = recorder.First(HDatabaseLoader::kCopyFailed);
    ASSERT_NE(failed, nullptr);
    // The copy is created before the first record is read, so the walk has nothing to undo.
    EXPECT_EQ(recorder.Count(HDatabaseLoader::kRecord), 0);
    EXPECT_EQ(ReadWhole(copy), "someone else's file");
}

// A record is copied only after the handler has answered its load and map check events. Delete
// takes it out of the source as well, skip only out of the copy, and neither counts as a fault.
TEST_F(OdbLoaderTest, RecordsTheHandlerDeletesOrSkipsStayOutOfTheCopy)
{
    struct Case {
        const char* what;
        int eventId;
        int answer;
        bool goneFromSource;
    };
    const Case cases[] = {
        {"deleted after its load", HDatabaseLoader::kLoaded, HDatabaseLoader::kDelete, true},
        {"skipped after its load", HDatabaseLoader::kLoaded, HDatabaseLoader::kSkip, false},
        {"skipped after its map check", HDatabaseLoader::kMapsPassed, HDatabaseLoader::kSkip, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeStore(6);
        // A copy left by the previous case would end the walk with kCopyFailed.
        std::remove((Path() + ".dup").c_str());
        AnsweringRecorder answering(c.eventId, 5, c.answer);
        HOdbDatabaseLoader loader;
        loader.SetEventHandler(HDatabaseLoader::kAllEvents, &answering);
        // The load and map check flags are both set because the cases answer kLoaded and
        // kMapsPassed.
        EXPECT_EQ(loader.Load(Path().c_str(), HDatabaseLoader::kLoadObjects | HDatabaseLoader::kCheckMaps |
                                                  HDatabaseLoader::kWriteCopy),
                  1);
        uint32_t last = 0;
        const std::vector<std::string> copied = ReadBack(Path() + ".dup", last);
        // Ids 1 to 8 less id 5.
        EXPECT_EQ(copied.size(), 7u);
        for (const std::string& line : copied)
            EXPECT_NE(line.rfind("5 ", 0), 0u) << line;
        EXPECT_EQ(ReadBack(Path(), last).size(), c.goneFromSource ? 7u : 8u);
    }
}

TEST_F(OdbLoaderTest, AStoppedWalkCommitsNeitherStore)
{
    MakeStore(6);
    const std::string before = ReadWhole(Path());
    // The stop comes at the fourth record, when ids 1 to 3 have already been walked with copying
    // on. The checks below show that none of them stays in the copy.
    AnsweringRecorder answering(HDatabaseLoader::kRecord, 4, HDatabaseLoader::kStop);
    HOdbDatabaseLoader loader;
    loader.SetEventHandler(HDatabaseLoader::kAllEvents, &answering);
    EXPECT_EQ(loader.Load(Path().c_str(), HDatabaseLoader::kWriteCopy), 0);
    EXPECT_EQ(answering.Count(HDatabaseLoader::kFinished), 0);
    // The source is compared byte by byte, so even a commit that changed no object would show if
    // it touched the file.
    EXPECT_EQ(ReadWhole(Path()), before);
    // The copy holds what a new store holds: its own root, nothing copied.
    uint32_t last = 0;
    const std::vector<std::string> copied = ReadBack(Path() + ".dup", last);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].rfind("1 Object", 0), 0u) << copied[0];
}

TEST_F(OdbLoaderTest, ARecordUnderAnIdCopiedBeforeStopsTheCopy)
{
    // Record 4 says it is record 3: copying it would overwrite record 3.
    MakeStore(5);
    // The stored id is the second word of the record, at offset 4.
    PutWord(Path(), PositionOf(4) + 4, 3);
    // The same damage without kWriteCopy is a record fault after which the walk goes on; with the
    // copy it ends the walk.
    EXPECT_EQ(Load(HDatabaseLoader::kWriteCopy), 0);
    const Seen* notCopied = recorder.First(HDatabaseLoader::kNotCopied);
    ASSERT_NE(notCopied, nullptr);
    EXPECT_EQ(notCopied->objectId, 4u);
    // The event carries the id being walked, 4, while the text names the id stored in the record,
    // 3.
    EXPECT_EQ(notCopied->text, "Cannot reserve OID=3 in the rebuild copy");
    EXPECT_EQ(recorder.Count(HDatabaseLoader::kFinished), 0);
}
