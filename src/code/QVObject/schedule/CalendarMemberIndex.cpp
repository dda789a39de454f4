// The member index of a calendar store (see CalendarMemberIndex.h).
#include "QVObject/schedule/CalendarMemberIndex.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <unordered_map>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/process/HException.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/calendar/HSpotNode.h"
#include "objects/store/HStoreCommitHook.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/store/LittleEndian32.h"
#include "objects/store/SQLiteCalls.h"

namespace {

constexpr const char* kMemberVectors[] = {"Users", "Facilities"};
// The root child that makes a store the schedule's.
constexpr const char* kCalendarChild = "SharedCalendar";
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
    // The days of the one-off entries: each leaf of a one-off index as its
    // entries, each object as the spans of its entries, and each member as
    // the entries of its objects, so that a listing knows the dates where
    // a member has none.
    "CREATE TABLE `%s`.tx_member_leaves(node INTEGER PRIMARY KEY, entries BLOB NOT NULL)",
    "CREATE TABLE `%s`.tx_member_spans(object INTEGER PRIMARY KEY, spans BLOB NOT NULL)",
    "CREATE TABLE `%s`.tx_member_days(member INTEGER PRIMARY KEY, entries BLOB NOT NULL)",
};
// Whatever tables of the index an earlier version made go before a build
// of the whole index.
constexpr const char* kDropTables = "DROP TABLE IF EXISTS `%1$s`.tx_member_objects; "
                                    "DROP TABLE IF EXISTS `%1$s`.tx_member_names; "
                                    "DROP TABLE IF EXISTS `%1$s`.tx_member_vectors; "
                                    "DROP TABLE IF EXISTS `%1$s`.tx_member_leaves; "
                                    "DROP TABLE IF EXISTS `%1$s`.tx_member_spans;";

