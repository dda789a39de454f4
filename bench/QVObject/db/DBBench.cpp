// The custom database application beside SQLite: 100,000 records of 20
// fields (texts, numbers, dates, a selection), made once and kept in the
// build folder, in three databases that differ only in how many fields keep an index (5
// with a composite sort of two fields, none, all 20), and the same rows in
// SQLite tables with the same indexes. The first and the last page of 20
// rows by an indexed field, by an unindexed one (a sort of every record,
// against ORDER BY ... LIMIT) and by the composite sort; records equal to
// a number through its index and by walking every record; one record
// edited field by field through the value editors and committed, with 0, 5
// and 20 indexed fields, against one UPDATE; and the rebuild of the
// creator index against REINDEX of the same per-creator indexes. Every
// record is loaded before the benchmarks run: the figures are those of a
// warm process, beside SQLite's warm page cache.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "DBBenchData.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/db/DBCompositeIndex.h"
#include "QVObject/db/DBCreatorIndex.h"
#include "QVObject/db/DBIndexKeys.h"
#include "QVObject/db/DBIndexMap.h"
#include "QVObject/db/DBValueEditor.h"
#include "QVObject/db/DBValueEditorChangeSet.h"
#include "QVObject/db/HDBField.h"
#include "QVObject/db/HDBFields.h"
#include "QVObject/db/HDBRecord.h"
#include "QVObject/db/HDBRecords.h"
#include "db/DBTestSupport.h"
#include "objects/HArgs.h"
#include "objects/HValues.h"

namespace {

using namespace dbbench;

constexpr int kPage = 20;
// The edits cycle over this many records, so that one record is not
// edited again and again.
constexpr int64_t kEditedRecords = 997;

int64_t RecordCount()
{
    return BenchSize<int64_t>(100000, 300);
}

HValue Stamp(int64_t seconds)
{
    return HValue().SetTimeStamp(static_cast<int32_t>(seconds));
}

int64_t CreatedAt(int64_t row)
{
    return 1600000000 + row * 60;
}

int64_t ModifiedAt(int64_t row, int generation)
{
    return CreatedAt(row) + 3600 + Spread(row, -1, generation) % 86400;
}

// Stands in for a form: the input is the value the benchmark gives.
class GivenValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;
    void ReadInput(HObject* record) override { StoreValue(record, input); }
    void DefaultValue(HObject*) override {}
    HValue input;
};

// One database: its store, fields (the first indexed ones keeping an
// index), the records' ids in the order made, and an editor per field.
struct Database {
    HSQLiteDatabase* store = nullptr;
    uint32_t did = 0;
    std::vector<HDBField*> fields;
    std::vector<uint32_t> ids;
    std::vector<std::unique_ptr<GivenValueEditor>> editors;
    HDBCompositeIndexMap* composite = nullptr;
    HValues* compositeParts = nullptr;
    // The edit generations reached by each side, and the one each row holds.
    int generation = 0;
    int plainGeneration = 0;
    std::vector<int> rowGenerations;

    HObject* Inner() const { return store->GetObject("Database"); }
    HDBIndexMap* IndexOf(int field) const { return dynamic_cast<HDBIndexMap*>(fields[field]->GetObject("Index")); }
    HObject* Record(uint32_t id) const
    {
        int loadedNow = 0;
        int found = 0;
        return store->LoadObject(id, &loadedNow, &found);
    }
};

// Calls visit(record) for every record of the database in number order.
template <class Visit>
void EveryRecord(const Database& database, Visit visit)
{
    auto* records = dynamic_cast<HDBRecords*>(database.Inner()->GetObject("Records"));
    HBTreeFlagsScope<HDWordItem> flags(records);
    records->SetReverse(0);
    records->SetCanDeactivate(0);
    records->SetEmptyKeyStarts(1);
    if (!records->Seek(HValue::GetNullValue(), 0))
        return;
    while (records->HasNextEntry())
        if (auto* record = dynamic_cast<HDBRecord*>(records->GetRoot()->Next(nullptr)->GetObject(records->GetStore())))
            visit(record);
}

class DBStores : public FixtureStores<DBTest> {
public:
    DBStores()
    {
        Prepare([this] { Build(); });
    }

