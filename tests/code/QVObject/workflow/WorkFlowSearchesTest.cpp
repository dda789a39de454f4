// The box searches, box removals, the managers' list paging and the page
// helpers. The searches are checked against a brute-force filter written
// here from the search rules: random requests in the boxes of several users,
// moved along their routes by real handling, some handlers dropped from the
// route while they keep the request in their boxes; every page walked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "QVObject/common/HDetailedSearch.h"
#include "QVObject/workflow/WorkFlowSearches.h"
#include "RouteTestSupport.h"
#include "ThrownCode.h"
#include "common/StoreSnapshot.h"
#include "objects/model/HArgs.h"
#include "objects/model/HSearch.h"

namespace {

// Works byte by byte. The cast is needed because tolower is undefined for negative values, which
// the bytes of Japanese text can have as plain char. In the default C locale such bytes stay as
// they are.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An empty word matches nothing here, whereas find alone would report it at position 0.
bool Contains(const std::string& value, const std::string& word)
{
    return !word.empty() && Lower(value).find(Lower(word)) != std::string::npos;
}

// The status texts the pages show.
std::string ShownStatus(const std::string& status)
{
    // The keys are in lower case because the look-up lowers the status first. A status without an
    // entry, such as that of a draft, gives an empty text.
    static const std::map<std::string, std::string> kShown = {
        {"worksend", "進行中"}, {"workapprove", "完了"}, {"workreject", "却下"},
        {"workdecision", "決裁"}, {"workcancel", "取消"}};
    const auto found = kShown.find(Lower(status));
    return found == kShown.end() ? "" : found->second;
}

// One entry of a request's "Items". The value is plain text whatever the type says, so a "Date"
// item can hold "alpha" on purpose.
struct Item {
    std::string type;
    std::string value;
};

// The test's own copy of what a request was made from. The status is left out because handling
// changes it, so the filter reads it from the store.
struct Request {
    uint32_t id = 0;
    std::string subject;
    int32_t stamp = 0;
    std::vector<Item> items;
};

// Words and conditions look at these three types. An item of another type is passed over even if
// its value holds the word.
bool IsSearchedType(const std::string& type)
{
    return type == "String" || type == "Text" || type == "Select";
}

// Local day of a time stamp as YYYYMMDD.
int LocalDay(int32_t stamp)
{
    // The day depends on the time zone of the process: 1700000000 is 22:13 UTC on 14 November
    // 2023, which is already the 15th in Tokyo and gives 20231115 there. The fields count years
    // from 1900 and months from 0.
    const time_t seconds = stamp;
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return (fields.tm_year + 1900) * 10000 + (fields.tm_mon + 1) * 100 + fields.tm_mday;
}

// One search condition, used both to build the stored expression and to judge the model. The
// operators are 1 contains, 2 does not contain, 3 equals, 4 differs, 5 on or after, 6 on or
// before, 7 greater, 8 at least, 9 less and 10 at most. The brute-force filter knows 1 to 6.
struct Condition {
    std::string field;
    int op = 0;
    std::string text;
    int day = 0;  // YYYYMMDD for the date conditions
};

// Subjects, items and search texts draw on the same words so that hits are frequent. The mixed
// case tests the comparison, and the shown status texts give the "Status" field something to
// match.
const std::vector<std::string> kWords = {"alpha", "BETA", "trip", "出張", "order", "gamma", "完了", "進行中", "却下"};

// Make keeps a request twice, in the store and in the model, and the brute-force filter works from
// the model. A request that is to be compared has to be made through Make, or the model has no
// entry for its ID.
class BoxSearchTest : public RouteTest {
public:
    void SetUp() override
    {
        RouteTest::SetUp();
        // people[7] manages the root and the folder of the usual form, while the other form lies
        // in a folder of people[6]. Requests of that second form are the foreign ones that must
        // stay out of the first manager's counts.
        SetRootManagers({people[7]});
        folder = NewFolder("F", {people[7]});
        form = NewForm("Form", folder);
        HTarget* otherFolder = NewFolder("G", {people[6]});
        otherForm = NewForm("Other", otherFolder);
    }

    // A request of the applicant (1-based place) with a subject, a time
    // stamp and items, handed out along the route and in his "Sent" box.
    HWorkFlowWork* Make(int applicant, const std::string& route, const std::string& subject, int32_t stamp,
                        const std::vector<Item>& items, HTarget* of = nullptr)
    {
        HWorkFlowWork* work = NewWork(people.at(applicant - 1), route, of ? of : form);
        // The model grows further down, so the requests of a test are numbered 1, 2, 3 in the
        // order they are made. The condition test relies on these numbers.
        work->SetProperty("SerialNo", HValue().SetInt(static_cast<int32_t>(model.size() + 1)));
        work->SetProperty("Subject", subject.c_str());
        work->SetProperty("TimeStamp", HValue().SetTimeStamp(stamp));
        auto* list = InterfaceOf<HCollection>(GetChildObject(work, "Items", IFACE_COLLECTION, "List"));
        for (const Item& item : items) {
            auto* stored = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
            EXPECT_EQ(list->AddTail(stored), 1);
            stored->SetProperty("Type", item.type.c_str());
            stored->SetProperty("Value", item.value.c_str());
        }
        UpdateReceivers(work);
        EXPECT_TRUE(AddToBox(GetWorkBoxes(UID(applicant)), "Sent", work));
        // The model takes the arguments and not values read back, so a mistake in storing them
        // cannot hide itself.
        model[work->GetID()] = Request{work->GetID(), subject, stamp, items};
        works.push_back(work);
        return work;
    }

