// The report search conditions and saved queries: condition values as their
// operators read them, the bounded condition count, the search object of
// the session's own user or draft, saved queries kept by managers only,
// limited queries, and the creator query on the date list.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "ReportListModel.h"
#include "ReportTestSupport.h"
#include "QVObject/report/HReportDateRelation.h"
#include "QVObject/report/ReportQueries.h"
#include "ValueMakers.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"

namespace {

using ReportQueriesTest = ReportTest;

// The "Conditions" list of a search object or a saved query. It is null, not an empty list, on an
// object that was never given conditions.
HCollection* Conditions(HObject* object)
{
    return InterfaceOf<HCollection>(object->GetObject("Conditions"));
}

// Reads the head without a check, so the object must have been given conditions before.
HObject* FirstCondition(HObject* object)
{
    return Conditions(object)->GetHead();
}

HObject* Queries()
{
    return GetReportRoot()->GetObject("Queries");
}

}  // namespace

TEST_F(ReportQueriesTest, ConditionTextsAreReadAsTheirOperatorsNeed)
{
    // `code` is the code the call throws, -1 for none. `tag` is compared only for accepted texts;
    // the refused cases carry kEmpty as a filler.
    struct Case {
        const char* field;
        const char* op;
        const char* text;
        int code;
        HValue::Tag tag;
    };
    // The operator decides how a text is read, so the same text may turn up with two outcomes:
    // "0012" stays a string under "3" and becomes an integer under "7", and "2024/2/30" is refused
    // under "6" but kept as plain text under "1".
    const Case cases[] = {
        {"Subject", "1", "visit", -1, HValue::kString},
        {"Subject", "3", "0012", -1, HValue::kString},
        {"CTime", "5", "2024/3/5 10:20", -1, HValue::kTimeStamp},
        {"MTime", "6", "2024/3/5", -1, HValue::kDate},
        {"CTime", "5", "soon", 16705, HValue::kEmpty},
        {"SetDate", "5", "2024/3/5", -1, HValue::kDate},
        {"SetDate", "6", "2024/2/30", 16705, HValue::kEmpty},
        {"SetDate", "1", "2024/2/30", -1, HValue::kString},
        {"Subject", "7", "0012", -1, HValue::kInteger},
        {"Subject", "10", "1.5", -1, HValue::kReal},
        {"Subject", "8", "twelve", 16705, HValue::kEmpty},
        {"Subject", "11", "kept", -1, HValue::kString},
    };
    HObject* search = GetSearchObject(ReportArgs{});
    for (const Case& c : cases) {
        // Each case starts from one known condition, so a refused call that had already dropped or
        // replaced it would show. The flag is 0 here and 1 in the tested call, so the "OR" value
        // checked below comes from the tested call.
        SetConditions(search, 0, 1, ReportArgs{{"IID0", "Subject"}, {"Expr0", "1"}, {"Text0", "before"}});
        const ReportArgs args{{"IID0", c.field}, {"Expr0", c.op}, {"Text0", c.text}};
        EXPECT_EQ(ThrownCode<HToolsException>([&] { SetConditions(search, 1, 1, args); }), c.code) << c.text;
        HObject* condition = FirstCondition(search);
        if (c.code != -1) {
            // Refused: the earlier condition stays.
            EXPECT_STREQ(condition->GetProperty("Text")->GetString(), "before") << c.text;
            continue;
        }
        EXPECT_EQ(search->GetProperty("OR")->GetInt(), 1);
        EXPECT_EQ(condition->GetProperty("Text")->GetTag(), c.tag) << c.field << " " << c.op << " " << c.text;
        EXPECT_STREQ(condition->GetProperty("IID")->GetString(), c.field);
    }
    // The tag alone would not show a wrong day, so one accepted date is compared by value as well.
    SetConditions(search, 0, 1, ReportArgs{{"IID0", "SetDate"}, {"Expr0", "5"}, {"Text0", "2024/3/5"}});
    EXPECT_EQ(*FirstCondition(search)->GetProperty("Text"), ModelDateValue(20240305));
}

