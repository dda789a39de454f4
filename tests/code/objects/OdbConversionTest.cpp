// Conversion of block-format store files into SQLite stores: every record
// arrives under its id with the bytes the block file holds (read back with
// Python's sqlite3 and compared with the block file itself), the id sequence
// carries over, and a damaged source or a failure on the way leaves no new
// file and the source as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <picojson.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BTreeTestSupport.h"
#include "BlockLayout.h"
#include "BlockTestBlob.h"
#include "PythonReference.h"
#include "SQLiteTestSupport.h"
#include "objects/btree/HDWordMap.h"
#include "objects/store/HOdbDatabase.h"
#include "objects/model/HRecord.h"

namespace {

// More entries than one copy batch (1000 ids) and than two leaves of the
// source's id tree hold (511 ids each).
constexpr int kEntries = 1200;
constexpr const char* kTitle = "変換テスト";

// A payload whose record needs a 512 KiB block.
std::string BlobData()
{
    std::string data(300000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 251);
    return data;
}

// A new object of the class made the named child of the root.
template <class T>
T* NewChild(HDatabase& store, const char* name)
{
    auto* object = dynamic_cast<T*>(store.CreateObject(T::kClassName));
    EXPECT_NE(object, nullptr) << T::kClassName;
    EXPECT_EQ(store.SetObject(name, object), 1) << name;
    return object;
}

// The source store: under the root a person, a record of numbered fields, a
// blob and an index of `entries` objects (key i, "Value" 3 * i); one object
// deleted between them after the first commit, and the object of the highest
// id deleted after a second commit.
void MakeSourceStore(const std::string& path, int entries)
{
    HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    HDatabaseException error(0);
    ASSERT_TRUE(store.Create(path.c_str(), 3, &error)) << error.GetCause();
    static_cast<HTarget*>(store.GetRoot())->SetProperty("Title", kTitle);
    HTarget* person = NewChild<HTarget>(store, "Person");
    person->SetProperty("Name", "山田 花子");
    person->SetProperty("Age", 42);
    person->SetProperty("Born", HDate{1980, 4, 1});
    HRecord* row = NewChild<HRecord>(store, "Row");
    row->SetValue(1, IntKey(7));
    row->SetValue(9, TextKey("九番"));
    NewChild<BlockTestBlob>(store, "Blob")->Set(BlobData());
    const uint32_t gap = AddObject(store, -5);
    HDWordMap* index = NewChild<HDWordMap>(store, "Index");
    for (int i = 0; i < entries; ++i) {
        auto* entry = dynamic_cast<HTarget*>(store.CreateObject(HTarget::kClassName));
        entry->SetProperty(kValueProperty, 3 * i);
        ASSERT_EQ(index->Add(IntKey(i), entry), 1);
    }
    ASSERT_TRUE(store.Commit(1));
    ASSERT_TRUE(store.DeleteObject(store.LoadObject(gap, nullptr, nullptr)));
    const uint32_t highest = AddObject(store, 99);
    ASSERT_TRUE(store.Commit(1));
    ASSERT_TRUE(store.DeleteObject(store.LoadObject(highest, nullptr, nullptr)));
    ASSERT_TRUE(store.Commit(1));
    ASSERT_EQ(store.GetLastID(), highest);
    ASSERT_TRUE(store.Close());
}

// What the source's own store code finds in it: each object's class and the
// data position of its record block, and the highest id ever given.
struct SourceContents {
    std::map<uint32_t, std::pair<std::string, uint32_t>> objects;
    std::vector<uint32_t> ids;
    uint32_t lastID = 0;
};

SourceContents ReadSource(const std::string& path)
{
    SourceContents contents;
    HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    HDatabaseException error(0);
    EXPECT_TRUE(store.Open(path.c_str(), 1, &error)) << error.GetCause();
    HDWordArray ids;
    EXPECT_TRUE(store.ListIDs(ids, 0, 1 << 30));
    for (int32_t i = 0; i < ids.GetSize(); ++i) {
        HPersist* object = store.LoadObject(ids.GetAt(i), nullptr, nullptr);
        EXPECT_NE(object, nullptr) << ids.GetAt(i);
        if (!object)
            continue;
        contents.ids.push_back(ids.GetAt(i));
        contents.objects[ids.GetAt(i)] = {object->ClassName(), static_cast<uint32_t>(object->GetStorageWord())};
    }
    contents.lastID = store.GetLastID();
    store.Close();
    return contents;
}

// What Python's sqlite3 reads from the converted file (read_store_rows.py).
struct ConvertedRows {
    bool ok = false;
    std::string integrity;
    int64_t sequence = -1;
    std::map<uint32_t, std::string> rows;  // oid -> object_data
};

ConvertedRows ReadRowsInPython(const std::string& path)
{
    ConvertedRows result;
    const std::string output = RunPythonReference("read_store_rows.py", path);
    picojson::value json;
    if (output.empty() || !picojson::parse(json, output).empty())
        return result;
    const picojson::object& top = json.get<picojson::object>();
    const picojson::array& integrity = top.at("integrity").get<picojson::array>();
    result.integrity = integrity.empty() ? "" : integrity.front().to_str();
    const picojson::array& sequence = top.at("sequence").get<picojson::array>();
    if (!sequence.empty())
        result.sequence = static_cast<int64_t>(sequence.front().get<double>());
    for (const picojson::value& row : top.at("rows").get<picojson::array>()) {
        const picojson::array& pair = row.get<picojson::array>();
        std::string bytes;
        const std::string& hex = pair[1].get<std::string>();
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        result.rows[static_cast<uint32_t>(pair[0].get<double>())] = bytes;
    }
    result.ok = true;
    return result;
}

class OdbConversionTest : public SQLiteStoreTest {
protected:
    std::string Source() const { return scratch / "old.odb"; }
    std::string Target() const { return StorePath("new"); }
    bool Convert(HObjectVisitor callback = nullptr, void* data = nullptr)
    {
        return converter.ConvertFromOdb(Source().c_str(), Target().c_str(), callback, data);
    }
    void ExpectNoTargetFiles()
    {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            EXPECT_FALSE(std::filesystem::exists(Target() + suffix)) << suffix;
    }