    // The user no longer on the request's route: his member names another
    // user and he has nothing left to do, but his boxes keep the request.
    void Drop(HWorkFlowWork* work, int place, int replacement)
    {
        for (HIterator* steps = InterfaceOf<HCollection>(work->GetObject("Titles"))->GetIterator(); steps->HasNext();)
            for (HIterator* members = InterfaceOf<HCollection>(steps->GetNext()->GetObject("Members"))->GetIterator();
                 members->HasNext();) {
                // A random route may name the same user in several steps, so the whole route is
                // walked and not just the first match changed.
                HObject* member = members->GetNext();
                if (member->GetProperty("UID")->GetDWord() == UID(place))
                    member->SetProperty("UID", Id(people.at(replacement - 1)));
            }
        // Storing an empty value clears what he may do now. His boxes are not touched, which is
        // how they come to hold a request he may no longer read.
        auto* types = dynamic_cast<HRecord*>(GetChildObject(work, "CurrentTypes", IFACE_RECORD, "Record"));
        types->SetValue(UID(place), HValue());
    }

    // Makes the viewer the current user and leaves him so. A caller that needs another user
    // afterwards has to call As again.
    bool Readable(int viewer, uint32_t id)
    {
        As(people.at(viewer - 1));
        return IsRequestReadable(GetWork(id));
    }

    std::string Status(uint32_t id) { return GetWork(id)->GetProperty("Status")->GetString(); }

    // The brute-force word test: every word occurs in one listed field.
    bool WordsMatch(const Request& request, const std::vector<std::string>& fields,
                    const std::vector<std::string>& words)
    {
        // The words are joined by "and", the fields by "or", so two words may be found in two
        // different fields. Without fields no word can be found and the answer is false.
        for (const std::string& word : words) {
            bool found = false;
            for (const std::string& field : fields) {
                if (field == "Subject")
                    found = found || Contains(request.subject, word);
                else if (field == "Status")
                    found = found || (!ShownStatus(Status(request.id)).empty() &&
                                      Lower(ShownStatus(Status(request.id))) == Lower(word));
                else if (field == "Items")
                    for (const Item& item : request.items)
                        found = found || (IsSearchedType(item.type) && Contains(item.value, word));
            }
            if (!found)
                return false;
        }
        return true;
    }

    // This hides the Holds of RouteTest, which asks whether a box contains a request. Tests of
    // this class therefore write RouteTest::Holds when they mean the box.
    bool Holds(const Request& request, const Condition& condition)
    {
        auto judgeText = [&](const std::string& value) {
            switch (condition.op) {
            case 1:
                return Contains(value, condition.text);
            case 2:
                return !Contains(value, condition.text);
            case 3:
                return Lower(value) == Lower(condition.text);
            default:
                return Lower(value) != Lower(condition.text);
            }
        };
        // One fitting item is enough, for "does not contain" as well: items "alpha x" and "trip x"
        // satisfy "does not contain alpha" through the second. A request without searched items
        // fails under each operator.
        if (condition.field == "Items") {
            for (const Item& item : request.items)
                if (IsSearchedType(item.type) && judgeText(item.value))
                    return true;
            return false;
        }
        if (condition.field == "Date") {
            // Whole days are compared and both limits are inclusive, so the time of day in the
            // stamp does not matter.
            const int day = LocalDay(request.stamp);
            return condition.op == 5 ? day >= condition.day : day <= condition.day;
        }
        // Conditions on the status compare the stored word, such as "WorkSend", and not the shown
        // text that the word search uses.
        return judgeText(condition.field == "Subject" ? request.subject : Status(request.id));
    }

    // A blank condition (operator 0) that was loaded counts and never holds.
    bool ConditionsMatch(const Request& request, const std::vector<Condition>& conditions, bool all,
                         bool blankLoaded = false)
    {
        // A blank condition sinks a search that needs them all. In a search for any of them it
        // adds nothing, and the others decide.
        if (blankLoaded && all)
            return false;
        // An empty expression finds nothing in either mode. Without this line the loop would be
        // skipped and the "all" mode would accept everything.
        if (conditions.empty())
            return false;
        // Stops at the first condition that settles the answer: a failed one gives false in the
        // "all" mode, a met one gives true in the "any" mode. If none settles it, the answer is
        // the mode itself.
        for (const Condition& condition : conditions)
            if (Holds(request, condition) != all)
                return !all;
        return all;
    }

    // A search expression stored under the root, as the pages keep them:
    // each condition saved in its converted form (a date condition holds a
    // date), or with its text as typed when asTyped is set.
    HObject* Expression(const std::vector<Condition>& conditions, bool withBlank, bool asTyped = false)
    {
        auto* list = InterfaceOf<HCollection>(GetChildObject(GetRoot(), "Expressions", IFACE_COLLECTION, "List"));
        auto* expression = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
        EXPECT_EQ(list->AddTail(expression), 1);
        auto* entries = InterfaceOf<HCollection>(GetChildObject(expression, "Conditions", IFACE_COLLECTION, "List"));
        // Adds one condition to the expression. The values go through HDetailedSearchCondition in
        // both cases, and asTyped decides whether its properties are copied one by one or written
        // by SaveTo.
        auto add = [&](const char* field, int op, const std::string& text) {
            auto* entry = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
            EXPECT_EQ(entries->AddTail(entry), 1);
            HDetailedSearchCondition condition;
            condition.SetProperty("IID", HValue().SetString(field));
            condition.SetProperty("Text", HValue().SetString(text.c_str()));
            condition.SetProperty("Expr", HValue().SetInt(op));
            if (asTyped) {
                for (const char* name : {"IID", "Text", "Expr"})
                    entry->SetProperty(name, *condition.GetProperty(name));
            } else {
                condition.SaveTo(entry);
            }
        };
        // The blank entry has operator 0 but a text that occurs in some subjects, so it is the
        // operator that makes it blank and not a missing text.
        if (withBlank)
            add("Subject", 0, "alpha");
        for (const Condition& condition : conditions)
            add(condition.field.c_str(), condition.op, condition.text);
        return expression;
    }

