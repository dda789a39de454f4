// The search across databases over 200 databases in a folder tree with
// different rights: the hits, in portions resumed through the work file as
// the pages do, equal a brute-force filter written here from the rules
// (folders the user may not read hide everything below them, deleted
// databases are skipped, records count only where the user may read them,
// his own where only creators may), for users of several rights; and the
// progress record, the iterators and the edge cases on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBConditionBinding.h"
#include "QVObject/db/search/DBLibrarySearch.h"
#include "QVObject/db/search/HDBRowSetConditions.h"
#include "TXTools/process/HException.h"

namespace {

const char* const kWords[] = {"apple", "birch", "cedar", "delta", "ember", "fjord", "grove", "harbor"};

// How a database guards its records.
enum class Guard { kOpen, kAllRead, kOwnerOnly, kCreatorsOwn, kSalesGroup };

struct ModelRecord {
    std::string text;
    uint32_t creator = 0;
};
struct ModelDatabase {
    uint32_t did = 0;
    size_t folder = 0;
    bool deleted = false;
    std::string name;
    std::string memo;
    Guard guard = Guard::kOpen;
    std::vector<ModelRecord> records;
};
struct ModelFolder {
    const char* name;
    int parent;       // index, -1 for the root
    bool deniesSecond; // its access setting leaves the second user out
};

// A clock that moves one second each time the searcher looks at it, so that
// a portion ends after a few databases.
class TickingSearcher : public HDBLibrarySearcher {
protected:
    int32_t CurrentSeconds() override { return ++m_now; }

private:
    int32_t m_now = 1000;
};

class DBLibrarySearchTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        system.fileDirectory = scratch.Path();
        BindConditionFactory();
        StartNextLibrarySearchRequest();
        // Closing a database drops what this process loaded of it, as the
        // data system's close does: the next search opens it afresh.
        s_test = this;
        GetDBShellHooks().closeDatabase = [](uint32_t did) {
            auto found = s_test->stores.find(did);
            return found != s_test->stores.end() && found->second->CommitAndReload(1) ? 1 : 0;
        };
    }
    void TearDown() override
    {
        SetDBConditionFactory(nullptr);
        StartNextLibrarySearchRequest();
        DBTest::TearDown();
    }

    // The folders of the model, made under the root in order.
    void MakeFolders(const std::vector<ModelFolder>& tree)
    {
        modelFolders = tree;
        made.clear();
        for (const ModelFolder& f : tree) {
            HDBFolder* folder = f.parent < 0 ? root : NewFolder(f.name, made.at(static_cast<size_t>(f.parent)));
            if (f.deniesSecond && f.parent >= 0) {
                HDBAccess* access = Grant(folder, 0);
                Entry(access, owner, HDBBaseAccess::kAll);
                Entry(access, member, HDBBaseAccess::kAll);
            }
            made.push_back(folder);
        }
    }
    void Build(ModelDatabase& model)
    {
        HDBDatabase* database = NewDatabase(model.name.c_str(), made.at(model.folder));
        model.did = database->GetID();
        database->SetProperty("Memo", model.memo.c_str());
        // Only the owner administers it (and so reads every record).
        Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
        if (model.deleted)
            GetChildObject(database, "DeleteInfo", IFACE_TARGET, "Object")->SetProperty("TimeStamp", 1);
        HObject* inner = InnerOf(database);
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
        auto* field = dynamic_cast<HDBField*>(stores.at(model.did)->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Type", "String");
        field->SetProperty("Name", "Title");
        // The records are written first, by the owner, before any guard.
        As(owner);
        for (const ModelRecord& r : model.records) {
            HDBRecord* record = NewRecordInDatabase(inner, 0);
            record->SetValue(field->GetID(), HValue().SetString(r.text.c_str()));
            SetRecordCreator(inner, record, r.creator);
        }
        switch (model.guard) {
        case Guard::kOpen:
            break;
        case Guard::kAllRead:
            Grant(inner, HDBBaseAccess::kAll);
            break;
        case Guard::kOwnerOnly:
            Entry(Grant(inner, 0), owner, HDBBaseAccess::kAll);
            break;
        case Guard::kCreatorsOwn:
            // As the settings page does it: the creator grant builds the
            // creator index.
            SetRecordAccessEntry(model.did, "All", false, false, false, false);
            SetRecordAccessEntry(model.did, "Creator", true, true, true, true);
            break;
        case Guard::kSalesGroup:
            Entry(Grant(inner, 0), sales, HDBBaseAccess::kRead);
            break;
        }
    }

    // The brute force: every database of the tree below the start folder
    // (all of it when recursive, the start folder alone otherwise) whose
    // folders up to the start the user may read, not deleted, matching by
    // name or memo, or holding a record the user may read with the text.
    std::vector<uint32_t> Expected(const std::vector<ModelDatabase>& models, HObject* user, size_t start,
                                   bool recursive, const std::string& text, bool records, bool names, bool memos)
    {
        // A protected folder lets in only the owner and the member.
        const auto readable = [&](size_t folder) {
            return !modelFolders[folder].deniesSecond || user == owner || user == member;
        };
        const auto visible = [&](size_t folder) {
            for (int f = static_cast<int>(folder);; f = modelFolders[static_cast<size_t>(f)].parent) {
                if (!readable(static_cast<size_t>(f)))
                    return false;
                if (static_cast<size_t>(f) == start)
                    return true;
                if (modelFolders[static_cast<size_t>(f)].parent < 0 || !recursive)
                    return false;
            }
        };
        const auto contains = [&](const std::string& where) { return where.find(text) != std::string::npos; };
        const auto mayRead = [&](const ModelDatabase& m, const ModelRecord& r) {
            if (user == owner)
                return true;
            switch (m.guard) {
            case Guard::kOpen:
            case Guard::kAllRead:
                return true;
            case Guard::kOwnerOnly:
                return user == owner;
            case Guard::kCreatorsOwn:
                return user != nullptr && r.creator == user->GetID();
            case Guard::kSalesGroup:
                return user == member;
            }
            return false;
        };
        std::vector<uint32_t> ids;
        for (size_t f : FolderOrder(start, recursive)) {
            for (const ModelDatabase& m : models) {
                if (m.folder != f || m.deleted || !visible(f))
                    continue;
                bool hit = (names && contains(m.name)) || (memos && contains(m.memo));
                // The quick search of a record also looks at its creator's
                // name ("member" holds "ember").
                for (const ModelRecord& r : m.records)
                    hit = hit || (records && mayRead(m, r) && (contains(r.text) || contains(UserName(r.creator))));
                if (hit)
                    ids.push_back(m.did);
            }
        }
        return ids;
    }
    std::string UserName(uint32_t id)
    {
        for (HObject* user : {static_cast<HObject*>(owner), static_cast<HObject*>(second), static_cast<HObject*>(member)})
            if (user->GetID() == id)
                return user->GetProperty("Name")->GetText();
        return "";
    }
    // Depth first, parents before children, children in the order made.
    std::vector<size_t> FolderOrder(size_t start, bool recursive)
    {
        std::vector<size_t> order{start};
        if (!recursive)
            return order;
        for (size_t f = 0; f < modelFolders.size(); ++f) {
            if (modelFolders[f].parent == static_cast<int>(start)) {
                const std::vector<size_t> below = FolderOrder(f, true);
                order.insert(order.end(), below.begin(), below.end());
            }
        }
        return order;
    }

    // The whole search as the pages run it: the first portion, then one
    // request per portion until no resume id comes back, each reading the
    // progress from the work file again.
    std::vector<uint32_t> RunPortions(const std::string& key, size_t start, bool recursive, const std::string& text,
                                      bool records, bool names, bool memos, int* portions = nullptr)
    {
        const uint32_t folderID = made.at(start)->GetID();
        StartNextLibrarySearchRequest();
        uint32_t resume = TickingSearcher().CountAndSearch(text.c_str(), key.c_str(), folderID, recursive, records,
                                                           names, memos);
        int count = 1;
        while (resume != 0 && count < 1000) {
            StartNextLibrarySearchRequest();
            resume = TickingSearcher().Search(text.c_str(), resume, key.c_str(), folderID, recursive, records, names,
                                              memos);
            ++count;
        }
        if (portions)
            *portions = count;
        StartNextLibrarySearchRequest();
        return GetRequestLibrarySearchDraft(key.c_str())->ids.IDs();
    }
    std::string NewKey() { return HDBDraftKey(nullptr).GetText().GetText(); }

    std::vector<ModelFolder> modelFolders;
    std::vector<HDBFolder*> made;
    static inline DBLibrarySearchTest* s_test = nullptr;
};