    bool Install()
    {
        // The fixture's system is no server: only the system is installed.
        As(owner);
        SetSystem(&system);
        return ready;
    }

    Database indexed;
    Database unindexed;
    Database allIndexed;
    std::unique_ptr<PlainRecords> plain;

private:
    // The stores come from the cache in the build folder, made first when
    // it does not hold them: making them takes the best part of a minute.
    void Build()
    {
        As(owner);
        creators = {owner, second, member, NewUser("fourth")};
        for (auto [made, name] : Databases())
            made->did = NewDatabase(name)->GetID();
        const std::filesystem::path cache = CacheFolder();
        if (!std::filesystem::exists(cache)) {
            MakeRows();
            ASSERT_FALSE(HasFatalFailure());
            SaveCache(cache);
            ASSERT_FALSE(HasFatalFailure());
        }
        for (auto [made, name] : Databases()) {
            LoadCached(*made, cache / name);
            ASSERT_FALSE(HasFatalFailure());
        }
        const std::string plainPath = Folder().File("db_plain.sqlite");
        std::filesystem::copy_file(cache / "plain.sqlite", plainPath, std::filesystem::copy_options::overwrite_existing);
        plain = std::make_unique<PlainRecords>(plainPath);
        ASSERT_TRUE(main.Commit(0));
    }

    std::vector<std::pair<Database*, const char*>> Databases()
    {
        return {{&indexed, "Orders"}, {&unindexed, "Plain"}, {&allIndexed, "Indexed"}};
    }

    // Beside the benchmark program, one folder per size; its name's version
    // changes whenever the rows made do.
    static std::filesystem::path CacheFolder()
    {
        return std::filesystem::read_symlink("/proc/self/exe").parent_path() /
               ("db_bench_v1_" + std::to_string(RecordCount()));
    }

    // The stores and the plain file, closed, copied into the cache: into a
    // folder of this process first, which then takes the cache's name, so
    // that an interrupted run or another process leaves no half cache.
    void SaveCache(const std::filesystem::path& cache)
    {
        const std::filesystem::path partial = cache.string() + ".partial" + std::to_string(getpid());
        std::filesystem::create_directories(partial);
        for (auto [made, name] : Databases()) {
            HSQLiteDatabase* store = stores.at(made->did).get();
            ASSERT_TRUE(store->Commit(1) && store->Close(nullptr)) << store->GetErrorText();
            std::filesystem::copy_file(store->GetFileName().GetText(), partial / name);
        }
        plain.reset();
        std::filesystem::copy_file(Folder().File("db_plain.sqlite"), partial / "plain.sqlite");
        std::error_code taken;
        std::filesystem::rename(partial, cache, taken);
        if (taken)
            std::filesystem::remove_all(partial);
    }