    HSQLiteDatabase converter;
};

TEST_F(OdbConversionTest, EveryRecordOfEveryClassArrivesUnderItsId)
{
    MakeSourceStore(Source(), kEntries);
    const std::string sourceBytes = ScratchDirectory::Read(Source());
    const SourceContents source = ReadSource(Source());
    int visits = 0;
    ASSERT_TRUE(Convert([](HPersist*, void* count) { ++*static_cast<int*>(count); }, &visits))
        << converter.GetErrorText();
    EXPECT_STREQ(converter.GetErrorText(), "");
    EXPECT_FALSE(converter.IsOpen());
    EXPECT_EQ(ScratchDirectory::Read(Source()), sourceBytes) << "the source is only read";
    EXPECT_EQ(visits, static_cast<int>(source.ids.size()));

    std::map<std::string, int> classes;
    for (const auto& [id, object] : source.objects)
        ++classes[object.first];
    for (const char* name : {"Object", "Record", "BlockTestBlob", "DWordMap", "DWordNode"})
        EXPECT_GT(classes[name], 0) << name;

    // Each row holds the record of the block file at its exact length: the
    // block's bytes up to there, zeros from there to the block's end.
    const ConvertedRows converted = ReadRowsInPython(Target());
    ASSERT_TRUE(converted.ok);
    EXPECT_EQ(converted.integrity, "ok");
    ASSERT_EQ(converted.rows.size(), source.objects.size());
    for (const auto& [id, object] : source.objects) {
        SCOPED_TRACE("object " + std::to_string(id) + " of class " + object.first);
        const auto row = converted.rows.find(id);
        ASSERT_NE(row, converted.rows.end());
        const std::string& record = row->second;
        ASSERT_GE(record.size(), 8u);
        EXPECT_EQ(WordAt(record, 0), record.size());
        const uint32_t position = object.second;
        const uint32_t blockSize = WordAt(sourceBytes, position);
        EXPECT_EQ(blockSize, static_cast<uint32_t>(HOdbDatabase::RecordBlockSize(static_cast<int32_t>(record.size()))));
        ASSERT_LE(position + blockSize, sourceBytes.size());
        EXPECT_TRUE(record.compare(4, std::string::npos, sourceBytes, position + 4, record.size() - 4) == 0);
        EXPECT_EQ(sourceBytes.substr(position + record.size(), blockSize - record.size()),
                  std::string(blockSize - record.size(), '\0'));
    }
    // The highest id was deleted in the source: the sequence still covers it.
    EXPECT_EQ(converted.sequence, source.lastID);
    EXPECT_LT(converted.rows.rbegin()->first, source.lastID);

    // The converted store reads like the source.
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(Target().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    EXPECT_STREQ(static_cast<HTarget*>(store.GetRoot())->GetProperty("Title")->GetString(), kTitle);
    auto* person = dynamic_cast<HTarget*>(store.GetObject("Person"));
    ASSERT_NE(person, nullptr);
    EXPECT_STREQ(person->GetProperty("Name")->GetString(), "山田 花子");
    EXPECT_EQ(person->GetProperty("Age")->GetInt(), 42);
    auto* row = dynamic_cast<HRecord*>(store.GetObject("Row"));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->GetValue(9)->GetString(), "九番");
    auto* blob = dynamic_cast<BlockTestBlob*>(store.GetObject("Blob"));
    ASSERT_NE(blob, nullptr);
    EXPECT_TRUE(blob->Data() == BlobData());
    auto* index = dynamic_cast<HDWordMap*>(store.GetObject("Index"));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetEntryCount(), kEntries);
    for (int key : {0, 511, 999, kEntries - 1}) {
        auto* entry = dynamic_cast<HTarget*>(index->Lookup(IntKey(key)));
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(ValueOf(entry), 3 * key);
    }
    EXPECT_EQ(AddObject(store, 0), source.lastID + 1) << "no id is given twice";
    EXPECT_TRUE(store.Close(nullptr)) << store.GetErrorText();
}