// A statement of the store's connection for its schema, finalized with
// the object.
class Statement {
public:
    Statement(HSQLiteDatabase& store, const char* format)
    {
        HBasicString<> text;
        text.Format(format, store.GetSchemaName());
        if (sqlite3_prepare_v2(store.GetConnection(), text.GetText(), -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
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
        for (int64_t value : values)
            sqlite3_bind_int64(m_statement, ++parameter, value);
        const int result = StepSQL(m_statement);
        sqlite3_reset(m_statement);
        if (result != SQLITE_DONE)
            HTHROW(HDatabaseException, kWriteFailure);
    }

    // Binds the key and the bytes and steps once; throws when that fails.
    void WriteBlob(int64_t key, const std::vector<unsigned char>& bytes)
    {
        if (!m_statement)
            HTHROW(HDatabaseException, kWriteFailure);
        sqlite3_bind_int64(m_statement, 1, key);
        sqlite3_bind_blob(m_statement, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        const int result = StepSQL(m_statement);
        sqlite3_reset(m_statement);
        if (result != SQLITE_DONE)
            HTHROW(HDatabaseException, kWriteFailure);
    }

    // Hands the first column's blob of the value's row to read(blob, size);
    // nothing when there is no row.
    template <class Read>
    void ReadBlob(int64_t value, Read&& read)
    {
        if (!m_statement)
            HTHROW(HDatabaseException, kWriteFailure);
        sqlite3_bind_int64(m_statement, 1, value);
        int result = StepSQL(m_statement);
        if (result == SQLITE_ROW) {
            read(sqlite3_column_blob(m_statement, 0), sqlite3_column_bytes(m_statement, 0));
            result = StepSQL(m_statement);
        }
        sqlite3_reset(m_statement);
        if (result != SQLITE_DONE)
            HTHROW(HDatabaseException, kWriteFailure);
    }

    // The first column of every row for the value, appended.
    void ReadColumn(int64_t value, std::vector<uint32_t>& out)
    {
        if (!m_statement)
            HTHROW(HDatabaseException, kWriteFailure);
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
    std::vector<unsigned char> bytes(ids.size() * 4);
    for (size_t i = 0; i < ids.size(); ++i)
        StoreLE32(bytes.data() + 4 * i, ids[i]);
    return bytes;
}

void UnpackIds(const void* blob, int size, std::vector<uint32_t>& ids)
{
    const auto* bytes = static_cast<const unsigned char*>(blob);
    ids.clear();
    ids.reserve(static_cast<size_t>(size) / 4);
    for (int at = 0; at + 4 <= size; at += 4)
        ids.push_back(LoadLE32(bytes + at));
}

// Entries and spans as stored: object, first and last day, each 32 bits
// little-endian, the days as the OrderKeys of dates (see Day32).
std::vector<unsigned char> PackEntries(const std::vector<MemberEntryDays>& entries)
{
    std::vector<unsigned char> bytes(entries.size() * 12);
    for (size_t i = 0; i < entries.size(); ++i) {
        StoreLE32(bytes.data() + 12 * i, entries[i].object);
        StoreLE32(bytes.data() + 12 * i + 4, static_cast<uint32_t>(entries[i].first));
        StoreLE32(bytes.data() + 12 * i + 8, static_cast<uint32_t>(entries[i].last));
    }
    return bytes;
}

void UnpackEntries(const void* blob, int size, std::vector<MemberEntryDays>& entries)
{
    const auto* bytes = static_cast<const unsigned char*>(blob);
    entries.clear();
    entries.reserve(static_cast<size_t>(size) / 12);
    for (int at = 0; at + 12 <= size; at += 12)
        entries.push_back(MemberEntryDays{static_cast<int32_t>(LoadLE32(bytes + at + 4)),
                                          static_cast<int32_t>(LoadLE32(bytes + at + 8)), LoadLE32(bytes + at)});
}

// A day in 32 bits: a date outside them (damaged data) widens the span to
// the limit, so that no date of it is lost.
int32_t Day32(int64_t day, int32_t limit)
{
    return day < INT32_MIN || day > INT32_MAX ? limit : static_cast<int32_t>(day);
}

// The entries of a one-off index leaf; none for any other object.
std::vector<MemberEntryDays> LeafEntries(HPersist* object)
{
    std::vector<MemberEntryDays> entries;
    auto* node = dynamic_cast<HSpotNode*>(object);
    if (!node || !node->IsLeaf())
        return entries;
    auto& items = node->GetItems();
    for (auto position = items.GetHeadPosition(); position; position = position->pNext) {
        const HSpotItem* item = HSpotNode::Items::ItemAt(position);
        entries.push_back(MemberEntryDays{Day32(item->GetStart().date.OrderKey(), INT32_MIN),
                                          Day32(item->GetEnd().date.OrderKey(), INT32_MAX), item->GetID()});
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

void SortUnique(std::vector<uint32_t>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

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
            if (child && child->GetID() != 0)
                names.vectors.push_back(child->GetID());
            AddVectorIds(names.ids, child);
        }
    } catch (const HException&) {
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

// Whether the index is there whole: its newest table exists only with all
// the others.
bool HasIndex(HSQLiteDatabase& store)
{
    Statement query(store, "SELECT 1 FROM `%s`.sqlite_master WHERE type='table' AND name='tx_member_days'");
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
        // Each object's one-off entries.
        std::unordered_map<uint32_t, std::vector<MemberEntryDays>> spans;
        HDWordArray ids;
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
                std::vector<MemberEntryDays> entries = LeafEntries(object);
                if (object && loadedNow)
                    object->Unload();
                InsertNames(id);
                for (const MemberEntryDays& entry : entries)
                    spans[entry.object].push_back(entry);
                if (!entries.empty())
                    WriteEntries(m_writeLeaf, m_deleteLeaf, id, entries);
                // Ascending, as the ids come.
                for (uint32_t member : m_names.ids)
                    members[member].push_back(id);
            }
            first = uint64_t{ids.GetAt(ids.GetSize() - 1)} + 1;
        }
        for (auto& [object, entries] : spans)
            WriteEntries(m_writeSpans, m_deleteSpans, object, entries);
        for (const auto& [member, objects] : members) {
            WriteMember(member, objects);
            std::vector<MemberEntryDays> days;
            for (uint32_t object : objects) {
                if (const auto found = spans.find(object); found != spans.end())
                    days.insert(days.end(), found->second.begin(), found->second.end());
            }
            if (!days.empty())
                WriteEntries(m_writeDays, m_deleteDays, member, days);
        }
    }

    // Brings the rows of every written or removed object up to date, and
    // those of the objects whose member vectors were written or removed on
    // their own.
    void Update(std::span<HPersist* const> written, std::span<const uint32_t> removed)
    {
        const std::vector<uint32_t> respanned = UpdateSpans(written, removed);
        UpdateNames(written, removed);
        for (uint32_t object : respanned) {
            m_old.clear();
            m_selectNames.ReadColumn(object, m_old);
            const std::vector<MemberEntryDays> entries = ReadEntries(m_selectSpans, object);
            for (uint32_t member : m_old)
                ChangeMemberDays(member, object, entries);
        }
    }

private:
    void UpdateNames(std::span<HPersist* const> written, std::span<const uint32_t> removed)
    {
        std::vector<uint32_t> current;
        std::vector<uint32_t> owners;
        for (HPersist* object : written) {
            if (object->IsTreeNode())
                continue;
            current.push_back(object->GetID());
            Rewrite(object->GetID(), object);
            if (InterfaceOf<HVector>(object))
                m_selectOwners.ReadColumn(object->GetID(), owners);
        }
        for (uint32_t id : removed) {
            current.push_back(id);
            m_selectOwners.ReadColumn(id, owners);
            Rewrite(id, nullptr);
        }
        SortUnique(current);
        SortUnique(owners);
        for (uint32_t owner : owners) {
            if (std::binary_search(current.begin(), current.end(), owner))
                continue;
            int loadedNow = 0;
            Rewrite(owner, Listable(LoadStored(m_store, owner, &loadedNow)));
        }
    }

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
        ReadNames(object, m_names);
        m_old.clear();
        m_selectNames.ReadColumn(id, m_old);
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
        m_selectMember.ReadBlob(member, [&](const void* blob, int size) { UnpackIds(blob, size, objects); });
        const auto at = std::lower_bound(objects.begin(), objects.end(), object);
        if (add && (at == objects.end() || *at != object))
            objects.insert(at, object);
        else if (!add && at != objects.end() && *at == object)
            objects.erase(at);
        if (objects.empty())
            m_deleteMember.Run({member});
        else
            WriteMember(member, objects);
        ChangeMemberDays(member, object, add ? ReadEntries(m_selectSpans, object) : std::vector<MemberEntryDays>{});
    }

    void WriteMember(uint32_t member, const std::vector<uint32_t>& objects)
    {
        m_writeMember.WriteBlob(member, PackIds(objects));
    }

    // The member's entries of the object become the given ones.
    void ChangeMemberDays(uint32_t member, uint32_t object, const std::vector<MemberEntryDays>& entries)
    {
        std::vector<MemberEntryDays> days = ReadEntries(m_selectDays, member);
        const size_t before = days.size();
        std::erase_if(days, [object](const MemberEntryDays& entry) { return entry.object == object; });
        if (days.size() == before && entries.empty())
            return;
        days.insert(days.end(), entries.begin(), entries.end());
        WriteEntries(m_writeDays, m_deleteDays, member, days);
    }

    static std::vector<MemberEntryDays> ReadEntries(Statement& select, uint32_t key)
    {
        std::vector<MemberEntryDays> entries;
        select.ReadBlob(key, [&](const void* blob, int size) { UnpackEntries(blob, size, entries); });
        return entries;
    }

    // Sorted and written, or the row deleted when there are none.
    static void WriteEntries(Statement& write, Statement& remove, uint32_t key, std::vector<MemberEntryDays>& entries)
    {
        if (entries.empty()) {
            remove.Run({key});
            return;
        }
        std::sort(entries.begin(), entries.end());
        write.WriteBlob(key, PackEntries(entries));
    }

    // Brings the rows of the written and removed leaves of one-off indexes
    // up to date, and the spans of the objects whose entries they gained or
    // lost; returns those objects. An entry moving between leaves (a split)
    // changes nothing.
    std::vector<uint32_t> UpdateSpans(std::span<HPersist* const> written, std::span<const uint32_t> removed)
    {
        std::map<uint32_t, std::pair<std::vector<MemberEntryDays>, std::vector<MemberEntryDays>>> moved;
        const auto note = [&](uint32_t node, std::vector<MemberEntryDays> now) {
            const std::vector<MemberEntryDays> before = ReadEntries(m_selectLeaf, node);
            if (before == now)
                return;
            for (const MemberEntryDays& entry : before)
                moved[entry.object].first.push_back(entry);
            for (const MemberEntryDays& entry : now)
                moved[entry.object].second.push_back(entry);
            WriteEntries(m_writeLeaf, m_deleteLeaf, node, now);
        };
        for (HPersist* object : written) {
            if (object->IsTreeNode())
                note(object->GetID(), LeafEntries(object));
        }
        for (uint32_t id : removed)
            note(id, {});
        std::vector<uint32_t> changed;
        for (auto& [object, change] : moved) {
            auto& [gone, come] = change;
            std::sort(gone.begin(), gone.end());
            std::sort(come.begin(), come.end());
            if (gone == come)
                continue;
            std::vector<MemberEntryDays> spans = ReadEntries(m_selectSpans, object);
            for (const MemberEntryDays& entry : gone) {
                if (const auto at = std::find(spans.begin(), spans.end(), entry); at != spans.end())
                    spans.erase(at);
            }
            spans.insert(spans.end(), come.begin(), come.end());
            WriteEntries(m_writeSpans, m_deleteSpans, object, spans);
            changed.push_back(object);
        }
        return changed;
    }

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
    Statement m_selectLeaf{m_store, "SELECT entries FROM `%s`.tx_member_leaves WHERE node=?1"};
    Statement m_writeLeaf{m_store, "INSERT OR REPLACE INTO `%s`.tx_member_leaves(node, entries) VALUES(?1, ?2)"};
    Statement m_deleteLeaf{m_store, "DELETE FROM `%s`.tx_member_leaves WHERE node=?1"};
    Statement m_selectSpans{m_store, "SELECT spans FROM `%s`.tx_member_spans WHERE object=?1"};
    Statement m_writeSpans{m_store, "INSERT OR REPLACE INTO `%s`.tx_member_spans(object, spans) VALUES(?1, ?2)"};
    Statement m_deleteSpans{m_store, "DELETE FROM `%s`.tx_member_spans WHERE object=?1"};
    Statement m_selectDays{m_store, "SELECT entries FROM `%s`.tx_member_days WHERE member=?1"};
    Statement m_writeDays{m_store, "INSERT OR REPLACE INTO `%s`.tx_member_days(member, entries) VALUES(?1, ?2)"};
    Statement m_deleteDays{m_store, "DELETE FROM `%s`.tx_member_days WHERE member=?1"};
    Names m_names;
    std::vector<uint32_t> m_old;
};

void BuildIndex(HSQLiteDatabase& store)
{
    HBasicString<> drop;
    drop.Format(kDropTables, store.GetSchemaName());
    if (ExecSQL(store.GetConnection(), drop.GetText()) != SQLITE_OK)
        HTHROW(HDatabaseException, kWriteFailure);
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
    static MemberIndexHook hook;
    AddStoreCommitHook(&hook);
}

void AddMemberIds(std::vector<uint32_t>& ids, HObject* object)
{
    if (!object)
        return;
    for (const char* name : kMemberVectors)
        AddVectorIds(ids, object->GetObject(name));
}

bool ReadMemberObjects(HDatabase* store, uint32_t id, std::vector<uint32_t>& objects,
                       std::vector<MemberEntryDays>& days)
{
    auto* sqlite = dynamic_cast<HSQLiteDatabase*>(store);
    if (!sqlite || !sqlite->IsOpen() || sqlite->HasChanges())
        return false;
    // Kept by the store, since every listing of a member asks it; it fails
    // to prepare while the tables do not exist.
    static constexpr const char* kMemberQuery =
        "SELECT o.objects, d.entries FROM `%1$s`.tx_member_objects o "
        "LEFT JOIN `%1$s`.tx_member_days d ON d.member = o.member WHERE o.member=?1";
    sqlite3_stmt* query = sqlite->KeptStatement(kMemberQuery);
    if (!query)
        return false;
    // Reset at once, so that no read stays open on the connection.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> reset(query, sqlite3_reset);
    sqlite3_bind_int64(query, 1, id);
    objects.clear();
    days.clear();
    const int result = StepSQL(query);
    if (result == SQLITE_ROW) {
        UnpackIds(sqlite3_column_blob(query, 0), sqlite3_column_bytes(query, 0), objects);
        UnpackEntries(sqlite3_column_blob(query, 1), sqlite3_column_bytes(query, 1), days);
    }
    return result == SQLITE_ROW || result == SQLITE_DONE;
}
