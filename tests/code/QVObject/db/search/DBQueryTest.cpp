// Saved queries on a real database store: the stored form written from a
// search parameter, the denial and liveness tests over users, copies, and
// the index search of one-condition queries checked against the walked
// search of the condition factory over every record.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "db/DBCalcTestSupport.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/DBQueryIndexSearch.h"
#include "QVObject/db/search/DBResultList.h"
#include "QVObject/db/search/DBSearchConditionParameter.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"

namespace {

// The defaults make a plain "EQ" item without login or day settings, so a test spells out only
// what it checks. {"CTime", "2024/1/1", "GE", 1, 3, "DA", 5} sets login 1, span value 3, span
// expression "DA" and day value 5, in that order.
struct ItemInput {
    ItemInput(std::string fid_, std::string text_, std::string expr_ = "EQ", int login_ = 0, int32_t spanValue = 0,
              std::string spanExpr = "", int32_t day = 0)
        : fid(std::move(fid_)), text(std::move(text_)), expr(std::move(expr_)), login(login_),
          daySpanValue(spanValue), daySpanExpr(std::move(spanExpr)), dayValue(day)
    {
    }
    std::string fid;
    std::string text;
    std::string expr;
    int login;
    int32_t daySpanValue;
    std::string daySpanExpr;
    int32_t dayValue;
};
// Filled by brace lists in member order, so {1, 0, {...}} is an OR group without fuzzy. Reordering
// the members would silently swap the two flags in every test.
struct GroupInput {
    int isOr = 0;
    int fuzzy = 0;
    std::vector<ItemInput> items;
};

// A search handed over the way the query commands do.
class Parameter : public HDBSearchConditionParameter {
public:
    explicit Parameter(std::vector<GroupInput> groups) : m_groups(std::move(groups)) {}
    uint32_t GetGroupCount() override { return static_cast<uint32_t>(m_groups.size()); }
    // Groups count from 1 and items from 0, which is why only the group number is shifted. Group 0
    // wraps around to a huge index, and at() then throws std::out_of_range instead of reading a
    // wrong group.
    int GetOR(uint32_t g) override { return m_groups.at(g - 1).isOr; }
    int GetFuzzy(uint32_t g) override { return m_groups.at(g - 1).fuzzy; }
    uint32_t GetConditionCount(uint32_t g) override { return static_cast<uint32_t>(m_groups.at(g - 1).items.size()); }
    HBasicString<> GetFID(uint32_t g, uint32_t i) override { return Item(g, i).fid.c_str(); }
    HBasicString<> GetText(uint32_t g, uint32_t i) override { return Item(g, i).text.c_str(); }
    HBasicString<> GetExpr(uint32_t g, uint32_t i) override { return Item(g, i).expr.c_str(); }
    int IsLogin(uint32_t g, uint32_t i) override { return Item(g, i).login; }
    int32_t GetDaySpanValue(uint32_t g, uint32_t i) override { return Item(g, i).daySpanValue; }
    HBasicString<> GetDaySpanExpr(uint32_t g, uint32_t i) override { return Item(g, i).daySpanExpr.c_str(); }
    uint32_t GetDayValue(uint32_t g, uint32_t i) override { return Item(g, i).dayValue; }

private:
    // The reference stays valid because m_groups is never changed after construction.
    const ItemInput& Item(uint32_t g, uint32_t i) { return m_groups.at(g - 1).items.at(i); }
    std::vector<GroupInput> m_groups;
};

// The copy test also asks for group 3 of a query that has only two groups, so a missing list has
// to come back as an empty vector.
std::vector<HObject*> Items(HDBQuery* query, uint32_t group)
{
    return MembersOf(query->GetConditionList(group));
}

// Keeps the list order, so comparing two results checks that items stayed in place as well as that
// they are the same objects.
std::vector<uint32_t> IDsOf(const std::vector<HObject*>& objects)
{
    std::vector<uint32_t> ids;
    for (HObject* object : objects)
        ids.push_back(object->GetID());
    return ids;
}

class DBQueryTest : public DBCalcTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the query list is created inside the database it
        // provides as inner.
        DBCalcTest::SetUp();
        queries = GetOrCreateQueries(inner);
        query = queries->NewQuery();
    }
    // Call this before Record: a record is entered only in the indexes that exist at that moment,
    // so one made earlier would be missing from this field's index.
    HDBField* IndexedField(const char* type)
    {
        HDBField* field = NewField(type);
        field->SetProperty("Sort", 1);
        GetChildObject(field, "Index", IFACE_MAP, HDBIndexMap::kClassName);
        return field;
    }
    // A record in "Records" holding the values, entered in every field index
    // (and in its creator's copies), with or without a value, as the record
    // editor enters it.
    HDBRecord* Record(HObject* creator, const std::vector<std::pair<HDBField*, HValue>>& values)
    {
        // The creator and the values are set before any index call, so that the record is complete
        // by the time it is entered.
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        if (creator)
            record->SetProperty("UID", creator->GetID());
        for (const auto& [field, value] : values)
            record->SetValue(field->GetID(), value);
        AddToCreatorIndex(inner, record);
        // Walks all fields of the database rather than the passed values, because a record lacking
        // a value for an indexed field still has to be entered there.
        for (HObject* field : MembersOf(fields)) {
            if (IsIndexedField(field))
                UpdateFieldIndex(inner, field, record, HValue(), true);
        }
        // Walked looks only at this list. A record created without this helper could be found
        // through the index but never by the walk, and the two would disagree.
        records.push_back(record);
        return record;
    }
    // A query of one item on the field.
    HDBQuery* OneItemQuery(HDBField* field, const std::string& text, const char* expr, int fuzzy = 0)
    {
        HDBQuery* made = queries->NewQuery();
        // One group with OR 0 and a single item. The field id travels as decimal text, the form in
        // which SetFromDraft receives every FID.
        Parameter parameter({{0, fuzzy, {{std::to_string(field->GetID()), text, expr}}}});
        made->SetFromDraft(parameter);
        return made;
    }
    // Returns a set, so comparisons tell which records were found but not their order or how often
    // each one came.
    static std::set<uint32_t> IDs(HDBSearchResultCollection* result)
    {
        std::set<uint32_t> ids;
        // Set before the iterator is taken. The value is far above the 400 records of the largest
        // test, so a row limit cannot shorten the result.
        result->SetProperty("Rows", 100000);
        for (HIterator* walk = result->GetIterator(); walk->HasNext();)
            ids.insert(walk->GetNext()->GetID());
        return ids;
    }
    // The reference answer for the index search: the source becomes a condition tree that is
    // matched against each record in turn, without using an index. A source without conditions
    // gives a null tree and so an empty set.
    std::set<uint32_t> Walked(HObject* source)
    {
        HDBSearchConditionFactory factory;
        HDBSearchCondition* tree = factory.CreateFromSearchDraft(did, source, false, 0);
        std::set<uint32_t> ids;
        for (HDBRecord* record : records) {
            if (tree && tree->Match(record))
                ids.insert(record->GetID());
        }
        return ids;
    }

    // These pointers lead into the store. After a commit and reload they have to be fetched again,
    // as the copy test does by id.
    HDBQueries* queries = nullptr;
    HDBQuery* query = nullptr;
    std::vector<HDBRecord*> records;
};

} // namespace