TEST_F(DBLibrarySearchTest, HitsOverTwoHundredDatabasesEqualTheBruteForceFilter)
{
    MakeFolders({{"Root", -1, false},
                 {"Open", 0, false},
                 {"Closed", 0, true},
                 {"BelowClosed", 2, false},
                 {"Mixed", 0, false},
                 {"ClosedBelowMixed", 4, true},
                 {"OpenBelowMixed", 4, false}});
    std::mt19937 random(20261228);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const uint32_t creators[] = {owner->GetID(), second->GetID(), member->GetID()};
    std::vector<ModelDatabase> models(200);
    for (size_t i = 0; i < models.size(); ++i) {
        ModelDatabase& m = models[i];
        m.folder = pick(modelFolders.size());
        m.deleted = pick(10) == 0;
        m.name = "base" + std::to_string(i) + " " + kWords[pick(std::size(kWords))];
        m.memo = pick(2) ? kWords[pick(std::size(kWords))] : "";
        m.guard = static_cast<Guard>(pick(5));
        for (size_t r = pick(4); r > 0; --r)
            m.records.push_back({std::string(kWords[pick(std::size(kWords))]) + " note", creators[pick(3)]});
        Build(m);
    }

    struct Case {
        const char* actor;
        HObject* user;
        size_t start;
        bool recursive;
        const char* text;
        bool records, names, memos;
    };
    const Case cases[] = {
        {"second", second, 0, true, "apple", true, true, true},
        {"second", second, 0, true, "cedar", true, false, false},
        {"member", member, 0, true, "delta", true, true, false},
        {"owner", owner, 0, true, "ember", true, false, true},
        {"second", second, 4, true, "fjord", true, true, true},
        {"member", member, 2, true, "grove", true, false, false},
        {"second", second, 1, false, "harbor", true, true, true},
        {"guest", nullptr, 0, true, "birch", false, true, true},
    };
    for (const Case& c : cases) {
        As(c.user);
        const std::vector<uint32_t> expected =
            Expected(models, c.user, c.start, c.recursive, c.text, c.records, c.names, c.memos);
        if (c.user == nullptr) {
            // A guest has no work file of his own: one portion, read from
            // the request's record.
            StartNextLibrarySearchRequest();
            HDBLibrarySearcher searcher;
            EXPECT_EQ(searcher.CountAndSearch(c.text, "", made.at(c.start)->GetID(), c.recursive, c.records, c.names,
                                              c.memos),
                      0u);
            EXPECT_EQ(GetRequestLibrarySearchDraft("")->ids.IDs(), expected) << c.actor << " " << c.text;
            continue;
        }
        int portions = 0;
        const std::vector<uint32_t> found =
            RunPortions(NewKey(), c.start, c.recursive, c.text, c.records, c.names, c.memos, &portions);
        EXPECT_EQ(found, expected) << c.actor << " " << c.text << " from folder " << c.start;
        if (c.records) {
            EXPECT_GT(portions, 2) << "the ticking clock cuts the search into portions";
        }
    }
}