    // The database's store opened on a copy of the cached one, and what the
    // benchmarks use of it found again.
    void LoadCached(Database& made, const std::filesystem::path& cached)
    {
        HSQLiteDatabase* store = stores.at(made.did).get();
        const std::string path = store->GetFileName().GetText();
        if (store->IsOpen()) {
            ASSERT_TRUE(store->Close(nullptr)) << store->GetErrorText();
        }
        std::filesystem::copy_file(cached, path, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(store->Open(path.c_str(), 2, nullptr, 60, nullptr)) << store->GetErrorText();
        made.store = store;
        HObject* inner = made.Inner();
        made.fields.clear();
        made.editors.clear();
        for (HIterator* it = InterfaceOf<HCollection>(inner->GetObject("Fields"))->GetIterator(); it->HasNext();) {
            made.fields.push_back(dynamic_cast<HDBField*>(it->GetNext()));
            made.editors.push_back(std::make_unique<GivenValueEditor>(made.fields.back()));
        }
        ASSERT_EQ(made.fields.size(), static_cast<size_t>(kFieldCount));
        made.ids.clear();
        EveryRecord(made, [&](HDBRecord* record) { made.ids.push_back(record->GetID()); });
        ASSERT_EQ(made.ids.size(), static_cast<size_t>(RecordCount()));
        if (HObject* definition = inner->GetObject("Sort")) {
            made.composite = dynamic_cast<HDBCompositeIndexMap*>(definition->GetObject("Index"));
            made.compositeParts = dynamic_cast<HValues*>(definition->GetObject("FIDs"));
        }
    }

    void MakeRows()
    {
        plain = std::make_unique<PlainRecords>(Folder().File("db_plain.sqlite"));
        Make(indexed, kMainIndexed, "records");
        ASSERT_FALSE(HasFatalFailure());
        Make(unindexed, 0, "edit0");
        ASSERT_FALSE(HasFatalFailure());
        Make(allIndexed, kFieldCount, "edit20");
        ASSERT_FALSE(HasFatalFailure());
        // The main rows once more with only their five field indexes, as the
        // main database's value editors keep no other index.
        ASSERT_TRUE(plain->CreateTable("edit5", kMainIndexed));
        ASSERT_TRUE(plain->Exec("INSERT INTO edit5 SELECT * FROM records"));
        ASSERT_TRUE(plain->Exec("CREATE INDEX records_sort ON records (f3, f2, id DESC);"
                                "CREATE INDEX records_c_number ON records (uid, rnumber);"
                                "CREATE INDEX records_c_mtime ON records (uid, mtime);"
                                "CREATE INDEX records_c_ctime ON records (uid, ctime);"
                                "CREATE INDEX records_c_f0 ON records (uid, f0);"
                                "CREATE INDEX records_c_f1 ON records (uid, f1);"
                                "CREATE INDEX records_c_f2 ON records (uid, f2);"
                                "CREATE INDEX records_c_f3 ON records (uid, f3);"
                                "CREATE INDEX records_c_f4 ON records (uid, f4);"
                                "CREATE INDEX records_c_sort ON records (uid, f3, f2, id DESC); ANALYZE"));
        MakeCompositeIndex(indexed);
        RebuildCreatorIndex(indexed.did, 0);
    }

    // The database with its fields, the first indexedCount of them
    // indexed, and the records, and the table of the same rows.
    void Make(Database& made, int indexedCount, const std::string& table)
    {
        made.store = stores.at(made.did).get();
        HObject* inner = made.Inner();
        // Rights kept for the creator make the creator index active.
        Grant(inner, HDBBaseAccess::kAll)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
        auto* fieldList = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
        for (int field = 0; field < kFieldCount; ++field) {
            auto* fieldObject = dynamic_cast<HDBField*>(made.store->CreateObject(HDBField::kClassName));
            ASSERT_EQ(fieldList->AddTail(fieldObject), 1);
            fieldObject->SetProperty("Name", ("F" + std::to_string(field)).c_str());
            fieldObject->SetProperty("Type", TypeName(field));
            if (field < indexedCount) {
                GetChildObject(fieldObject, "Index", IFACE_MAP, HDBIndexMap::kClassName);
                fieldObject->SetProperty("ValidIndex", 1);
            }
            made.fields.push_back(fieldObject);
            made.editors.push_back(std::make_unique<GivenValueEditor>(fieldObject));
        }
        GetChildObject(inner, "CreateTimeIndex", IFACE_MAP, HDBIndexMap::kClassName);
        GetChildObject(inner, "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName);
        ASSERT_TRUE(plain->CreateTable(table, indexedCount));
        ASSERT_TRUE(plain->Exec("BEGIN"));
        std::string marks;
        for (int field = 0; field < kFieldCount; ++field)
            marks += ", ?";
        sqlite3_stmt* insert = plain->Prepare("INSERT INTO " + table + " VALUES (?, ?, ?, ?, ?" + marks + ")");
        for (int64_t row = 0; row < RecordCount(); ++row) {
            HDBRecord* record = NewRecordInDatabase(inner, 0);
            const uint32_t uid = creators[static_cast<size_t>(row) % creators.size()]->GetID();
            record->SetProperty("UID", uid);
            record->SetProperty("CTime", Stamp(CreatedAt(row)));
            record->SetProperty("MTime", Stamp(ModifiedAt(row, 0)));
            for (int field = 0; field < kFieldCount; ++field) {
                const HValue value = FieldValue(row, field);
                record->SetValue(made.fields[field]->GetID(), value);
                if (field < indexedCount) {
                    ASSERT_EQ(made.IndexOf(field)->Add(value, record), 1);
                }
            }
            made.ids.push_back(record->GetID());
            sqlite3_bind_int64(insert, 1, record->GetID());
            sqlite3_bind_int64(insert, 2, record->GetProperty("RNumber")->GetInt());
            sqlite3_bind_int64(insert, 3, uid);
            sqlite3_bind_int64(insert, 4, CreatedAt(row));
            sqlite3_bind_int64(insert, 5, ModifiedAt(row, 0));
            PlainRecords::BindValues(insert, 6, row, 0);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        ASSERT_TRUE(plain->Exec("COMMIT"));
    }

    // The sort definition over the selection and the date, the date's
    // reverse flag set, with its index filled from the records.
    void MakeCompositeIndex(Database& made)
    {
        HObject* inner = made.Inner();
        HObject* definition = made.store->CreateObject("Object");
        ASSERT_EQ(inner->SetObject("Sort", definition), 1);
        auto* parts = dynamic_cast<HValues*>(GetChildObject(definition, "FIDs", IFACE_VECTOR, "Items"));
        auto* reverse = dynamic_cast<HValues*>(GetChildObject(definition, "Revs", IFACE_VECTOR, "Items"));
        for (auto [field, reversed] : {std::pair{kCompositeFirst, 0}, std::pair{kCompositeSecond, 1}}) {
            parts->Add(HValue().SetInt(static_cast<int32_t>(made.fields[field]->GetID())));
            reverse->Add(HValue().SetInt(reversed));
        }
        made.composite = dynamic_cast<HDBCompositeIndexMap*>(
            GetChildObject(definition, "Index", IFACE_MAP, HDBCompositeIndexMap::kClassName));
        made.composite->SetParts(parts);
        made.composite->SetReverseFlags(reverse);
        made.compositeParts = parts;
        GetRelationObject(inner, "CompositeIndexes", RELATION_LIST, "Database", "Relation");
        ASSERT_EQ(dynamic_cast<HTarget*>(definition)->AddRelation("Database", inner, "CompositeIndexes",
                                                                  RELATION_LIST_LINK),
                  1);
        for (uint32_t id : made.ids) {
            HDBCompositeIndexItemWrap key;
            HObject* record = made.Record(id);
            CompositeKeyOfRecord(*made.composite, record, *parts, key);
            ASSERT_EQ(made.composite->Add(key.KeyValue(), record), 1);
        }
    }

    std::vector<HTarget*> creators;
};

DBStores& Data()
{
    static DBStores data;
    return data;
}

bool Ready(benchmark::State& state)
{
    if (Data().Install())
        return true;
    state.SkipWithError("the database stores could not be made");
    return false;
}

// The ids of the row set's page, folded; each record's values, "Next" and
// "Prev" are read as a page shows them.
int64_t PageIds(HObject* rowSet)
{
    const std::vector<HDBField*>& fields = Data().indexed.fields;
    std::vector<int64_t> ids;
    for (HIterator* it = InterfaceOf<HCollection>(rowSet)->GetIterator(); it->HasNext();) {
        auto* record = dynamic_cast<HDBRecord*>(it->GetNext());
        for (HDBField* field : fields)
            benchmark::DoNotOptimize(record->GetValue(field->GetID()));
        ids.push_back(record->GetID());
    }
    benchmark::DoNotOptimize(rowSet->GetProperty("Next"));
    benchmark::DoNotOptimize(rowSet->GetProperty("Prev"));
    return FoldIds(ids);
}

void StartAtFirstPage(HObject* rowSet)
{
    rowSet->SetProperty("Rows", HValue().SetInt(kPage));
    rowSet->SetProperty("Seek", HValue().SetInt(0));
    rowSet->SetProperty("Head", HValue());
    rowSet->SetProperty("HID", HValue().SetInt(0));
}

// The first page, or the last: "Last" names its first record by number,
// which is found to start the page at its place, as a script pages there.
template <class StartAt>
int64_t IndexPage(HObject* rowSet, bool last, StartAt startAt)
{
    StartAtFirstPage(rowSet);
    if (last) {
        const int32_t number = rowSet->GetProperty("Last")->GetInt();
        const uint32_t id = rowSet->GetProperty("LID")->GetDWord();
        startAt(FindRecordByNumber(Data().indexed.Inner(), number));
        rowSet->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(id)));
    }
    return PageIds(rowSet);
}

int64_t FieldPage(int field, bool last)
{
    HObject* rowSet = Data().indexed.IndexOf(field)->GetRowSet();
    const uint32_t fid = Data().indexed.fields[field]->GetID();
    return IndexPage(rowSet, last, [&](HDBRecord* record) {
        rowSet->SetProperty("Seek", HValue().SetInt(1));
        rowSet->SetProperty("Head", *record->GetValue(fid));
    });
}

int64_t CompositePage(bool last)
{
    HObject* rowSet = Data().indexed.composite->GetRowSet();
    return IndexPage(rowSet, last, [&](HDBRecord* record) {
        HArgs args;
        args.Add(HValue().SetObject(record));
        args.Add(HValue().SetObject(Data().indexed.compositeParts));
        rowSet->Call("SetHead", args);
    });
}

// The first or the last page by a text field without an index: every
// record's value is taken and the page's 20 sorted out.
int64_t SortedPage(int field, bool last)
{
    const Database& database = Data().indexed;
    const uint32_t fid = database.fields[field]->GetID();
    std::vector<std::pair<HValue, uint32_t>> rows;
    rows.reserve(database.ids.size());
    EveryRecord(database, [&](HDBRecord* record) { rows.emplace_back(*record->GetValue(fid), record->GetID()); });
    // As a row set over an index of the field would show them: the text
    // order, equal values the later record first.
    auto before = [last](const std::pair<HValue, uint32_t>& a, const std::pair<HValue, uint32_t>& b) {
        const int32_t order = CompareIndexTexts(a.first.GetString(), b.first.GetString(), 2);
        const bool shownFirst = order != 0 ? order < 0 : a.second > b.second;
        const bool shownLater = order != 0 ? order > 0 : a.second < b.second;
        return last ? shownLater : shownFirst;
    };
    const size_t shown = std::min<size_t>(kPage, rows.size());
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(shown), rows.end(), before);
    rows.resize(shown);
    if (last)
        std::reverse(rows.begin(), rows.end());
    std::vector<int64_t> ids;
    for (const auto& row : rows)
        ids.push_back(row.second);
    return FoldIds(ids);
}