TEST_F(DBQueryTest, SetFromDraftStoresTheItemsAndDropsEmptiedGroups)
{
    // Three groups with different flags, and a first group that covers the three kinds of FID:
    // digits, a name and an empty text.
    Parameter three({{1, 0, {{"0123", "a"}, {"CTime", "2024/1/1", "GE", 1, 3, "DA", 5}, {"", "whole", "CO"}}},
                     {0, 1, {{"7", "b"}}},
                     {1, 1, {{"8", "c"}}}});
    query->SetFromDraft(three);
    const std::vector<HObject*> first = Items(query, 1);
    ASSERT_EQ(first.size(), 3u);
    // "0123" is stored as the integer 123, so the leading zero is gone. A name such as "CTime"
    // stays a string, and an empty FID leaves the property empty.
    EXPECT_EQ(first[0]->GetProperty("FID")->GetTag(), HValue::kInteger);
    EXPECT_EQ(first[0]->GetProperty("FID")->GetInt(), 123);
    EXPECT_EQ(first[1]->GetProperty("FID")->GetTag(), HValue::kString);
    EXPECT_STREQ(first[1]->GetProperty("FID")->GetString(), "CTime");
    EXPECT_EQ(first[1]->GetProperty("Login")->GetInt(), 1);
    EXPECT_EQ(first[1]->GetProperty("DaySpanValue")->GetInt(), 3);
    EXPECT_STREQ(first[1]->GetProperty("DaySpanExpr")->GetString(), "DA");
    EXPECT_EQ(first[1]->GetProperty("DayValue")->GetInt(), 5);
    EXPECT_TRUE(first[2]->GetProperty("FID")->IsEmpty());
    // A login flag of 0 is not stored as 0; the property is simply absent.
    EXPECT_TRUE(first[0]->GetProperty("Login")->IsEmpty());
    // The OR flag of group 1 is stored under the bare name "OR", while the later groups carry
    // their number, as in "OR3".
    EXPECT_EQ(query->GetProperty("OR")->GetInt(), 1);
    EXPECT_EQ(query->GetProperty("Fuzzy2")->GetInt(), 1);
    EXPECT_EQ(query->GetProperty("OR3")->GetInt(), 1);
    const std::vector<uint32_t> ids = IDsOf(first);

    // One group of two: the first two items keep their ids, the third goes,
    // and groups 2 and 3 leave with their flags.
    Parameter one({{0, 0, {{"99999999999", "x"}, {"5", "y"}}}});
    query->SetFromDraft(one);
    const std::vector<HObject*> now = Items(query, 1);
    // Items are reused by position. The second object held the "CTime" item with its login and day
    // settings and now holds field 5, so everything the new item does not set must be cleared from
    // it.
    EXPECT_EQ(IDsOf(now), (std::vector<uint32_t>{ids[0], ids[1]}));
    EXPECT_STREQ(now[0]->GetProperty("FID")->GetString(), "99999999999") << "too long for an id: kept as text";
    EXPECT_TRUE(now[1]->GetProperty("Login")->IsEmpty()) << "a cleared flag removes the property";
    EXPECT_TRUE(now[1]->GetProperty("DaySpanExpr")->IsEmpty());
    for (const char* gone : {"Conditions2", "Conditions3"})
        EXPECT_EQ(query->GetObject(gone), nullptr) << gone;
    for (const char* gone : {"OR2", "Fuzzy2", "OR3", "Fuzzy3"})
        EXPECT_TRUE(query->GetProperty(gone)->IsEmpty()) << gone;
    EXPECT_EQ(query->GetProperty("OR")->GetInt(), 0);

    // Growing again appends after the kept items.
    Parameter grown({{0, 0, {{"1", "p"}, {"2", "q"}, {"3", "r"}, {"4", "s"}}}});
    query->SetFromDraft(grown);
    const std::vector<uint32_t> grownIDs = IDsOf(Items(query, 1));
    ASSERT_EQ(grownIDs.size(), 4u);
    // Going from two items to four keeps the first two objects and adds two new ones, so ids seen
    // earlier still name the same positions.
    EXPECT_EQ(grownIDs[0], ids[0]);
    EXPECT_EQ(grownIDs[1], ids[1]);

    // An emptied first group keeps no condition from before.
    Parameter none({{0, 0, {}}});
    query->SetFromDraft(none);
    // The list may still exist but holds nothing, and the factory answers such a query with null
    // rather than with a tree that matches everything.
    EXPECT_TRUE(Items(query, 1).empty());
    HDBSearchConditionFactory factory;
    EXPECT_EQ(factory.CreateFromSearchDraft(did, query, false, 0), nullptr);
}