    HTarget* folder = nullptr;
    HTarget* form = nullptr;
    HTarget* otherForm = nullptr;
    std::map<uint32_t, Request> model;
    std::vector<HWorkFlowWork*> works;
};

// Walks the search as a collection and returns the IDs of the page in their order. Tests make
// their settings on the search before this call and read "PID" and "NID" after it.
std::vector<uint32_t> PageIds(HObject* search)
{
    std::vector<uint32_t> ids;
    for (HIterator* each = InterfaceOf<HCollection>(search)->GetIterator(); each->HasNext();)
        ids.push_back(each->GetNext()->GetID());
    return ids;
}

// Keeps the order, so comparing two joined texts checks the sequence as well as the members, and a
// failure prints the IDs.
std::string Join(const std::vector<uint32_t>& ids)
{
    std::string text;
    for (uint32_t id : ids)
        text += std::to_string(id) + " ";
    return text;
}

// Of 20 rolls 12 approve, 3 reject, 2 send back and 3 confirm. Approvals lead so that many
// requests get past their first step.
char RandomAction(std::mt19937& random)
{
    const int roll = static_cast<int>(random() % 20);
    return roll < 12 ? 'A' : roll < 15 ? 'R' : roll < 17 ? 'B' : 'C';
}

}  // namespace

TEST(WorkFlowPageHelpers, StatusTextsByStatusInAnyCase)
{
    const struct {
        const char* status;
        const char* text;
    } kCases[] = {{"WorkSend", "進行中"},    {"workapprove", "完了"}, {"WorkReject", "却下"},
                  {"WORKDECISION", "決裁"},  {"WorkCancel", "取消"}, {"WorkDraft", ""},
                  {"", ""},                  {"WorkSendX", ""}};
    for (const auto& c : kCases) {
        HTarget work(nullptr);
        // For the empty row the property is left unset, so this row covers a request that has no
        // status at all.
        if (*c.status)
            work.SetProperty("Status", c.status);
        // The old content shows that an unknown status empties the text and does not just leave it
        // alone.
        std::string text = "stale";
        GetStatusText(&work, text);
        EXPECT_EQ(text, c.text) << c.status;
    }
}

TEST(WorkFlowPageHelpers, DateRangesHaveTheirCodes)
{
    // The code -1 means that no exception came. An open end on either side is accepted, and so are
    // two equal days. A bad start gives 10402, a bad end 10403, and a start after the end 10411.
    // "2026/2/30" is refused because February has no such day.
    const struct {
        const char* from;
        const char* to;
        int code;
    } kCases[] = {{"", "", -1},
                  {nullptr, nullptr, -1},
                  {"2026/3/1", "", -1},
                  {"", "2026/3/1", -1},
                  {"2026/3/1", "2026/3/1", -1},
                  {"2026/2/28", "2026/3/1", -1},
                  {"2026/2/30", "", 10402},
                  {"x", "2026/3/1", 10402},
                  {"2026/3/1", "2026/13/1", 10403},
                  {"2026/3/2", "2026/3/1", 10411},
                  {"2027/1/1", "2026/12/31", 10411}};
    for (const auto& c : kCases)
        EXPECT_EQ(ThrownCode<HToolsException>([&] { CheckDateRange(c.from, c.to); }), c.code)
            << (c.from ? c.from : "null") << " .. " << (c.to ? c.to : "null");
}

TEST(WorkFlowPageHelpers, TextsCompareWithoutAsciiCase)
{
    EXPECT_EQ(CompareTextNoCase("Alpha", "aLPHA"), 0);
    EXPECT_LT(CompareTextNoCase("alpha", "Beta"), 0);
    EXPECT_GT(CompareTextNoCase("beta", "ALPHA"), 0);
    // Null counts as an empty text, so a property without a value can be compared too.
    EXPECT_EQ(CompareTextNoCase(nullptr, ""), 0);
    EXPECT_NE(CompareTextNoCase("出張", "出張申請"), 0);
}

TEST_F(BoxSearchTest, GuestsAreRefusedEverywhere)
{
    HWorkFlowWork* work = Make(1, "D*S:2", "alpha", 1700000000, {});
    // From here on there is no current user, which is what makes the caller a guest.
    As(nullptr);
    const uint32_t id = work->GetID();
    int32_t prev = 0;
    int32_t next = 0;
    const struct {
        const char* name;
        std::function<void()> call;
    } kCalls[] = {
        {"GetSearch", [] { GetSearch("Sent"); }},
        {"WorkRemove", [id] { WorkRemove(id, true); }},
        {"WorkFinish", [id] { WorkFinish(&id, 1); }},
        {"GetListIndex", [&] { GetListIndex(0, 10, prev, next); }},
        {"EnsurePersonalListSearch", [] { EnsurePersonalListSearch(); }},
    };
    // Committed first, so that the snapshots below compare a settled store and not the fixture's
    // own pending work.
    ASSERT_TRUE(workflow.Commit(0));
    for (const auto& c : kCalls) {
        // Taken anew for each call, so a change is reported under the name of the call that made
        // it.
        StoreSnapshot before(workflow);
        EXPECT_EQ(ThrownCode<HToolsException>(c.call), 10102) << c.name;
        EXPECT_TRUE(before.Unchanged()) << c.name;
    }
}

TEST_F(BoxSearchTest, BoxNamesInAnyCaseGiveTheirSearch)
{
    HWorkFlowWork* work = Make(1, "D*S:2", "alpha", 1700000000, {});
    // The approval brings the request into the applicant's "Verify" box, without which the search
    // for that box would not be found below.
    ASSERT_EQ(Act(work, 2, 'A'), -1);
    As(people[0]);
    const struct {
        const char* box;
        bool found;
    } kCases[] = {{"Inbox", false}, {"", false},      {nullptr, false}, {"sent", true},
                  {"SENT", true},   {"Verify", true}, {"verify", true}};
    for (const auto& c : kCases)
        EXPECT_EQ(GetSearch(c.box) != nullptr, c.found) << (c.box ? c.box : "null");
    As(people[1]);
    EXPECT_NE(GetSearch("rECEPT"), nullptr);
    EXPECT_NE(GetSearch("Handle"), nullptr);
    EXPECT_EQ(GetSearch("Sent"), nullptr);
    As(people[2]);
    // people[2] took part in nothing and has no such box. The answer is null and not a search
    // without hits.
    EXPECT_EQ(GetSearch("Recept"), nullptr);
}