int64_t SortedIds(std::vector<int64_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return FoldIds(ids);
}

int64_t EqualThroughIndex(const Database& database)
{
    HDBIndexMap* index = database.IndexOf(kEqField);
    const HValue probe = HValue().SetReal(kEqValue);
    std::vector<int64_t> ids;
    HBTreeFlagsScope<HDBIndexItem> flags(index);
    index->SetReverse(0);
    index->SetEmptyKeyStarts(0);
    if (index->Seek(probe, 0)) {
        while (index->HasNextEntry()) {
            HDBIndexItem* item = index->GetRoot()->Next(nullptr);
            HValue key;
            item->GetKeyValue(key);
            if (CompareIndexKeys(key, probe, 2) != 0)
                break;
            ids.push_back(item->GetID());
        }
    }
    return SortedIds(std::move(ids));
}

int64_t EqualByWalking(const Database& database)
{
    const uint32_t fid = database.fields[kEqField]->GetID();
    const HValue probe = HValue().SetReal(kEqValue);
    std::vector<int64_t> ids;
    EveryRecord(database, [&](HDBRecord* record) {
        if (CompareIndexKeys(*record->GetValue(fid), probe, 2) == 0)
            ids.push_back(record->GetID());
    });
    return SortedIds(std::move(ids));
}