TEST_F(DBQueryTest, GroupsOutsideOneToThreeAreIgnoredAndListsOfAnotherClassAreNotLists)
{
    // Only groups 1 to 3 exist. Outside that range the getters return null and the setters leave
    // no stray property such as "OR4" behind.
    EXPECT_EQ(query->GetConditionList(0), nullptr);
    EXPECT_EQ(query->GetOrCreateConditionList(4), nullptr);
    EXPECT_EQ(query->NewConditionItem(4), nullptr);
    query->SetOR(4, 1);
    query->SetFuzzy(0, 1);
    EXPECT_TRUE(query->GetProperty("OR4")->IsEmpty());
    EXPECT_TRUE(query->GetProperty("Fuzzy0")->IsEmpty());
    // An object of another class stands under the list's name. It must be reported as no list,
    // since using it as one would be a wrong cast.
    ASSERT_EQ(query->SetObject("Conditions2", store->CreateObject("Object")), 1);
    EXPECT_EQ(query->GetConditionList(2), nullptr);
    // Adding an item to a group without a list creates the list on the way, which the next line
    // confirms.
    EXPECT_NE(query->NewConditionItem(1), nullptr);
    EXPECT_NE(query->GetConditionList(1), nullptr);
}

TEST_F(DBQueryTest, FindersAndReadabilityOfMissingQueries)
{
    // The lookups by database object and by id, and the creating variant, all have to reach the
    // one list made in SetUp; a second list would hide the existing queries.
    EXPECT_EQ(FindQueries(inner), queries);
    EXPECT_EQ(FindQueriesByDID(did), queries);
    EXPECT_EQ(GetOrCreateQueriesByDID(did), queries);
    EXPECT_EQ(queries->GetQuery(query->GetID()), query);
    auto* other = dynamic_cast<HTarget*>(CreateObjectByClassName("Object", queries));
    ASSERT_EQ(queries->AddTail(other), 1);
    EXPECT_EQ(queries->GetQuery(other->GetID()), nullptr) << "a member that is no query";
    EXPECT_EQ(queries->GetQuery(0), nullptr);

    // The last argument decides what happens when the query is missing: 1 throws HServerException,
    // 0 returns 0. A query that exists but is denied returns 0 even with 1, as the denial test
    // shows.
    EXPECT_EQ(IsQueryReadable(did, query->GetID(), 1), 1);
    EXPECT_EQ(IsQueryReadable(did, 987654, 0), 0);
    EXPECT_THROW(IsQueryReadable(did, 987654, 1), HServerException);
    // A member of the list that is no query counts as missing here, just as in GetQuery.
    EXPECT_EQ(IsQueryReadable(did, other->GetID(), 0), 0);

    // With the whole list gone, the readability check behaves as for a single missing query. The
    // queries and query pointers are not used from here on.
    inner->RemoveObject("Queries");
    EXPECT_EQ(FindQueries(inner), nullptr);
    EXPECT_EQ(IsQueryReadable(did, 1, 0), 0);
    EXPECT_THROW(IsQueryReadable(did, 1, 1), HServerException);
    ASSERT_EQ(dynamic_cast<HTarget*>(inner)->SetObject("Queries", store->CreateObject("List")), 1);
    EXPECT_EQ(FindQueries(inner), nullptr) << "a plain list is not the query list";
}