TEST_F(BoxSearchTest, RemovalsTakeOnlyFromTheUsersOwnBox)
{
    HWorkFlowWork* work = Make(1, "D*S:2", "alpha", 1700000000, {});
    HWorkFlowWork* other = Make(1, "D*S:3", "beta", 1700000000, {});
    const uint32_t id = work->GetID();
    // people[2] holds this request in neither box, so his calls must not reach the boxes of the
    // users who do. With true the call is for "Recept", with false for "Sent".
    As(people[2]);
    WorkRemove(id, true);
    WorkRemove(id, false);
    EXPECT_TRUE(RouteTest::Holds(2, "Recept", work));
    EXPECT_TRUE(RouteTest::Holds(1, "Sent", work));
    As(people[1]);
    WorkRemove(id, true);
    EXPECT_FALSE(RouteTest::Holds(2, "Recept", work));
    EXPECT_TRUE(RouteTest::Holds(3, "Recept", other));
    As(people[0]);
    WorkRemove(other->GetID(), false);
    EXPECT_FALSE(RouteTest::Holds(1, "Sent", other));
    EXPECT_TRUE(RouteTest::Holds(1, "Sent", work));
    WorkRemove(other->GetID(), false);  // no longer there: nothing happens

    ASSERT_EQ(Act(work, 2, 'A'), -1);
    ASSERT_TRUE(RouteTest::Holds(1, "Verify", work));
    // The second ID belongs to no request. It has to be passed over without an error.
    const uint32_t ids[] = {id, 999999};
    // The same call is made first by the handler, who must not empty the applicant's "Verify" box,
    // and then by the applicant himself.
    As(people[1]);
    WorkFinish(ids, 2);
    EXPECT_TRUE(RouteTest::Holds(1, "Verify", work));
    As(people[0]);
    WorkFinish(ids, 2);
    EXPECT_FALSE(RouteTest::Holds(1, "Verify", work));
}

// The second call has to return the same object, and another user has to get one of his own, which
// shows that the search belongs to the person.
TEST_F(BoxSearchTest, ThePersonalListSearchIsMadeOnce)
{
    As(people[0]);
    HTarget* first = EnsurePersonalListSearch();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, EnsurePersonalListSearch());
    EXPECT_STREQ(first->ClassName(), "Object");
    EXPECT_EQ(GetPersonalWorkFlow()->GetObject("ListSearch"), first);
    As(people[1]);
    EXPECT_NE(EnsurePersonalListSearch(), first);
}

// Status words match the shown text only, and item words skip dates and
// numbers even when their stored value holds the word.
TEST_F(BoxSearchTest, WordsFollowTheRequestFieldRules)
{
    // This request holds "alpha" in a date and in a number, the next one inside a "Select" value.
    // Searching the items for the word may find the second alone.
    HWorkFlowWork* dated = Make(1, "D*S:2", "x", 1700000000, {{"Date", "alpha"}, {"Number", "alpha"}});
    HWorkFlowWork* texted = Make(1, "D*S:2", "y", 1700000000, {{"Number", "1"}, {"Select", "xALPHAx"}});
    HWorkFlowWork* done = Make(1, "D*S:2", "WorkApprove", 1700000000, {});
    ASSERT_EQ(Act(done, 2, 'A'), -1);
    ASSERT_TRUE(workflow.Commit(0));
    const struct {
        const char* field;
        const char* text;
        std::vector<HWorkFlowWork*> hits;
    } kCases[] = {
        {"Items", "alpha", {texted}},
        {"Status", "完了", {done}},
        {"Status", "進行中", {dated, texted}},
        {"Status", "WorkApprove", {}},
        {"Status", "完", {}},
        {"Subject", "WorkApprove", {done}},
    };
    for (const char* box : {"Sent", "Recept", "Handle"}) {
        for (const auto& c : kCases) {
            // The "Sent" box is that of the applicant, people[0], and the two others are those of
            // the handler, people[1].
            As(people[std::strcmp(box, "Sent") == 0 ? 0 : 1]);
            HObject* search = GetSearch(box);
            ASSERT_NE(search, nullptr) << box;
            // The search is taken again for each case, so that one field is searched at a time and
            // no field of the case before counts.
            dynamic_cast<HSearchItems*>(search->GetObject("SearchItems"))->Add(HValue().SetString(c.field));
            search->SetProperty("Rows", HValue().SetInt(10));
            search->SetProperty("SearchText", HValue().SetString(c.text));
            // Built from the box itself, so the expected hits come in box order and a request that
            // is no longer in the box is not expected.
            std::vector<uint32_t> expected;
            for (uint32_t id : BoxIds(std::strcmp(box, "Sent") == 0 ? 1 : 2, box))
                for (HWorkFlowWork* hit : c.hits)
                    if (hit->GetID() == id)
                        expected.push_back(id);
            EXPECT_EQ(Join(PageIds(search)), Join(expected)) << box << " " << c.field << " " << c.text;
        }
    }
}