// The ids of a query's rows in any order, folded sorted.
int64_t QuerySortedIds(sqlite3_stmt* statement)
{
    std::vector<int64_t> ids;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_reset(statement);
    return SortedIds(std::move(ids));
}

// The page's query reads what a page shows: the id and every value, read
// as stored, since our page does not format its values either.
std::string PageQuery(const std::string& order)
{
    std::string columns = "id";
    for (int field = 0; field < kFieldCount; ++field)
        columns += ", " + PlainRecords::Column(field);
    return "SELECT " + columns + " FROM records ORDER BY " + order + " LIMIT " + std::to_string(kPage);
}

template <class Ours>
void ComparePage(benchmark::State& state, const std::string& order, bool last, Ours ours)
{
    sqlite3_stmt* statement = Data().plain->Prepare(PageQuery(order));
    CompareChecked(state, kPage, "the page and the query differ", ours,
                   [&] { return QueryIds(statement, last, true); });
    sqlite3_finalize(statement);
}

// Each pair: the order of the first page and that of the last, read back.
// Row sets walk their index back, as they do by default: texts show in
// their order, and so does the composite sort's date, whose reverse flag
// turns its key order round; equal keys list the later record first.
void BM_DBIndexedFieldFirstPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f0, id DESC", false, [] { return FieldPage(0, false); });
}