TEST_F(DBQueryTest, DenialFollowsTheQuerySettingAndTheFieldsItNames)
{
    HDBField* open = NewField("String");
    HDBField* secret = NewField("String");
    // The general rights are 0 and only the owner gets an entry, so a query naming this field is
    // denied to everyone else although the query itself has no setting.
    HDBAccess* secretAccess = Grant(secret, 0);
    Entry(secretAccess, owner, HDBBaseAccess::kAll);
    HDBQuery* onOpen = OneItemQuery(open, "a", "CO");
    HDBQuery* onSecret = OneItemQuery(secret, "a", "CO");
    HDBQuery* guarded = OneItemQuery(open, "a", "CO");
    HDBAccess* guard = Grant(guarded, 0);
    Entry(guard, owner, HDBBaseAccess::kAll);
    Entry(guard, second, HDBBaseAccess::kRead);  // reading alone is not enough
    Entry(guard, sales, HDBBaseAccess::kAll);
    // A record-information item names no field and denies nothing.
    HDBQuery* onInfo = queries->NewQuery();
    Parameter info({{0, 0, {{"CTime", "2024/1/1", "GE"}, {"", "x", "CO"}}}});
    onInfo->SetFromDraft(info);

    // The columns hold the expected IsDenied result per query. The group member passes the guarded
    // query through the entry for sales but still fails on the secret field, so the two checks
    // work independently.
    const struct {
        const char* who;
        HObject* user;
        int open, secret, guarded, info;
    } cases[] = {
        {"owner", owner, 0, 0, 0, 0},
        {"second", second, 0, 1, 1, 0},
        {"group member", member, 0, 1, 0, 0},
        {"guest", nullptr, 0, 1, 1, 0},
    };
    for (const auto& c : cases) {
        As(c.user);
        // A null user means the one logged in by As; for the guest that is nobody at all.
        EXPECT_EQ(onOpen->IsDenied(nullptr), c.open) << c.who;
        EXPECT_EQ(onSecret->IsDenied(nullptr), c.secret) << c.who;
        EXPECT_EQ(guarded->IsDenied(nullptr), c.guarded) << c.who;
        EXPECT_EQ(onInfo->IsDenied(nullptr), c.info) << c.who;
        // The computed property gives the same answer as the method, and its name is matched
        // without regard to letter case.
        EXPECT_EQ(onSecret->GetProperty("deny")->GetInt(), c.secret) << c.who;
        EXPECT_EQ(IsQueryReadable(did, guarded->GetID(), 1), 1 - c.guarded) << c.who;
    }
    // Asked for another user than the logged-in one.
    As(owner);
    // The user passed in counts, not the login: the owner may use this query, yet the answer for
    // second is still a denial.
    EXPECT_EQ(onSecret->IsDenied(second), 1);
    EXPECT_EQ(guarded->IsDenied(member), 0);
}

TEST_F(DBQueryTest, AQueryOnADeletedFieldIsDeadAndDenied)
{
    HDBField* kept = NewField("String");
    HDBField* doomed = NewField("Number");
    // The field to be deleted is named in the second group, so a check that stopped after the
    // first group would miss it.
    Parameter parameter({{0, 0, {{std::to_string(kept->GetID()), "a"}}}, {0, 0, {{std::to_string(doomed->GetID()), "1"}}}});
    query->SetFromDraft(parameter);
    As(owner);
    EXPECT_EQ(query->GetProperty("CheckAlive")->GetInt(), 1);
    EXPECT_EQ(query->GetProperty("Deny")->GetInt(), 0);
    ASSERT_EQ(fields->Remove(doomed), 1);
    // One missing field is enough to make the query dead, even though the other field it names
    // still exists.
    EXPECT_EQ(query->CheckAlive(), 0);
    EXPECT_EQ(query->GetProperty("checkalive")->GetInt(), 0);
    // The owner was allowed a moment ago and no right has changed. The denial comes from the dead
    // field alone.
    EXPECT_EQ(query->GetProperty("Deny")->GetInt(), 1);
    EXPECT_FALSE(query->GetProperty("Deny")->IsEmpty()) << "a boolean, not a missing value";
    // Ordinary properties are stored and read as usual next to the computed ones, and an unknown
    // name gives an empty value.
    query->SetProperty("Name", "mine");
    EXPECT_STREQ(query->GetProperty("NAME")->GetString(), "mine");
    EXPECT_TRUE(query->GetProperty("Other")->IsEmpty());
}