TEST_F(OdbConversionTest, ChangesTheCallbackMakesAreStoredAndTheSourceStaysAsItWas)
{
    MakeSourceStore(Source(), 30);
    const std::string sourceBytes = ScratchDirectory::Read(Source());
    ASSERT_TRUE(Convert(
        [](HPersist* object, void*) {
            auto* target = dynamic_cast<HTarget*>(object);
            if (target && ValueOf(target) >= 0)
                target->SetProperty(kValueProperty, ValueOf(target) + 1000);
        },
        nullptr))
        << converter.GetErrorText();
    EXPECT_EQ(ScratchDirectory::Read(Source()), sourceBytes);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(Target().c_str(), 1, nullptr, 0, nullptr)) << store.GetErrorText();
    auto* index = dynamic_cast<HDWordMap*>(store.GetObject("Index"));
    ASSERT_NE(index, nullptr);
    for (int key = 0; key < 30; ++key)
        EXPECT_EQ(ValueOf(dynamic_cast<HTarget*>(index->Lookup(IntKey(key)))), 3 * key + 1000) << key;
    EXPECT_TRUE(store.Close(nullptr));
}

// The data position of the record of the object under the root's child name.
uint32_t RecordPosition(const std::string& path, const char* name)
{
    HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    HDatabaseException error(0);
    if (!store.Open(path.c_str(), 1, &error))
        return 0;
    auto* object = dynamic_cast<HPersist*>(store.GetObject(name));
    return object ? static_cast<uint32_t>(object->GetStorageWord()) : 0;
}

// The data position of the n-th leaf of a two-level id tree.
uint32_t IdTreeLeaf(const std::string& bytes, int n)
{
    const uint32_t kHeader = 28;
    const uint32_t root = WordAt(bytes, kHeader + 12);
    EXPECT_EQ(WordAt(bytes, kHeader + 16), 1u) << "a tree of two levels";
    return WordAt(bytes, root + 8 + 8 * n + 4);
}