TEST_F(DBLibrarySearchTest, CountsCoverWhatTheSearchPasses)
{
    MakeFolders({{"Root", -1, false}, {"Closed", 0, true}, {"Open", 0, false}});
    std::vector<ModelDatabase> models = {
        {0, 0, false, "alpha", "", Guard::kOpen, {}},  {0, 1, false, "beta", "", Guard::kOpen, {}},
        {0, 2, true, "gamma", "", Guard::kOpen, {}},   {0, 2, false, "delta", "", Guard::kOwnerOnly, {}},
        {0, 2, false, "alpha2", "", Guard::kOpen, {}},
    };
    for (ModelDatabase& m : models)
        Build(m);
    As(second);
    const std::string key = NewKey();
    EXPECT_EQ(HDBLibrarySearcher().CountAndSearch("alpha", key.c_str(), root->GetID(), true, false, true, false), 0u);
    HDBLibrarySearchDraft* draft = GetRequestLibrarySearchDraft(key.c_str());
    EXPECT_EQ(draft->libCount, 5) << "from the root: every database";
    EXPECT_EQ(draft->count, 3) << "the root's and the open folder's, the deleted one left out";
    EXPECT_EQ(draft->ids.IDs(), (std::vector<uint32_t>{models[0].did, models[4].did}));

    StartNextLibrarySearchRequest();
    const std::string other = NewKey();
    HDBLibrarySearcher().CountAndSearch("alpha", other.c_str(), made[2]->GetID(), true, false, true, false);
    EXPECT_EQ(GetRequestLibrarySearchDraft(other.c_str())->libCount, 3) << "below the root: what the folders hold";

    // No match flag: nothing happens, the record stays.
    StartNextLibrarySearchRequest();
    HDBLibrarySearchDraft* kept = GetRequestLibrarySearchDraft(key.c_str());
    const int32_t before = kept->count;
    EXPECT_EQ(HDBLibrarySearcher().Search("alpha", models[0].did, key.c_str(), root->GetID(), true, false, false, false),
              0u);
    EXPECT_EQ(kept->count, before);

    // A resume id among none of the databases: everything is skipped.
    EXPECT_EQ(HDBLibrarySearcher().Search("alpha", 999999, key.c_str(), root->GetID(), true, false, true, false), 0u);
    EXPECT_EQ(kept->count, before);
    EXPECT_EQ(ThrownCode([&] { HDBLibrarySearcher().Search("alpha", 0, key.c_str(), 999999, true, false, true, false); }),
              501);
}