TEST_F(DBQueryTest, ACopyHoldsTheSourceAndNothingElseAndStaysApart)
{
    HDBField* field = NewField("String");
    const std::string fid = std::to_string(field->GetID());
    // The first item fills every property and the second leaves the login and day settings out, so
    // the copy has to carry over both set and absent values.
    Parameter source({{1, 1, {{fid, "a", "CO", 1, 2, "MA", 3}, {"RNumber", "5", "GE"}}}, {0, 0, {{fid, "b", "NC"}}}});
    query->SetFromDraft(source);
    HDBAccess* access = Grant(query, HDBBaseAccess::kRead);
    Entry(access, owner, HDBBaseAccess::kAll);

    HDBQuery* copy = queries->NewQuery();
    // The target starts with more groups than the source. Copying must remove the third group with
    // its flags and cut the first two down to the source's items.
    Parameter earlier({{0, 0, {{fid, "old"}}}, {0, 0, {{fid, "old2"}}}, {1, 1, {{fid, "old3"}}}});
    copy->SetFromDraft(earlier);
    query->CopyTo(*copy);

    for (uint32_t group = 1; group <= 3; ++group) {
        const std::vector<HObject*> from = Items(query, group);
        const std::vector<HObject*> to = Items(copy, group);
        ASSERT_EQ(from.size(), to.size()) << group;
        for (size_t i = 0; i < from.size(); ++i) {
            // Equal values under different ids show that the items were duplicated and not shared
            // between the two queries.
            EXPECT_NE(from[i]->GetID(), to[i]->GetID());
            for (const char* name : {"FID", "Text", "Expr", "Login", "DaySpanValue", "DaySpanExpr", "DayValue"})
                EXPECT_TRUE(*from[i]->GetProperty(name) == *to[i]->GetProperty(name)) << group << " " << name;
        }
    }
    EXPECT_EQ(copy->GetObject("Conditions3"), nullptr);
    for (const char* flag : {"OR", "Fuzzy1"})
        EXPECT_EQ(copy->GetProperty(flag)->GetInt(), 1) << flag;
    for (const char* flag : {"OR3", "Fuzzy3"})
        EXPECT_TRUE(copy->GetProperty(flag)->IsEmpty()) << flag;
    // The source setting gives everybody reading only and the owner everything. Reading is not
    // enough to use a query, so second is denied on the copy too.
    As(second);
    EXPECT_EQ(copy->IsDenied(nullptr), 1) << "the access setting came along";
    As(owner);
    EXPECT_EQ(copy->IsDenied(nullptr), 0);
    EXPECT_NE(FindAccess(copy), FindAccess(query));

    // Changing or deleting the source leaves the copy as it was.
    Items(query, 1)[0]->SetProperty("Text", "changed");
    // Had the copy shared the access object, clearing these bits would reach it as well. The query
    // pointer must not be used after the removal below.
    FindAccess(query)->SetAllBits(0);
    ASSERT_EQ(queries->Remove(query), 1);
    EXPECT_STREQ(Items(copy, 1)[0]->GetProperty("Text")->GetString(), "a");
    As(owner);
    EXPECT_EQ(copy->IsDenied(nullptr), 0);
    // The id is noted before the reload because the object pointers do not carry over; inner and
    // the query are then looked up afresh.
    const uint32_t copyID = copy->GetID();
    ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
    inner = InnerOf(database);
    HDBQuery* reloaded = FindQueries(inner)->GetQuery(copyID);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(Items(reloaded, 1).size(), 2u);
    EXPECT_EQ(Items(reloaded, 2).size(), 1u);
}

// Values a Number field can hold besides the integers the editors store:
// reals (-0.0, large numbers beyond 32 bits), texts (full-width digits,
// NaN, a sign, blanks), dates and time stamps, each kind in its own part
// of the key order.
std::vector<HValue> OddNumberValues()
{
    std::vector<HValue> values;
    // 2147483648 is one more than the largest 32-bit integer, and the two values of 3000000000 in
    // size lie well outside the range, so a key cut to 32 bits would land on a wrong number.
    for (double real : {1.0, -2.0, 0.5, 0.0, -0.0, 3000000000.0, 2147483648.0, -3000000000.0})
        values.push_back(HValue().SetReal(real));
    for (const char* text : {"1", "-2", "abc", "\xEF\xBC\x91", "\xEF\xBC\x8D\xEF\xBC\x92", "nan", "NaN", "-0", " 1",
                             "3000000000", "1.0", "1,000"})  // full-width 1 and -2
        values.push_back(HValue().SetString(text));
    values.push_back(HValue().SetDate(HDate{2024, 1, 1}));
    // Stamps of 0 and 1 seconds read as the numbers 0 and 1, so they compete with real zeros and
    // ones.
    for (int32_t seconds : {0, 1})
        values.push_back(HValue().SetTimeStamp(seconds));
    return values;
}