TEST_F(BoxSearchTest, HitTestAnswersForOneRequest)
{
    HWorkFlowWork* work = Make(1, "D*S:2", "alpha trip", 1700000000, {});
    // Made on the other form by another applicant for another handler. It holds the same words, so
    // reading rights alone can tell it from the first.
    HWorkFlowWork* foreign = Make(3, "D*S:4", "alpha trip", 1700000000, {}, otherForm);
    As(people[1]);
    HObject* search = GetSearch("Recept");
    ASSERT_NE(search, nullptr);
    dynamic_cast<HSearchItems*>(search->GetObject("SearchItems"))->Add(HValue().SetString("Subject"));
    search->SetProperty("SearchText", HValue().SetString("TRIP"));
    auto call = [&](HObject* object) {
        // The method name is accepted in any of the spellings used here, "hittest" and "HitTest".
        HArgs args;
        args.Add(HValue().SetObject(object));
        return search->Call("hittest", args)->GetInt() != 0;
    };
    EXPECT_TRUE(call(work));
    EXPECT_FALSE(call(foreign));  // the same words, but not his to read
    HArgs none;
    // Without an argument the result is empty and not false, so a missing request can be told from
    // one that does not match.
    EXPECT_TRUE(search->Call("HitTest", none)->IsEmpty());
}

// Condition texts of the numeric operators compare as numbers, those of
// "on or after" and "on or before" as dates; all or any as "SearchAND" says;
// without a search text only the conditions decide, in every box.
TEST_F(BoxSearchTest, ConditionTextsCompareAsTheirOperatorsRead)
{
    std::vector<HWorkFlowWork*> made;
    for (int n = 0; n < 4; ++n)
        made.push_back(Make(1, "D*S:2", "r", 1700000000 + 86400 * n, {}));  // SerialNo 1-4, Nov 15-18 in Tokyo
    ASSERT_TRUE(workflow.Commit(0));
    // "02" is read as 2, so "at most" finds 1 and 2, and "at least 3.5" finds 4. "x" is no number
    // and finds nothing. "On or before 2023/11/15" takes in a request stamped during that day. The
    // last two rows share their conditions: less than 2 or greater than 3 gives 1 and 4, and both
    // together give none.
    const struct {
        std::vector<Condition> conditions;
        bool all;
        std::vector<int> hits;  // SerialNo
    } kCases[] = {
        {{{"SerialNo", 7, "2"}}, false, {3, 4}},
        {{{"SerialNo", 10, "02"}}, false, {1, 2}},
        {{{"SerialNo", 8, "3.5"}}, false, {4}},
        {{{"SerialNo", 9, "x"}}, false, {}},
        {{{"Date", 5, "2023/11/16"}}, false, {2, 3, 4}},
        {{{"Date", 6, "2023/11/15"}}, false, {1}},
        {{{"Date", 5, "2023/11/16"}, {"Date", 6, "2023/11/17"}}, true, {2, 3}},
        {{{"Date", 5, "2023/11/19"}}, false, {}},
        {{{"SerialNo", 9, "2"}, {"SerialNo", 7, "3"}}, false, {1, 4}},
        {{{"SerialNo", 9, "2"}, {"SerialNo", 7, "3"}}, true, {}},
    };
    // The handler's box is searched by the list search, the sender's by the
    // map search: with conditions and no search text, both filter.
    for (const char* box : {"Sent", "Handle"}) {
        const int viewer = std::strcmp(box, "Sent") == 0 ? 1 : 2;
        for (const auto& c : kCases) {
            As(people[viewer - 1]);
            HObject* search = GetSearch(box);
            ASSERT_NE(search, nullptr);
            // With 1 a request has to meet all the conditions, with 0 any one of them.
            search->SetProperty("SearchAND", HValue().SetInt(c.all));
            search->SetProperty("SearchText", HValue().SetString(""));
            search->SetObject("SearchExpr", Expression(c.conditions, false));
            search->SetProperty("Rows", HValue().SetInt(10));
            std::vector<uint32_t> expected;
            for (uint32_t id : BoxIds(viewer, box))
                for (int serial : c.hits)
                    if (made.at(serial - 1)->GetID() == id)
                        expected.push_back(id);
            EXPECT_EQ(Join(PageIds(search)), Join(expected)) << box << " " << c.conditions.front().field
                                                             << c.conditions.front().op << c.conditions.front().text;
        }
    }
    // The handler's box takes stored conditions as they are: a date kept as
    // the typed text is no date, and the date operators hold only for dates.
    As(people[1]);
    HObject* search = GetSearch("Handle");
    ASSERT_NE(search, nullptr);
    // The last argument stores the date as typed text. The same condition found three requests
    // above, where it had been saved in its converted form.
    search->SetObject("SearchExpr", Expression({{"Date", 5, "2023/11/16"}}, false, true));
    search->SetProperty("Rows", HValue().SetInt(10));
    EXPECT_TRUE(PageIds(search).empty());
}

// A page asked to start at a request the viewer may no longer read (he was
// taken off its route but keeps it in his boxes) starts at the next one.
TEST_F(BoxSearchTest, AStartTheViewerMayNotReadIsNotShown)
{
    std::vector<HWorkFlowWork*> made;
    for (int n = 0; n < 4; ++n)
        made.push_back(Make(1, "D*S:2", "alpha", 1700000000 + n, {}));
    // Person 2 is replaced by person 3 on the second request. His boxes still hold it, which the
    // size check below confirms.
    Drop(made[1], 2, 3);
    ASSERT_TRUE(workflow.Commit(0));
    for (const char* box : {"Handle", "Recept"}) {
        // The order is taken from the box and not from the order of creation, so the test does not
        // depend on how the box sorts.
        const std::vector<uint32_t> order = BoxIds(2, box);
        ASSERT_EQ(order.size(), 4u) << box;
        const auto dropped = std::find(order.begin(), order.end(), made[1]->GetID());
        ASSERT_NE(dropped, order.end());
        // The page has to begin right after the dropped request. Those before it are not expected
        // either, because the start that was asked for still fixes the place.
        std::vector<uint32_t> expected(dropped + 1, order.end());
        // Runs once without a search text and once with a word found in each subject. The expected
        // page is the same for both.
        for (bool searched : {false, true}) {
            As(people[1]);
            HObject* search = GetSearch(box);
            ASSERT_NE(search, nullptr);
            if (searched) {
                dynamic_cast<HSearchItems*>(search->GetObject("SearchItems"))->Add(HValue().SetString("Subject"));
                search->SetProperty("SearchText", HValue().SetString("alpha"));
            }
            search->SetProperty("Rows", HValue().SetInt(10));
            // The start is given in both properties, and both name the request that he may not
            // read.
            search->SetProperty("Head", HValue().SetInt(static_cast<int32_t>(made[1]->GetID())));
            search->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(made[1]->GetID())));
            EXPECT_EQ(Join(PageIds(search)), Join(expected)) << box << (searched ? " searched" : "");
        }
    }
}