void BM_DBIndexedFieldLastPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f0 DESC, id", true, [] { return FieldPage(0, true); });
}

void BM_DBUnindexedFieldFirstPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f8, id DESC", false, [] { return SortedPage(kUnindexedText, false); });
}

void BM_DBUnindexedFieldLastPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f8 DESC, id", true, [] { return SortedPage(kUnindexedText, true); });
}

void BM_DBCompositeSortFirstPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f3, f2, id DESC", false, [] { return CompositePage(false); });
}

void BM_DBCompositeSortLastPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f3 DESC, f2 DESC, id", true, [] { return CompositePage(true); });
}

// The query for the rows of the table equal to the searched number.
sqlite3_stmt* PrepareEqual(const std::string& from)
{
    sqlite3_stmt* statement = Data().plain->Prepare("SELECT id FROM " + from + " WHERE f1 = ?");
    sqlite3_bind_double(statement, 1, kEqValue);
    return statement;
}

template <class Ours>
void CompareEqual(benchmark::State& state, const std::string& from, Ours ours)
{
    sqlite3_stmt* statement = PrepareEqual(from);
    CompareChecked(state, 1, "the records found and the query's differ", ours,
                   [&] { return QuerySortedIds(statement); });
    sqlite3_finalize(statement);
}

void BM_DBEqualThroughIndex(benchmark::State& state)
{
    if (Ready(state))
        CompareEqual(state, "records", [] { return EqualThroughIndex(Data().indexed); });
}

// NOT INDEXED keeps SQLite from the index: every row is tested.
void BM_DBEqualByWalking(benchmark::State& state)
{
    if (Ready(state))
        CompareEqual(state, "records NOT INDEXED", [] { return EqualByWalking(Data().indexed); });
}

// The next record of the cycle, edited in every field to the values of a
// new generation and committed: the store writes it into its open
// transaction, which the request's end makes durable.
void EditRecord(Database& database, int64_t turn)
{
    const int64_t row = (turn * 7919) % std::min<int64_t>(kEditedRecords, RecordCount());
    HObject* record = database.Record(database.ids[static_cast<size_t>(row)]);
    const int generation = ++database.generation;
    database.rowGenerations.resize(database.ids.size());
    database.rowGenerations[static_cast<size_t>(row)] = generation;
    GetRecordChangeSet().Reset(record);
    for (int field = 0; field < kFieldCount; ++field) {
        database.editors[field]->input = FieldValue(row, field, generation);
        database.editors[field]->EditValue(record, true);
    }
    record->SetProperty("MTime", Stamp(ModifiedAt(row, generation)));
    GetRecordChangeSet().ApplyToCompositeIndexes(database.Inner(), record);
    if (!database.store->Commit(0))
        throw std::runtime_error(database.store->GetErrorText());
}

// The same edit of the record's row, within the open transaction.
void EditRow(sqlite3_stmt* update, Database& database, int64_t turn)
{
    const int64_t row = (turn * 7919) % std::min<int64_t>(kEditedRecords, RecordCount());
    const int generation = ++database.plainGeneration;
    sqlite3_bind_int64(update, 1, ModifiedAt(row, generation));
    PlainRecords::BindValues(update, 2, row, generation);
    sqlite3_bind_int64(update, kFieldCount + 2, database.ids[static_cast<size_t>(row)]);
    sqlite3_step(update);
    sqlite3_reset(update);
}