// Every item the index search is asked for finds what the factory's walk over
// all records finds: random String, Number, CountButton and Date values,
// every operator, texts with and without letter case, empty texts; enough
// records that runs of one key cross the index's leaves.
TEST_F(DBQueryTest, TheIndexSearchFindsWhatTheWalkedSearchFinds)
{
    HDBField* text = IndexedField("String");
    HDBField* number = IndexedField("Number");
    HDBField* count = IndexedField("CountButton");
    HDBField* date = IndexedField("Date");
    const std::vector<std::string> words = {"", "a", "A", "ab", "Ab", "aB", "1", "12", "-", "\xE3\x81\x82",
                                            "\xEF\xBD\xB1", "\xE3\x82\xA2"};  // あ, half-width and full-width ア
    const std::vector<HValue> oddNumbers = OddNumberValues();
    // The fixed seed repeats the same records on each run. The generator's sequence is set by the
    // C++ standard, and the plain remainder in pick avoids the library distributions, whose
    // results may differ between platforms.
    std::mt19937 random(20261221);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int i = 0; i < 400; ++i) {
        std::vector<std::pair<HDBField*, HValue>> values;
        // An empty word stores no value at all, so about one record in twelve has no text and
        // exercises searches for a missing value.
        if (const std::string& word = words[pick(words.size())]; !word.empty())
            values.push_back({text, HValue().SetString(word.c_str())});
        // About a quarter of the records get no number, a quarter an odd value and the rest an
        // integer from -2 to 2, for example pick(5) = 4 gives 2. So few distinct integers make
        // long runs of equal keys.
        if (const size_t kind = pick(4); kind == 1)
            values.push_back({number, oddNumbers[pick(oddNumbers.size())]});
        else if (kind != 0)
            values.push_back({number, HValue().SetInt(static_cast<int32_t>(pick(5)) - 2)});
        if (pick(3) != 0)
            values.push_back({count, HValue().SetInt(static_cast<int32_t>(pick(3)))});
        // Only 1 to 3 January 2024 occur, so the search text "2024/1/9" is a valid date that no
        // record holds.
        if (pick(3) != 0)
            values.push_back({date, HValue().SetDate(HDate{2024, 1, static_cast<uint8_t>(1 + pick(3))})});
        Record(nullptr, values);
    }
    const char* operators[] = {"CO", "NC", "ST", "NS", "FI", "NF", "EQ", "NE", "AE", "BE",
                               "GR", "GE", "LT", "LE", "ON", "NO", "IN", "NI", "CA",
                               "eq", "ZZ", ""};  // names the walked search reads its own way
    // Besides plain numbers these are texts that are no number, that spell a stored number
    // differently ("1.0" for 1) or that exceed what a double can hold ("1e999").
    const std::vector<std::string> numbers = {"", "0", "1", "-2", "1.0", "abc", "1,000", "-0", "0.5", "3000000000",
                                              "2147483648", "-3000000000", "\xEF\xBC\x91", "nan", "1e999"};
    // The number field appears twice so that each of its texts and operators runs with and without
    // the fuzzy flag.
    const struct {
        HDBField* field;
        std::vector<std::string> texts;
        int fuzzy;
    } kinds[] = {
        {text, words, 0},
        {number, numbers, 0},
        {number, numbers, 1},
        {count, {"", "0", "1", "2", "x"}, 0},
        {date, {"", "2024/1/1", "2024/01/02", "2024/1/9", "none"}, 0},
    };
    size_t splitting = 0;
    for (const auto& kind : kinds) {
        for (const std::string& word : kind.texts) {
            for (const char* expr : operators) {
                HDBQuery* one = OneItemQuery(kind.field, word, expr, kind.fuzzy);
                // Both searches get the same stored query, so a difference can only come from the
                // way they search.
                const std::set<uint32_t> walked = Walked(one);
                EXPECT_EQ(IDs(SearchByIndexedQuery(inner, one, HValue(), 1, HDBBaseAccess::kAll)), walked)
                    << kind.field->GetProperty("Type")->GetString() << " " << expr << " \"" << word << "\""
                    << (kind.fuzzy ? " fuzzy" : "");
                // Counts the searches that found some records but not all of them. Two empty or
                // two complete sets would agree even if the operator were ignored.
                if (!walked.empty() && walked.size() < records.size())
                    ++splitting;
                // The 52 texts with 22 operators make 1144 queries, so each one is removed at once
                // instead of piling up in the list.
                ASSERT_EQ(queries->Remove(one), 1);
            }
            // The search by field takes no operator and is expected to act as "EQ". This query
            // leaves fuzzy at 0 even in the fuzzy row, since the search by field has no such flag.
            HDBQuery* equal = OneItemQuery(kind.field, word, "EQ");
            EXPECT_EQ(IDs(SearchFieldIndex(inner, kind.field, word.c_str(), HValue(), 1, HDBBaseAccess::kAll)),
                      Walked(equal))
                << "by field " << word;
            ASSERT_EQ(queries->Remove(equal), 1);
        }
    }
    EXPECT_GT(splitting, 100u) << "most searches must split the records for the check to mean anything";

    // Letter case: the walked "EQ" folds it, so the index search does too.
    HDBQuery* lower = OneItemQuery(text, "ab", "EQ");
    size_t anyCase = 0;
    for (HDBRecord* record : records) {
        // A record without a text may give a null pointer here, so it is tested before a
        // std::string is built from it.
        const char* value = record->GetValue(text->GetID())->GetString();
        anyCase += value && (std::string(value) == "ab" || std::string(value) == "Ab" || std::string(value) == "aB");
    }
    EXPECT_EQ(IDs(SearchByIndexedQuery(inner, lower, HValue(), 1, HDBBaseAccess::kAll)).size(), anyCase);
    // Keeps the comparison above from passing on 0 equal to 0.
    EXPECT_GT(anyCase, 0u);
}