// Random requests in the boxes of seven users and their manager, moved by
// real handling; every search of every box as each user, every page walked
// forward, equals the brute-force filter over his box and never shows a
// request he may not read.
TEST_F(BoxSearchTest, EveryPageEqualsTheBruteForceFilter)
{
    // The fixed seed makes each run draw the same sequence, so a failing round can be repeated.
    std::mt19937 random(20261220);
    const std::vector<std::string> kSubjects = {"alpha trip", "Beta order", "出張 申請", "gamma", "trip BETA", "order"};
    const std::vector<std::string> kTypes = {"String", "Text", "Select", "Date", "Number", "Boolean"};
    const int32_t kStart = 1700000000;
    for (int n = 0; n < 40; ++n) {
        const int applicant = 1 + static_cast<int>(random() % 7);
        std::string route;
        const int steps = 1 + static_cast<int>(random() % 3);
        for (int s = 0; s < steps; ++s) {
            const int a = 1 + static_cast<int>(random() % 7);
            // The second member differs from the first: the offset runs from 0 to 5 and would have
            // to be 6 to hit the same place. For a = 3 the results are 4, 5, 6, 7, 1 and 2.
            const int b = 1 + (a + static_cast<int>(random() % 6)) % 7;
            const char type = "SPG"[random() % 3];
            if (!route.empty())
                route += " | ";
            // The last of these steps becomes the decision step, and half of the steps get a
            // second member. The confirmation step added below in a third of the routes comes
            // after the decision.
            route += std::string(s + 1 == steps ? "D*" : "") + type + ":" + std::to_string(a) +
                     (random() % 2 ? "," + std::to_string(b) : "");
        }
        if (random() % 3 == 0)
            route += " | C:" + std::to_string(1 + random() % 7);
        std::vector<Item> items;
        // The " x" after the word keeps a stored value from equalling a bare word, so "contains"
        // and "equals" give different answers.
        for (int i = static_cast<int>(random() % 4); i > 0; --i)
            items.push_back({kTypes[random() % kTypes.size()], kWords[random() % kWords.size()] + " x"});
        HWorkFlowWork* work = Make(applicant, route, kSubjects[random() % kSubjects.size()],
                                   kStart + static_cast<int32_t>(random() % (60 * 86400)), items,
                                   random() % 8 == 0 ? otherForm : nullptr);
        for (int k = static_cast<int>(random() % 5); k > 0; --k) {
            // The next actor is drawn from those who hold the request in their "Handle" box. Place
            // 8 is included, since this is the manager's place. The action may still be refused,
            // and then the route just stays where it is.
            std::vector<int> holders;
            for (int place = 1; place <= 8; ++place)
                if (RouteTest::Holds(place, "Handle", work))
                    holders.push_back(place);
            if (holders.empty())
                break;
            Act(work, holders[random() % holders.size()], RandomAction(random));
        }
        // Tries a cancellation by the applicant in a tenth of the cases. A refusal is no failure
        // here, so the result is not looked at.
        if (random() % 10 == 0)
            Act(work, applicant, 'X');
        if (random() % 4 == 0) {
            // A handler taken off the route keeps his boxes.
            std::vector<int> receivers;
            // The applicant is left out of the choice because he takes the dropped user's place on
            // the route.
            for (int place = 1; place <= 7; ++place)
                if (place != applicant && RouteTest::Holds(place, "Recept", work))
                    receivers.push_back(place);
            if (!receivers.empty())
                Drop(work, receivers[random() % receivers.size()], applicant);
        }
        // Commits after ten requests at a time, at n = 9, 19, 29 and 39, so the data is built over
        // several transactions.
        if (n % 10 == 9) {
            ASSERT_TRUE(workflow.Commit(0));
        }
    }
    ASSERT_TRUE(workflow.Commit(0));

    // Counts box entries that their owner may not read. Without any, the rounds below would pass
    // even if the searches ignored reading rights.
    int unreadableInBoxes = 0;
    for (int viewer = 1; viewer <= 8; ++viewer)
        for (const char* box : {"Sent", "Recept", "Handle", "Verify"})
            for (uint32_t id : BoxIds(viewer, box))
                unreadableInBoxes += !Readable(viewer, id);
    ASSERT_GT(unreadableInBoxes, 0) << "the fixture must hold requests their box owner may not read";

    const char* kBoxes[] = {"Sent", "Recept", "Handle", "Verify"};
    const std::vector<std::string> kFields = {"Subject", "Status", "Items"};
    int hitsSeen = 0;
    for (int round = 0; round < 400; ++round) {
        const int viewer = 1 + static_cast<int>(random() % 8);
        std::string box = kBoxes[random() % 4];
        // These two boxes are read by the map search, the other two by the list search. They
        // differ in the blank condition and in how the next page is asked for.
        const bool mapped = box == "Sent" || box == "Recept";
        // The box is read under its usual name before that name may be lowered, so half of the
        // rounds also test the look-up without regard to case.
        const std::vector<uint32_t> order = BoxIds(viewer, box.c_str());
        if (random() % 2)
            box = Lower(box);
        const int rows = 1 + static_cast<int>(random() % 6);
        // Mode 0 filters nothing, mode 1 searches for words and mode 2 uses stored conditions.
        const int mode = static_cast<int>(random() % 3);
        std::vector<std::string> fields;
        std::vector<std::string> words;
        std::string text;
        std::vector<Condition> conditions;
        HObject* expression = nullptr;
        // The list searches load a blank condition as stored; the map
        // searches leave it out.
        bool withBlank = false;
        const bool all = random() % 2;
        // Gathers what was drawn in this round, so that a failure tells which search it was.
        std::string trace = "round " + std::to_string(round) + " viewer " + std::to_string(viewer) + " " + box +
                            " rows " + std::to_string(rows) + " mode " + std::to_string(mode);
        if (mode == 1) {
            // Each field comes in with an even chance, so now and then there is none. Such a
            // search is expected to find nothing.
            for (const std::string& field : kFields)
                if (random() % 2)
                    fields.push_back(field);
            for (int w = 1 + static_cast<int>(random() % 2); w > 0; --w)
                words.push_back(kWords[random() % kWords.size()]);
            // One word in three is put into lower case for the search, while the expected result
            // uses the word as drawn. Both have to agree.
            for (const std::string& word : words)
                text += (text.empty() ? "" : " ") + (random() % 3 ? word : Lower(word));
            for (const std::string& field : fields)
                trace += " " + field;
            trace += " [" + text + "]";
        } else if (mode == 2) {
            // Draws up to three conditions. With none the expression is empty, or has just the
            // blank one, and nothing may be found.
            for (int c = static_cast<int>(random() % 4); c > 0; --c) {
                Condition condition;
                const int kind = static_cast<int>(random() % 4);
                if (kind == 0) {
                    condition = {"Subject", 1 + static_cast<int>(random() % 4),
                                 random() % 2 ? kWords[random() % kWords.size()] : kSubjects[random() % kSubjects.size()]};
                } else if (kind == 1) {
                    static const char* kStatuses[] = {"WorkSend", "workapprove", "WorkReject", "WorkCancel"};
                    condition = {"Status", 3 + static_cast<int>(random() % 2), kStatuses[random() % 4]};
                } else if (kind == 2) {
                    condition = {"Items", 1 + static_cast<int>(random() % 3), kWords[random() % kWords.size()]};
                    // Stored items end in " x", so "equals" needs the same ending to have a chance
                    // of a hit.
                    if (condition.op == 3)
                        condition.text += " x";
                } else {
                    // Drawn from the same sixty days as the requests, so that the limit tends to
                    // fall among them and not outside.
                    const int32_t stamp = kStart + static_cast<int32_t>(random() % (60 * 86400));
                    condition.field = "Date";
                    condition.op = 5 + static_cast<int>(random() % 2);
                    condition.day = LocalDay(stamp);
                    // Month and day are written without leading zeros: 20231105 becomes
                    // "2023/11/5".
                    condition.text = std::to_string(condition.day / 10000) + "/" +
                                     std::to_string(condition.day / 100 % 100) + "/" +
                                     std::to_string(condition.day % 100);
                }
                conditions.push_back(condition);
                trace += " " + condition.field + std::to_string(condition.op) + "(" + condition.text + ")";
            }
            withBlank = random() % 2;
            expression = Expression(conditions, withBlank);
            trace += withBlank ? " blank" : "";
            trace += all ? " AND" : " OR";
        }
        // Each page is a request of its own: the search is taken again and
        // told the page's start.
        auto open = [&](const HValue& head, const HValue& headID) -> HObject* {
            // Readable and the searches work as the current user, so the viewer is set again for
            // each page.
            As(people.at(viewer - 1));
            HObject* search = GetSearch(box.c_str());
            if (!search)
                return nullptr;
            for (const std::string& field : fields)
                dynamic_cast<HSearchItems*>(search->GetObject("SearchItems"))->Add(HValue().SetString(field.c_str()));
            if (mode == 1)
                search->SetProperty("SearchText", HValue().SetString(text.c_str()));
            if (mode == 2) {
                search->SetProperty("SearchAND", HValue().SetInt(all));
                search->SetObject("SearchExpr", expression);
            }
            search->SetProperty("Rows", HValue().SetInt(rows));
            // The first page passes empty values, and then neither start property is set.
            if (!head.IsEmpty())
                search->SetProperty("Head", head);
            if (!headID.IsEmpty())
                search->SetProperty("HID", headID);
            return search;
        };
        HObject* search = open(HValue(), HValue());
        // A user who never got such a box has no search either, and the round ends here. Otherwise
        // the search has to exist, even when its box is empty.
        if (!FindBox(FindWorkBoxes(UID(viewer)), box.c_str())) {
            EXPECT_EQ(search, nullptr) << box;
            continue;
        }
        ASSERT_NE(search, nullptr) << box;
        std::vector<uint32_t> expected;
        // The expected list follows box order and drops what the viewer may not read before the
        // filter is asked.
        for (uint32_t id : order) {
            if (!Readable(viewer, id))
                continue;
            const Request& request = model.at(id);
            // The blank condition counts for the list searches alone, hence the test for a mapped
            // box in the last branch.
            const bool hit = mode == 0   ? true
                             : mode == 1 ? !fields.empty() && WordsMatch(request, fields, words)
                                         : ConditionsMatch(request, conditions, all, withBlank && !mapped);
            if (hit)
                expected.push_back(id);
        }
        std::vector<uint32_t> walked;
        uint32_t previousHead = 0;
        // The limit ends the walk if a search keeps naming a next page. With 40 requests and at
        // least one on a page, 40 pages are enough.
        for (int page = 0; page < 100; ++page) {
            const std::vector<uint32_t> ids = PageIds(search);
            const uint32_t prev = search->GetProperty("PID")->GetDWord();
            // "PID" has to name the first request of the page before, and reads 0 on the first
            // page.
            EXPECT_EQ(prev, previousHead) << trace << " page " << page;
            // Copied as values, because the search is taken again before they are used.
            const HValue next = *search->GetProperty("Next");
            const HValue nextID = *search->GetProperty("NID");
            for (uint32_t id : ids)
                EXPECT_TRUE(Readable(viewer, id)) << trace << " shows " << id;
            EXPECT_LE(ids.size(), static_cast<size_t>(rows)) << trace;
            walked.insert(walked.end(), ids.begin(), ids.end());
            if (nextID.IsEmpty() || nextID.GetDWord() == 0 || ids.empty())
                break;
            previousHead = ids.front();
            // The map searches get the "Next" value and the ID, the list searches the ID alone.
            search = open(mapped ? next : HValue(), nextID);
            ASSERT_NE(search, nullptr);
        }
        // The pages put together have to give the expected list, which catches a request shown
        // twice at a page break as well as one left out.
        EXPECT_EQ(Join(walked), Join(expected)) << trace;
        hitsSeen += static_cast<int>(walked.size());
    }
    // Makes sure that the rounds found something. Comparing empty lists with empty lists would
    // prove little.
    EXPECT_GT(hitsSeen, 400);
}