bool EditsKept(Database& database);

void CompareEdit(benchmark::State& state, Database& database, const std::string& table)
{
    std::string sql = "UPDATE " + table + " SET mtime = ?";
    for (int field = 0; field < kFieldCount; ++field)
        sql += ", " + PlainRecords::Column(field) + " = ?";
    sql += " WHERE id = ?";
    sqlite3_stmt* update = Data().plain->Prepare(sql);
    int64_t turn = 0;
    int64_t plainTurn = 0;
    Data().plain->Exec("BEGIN");
    ComparePaired(
        state, 1, [&] { EditRecord(database, turn++); },
        [&] { EditRow(update, database, plainTurn++); });
    Data().plain->Exec("COMMIT");
    sqlite3_finalize(update);
    if (!EditsKept(database))
        state.SkipWithError("the records or their indexes lost an edit");
}

// Every record holds the values of its last edit, and every index lists
// each record once under its value.
bool EditsKept(Database& database)
{
    database.rowGenerations.resize(database.ids.size());
    for (size_t row = 0; row < database.ids.size(); ++row) {
        auto* record = dynamic_cast<HDBRecord*>(database.Record(database.ids[row]));
        for (int field = 0; field < kFieldCount; ++field) {
            const HValue expected = FieldValue(static_cast<int64_t>(row), field, database.rowGenerations[row]);
            if (CompareIndexKeys(*record->GetValue(database.fields[field]->GetID()), expected, 2) != 0)
                return false;
        }
    }
    for (int field = 0; field < kFieldCount; ++field) {
        HDBIndexMap* index = database.IndexOf(field);
        if (!index)
            continue;
        HBTreeFlagsScope<HDBIndexItem> flags(index);
        index->SetEmptyKeyStarts(1);
        std::vector<uint32_t> listed;
        if (index->Seek(HValue::GetNullValue(), 0)) {
            while (index->HasNextEntry()) {
                HDBIndexItem* item = index->GetRoot()->Next(nullptr);
                HValue key;
                item->GetKeyValue(key);
                auto* record = dynamic_cast<HDBRecord*>(database.Record(item->GetID()));
                if (!record || CompareIndexKeys(key, *record->GetValue(database.fields[field]->GetID()), 2) != 0)
                    return false;
                listed.push_back(item->GetID());
            }
        }
        std::sort(listed.begin(), listed.end());
        std::vector<uint32_t> ids = database.ids;
        std::sort(ids.begin(), ids.end());
        if (listed != ids)
            return false;
    }
    return true;
}

void BM_DBEditNoIndexedField(benchmark::State& state)
{
    if (Ready(state))
        CompareEdit(state, Data().unindexed, "edit0");
}

void BM_DBEditFiveIndexedFields(benchmark::State& state)
{
    if (Ready(state))
        CompareEdit(state, Data().indexed, "edit5");
}

void BM_DBEditTwentyIndexedFields(benchmark::State& state)
{
    if (Ready(state))
        CompareEdit(state, Data().allIndexed, "edit20");
}

// The whole creator index made again and committed into the store's
// transaction, against the same per-creator indexes rebuilt by SQLite in
// an open transaction.
void BM_DBRebuildCreatorIndex(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Database& database = Data().indexed;
    ComparePaired(
        state, RecordCount(),
        [&] {
            RebuildCreatorIndex(database.did, 0);
            if (!database.store->Commit(0))
                throw std::runtime_error(database.store->GetErrorText());
        },
        [] {
            Data().plain->Exec("BEGIN");
            for (const char* index : {"number", "mtime", "ctime", "f0", "f1", "f2", "f3", "f4", "sort"})
                Data().plain->Exec(std::string("REINDEX records_c_") + index);
            Data().plain->Exec("COMMIT");
        });
}

BENCHMARK(BM_DBIndexedFieldFirstPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBIndexedFieldLastPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBUnindexedFieldFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBUnindexedFieldLastPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBCompositeSortFirstPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBCompositeSortLastPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBEqualThroughIndex)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBEqualByWalking)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBEditNoIndexedField)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBEditFiveIndexedFields)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBEditTwentyIndexedFields)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBRebuildCreatorIndex)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