TEST_F(OdbConversionTest, DamagedSourceOrFailedCopyLeavesNoNewFile)
{
    MakeSourceStore(Source(), kEntries);
    const SourceContents contents = ReadSource(Source());
    const std::string sound = ScratchDirectory::Read(Source());
    struct Case {
        const char* what;
        std::function<void(std::string& bytes)> damage;
        HObjectVisitor callback;
        std::string error;
        bool targetKept;  // the source did not open: nothing was touched
    };
    const uint32_t blob = RecordPosition(Source(), "Blob");
    const uint32_t blobID = [&] {
        for (const auto& [id, object] : contents.objects)
            if (object.second == blob)
                return id;
        return 0u;
    }();
    ASSERT_NE(blobID, 0u);
    // The third leaf is first read for the second batch, from the id after
    // the last one of the first batch.
    const uint32_t secondBatch = contents.ids[999] + 1;
    const Case cases[] = {
        {"a mirrored commit that did not finish",
         [](std::string& bytes) { bytes[2] = 1; },
         nullptr,
         "Database convert: Failed to open odb database (6) (0)",
         true},
        {"no source file",
         [this](std::string&) { std::filesystem::remove(Source()); },
         nullptr,
         "Database convert: Failed to open odb database (2) (0)",
         true},
        {"a record running past the end of the file",
         [&](std::string& bytes) { PutWordAt(bytes, blob, 0x4000000); },
         nullptr,
         "Database convert: FileException occurred, OID=" + std::to_string(blobID) + " (14) (0)",
         false},
        {"a damaged leaf of the id tree",
         [](std::string& bytes) { PutWordAt(bytes, IdTreeLeaf(bytes, 2), 0xFFFF); },
         nullptr,
         "Database convert: FileException occurred, OID=" + std::to_string(secondBatch) + " (6) (0)",
         false},
        {"a record whose class no factory makes",
         [](std::string& bytes) {
             const size_t name = bytes.find(BlockTestBlob::kClassName);
             ASSERT_NE(name, std::string::npos);
             bytes[name] = 'X';
         },
         nullptr,
         "Database convert: Cannot load object, OID=" + std::to_string(blobID) + " (0)",
         false},
        {"a callback that throws at object 17",
         [](std::string&) {},
         [](HPersist* object, void*) {
             if (object->GetID() == 17)
                 HTHROW(HFileException, HFileException::badSeek);
         },
         "Database convert: FileException occurred, OID=17 (9) (0)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = sound;
        c.damage(bytes);
        if (std::filesystem::exists(Source()))
            scratch.Write("old.odb", bytes);
        const std::string damaged = std::filesystem::exists(Source()) ? ScratchDirectory::Read(Source()) : "";
        scratch.Write("new.odbx", "an older target");
        HSQLiteDatabase converter;
        EXPECT_FALSE(converter.ConvertFromOdb(Source().c_str(), Target().c_str(), c.callback, nullptr));
        EXPECT_EQ(converter.GetErrorText(), c.error);
        EXPECT_FALSE(converter.IsOpen());
        if (c.targetKept) {
            EXPECT_EQ(ScratchDirectory::Read(Target()), "an older target");
            std::filesystem::remove(Target());
        }
        ExpectNoTargetFiles();
        if (!damaged.empty()) {
            EXPECT_EQ(ScratchDirectory::Read(Source()), damaged) << "the source is only read";
        }
        scratch.Write("old.odb", sound);
    }
}

// Marks a file immutable (not even root may delete it) for its lifetime;
// Holds() is false where the file system or the process cannot do that.
class ImmutableFile {
public:
    explicit ImmutableFile(const std::string& path) : m_descriptor(open(path.c_str(), O_RDONLY)) { m_holds = Set(true); }
    ~ImmutableFile()
    {
        if (m_holds)
            Set(false);
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool Holds() const { return m_holds; }

private:
    bool Set(bool on)
    {
        int flags = 0;
        if (m_descriptor < 0 || ioctl(m_descriptor, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ioctl(m_descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int m_descriptor;
    bool m_holds = false;
};

TEST_F(OdbConversionTest, AnExistingTargetIsReplacedOnlyWhenItCanBeRemoved)
{
    MakeSourceStore(Source(), 3);
    scratch.Write("new.odbx", "an older target");
    scratch.Write("new.odbx-journal", "its journal");
    ASSERT_TRUE(Convert()) << converter.GetErrorText();
    EXPECT_EQ(ReadRowsInPython(Target()).integrity, "ok");
    EXPECT_NE(ScratchDirectory::Read(Target() + "-journal"), "its journal") << "the old journal went with its store";

    // A target that cannot be deleted: the conversion stops before it
    // creates anything, and the existing store stays as it is.
    const std::string existing = ScratchDirectory::Read(Target());
    ImmutableFile pinned(Target());
    if (!pinned.Holds())
        GTEST_SKIP() << "files cannot be made immutable here";
    HSQLiteDatabase second;
    EXPECT_FALSE(second.ConvertFromOdb(Source().c_str(), Target().c_str(), nullptr, nullptr));
    EXPECT_STREQ(second.GetErrorText(), "Database convert: Failed to remove existing odbx/dbmx database (0)");
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(ScratchDirectory::Read(Target()), existing);
}

}  // namespace