TEST_F(DBLibrarySearchTest, ANameAndRecordMatchIsFoundOnce)
{
    MakeFolders({{"Root", -1, false}});
    std::vector<ModelDatabase> models = {{0, 0, false, "apple", "", Guard::kOpen, {{"apple pie", 0}}}};
    Build(models[0]);
    As(owner);
    EXPECT_EQ(RunPortions(NewKey(), 0, true, "apple", true, true, false),
              (std::vector<uint32_t>{models[0].did}));
}

TEST_F(DBLibrarySearchTest, WorkFilesHoldCountsAndIds)
{
    As(owner);
    const std::string key = NewKey();
    {
        HDBLibrarySearchDraft draft(key.c_str());
        draft.libCount = 7;
        draft.count = 3;
        draft.ids.AddID(12);
        draft.ids.AddID(5);
        draft.ids.AddID(12);
        draft.Save();
    }
    HDBLibrarySearchDraft read(key.c_str());
    EXPECT_EQ(read.GetProperty("libcount")->GetInt(), 7);
    EXPECT_EQ(read.GetProperty("Count")->GetInt(), 3);
    EXPECT_TRUE(read.GetProperty("Other")->IsEmpty());
    auto* ids = static_cast<HVector*>(read.GetObject("dids")->GetInterface(IFACE_VECTOR));
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids->GetCount(), 2);
    EXPECT_TRUE(ids->Contains(HValue().SetInt(5)));
    HVectorIterator* walk = ids->GetIterator();
    EXPECT_EQ(walk->GetNext()->GetInt(), 12);
    EXPECT_EQ(walk->GetNext()->GetInt(), 5);
    EXPECT_THROW(walk->GetNext(), HInvalidArgumentException);

    As(second);
    HDBLibrarySearchDraft foreign(key.c_str());
    EXPECT_EQ(foreign.libCount, 0) << "another user's work file is not read";
    EXPECT_TRUE(foreign.ids.IDs().empty());
}

TEST_F(DBLibrarySearchTest, FoldersWithoutDatabasesEndAtOnce)
{
    MakeFolders({{"Root", -1, false}, {"Empty", 0, false}});
    As(owner);
    EXPECT_EQ(GetDatabaseIterator(made[1]->GetID(), false), nullptr);
    EXPECT_EQ(HDBLibrarySearcher().CountAndSearch("x", NewKey().c_str(), made[1]->GetID(), false, true, true, true),
              0u);
    HIterator* all = GetDatabaseIterator(made[1]->GetID(), true);
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(all->HasNext());
    EXPECT_EQ(ThrownCode([&] { all->GetNext(); }), 501);
}

} // namespace