// The keys an "EQ" on a number looks up: the integer and the real of the
// number (-0 is 0, a number beyond 32 bits only a real), and the other kinds
// that read as it.
TEST_F(DBQueryTest, AnEqualNumberFindsEveryValueThatReadsAsIt)
{
    HDBField* number = IndexedField("Number");
    // Stores a record with this single number value and hands back its id, so the table below can
    // name its expected records.
    auto with = [&](const HValue& value) { return Record(nullptr, {{number, value}})->GetID(); };
    const uint32_t five = with(HValue().SetInt(5));
    const uint32_t realFive = with(HValue().SetReal(5.0));
    const uint32_t textFive = with(HValue().SetString("5"));
    const uint32_t stampFive = with(HValue().SetTimeStamp(5));
    const uint32_t half = with(HValue().SetReal(5.5));
    const uint32_t zero = with(HValue().SetInt(0));
    const uint32_t minusZero = with(HValue().SetReal(-0.0));
    const uint32_t large = with(HValue().SetReal(3000000000.0));
    // A record without a number must not turn up for "0", although a missing value could easily be
    // read as zero.
    Record(nullptr, {});
    // "5" and "5.0" find the integer, the real, the text and the time stamp, but not 5.5. Taking 2
    // to the power of 32 from 3000000000 gives -1294967296, so finding the large record under that
    // text would mean its key had been cut to 32 bits.
    const struct {
        const char* text;
        std::set<uint32_t> expected;
    } cases[] = {
        {"5", {five, realFive, textFive, stampFive}},
        {"5.0", {five, realFive, textFive, stampFive}},
        {"5.5", {half}},
        {"0", {zero, minusZero}},
        {"-0", {zero, minusZero}},
        {"3000000000", {large}},
        {"-1294967296", {}},  // 3000000000 wrapped to 32 bits
        {"6", {}},
    };
    for (const auto& c : cases) {
        HDBQuery* one = OneItemQuery(number, c.text, "EQ");
        EXPECT_EQ(IDs(SearchByIndexedQuery(inner, one, HValue(), 1, HDBBaseAccess::kAll)), c.expected) << c.text;
        EXPECT_EQ(IDs(SearchFieldIndex(inner, number, c.text, HValue(), 1, HDBBaseAccess::kAll)), c.expected)
            << "by field " << c.text;
        ASSERT_EQ(queries->Remove(one), 1);
    }
}