// Paging of the managers' list: the counts and the starts the steps give,
// over the requests with a status that the manager may read.
TEST_F(BoxSearchTest, ListIndexFollowsItsSteps)
{
    int32_t prev = 0;
    int32_t next = 0;
    As(people[7]);
    // With nothing to list the answer is false, and both starts are still set to -1.
    EXPECT_FALSE(GetListIndex(0, 10, prev, next));  // no requests yet
    EXPECT_EQ(prev, -1);
    EXPECT_EQ(next, -1);
    // These 25 are the ones that count. The three without a status and the two on the other form,
    // made below, must not change the numbers.
    for (int n = 0; n < 25; ++n)
        Make(1 + n % 7, "D*S:" + std::to_string(1 + (n + 1) % 7), "r", 1700000000, {});
    for (int n = 0; n < 3; ++n)
        Make(1, "D*S:2", "draft", 1700000000, {})->SetProperty("Status", "");
    for (int n = 0; n < 2; ++n)
        Make(2, "D*S:3", "foreign", 1700000000, {}, otherForm);
    ASSERT_TRUE(workflow.Commit(0));

    // The 25 requests give these starts. From 5 with 10 rows the previous page begins at 0 and the
    // next at 15. From 20 there is no next page, since 30 lies past the end. From 40 the previous
    // page is the last full one, 25 - 10 = 15. With 30 rows from 100 it is 0. A negative position
    // counts as 0, and no rows give -1 twice.
    const struct {
        int32_t pos, rows, prev, next;
    } kCases[] = {{0, 10, -1, 10}, {20, 10, 10, -1}, {40, 10, 15, -1}, {5, 10, 0, 15},   {10, 10, 0, 20},
                  {15, 10, 5, -1}, {24, 1, 23, -1},  {0, 25, -1, -1},  {0, 30, -1, -1},  {100, 30, 0, -1},
                  {-5, 10, -1, 10}, {30, 5, 20, -1}, {10, 0, -1, -1},  {10, -3, -1, -1}};
    for (const auto& c : kCases) {
        As(people[7]);
        // Starting values that no row expects show that the call sets both numbers each time.
        prev = next = 99;
        EXPECT_TRUE(GetListIndex(c.pos, c.rows, prev, next));
        EXPECT_EQ(prev, c.prev) << c.pos << "/" << c.rows;
        EXPECT_EQ(next, c.next) << c.pos << "/" << c.rows;
    }
    // people[0] is no manager. He is refused with 16308, and asking must not have changed the
    // store.
    As(people[0]);
    StoreSnapshot before(workflow);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetListIndex(0, 10, prev, next); }), 16308);
    EXPECT_TRUE(before.Unchanged());
}