TEST_F(ReportQueriesTest, TheConditionCountReadsNoFurtherThanTheLastConditionSent)
{
    HObject* search = GetSearchObject(ReportArgs{});
    // Two conditions are sent, the second with its field name in lower case, which must be found
    // all the same. "IID2000" lies past the largest accepted count and must never become a
    // condition.
    const ReportArgs two{{"IID0", "Subject"}, {"Expr0", "1"}, {"Text0", "a"},
                         {"iid1", "Subject"}, {"Expr1", "2"}, {"Text1", "b"}, {"IID2000", "Subject"}};
    struct Case {
        int32_t count;
        int code;
        int32_t made;
    };
    // The count is an upper bound: 5 with two conditions sent makes two, 1 makes only the first,
    // and zero or a negative count makes none without an error. 1000 is the last count accepted;
    // 1001 is refused and makes nothing.
    for (const Case& c : {Case{1000, -1, 2}, Case{5, -1, 2}, Case{1, -1, 1}, Case{0, -1, 0}, Case{-3, -1, 0},
                          Case{1001, 10201, 0}, Case{INT_MAX, 10201, 0}}) {
        // Emptied before each case, so the number found afterwards was made by this call alone.
        SetConditions(search, 0, 0, ReportArgs{});
        EXPECT_EQ(ThrownCode<HToolsException>([&] { SetConditions(search, 0, c.count, two); }), c.code) << c.count;
        EXPECT_EQ(Conditions(search)->GetCount(), c.made) << c.count;
    }
}

TEST_F(ReportQueriesTest, TheSearchObjectIsTheSessionUsersOrItsDrafts)
{
    HObject* own = GetSearchObject(ReportArgs{});
    EXPECT_EQ(own, GetPersonalReport()->GetObject("Search"));
    // An "SSID" argument selects the session's draft object, which the test system takes from the
    // main root's "Draft".
    HObject* draft = GetSearchObject(ReportArgs{{"SSID", "1-abc"}});
    EXPECT_EQ(draft, main.GetRoot()->GetObject("Draft")->GetObject("Search"));
    // SetSearchCondition looks up the search object itself from the "SSID" argument. The user's
    // own object must stay untouched, without even an empty condition list.
    SetSearchCondition(1, 1, ReportArgs{{"SSID", "1-abc"}, {"IID0", "Subject"}, {"Expr0", "1"}, {"Text0", "x"}});
    EXPECT_EQ(Conditions(draft)->GetCount(), 1);
    EXPECT_EQ(Conditions(own), nullptr);
    system.draftHidden = true;
    // With no draft to be had the call fails; it must not fall back to the user's own search
    // object.
    EXPECT_EQ(ThrownCode<HToolsException>([] { GetSearchObject(ReportArgs{{"SSID", "1-abc"}}); }), 501);
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([] { GetSearchObject(ReportArgs{}); }), 10102);
}