TEST_F(DBQueryTest, TheIndexSearchNeedsAnIndexedFieldAndTheRight)
{
    HDBField* indexed = IndexedField("String");
    HDBField* plain = NewField("String");
    HDBField* amount = IndexedField("Number");
    Grant(inner, HDBBaseAccess::kAll)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    // Both records hold the same values and differ only in their creator, so any difference in the
    // results below comes from rights. This one is records[0] and the next is records[1].
    HDBRecord* mine = Record(owner, {{indexed, HValue().SetString("x")}, {plain, HValue().SetString("x")},
                                     {amount, HValue().SetInt(5)}});
    Record(second, {{indexed, HValue().SetString("x")}, {plain, HValue().SetString("x")}, {amount, HValue().SetInt(5)}});
    As(owner);
    EXPECT_EQ(IDs(SearchFieldIndex(inner, plain, "x", HValue(), 1, HDBBaseAccess::kAll)).size(), 0u)
        << "no index: empty, not an error";
    // Everybody holds all rights at this point, so both records are found. A field id that does
    // not exist throws, unlike a field that merely has no index.
    EXPECT_EQ(IDs(SearchFieldIndexByID(inner, indexed->GetID(), "x", HValue(), 1, HDBBaseAccess::kRead)).size(), 2u);
    EXPECT_THROW(SearchFieldIndexByID(inner, 987654, "x", HValue(), 1, HDBBaseAccess::kRead), HServerException);
    EXPECT_EQ(GetSearchIndex(inner, indexed, 4), nullptr) << "create is no search right";

    // Only the creators may read, write and delete: each sees their own.
    HDBAccess* setting = FindAccess(inner);
    setting->SetAllBits(0);
    setting->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    // A setting that grants nobody anything counts as none: one entry makes it count.
    Entry(setting, member, HDBBaseAccess::kCreate);
    // Without an administrators' setting everybody administers the database.
    HTarget* admin = NewUser("admin");
    Entry(Grant(database, 0, "EditAccess"), admin, HDBBaseAccess::kAll);
    // The administrator reads both records but can write neither, since administering does not
    // replace the creator's right to write. Asking with kAll returns both records even to a guest,
    // so the other tests use it to compare complete results.
    const struct {
        const char* who;
        HObject* user;
        uint32_t right;
        std::set<uint32_t> expected;
    } cases[] = {
        {"owner reads", owner, HDBBaseAccess::kRead, {mine->GetID()}},
        {"owner writes", owner, HDBBaseAccess::kWrite, {mine->GetID()}},
        {"owner deletes", owner, HDBBaseAccess::kDelete, {mine->GetID()}},
        {"member reads", member, HDBBaseAccess::kRead, {}},
        {"guest reads", nullptr, HDBBaseAccess::kRead, {}},
        {"guest deletes", nullptr, HDBBaseAccess::kDelete, {}},
        {"administrator reads", admin, HDBBaseAccess::kRead, {mine->GetID(), records[1]->GetID()}},
        {"administrator writes", admin, HDBBaseAccess::kWrite, {}},
        {"guest, everything", nullptr, HDBBaseAccess::kAll, {mine->GetID(), records[1]->GetID()}},
    };
    for (const auto& c : cases) {
        As(c.user);
        EXPECT_EQ(IDs(SearchFieldIndex(inner, indexed, "x", HValue(), 1, c.right)), c.expected) << c.who;
        // An "EQ" on a number looks up several keys where a text needs fewer, so the limit to the
        // user's own records is checked on this path as well.
        EXPECT_EQ(IDs(SearchFieldIndex(inner, amount, "5", HValue(), 1, c.right)), c.expected) << c.who << ", a number";
    }
    // A field the user may not read yields nothing to read, whoever it is.
    As(owner);
    Grant(indexed, 0);
    EXPECT_EQ(IDs(SearchFieldIndex(inner, indexed, "x", HValue(), 1, HDBBaseAccess::kRead)).size(), 0u);
    // Writing is refused as well: without the right to read the field, a search on it would reveal
    // which records hold the value.
    EXPECT_EQ(IDs(SearchFieldIndex(inner, indexed, "x", HValue(), 1, HDBBaseAccess::kWrite)).size(), 0u);
}

TEST_F(DBQueryTest, AnIndexedQueryNeedsItsFirstItemAndField)
{
    HDBField* indexed = IndexedField("String");
    EXPECT_THROW(SearchByIndexedQuery(inner, query, HValue(), 1, HDBBaseAccess::kAll), HServerException)
        << "no Conditions";
    // Creates the list without an item, which must fail in the same way as having no list.
    query->GetOrCreateConditionList(1);
    EXPECT_THROW(SearchByIndexedQuery(inner, query, HValue(), 1, HDBBaseAccess::kAll), HServerException)
        << "no item";
    Parameter onInfo({{0, 0, {{"CTime", "x"}}}});
    // An item exists now, but "CTime" names record information and not a field, so there is no
    // index to search.
    query->SetFromDraft(onInfo);
    EXPECT_THROW(SearchByIndexedQuery(inner, query, HValue(), 1, HDBBaseAccess::kAll), HServerException)
        << "no field";
    Parameter onField({{0, 0, {{std::to_string(indexed->GetID()), "x"}}}});
    query->SetFromDraft(onField);
    // The query is complete and no record exists, so the answer is an empty result and no
    // exception.
    EXPECT_EQ(IDs(SearchByIndexedQuery(inner, query, HValue(), 1, HDBBaseAccess::kAll)).size(), 0u);
}

TEST_F(DBQueryTest, SearchKeysFollowTheFieldType)
{
    // Number and Calc give reals even for a whole number such as "-1", while CountButton gives an
    // integer. A text that is no date gives an empty value rather than a string key.
    const struct {
        const char* type;
        const char* text;
        HValue expected;
    } cases[] = {
        {"Number", "2.5", HValue().SetReal(2.5)},
        {"Calc", "-1", HValue().SetReal(-1)},
        {"CountButton", "7", HValue().SetInt(7)},
        {"Date", "2024/3/4", HValue().SetDate(HDate{2024, 3, 4})},
        {"Date", "not a date", HValue()},
        {"String", "Text", HValue().SetString("Text")},
    };
    for (const auto& c : cases) {
        HDBField* field = NewField(c.type);
        const HValue key = GetSearchKey(inner, field, c.text);
        // The tag is compared on its own so that a real 7 cannot pass for the integer 7, however
        // the comparison of values treats the two kinds.
        EXPECT_EQ(key.GetTag(), c.expected.GetTag()) << c.type << " " << c.text;
        EXPECT_TRUE(key == c.expected) << c.type << " " << c.text;
    }
}