// The same against the steps written out once more, for random positions
// and page sizes over a random share of drafts and foreign requests.
TEST_F(BoxSearchTest, ListIndexEqualsItsStepsForRandomPages)
{
    std::mt19937 random(7);
    int counted = 0;
    for (int n = 0; n < 37; ++n) {
        // Of the five kinds 0 goes to the other form and 1 loses its status. The rest are counted,
        // about three in five.
        const int kind = static_cast<int>(random() % 5);
        HWorkFlowWork* work = Make(1 + n % 7, "D*S:2", "r", 1700000000, {}, kind == 0 ? otherForm : nullptr);
        if (kind == 1)
            work->SetProperty("Status", "");
        counted += kind > 1;
    }
    ASSERT_TRUE(workflow.Commit(0));
    As(people[7]);
    for (int round = 0; round < 300; ++round) {
        // Positions run from -5 to 54 and page sizes from -1 to 12, so negative positions, empty
        // pages and places past the end all occur.
        const int32_t pos = static_cast<int32_t>(random() % 60) - 5;
        const int32_t rows = static_cast<int32_t>(random() % 14) - 1;
        int32_t prev = 0;
        int32_t next = 0;
        ASSERT_TRUE(GetListIndex(pos, rows, prev, next));
        int32_t wantPrev = -1;
        int32_t wantNext = -1;
        const int32_t at = std::max(pos, 0);
        if (rows > 0) {
            // Looking one request past the page is enough to know whether a next page exists, so
            // the count stops there: at 5 with 10 rows it goes no further than 16.
            const int32_t count = std::min(counted, at + rows + 1);
            // Within the first page's length the previous page starts at 0, or is missing at
            // position 0 itself. Further on it lies one page back if a request is there, and
            // otherwise it is the last full page of what was counted.
            if (at < rows)
                wantPrev = at > 0 ? 0 : -1;
            else if (count > at - rows)
                wantPrev = at - rows;
            else
                wantPrev = rows <= count ? count - rows : 0;
            // The next start has to be a request that exists, so a list ending exactly with this
            // page gives -1.
            wantNext = at + rows < count ? at + rows : -1;
        }
        EXPECT_EQ(prev, wantPrev) << pos << "/" << rows;
        EXPECT_EQ(next, wantNext) << pos << "/" << rows;
    }
}
