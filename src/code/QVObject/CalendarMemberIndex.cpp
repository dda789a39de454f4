// The member index of a calendar store (see CalendarMemberIndex.h).
#include "QVObject/CalendarMemberIndex.h"

#include <sqlite3.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <span>
#include <unordered_map>

#include "TXTools/HBasicString.h"
#include "TXTools/HDWordArray.h"
#include "TXTools/HException.h"
#include "objects/HSQLiteDatabase.h"
#include "objects/HStoreCommitHook.h"
#include "objects/HTarget.h"
#include "objects/HVector.h"
#include "objects/LittleEndian32.h"
#include "objects/SQLiteCalls.h"

namespace {

// Keeps tables inside a calendar store that tell which objects name a given id in their "Users" or
// "Facilities", so a reader need not walk the store. A commit hook drives it: the first write to a
// store with the calendar child builds the tables from all objects, and later writes update the
// rows they touch. tx_member_names holds the pairs by object, tx_member_objects the same facts
// packed by member, and tx_member_vectors which object a vector belongs to. ReadMemberObjects
// answers from the packed table and declines while the store has unwritten changes.
constexpr const char* kMemberVectors[] = {"Users", "Facilities"};
// The root child that makes a store the schedule's.
constexpr const char* kCalendarChild = "SharedCalendar";
// Ids fetched by one ListIDs call while building; it bounds the id list held at a time, not the
// size of the index.
constexpr int32_t kBuildBatch = 1000;
// HDatabaseException cause of a failed index write.
constexpr int kWriteFailure = 1;

// Each with the schema name for %s; an index must not name the schema
// of its table.
constexpr const char* kCreateTables[] = {
    "CREATE TABLE `%s`.tx_member_objects(member INTEGER PRIMARY KEY, objects BLOB NOT NULL)",
    "CREATE TABLE `%s`.tx_member_names(object INTEGER NOT NULL, member INTEGER NOT NULL, "
    "PRIMARY KEY(object, member)) WITHOUT ROWID",
    "CREATE TABLE `%s`.tx_member_vectors(vector INTEGER NOT NULL, object INTEGER NOT NULL, "
    "PRIMARY KEY(vector, object)) WITHOUT ROWID",
    "CREATE INDEX `%s`.tx_member_vectors_object ON tx_member_vectors(object)",
};

// A statement of the store's connection for its schema, finalized with
// the object.
class Statement {
public:
    // A statement that does not prepare is no error yet: HasIndex and ReadMemberObjects ask
    // IsPrepared and take it as a missing table, while Run and ReadColumn throw.
    Statement(HSQLiteDatabase& store, const char* format)
    {
        HBasicString<> text;
        text.Format(format, store.GetSchemaName());
        if (sqlite3_prepare_v2(store.GetConnection(), text.GetText(), -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    // A copy would finalize the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_statement); }

    bool IsPrepared() const { return m_statement != nullptr; }
    sqlite3_stmt* Get() const { return m_statement; }

    // Steps once with the values bound from the first parameter on; throws
    // when the statement does not run to its end.
    void Run(std::initializer_list<int64_t> values)
    {
        if (!m_statement)
            HTHROW(HDatabaseException, kWriteFailure);
        int parameter = 0;
        // SQLite numbers parameters from 1, hence the increment before use: Run({id, member})
        // binds id to ?1 and member to ?2.
        for (int64_t value : values)
            sqlite3_bind_int64(m_statement, ++parameter, value);
        const int result = StepSQL(m_statement);
        // Reset comes before the result is judged, so the statement is ready for its next use even
        // when this run throws.
        sqlite3_reset(m_statement);
        if (result != SQLITE_DONE)
            HTHROW(HDatabaseException, kWriteFailure);
    }

    // The first column of every row for the value, appended.
    void ReadColumn(int64_t value, std::vector<uint32_t>& out)
    {
        if (!m_statement)
            HTHROW(HDatabaseException, kWriteFailure);
        // Rows are added behind what the vector already holds. Update relies on this to gather
        // owners over many calls, and Rewrite clears m_old first.
        sqlite3_bind_int64(m_statement, 1, value);
        int result;
        while ((result = StepSQL(m_statement)) == SQLITE_ROW)
            out.push_back(static_cast<uint32_t>(sqlite3_column_int64(m_statement, 0)));
        sqlite3_reset(m_statement);
        if (result != SQLITE_DONE)
            HTHROW(HDatabaseException, kWriteFailure);
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// A member's objects as stored: ascending, 32 bits each, little-endian.
std::vector<unsigned char> PackIds(const std::vector<uint32_t>& ids)
{
    // The ids 1 and 258 become the bytes 01 00 00 00 02 01 00 00.
    std::vector<unsigned char> bytes(ids.size() * 4);
    for (size_t i = 0; i < ids.size(); ++i)
        StoreLE32(bytes.data() + 4 * i, ids[i]);
    return bytes;
}

// Replaces the contents of ids. A tail shorter than four bytes is passed over, so 10 bytes give
// two ids, and an empty blob is never dereferenced.
void UnpackIds(const void* blob, int size, std::vector<uint32_t>& ids)
{
    const auto* bytes = static_cast<const unsigned char*>(blob);
    ids.clear();
    ids.reserve(static_cast<size_t>(size) / 4);
    for (int at = 0; at + 4 <= size; at += 4)
        ids.push_back(LoadLE32(bytes + at));
}

// The order is needed by the comparisons, set_difference and binary_search further down; a person
// listed twice in an object counts once.
void SortUnique(std::vector<uint32_t>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// A missing child, or one that is no vector, adds nothing. Duplicates are kept; SortUnique removes
// them where that matters.
void AddVectorIds(std::vector<uint32_t>& ids, HObject* child)
{
    HVector* vector = InterfaceOf<HVector>(child);
    for (int32_t i = 0, count = vector ? vector->GetCount() : 0; i < count; ++i)
        ids.push_back(vector->GetAt(i)->GetDWord());
}

// What one object names, and the ids of the vectors that say so.
struct Names {
    std::vector<uint32_t> ids;
    std::vector<uint32_t> vectors;
};

// An object whose vectors cannot be read names nobody, as the listing
// finds it on no member's dates.
void ReadNames(HObject* object, Names& names)
{
    names.ids.clear();
    names.vectors.clear();
    if (!object)
        return;
    try {
        for (const char* name : kMemberVectors) {
            HObject* child = object->GetObject(name);
            // A vector with id 0 has no id by which a later commit could report it, so it gets no
            // row; the ids in it still count.
            if (child && child->GetID() != 0)
                names.vectors.push_back(child->GetID());
            AddVectorIds(names.ids, child);
        }
    } catch (const HException&) {
        // "Users" may have been read before "Facilities" failed; dropping both lists keeps an
        // object from being indexed by half.
        names.ids.clear();
        names.vectors.clear();
    }
    SortUnique(names.ids);
    SortUnique(names.vectors);
}

// The object of the id, null when it does not load.
HPersist* LoadStored(HSQLiteDatabase& store, uint32_t id, int* loadedNow)
{
    *loadedNow = 0;
    // A failed load becomes null, which ReadNames turns into no names, so one unreadable object
    // does not end the build or the update.
    try {
        return store.LoadObject(id, loadedNow, nullptr);
    } catch (const HException&) {
        return nullptr;
    }
}

// As the listing gets objects from entries: never a B-tree node.
HPersist* Listable(HPersist* object)
{
    return object && !object->IsTreeNode() ? object : nullptr;
}

bool HasIndex(HSQLiteDatabase& store)
{
    Statement query(store, "SELECT 1 FROM `%s`.sqlite_master WHERE type='table' AND name='tx_member_objects'");
    return query.IsPrepared() && StepSQL(query.Get()) == SQLITE_ROW;
}

bool HoldsCalendar(HSQLiteDatabase& store)
{
    auto* root = dynamic_cast<HTarget*>(store.GetRoot());
    return root && root->GetChildren().Find(kCalendarChild) != nullptr;
}

// The index rows of one commit; the tables exist.
class IndexWriter {
public:
    explicit IndexWriter(HSQLiteDatabase& store) : m_store(store) {}

    // Fills the empty tables from every object of the store. What this
    // loads is unloaded again, so that the cache does not grow to the
    // whole store.
    void Build()
    {
        std::unordered_map<uint32_t, std::vector<uint32_t>> members;
        HDWordArray ids;
        // 64 bits wide, so that the step past the id 4294967295 does not wrap to 0 and start the
        // walk over.
        for (uint64_t first = 0;;) {
            if (!m_store.ListIDs(ids, first, kBuildBatch))
                HTHROW(HDatabaseException, kWriteFailure);
            if (ids.GetSize() == 0)
                break;
            for (int32_t i = 0; i < ids.GetSize(); ++i) {
                const uint32_t id = ids.GetAt(i);
                int loadedNow = 0;
                HPersist* object = LoadStored(m_store, id, &loadedNow);
                ReadNames(Listable(object), m_names);
                // ReadNames has copied the ids into m_names by now, so the object is no longer
                // needed. An object that was in memory before stays loaded, as others may be using
                // it.
                if (object && loadedNow)
                    object->Unload();
                InsertNames(id);
                // Ascending, as the ids come.
                for (uint32_t member : m_names.ids)
                    members[member].push_back(id);
            }
            first = uint64_t{ids.GetAt(ids.GetSize() - 1)} + 1;
        }
        // Each packed list is written once, when complete. A member named by 1000 objects costs
        // one write here, where going through ChangeMember would rewrite the list 1000 times.
        for (const auto& [member, objects] : members)
            WriteMember(member, objects);
    }

    // Brings the rows of every written or removed object up to date, and
    // those of the objects whose member vectors were written or removed on
    // their own.
    void Update(std::span<HPersist* const> written, std::span<const uint32_t> removed)
    {
        std::vector<uint32_t> current;
        std::vector<uint32_t> owners;
        for (HPersist* object : written) {
            if (object->IsTreeNode())
                continue;
            current.push_back(object->GetID());
            Rewrite(object->GetID(), object);
            // A vector can be written without the object that holds it. The rows of
            // tx_member_vectors lead back to that owner, whose names may have changed with it.
            if (InterfaceOf<HVector>(object))
                m_selectOwners.ReadColumn(object->GetID(), owners);
        }
        for (uint32_t id : removed) {
            current.push_back(id);
            // A removed object is known by id alone, so whether it was a vector cannot be asked; a
            // lookup for anything else finds no owner.
            m_selectOwners.ReadColumn(id, owners);
            Rewrite(id, nullptr);
        }
        SortUnique(current);
        SortUnique(owners);
        for (uint32_t owner : owners) {
            // An owner written or removed in this commit is already up to date. If object 40 holds
            // vector 41 and just 41 was written, 40 is loaded and rewritten; if both were written,
            // 40 is passed over here.
            if (std::binary_search(current.begin(), current.end(), owner))
                continue;
            int loadedNow = 0;
            // An owner that does not load, or is a tree node, arrives as null and loses its rows.
            Rewrite(owner, Listable(LoadStored(m_store, owner, &loadedNow)));
        }
    }

private:
    void InsertNames(uint32_t id)
    {
        for (uint32_t member : m_names.ids)
            m_insertName.Run({id, member});
        for (uint32_t vector : m_names.vectors)
            m_insertVector.Run({vector, id});
    }

    // Most objects a commit writes name the same as before: those cost
    // two reads.
    void Rewrite(uint32_t id, HObject* object)
    {
        // A null object reads as naming nobody, so the same steps that update an object's rows
        // also clear them for a removed one.
        ReadNames(object, m_names);
        m_old.clear();
        m_selectNames.ReadColumn(id, m_old);
        // Both sides are ascending, m_old through the query's ORDER BY and the new ids through
        // SortUnique. From 3, 5 to 5, 9 the first difference takes the object off member 3, the
        // second puts it on member 9, and member 5's list is not touched.
        if (m_old != m_names.ids) {
            std::vector<uint32_t> changed;
            std::set_difference(m_old.begin(), m_old.end(), m_names.ids.begin(), m_names.ids.end(),
                                std::back_inserter(changed));
            for (uint32_t member : changed)
                ChangeMember(member, id, false);
            changed.clear();
            std::set_difference(m_names.ids.begin(), m_names.ids.end(), m_old.begin(), m_old.end(),
                                std::back_inserter(changed));
            for (uint32_t member : changed)
                ChangeMember(member, id, true);
            m_deleteNames.Run({id});
            for (uint32_t member : m_names.ids)
                m_insertName.Run({id, member});
        }
        m_old.clear();
        m_selectVectors.ReadColumn(id, m_old);
        // This query has no ORDER BY, so the rows are sorted here; otherwise equal sets could
        // compare as different and be rewritten for nothing.
        std::sort(m_old.begin(), m_old.end());
        if (m_old != m_names.vectors) {
            m_deleteVectors.Run({id});
            for (uint32_t vector : m_names.vectors)
                m_insertVector.Run({vector, id});
        }
    }

    void ChangeMember(uint32_t member, uint32_t object, bool add)
    {
        std::vector<uint32_t> objects;
        sqlite3_stmt* select = m_selectMember.Get();
        sqlite3_bind_int64(select, 1, member);
        int result = StepSQL(select);
        if (result == SQLITE_ROW)
            UnpackIds(sqlite3_column_blob(select, 0), sqlite3_column_bytes(select, 0), objects);
        // The blob belongs to the current row and is unpacked before this second step makes it
        // invalid. Member is the primary key, so no second row can come and the step must end in
        // SQLITE_DONE.
        if (result == SQLITE_ROW)
            result = StepSQL(select);
        sqlite3_reset(select);
        if (result != SQLITE_DONE)
            HTHROW(HDatabaseException, kWriteFailure);
        // Inserting at the lower bound keeps the list ascending and free of duplicates: adding 7
        // to 4, 9 gives 4, 7, 9, and adding 9 again changes nothing.
        const auto at = std::lower_bound(objects.begin(), objects.end(), object);
        if (add && (at == objects.end() || *at != object))
            objects.insert(at, object);
        else if (!add && at != objects.end() && *at == object)
            objects.erase(at);
        // A member whose last object goes loses the row instead of keeping an empty blob;
        // ReadMemberObjects then finds no row and answers with an empty list.
        if (objects.empty())
            m_deleteMember.Run({member});
        else
            WriteMember(member, objects);
    }

    void WriteMember(uint32_t member, const std::vector<uint32_t>& objects)
    {
        const std::vector<unsigned char> bytes = PackIds(objects);
        sqlite3_stmt* write = m_writeMember.Get();
        sqlite3_bind_int64(write, 1, member);
        // SQLITE_STATIC makes SQLite use the vector's memory without a copy, so bytes has to live
        // until the step is done. Each call binds a new blob before it steps.
        sqlite3_bind_blob(write, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        const int result = StepSQL(write);
        sqlite3_reset(write);
        if (result != SQLITE_DONE)
            HTHROW(HDatabaseException, kWriteFailure);
    }

    // Must stay declared ahead of the statements, whose initializers prepare themselves on it.
    HSQLiteDatabase& m_store;
    Statement m_insertName{m_store, "INSERT OR IGNORE INTO `%s`.tx_member_names(object, member) VALUES(?1, ?2)"};
    Statement m_selectNames{m_store, "SELECT member FROM `%s`.tx_member_names WHERE object=?1 ORDER BY member"};
    Statement m_deleteNames{m_store, "DELETE FROM `%s`.tx_member_names WHERE object=?1"};
    Statement m_insertVector{m_store, "INSERT OR IGNORE INTO `%s`.tx_member_vectors(vector, object) VALUES(?1, ?2)"};
    Statement m_selectVectors{m_store, "SELECT vector FROM `%s`.tx_member_vectors WHERE object=?1"};
    Statement m_deleteVectors{m_store, "DELETE FROM `%s`.tx_member_vectors WHERE object=?1"};
    Statement m_selectOwners{m_store, "SELECT object FROM `%s`.tx_member_vectors WHERE vector=?1"};
    Statement m_selectMember{m_store, "SELECT objects FROM `%s`.tx_member_objects WHERE member=?1"};
    Statement m_writeMember{m_store, "INSERT OR REPLACE INTO `%s`.tx_member_objects(member, objects) VALUES(?1, ?2)"};
    Statement m_deleteMember{m_store, "DELETE FROM `%s`.tx_member_objects WHERE member=?1"};
    // Scratch shared by Build, Rewrite and InsertNames. Each ReadNames overwrites it, so
    // InsertNames must run before the next object is read.
    Names m_names;
    std::vector<uint32_t> m_old;
};

void BuildIndex(HSQLiteDatabase& store)
{
    // The order of the array matters, as the index comes after its table. The writer is
    // constructed after the loop because its statements prepare only once the tables exist.
    for (const char* create : kCreateTables) {
        HBasicString<> text;
        text.Format(create, store.GetSchemaName());
        if (ExecSQL(store.GetConnection(), text.GetText()) != SQLITE_OK)
            HTHROW(HDatabaseException, kWriteFailure);
    }
    IndexWriter(store).Build();
}

class MemberIndexHook final : public HStoreCommitHook {
public:
    void AfterWrite(HSQLiteDatabase& store, std::span<HPersist* const> written,
                    std::span<const uint32_t> removed) override
    {
        // The index lives in the store itself, so a store opened for reading cannot take its rows.
        if (store.GetOpenMode() == HDatabase::kReadOnly)
            return;
        // Kept wherever it exists, whatever the root holds now.
        if (HasIndex(store))
            IndexWriter(store).Update(written, removed);
        else if (HoldsCalendar(store))
            BuildIndex(store);
    }
};

} // namespace

void InstallCalendarMemberIndex()
{
    // The hook is registered by address and so must outlive this call, which a static object does.
    static MemberIndexHook hook;
    AddStoreCommitHook(&hook);
}

// Reads the object itself, not the index. The ids are appended in stored order with duplicates,
// and a failing read passes on its exception, unlike in ReadNames.
void AddMemberIds(std::vector<uint32_t>& ids, HObject* object)
{
    if (!object)
        return;
    for (const char* name : kMemberVectors)
        AddVectorIds(ids, object->GetObject(name));
}

// False means the index cannot answer, and the caller has to find the objects another way; true
// with an empty list means that no indexed object names the id.
bool ReadMemberObjects(HDatabase* store, uint32_t id, std::vector<uint32_t>& objects)
{
    auto* sqlite = dynamic_cast<HSQLiteDatabase*>(store);
    // The tables follow when changes are written, so with changes pending they could miss objects
    // or list outdated ones.
    if (!sqlite || !sqlite->IsOpen() || sqlite->HasChanges())
        return false;
    // Fails to prepare while the table does not exist.
    Statement query(*sqlite, "SELECT objects FROM `%s`.tx_member_objects WHERE member=?1");
    if (!query.IsPrepared())
        return false;
    sqlite3_bind_int64(query.Get(), 1, id);
    // Cleared only here, so the refusals above leave the caller's vector as it was.
    objects.clear();
    const int result = StepSQL(query.Get());
    if (result == SQLITE_ROW)
        UnpackIds(sqlite3_column_blob(query.Get(), 0), sqlite3_column_bytes(query.Get(), 0), objects);
    return result == SQLITE_ROW || result == SQLITE_DONE;
}