TEST_F(ReportQueriesTest, SavedQueriesAreKeptByManagersOnly)
{
    AsAdmin();
    // While "Authorize" is empty everybody counts as a manager, so the refusals of the second user
    // below need the managers to be set first.
    SetManager(true, ReportArgs{{"Managers", std::to_string(writer->GetID()).c_str()}});
    ASSERT_TRUE(report.Commit(0));
    // The second user is named twice and the administrator once, so the query's "Users" must hold
    // 2 entries, not 3.
    const ReportArgs args{{"IID0", "Subject"}, {"Expr0", "1"}, {"Text0", "visit"},
                          {"Member", std::to_string(second->GetID()).c_str()},
                          {"Member", std::to_string(second->GetID()).c_str()},
                          {"Member", std::to_string(admin->GetID()).c_str()}};
    As(writer);
    const uint32_t id = AddQuery("Visits", 0, 1, true, args);
    HObject* query = InterfaceOf<HCollection>(Queries())->GetByID(id);
    ASSERT_NE(query, nullptr);
    EXPECT_STREQ(query->GetProperty("Name")->GetString(), "Visits");
    EXPECT_EQ(query->GetProperty("UID")->GetDWord(), writer->GetID());
    EXPECT_FALSE(query->GetProperty("Limited")->IsEmpty());
    EXPECT_EQ(InterfaceOf<HVector>(query->GetObject("Users"))->GetCount(), 2);
    // The arguments still name members, but with the limit switched off both the "Limited" mark
    // and the stored users have to go.
    ModifyQuery(id, "Visits", 0, 1, false, args);
    EXPECT_TRUE(query->GetProperty("Limited")->IsEmpty());
    EXPECT_EQ(InterfaceOf<HVector>(query->GetObject("Users"))->GetCount(), 0);

    struct Case {
        const char* what;
        HTarget* who;
        std::function<void()> call;
        int code;
    };
    // Each refusal has its own reason: a guest fails at the login, the second user at the manager
    // rule, and the writer, who is a manager, only at the values he sends. Deleting an unknown
    // query is no error, while modifying one is.
    const Case cases[] = {
        {"guest adds", nullptr, [&] { AddQuery("Q", 0, 1, false, args); }, 10102},
        {"second adds", second, [&] { AddQuery("Q", 0, 1, false, args); }, 16701},
        {"second modifies", second, [&] { ModifyQuery(id, "Q", 0, 1, false, args); }, 16701},
        {"second deletes", second, [&] { DeleteQuery(id); }, 16701},
        {"blank name", writer, [&] { AddQuery("  ", 0, 1, false, args); }, 10204},
        {"bad value", writer,
         [&] { AddQuery("Q", 0, 1, false, ReportArgs{{"IID0", "CTime"}, {"Expr0", "5"}, {"Text0", "x"}}); }, 16705},
        {"unknown query", writer, [&] { ModifyQuery(id + 1000, "Q", 0, 1, false, args); }, 501},
        {"unknown deleted", writer, [&] { DeleteQuery(id + 1000); }, -1},
    };
    for (const Case& c : cases) {
        As(c.who);
        // Code() commits both stores before the call and, after a refusal, checks that the report
        // store has no pending change.
        EXPECT_EQ(Code(c.call), c.code) << c.what;
    }
    // Only the query saved at the start is left, so no refused call added or removed one.
    EXPECT_EQ(InterfaceOf<HCollection>(Queries())->GetCount(), 1);
    As(writer);
    DeleteQuery(id);
    EXPECT_EQ(InterfaceOf<HCollection>(Queries())->GetCount(), 0);
}

TEST_F(ReportQueriesTest, TheCreatorQueryAndLimitedQueriesOnTheDateList)
{
    HReport* mine = NewReport(writer, false, "Mine");
    HReport* secret = NewReport(writer, true, "Secret");
    HReport* theirs = NewReport(second, false, "Theirs");
    for (HReport* one : {mine, secret, theirs})
        ASSERT_EQ(GetReportCalendar()->Add(ModelDateValue(20240301), one), 1);
    HBTreeCollection<HDateItem>* view = GetReportCalendar()->GetRowSet();
    // Runs the query over the date list as the acting user and returns the ids it finds. They are
    // sorted because the order is not under test, and the 10 rows asked for are more than the
    // three reports entered.
    auto hits = [&](HObject* query) {
        view->RemoveAll();
        view->SetProperty("Rows", IntegerValue(10));
        view->SetObject("SearchExpr", query);
        std::vector<uint32_t> ids;
        for (HIterator* it = InterfaceOf<HCollection>(view)->GetIterator(); it->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(it->GetNext())->GetID());
        // The query is taken off the shared list again, so that it does not linger there after the
        // run.
        view->RemoveObject("SearchExpr");
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    As(second);
    // "Secret" is missing because the second user has no access to the writer's private report;
    // the writer himself gets both below.
    EXPECT_EQ(hits(GetCreatorQuery(writer->GetID())), std::vector<uint32_t>{mine->GetID()});
    EXPECT_EQ(hits(GetCreatorQuery(second->GetID())), std::vector<uint32_t>{theirs->GetID()});
    As(writer);
    EXPECT_EQ(hits(GetCreatorQuery(writer->GetID())), (std::vector<uint32_t>{mine->GetID(), secret->GetID()}));

    // The text "i" occurs in "Mine" and "Theirs" but not in "Secret", so a user the query admits
    // must get exactly those two.
    const ReportArgs limitedTo{{"IID0", "Subject"}, {"Expr0", "1"}, {"Text0", "i"},
                               {"Member", std::to_string(second->GetID()).c_str()}};
    const uint32_t id = AddQuery("Limited", 0, 1, true, limitedTo);
    HObject* query = InterfaceOf<HCollection>(Queries())->GetByID(id);
    // The writer made the query but is not among its members, so it finds nothing for him, not
    // even his own report.
    EXPECT_TRUE(hits(query).empty());
    As(second);
    EXPECT_EQ(hits(query), (std::vector<uint32_t>{mine->GetID(), theirs->GetID()}));
}
