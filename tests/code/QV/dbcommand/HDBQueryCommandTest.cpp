// The command object "Query" on a real database store: its method table,
// queries added, changed, copied, removed and granted from the search form,
// the usability answers, the many-queries warning, and who may edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DBLookupFieldSupport.h"
#include "QV/dbcommand/HDBQueryCommand.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "QVObject/db/catalogue/DBScriptEdits.h"
#include "QVObject/db/links/HDBScripts.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/links/HDBDefault.h"
#include "QVObject/db/search/DBQuery.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "command/CommandFixture.h"
#include "command/CommandTestSupport.h"
#include "db/DBTestSupport.h"

namespace {

// Runs the command against one database store. Form parameters are emptied at the start of each
// Call, while what the calls stored stays until the test ends, so the order of calls inside a test
// matters.
class HDBQueryCommandTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        // The inherited set-up comes first, then the owner becomes the acting user. A test that
        // names no actor therefore runs with the owner's rights.
        DBOneDatabaseTest::SetUp();
        As(owner);
        // Only the owner administers the database.
        Entry(Grant(database, 0, "EditAccess"), owner, 15);
    }
    // The call's answer as text: "(null)", the text form, or "code <n>".
    std::string Call(const char* method, const std::vector<std::pair<const char*, HValue>>& parameters = {},
                     const std::vector<HValue>& arguments = {})
    {
        // Cleared at the start of a call and not at its end, because WrittenParameters reads what
        // the call left behind.
        GetRequestArgs().DeleteAll();
        request.Add("DID", HValue().SetInt(static_cast<int32_t>(did)));
        // Pairs in a vector keep their order and may repeat a name. The access form depends on
        // that, as it sends "QIDs" twice.
        for (const auto& [name, value] : parameters)
            request.Add(name, value);
        CommandArgs args(arguments);
        // Only a server exception becomes an answer. Another exception type leaves this method and
        // fails the test.
        try {
            const HValue* answer = command.Call(method, args);
            // Only the empty tag gives "(null)". A numeric answer comes back as its text, as in
            // "20" for the warning count.
            return answer->GetTag() == HValue::kEmpty ? "(null)" : answer->GetString();
        } catch (const HServerException& error) {
            // std::atoi of "code 13740" is 0, so the tests can check a new query's number with a
            // plain "greater than 0" and catch a refusal with the same line.
            return "code " + std::to_string(error.GetCode());
        }
    }
    static HValue Text(const char* text) { return HValue().SetString(text); }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }
    // "Name:text of each condition of group 1" per query, in list order.
    std::string Queries()
    {
        // Stays empty when the database has no query list, just as for a list without queries. A
        // query "Open" with the conditions "a" and "b" gives "Open:a,b,;", one without conditions
        // "Open:;".
        std::string out;
        HDBQueries* queries = FindQueries(inner);
        for (HIterator* it = queries ? queries->GetIterator() : nullptr; it && it->HasNext();) {
            auto* query = dynamic_cast<HDBQuery*>(it->GetNext());
            out += std::string(query->GetProperty("Name")->GetString()) + ":";
            auto* items = InterfaceOf<HCollection>(query->GetConditionList(1));
            for (HIterator* walk = items ? items->GetIterator() : nullptr; walk && walk->HasNext();)
                out += std::string(walk->GetNext()->GetProperty("Text")->GetString()) + ",";
            out += ";";
        }
        return out;
    }
    // The search form of one condition in group 1.
    static std::vector<std::pair<const char*, HValue>> Form(const char* name, const char* text)
    {
        // Only the name and the text vary between callers, and these are the two things Queries()
        // prints back: Form("Open", "bug") is stored as "Open:bug,;".
        return {{"Name", Text(name)}, {"CC", Int(1)}, {"Text0", Text(text)}, {"Expr0", Text("CO")}};
    }
    // Restricts query editing to those the database's query setting grants all.
    HDBAccess* RestrictQueryEditing(uint32_t all)
    {
        // Creates the database's rights object when it is still missing. The returned setting
        // stays usable, so a caller can raise the level later. The tests pass 1, which is below
        // the 15 that editing takes.
        return Grant(GetOrCreateAllAccess(inner), all, "Query");
    }

    // "name=value;" of each request parameter but "DID", in order: what a
    // call wrote back into the form.
    static std::string WrittenParameters()
    {
        std::string written;
        // Walks the list in its stored order, so an expected text such as
        // "Date3=da.2024.2.9;Text3=Day;" also fixes the order in which the command writes.
        for (auto position = GetRequestArgs().GetHeadPosition(); position; position = position->pNext) {
            const HProperty* parameter = HItems<HProperty>::ItemAt(position);
            // Call adds "DID" itself, so it is no output of the command.
            if (StrICmp(parameter->GetName().GetText(), "DID") != 0)
                written += std::string(parameter->GetName().GetText()) + "=" + parameter->GetValue().GetString() + ";";
        }
        return written;
    }

    RequestParameters request;
    HDBQueryCommand command;
};

// Runs as a user without the edit right, so even "Add" and "Delete" can be called by name without
// storing anything. The last check confirms that no call created a query list on the way.
TEST_F(HDBQueryCommandTest, EveryMethodNameInAnyCase)
{
    As(second);
    RestrictQueryEditing(1);
    const char* names[] = {"ExistUsableQuery", "IsUsableQuery", "GetWarningQueryCount", "IsExceedQueryCount",
                           "Add", "Modify", "Copy", "Delete", "SetAccess", "ParseCondition", "CheckQueryID"};
    std::vector<DispatchRow> expected;
    for (const char* name : names)
        expected.push_back({name, -1});
    ExpectEveryRowFoundInAnyCase(command, expected);
    for (const char* name : names) {
        std::vector<std::string> answers;
        // The first three spellings are compared with each other, and the same single argument 0
        // goes to each method.
        for (const std::string& spelling : LetterCases(name))
            answers.push_back(Call(spelling.c_str(), {}, {Int(0)}));
        EXPECT_EQ(answers[1], answers[0]) << name;
        EXPECT_EQ(answers[2], answers[0]) << name;
        // The answer shows the handler ran: a refusal, a number or truth.
        EXPECT_NE(answers[0], "") << name;
    }
    // The same number is the limit in the test of many queries: 19 stay below it, the twentieth
    // reaches it.
    EXPECT_EQ(Call("GetWarningQueryCount"), "20");
    // The form is complete, so the refusal comes from the missing right and not from the input.
    EXPECT_EQ(Call("Add", Form("x", "y")), "code 10103");
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(Call(unknown), "(null)") << unknown;
    EXPECT_EQ(FindQueries(inner), nullptr);
}

// Each step builds on the list the step before it left. The refused calls stand between the
// accepted ones, so the next comparison of Queries() also shows that they stored nothing.
TEST_F(HDBQueryCommandTest, AddModifyCopyAndDeleteFromTheSearchForm)
{
    const std::string open = Call("Add", Form("Open", "bug"));
    // Stops here on a refusal, as the later steps need a real query number.
    ASSERT_GT(std::atoi(open.c_str()), 0) << open;
    EXPECT_EQ(Queries(), "Open:bug,;");
    EXPECT_EQ(Call("Add", Form("Open", "other")), "code 13740");
    // The bytes FF and FE do not occur in UTF-8 text. A name made of them gets its own code,
    // different from the one for a duplicate name.
    EXPECT_EQ(Call("Add", Form("\xff\xfe", "other")), "code 10204");
    const std::string closed = Call("Add", Form("Closed", "done"));
    EXPECT_EQ(Queries(), "Open:bug,;Closed:done,;");

    // Takes the number as the text "Add" answered and appends it to the full search form, so name
    // and condition are sent together on each edit.
    auto modify = [&](const std::string& id, const char* name, const char* text) {
        auto parameters = Form(name, text);
        parameters.emplace_back("QID", Int(std::atoi(id.c_str())));
        return Call("Modify", parameters);
    };
    // Its own name is no duplicate; another query's is.
    EXPECT_EQ(modify(open, "Open", "defect"), "(null)");
    EXPECT_EQ(modify(open, "Closed", "defect"), "code 13740");
    EXPECT_EQ(modify("999999", "New", "x"), "code 501");
    EXPECT_EQ(Queries(), "Open:defect,;Closed:done,;");

    const std::string copy = Call("Copy", {{"QID", Int(std::atoi(open.c_str()))}});
    EXPECT_GT(std::atoi(copy.c_str()), 0) << copy;
    // The copy goes to the end of the list, takes over the conditions as they are now ("defect",
    // not "bug") and gets " - 1" after the name, since two queries may not share one.
    EXPECT_EQ(Queries(), "Open:defect,;Closed:done,;Open - 1:defect,;");
    EXPECT_EQ(Call("Copy", {{"QID", Int(999999)}}), "code 501");

    EXPECT_EQ(Call("Delete", {{"QID", Int(std::atoi(closed.c_str()))}}), "(null)");
    // Deleting a number the list does not hold is no error, unlike changing or copying one.
    EXPECT_EQ(Call("Delete", {{"QID", Int(999999)}}), "(null)");
    EXPECT_EQ(Queries(), "Open:defect,;Open - 1:defect,;");
}

// No query was added, so there is no list at all. Even "Delete" then answers 501, although it
// passes over an unknown number once a list exists.
TEST_F(HDBQueryCommandTest, WithoutAQueryListTheEditsNamingOneFail)
{
    EXPECT_EQ(Call("Modify", {{"QID", Int(1)}, {"Name", Text("x")}}), "code 501");
    EXPECT_EQ(Call("Copy", {{"QID", Int(1)}}), "code 501");
    EXPECT_EQ(Call("Delete", {{"QID", Int(1)}}), "code 501");
    EXPECT_EQ(Call("SetAccess", {{"QIDs", Text("5")}}), "code 501");
}

TEST_F(HDBQueryCommandTest, WhoMayEditQueries)
{
    // The query exists before the refusals are tried, so each call names a real target and cannot
    // fail with 501 instead.
    const std::string open = Call("Add", Form("Open", "bug"));
    RestrictQueryEditing(1);
    const std::string before = Queries();
    // A guest and a signed-in user without the right get different codes: 10102 for the guest,
    // 10103 for the user.
    const struct {
        HObject* actor;
        const char* code;
    } refused[] = {{nullptr, "code 10102"}, {second, "code 10103"}};
    for (const auto& r : refused) {
        As(r.actor);
        SCOPED_TRACE(r.code);
        EXPECT_EQ(Call("Add", Form("New", "x")), r.code);
        EXPECT_EQ(Call("Modify", {{"QID", Int(std::atoi(open.c_str()))}, {"Name", Text("x")}}), r.code);
        EXPECT_EQ(Call("Copy", {{"QID", Int(std::atoi(open.c_str()))}}), r.code);
        EXPECT_EQ(Call("Delete", {{"QID", Int(std::atoi(open.c_str()))}}), r.code);
        EXPECT_EQ(Call("SetAccess", {{"QIDs", Text("all")}, {"All", Int(15)}}), r.code);
        EXPECT_EQ(Queries(), before);
        // Also covers the "SetAccess" call above: had its level 15 been stored, the second user
        // would now be an editor and get "1".
        EXPECT_EQ(Call("IsUsableQuery", {}, {Text("ALL")}), "(null)");
    }
    // A grant of all four rights to the second user lets him edit.
    As(owner);
    // RestrictQueryEditing above made the "Query" setting, so it can be fetched here. The entry
    // for one user adds to the level 1 that everybody keeps.
    Entry(dynamic_cast<HDBAccess*>(GetOrCreateAllAccess(inner)->GetObject("Query")), second, 15);
    As(second);
    EXPECT_GT(std::atoi(Call("Add", Form("His", "x")).c_str()), 0);
    EXPECT_EQ(Call("IsUsableQuery", {}, {Text("all")}), "1");
}

// Whether a list page has a query to offer, and whether one query may be
// used: the editor always has "all"; others only the queries their rights
// open.
TEST_F(HDBQueryCommandTest, WhichQueriesAUserMayUse)
{
    EXPECT_EQ(Call("ExistUsableQuery"), "1") << "the editor without queries";
    RestrictQueryEditing(1);
    As(second);
    EXPECT_EQ(Call("ExistUsableQuery"), "(null)") << "neither the editor nor a query";
    As(owner);
    const std::string open = Call("Add", Form("Open", "bug"));
    const std::string mine = Call("Add", Form("Mine", "x"));
    // "Mine" gets rights of its own that leave out everybody but the owner. "Open" has none, which
    // leaves it usable by the second user as well.
    Entry(Grant(FindQueries(inner)->GetQuery(static_cast<uint32_t>(std::atoi(mine.c_str()))), 0), owner, 15);
    const struct {
        HObject* actor;
        // A query may be named by its number as text, by a number or by the word "all" in any
        // case. The number 0 answers "1" even for the user who may not use "all", and an unknown
        // number gives "(null)", not an error.
        HValue query;
        const char* answer;
    } cases[] = {
        {owner, Text("all"), "1"},          {owner, Text(mine.c_str()), "1"},   {owner, Int(0), "1"},
        {second, Text("ALL"), "(null)"},    {second, Text(open.c_str()), "1"},  {second, Text(mine.c_str()), "(null)"},
        {second, Int(0), "1"},              {second, Int(999999), "(null)"},
    };
    for (const auto& c : cases) {
        As(c.actor);
        EXPECT_EQ(Call("IsUsableQuery", {}, {c.query}), c.answer) << c.query.GetString();
    }
    As(second);
    EXPECT_EQ(Call("ExistUsableQuery"), "1");
    As(owner);
    EXPECT_EQ(Call("Delete", {{"QID", Int(std::atoi(open.c_str()))}}), "(null)");
    As(second);
    EXPECT_EQ(Call("ExistUsableQuery"), "(null)") << "only a query he may not use is left";
}

TEST_F(HDBQueryCommandTest, AccessRightsFromTheAccessForm)
{
    const std::string open = Call("Add", Form("Open", "bug"));
    // Two targets in one form: "all" is the database's own query setting, the number is a single
    // query. Both take the level from the one "All" parameter.
    EXPECT_EQ(Call("SetAccess", {{"QIDs", Text("all")}, {"QIDs", Text(open.c_str())}, {"All", Int(1)}}), "(null)");
    HDBAllAccess* all = FindAllAccess(inner);
    // The test made no rights object itself, so finding one shows that the call above created it.
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetObject("Query")->GetProperty("All")->GetInt(), 1);
    HDBQuery* query = FindQueries(inner)->GetQuery(static_cast<uint32_t>(std::atoi(open.c_str())));
    EXPECT_EQ(query->GetObject("Access")->GetProperty("All")->GetInt(), 1);
    // A target the list lacks changes none of the others.
    EXPECT_EQ(Call("SetAccess", {{"QIDs", Text("all")}, {"QIDs", Text("999999")}, {"All", Int(15)}}), "code 501");
    // "all" stood before the unknown number in the form and still kept its level 1, so the first
    // target was not stored ahead of the failure on the second.
    EXPECT_EQ(all->GetObject("Query")->GetProperty("All")->GetInt(), 1);
    // The second user is not granted all four rights of the query any more.
    As(second);
    EXPECT_EQ(Call("IsUsableQuery", {}, {Text(open.c_str())}), "(null)");
    EXPECT_EQ(Call("IsUsableQuery", {}, {Int(0)}), "1");
    EXPECT_EQ(Call("ExistUsableQuery"), "(null)");
    // Administering the database is no exemption: the query's own setting
    // must grant all four rights.
    As(owner);
    EXPECT_EQ(Call("IsUsableQuery", {}, {Text(open.c_str())}), "(null)");
    // One entry on the query itself is enough. The setting for everybody stays at level 1.
    Entry(dynamic_cast<HDBAccess*>(query->GetObject("Access")), owner, 15);
    EXPECT_EQ(Call("IsUsableQuery", {}, {Text(open.c_str())}), "1");
    EXPECT_EQ(Call("IsUsableQuery", {}, {Int(999999)}), "(null)");
    EXPECT_EQ(Call("ExistUsableQuery"), "1");
}

TEST_F(HDBQueryCommandTest, ManyQueriesWarnOnlyUnderRestrictedRights)
{
    // The names are numbered because a repeated one would be refused with 13740 and the count
    // would stay short.
    for (int n = 0; n < 19; ++n)
        ASSERT_GT(std::atoi(Call("Add", Form(("q" + std::to_string(n)).c_str(), "x")).c_str()), 0);
    const HValue id = Int(static_cast<int32_t>(did));
    EXPECT_EQ(Call("IsExceedQueryCount", {}, {id}), "0") << "no rights object";
    HDBAccess* rights = RestrictQueryEditing(1);
    EXPECT_EQ(Call("IsExceedQueryCount", {}, {id}), "0") << "19 queries";
    ASSERT_GT(std::atoi(Call("Add", Form("q19", "x")).c_str()), 0);
    EXPECT_EQ(Call("IsExceedQueryCount", {}, {id}), "1") << "20 queries";
    // The number of queries is still 20. Only the right changed, and with it the warning goes
    // away.
    rights->SetAllBits(15);
    EXPECT_EQ(Call("IsExceedQueryCount", {}, {id}), "0") << "All at level 15";
    EXPECT_EQ(Call("IsExceedQueryCount", {}, {Int(0)}), "0");
}

// The first argument names a query and the second a script. With both empty the command picks a
// query itself, and what it picks depends on the acting user and the database's default.
TEST_F(HDBQueryCommandTest, TheQueryAListPageShows)
{
    EXPECT_EQ(Call("CheckQueryID", {}, {Text(""), Text("")}), "all") << "the editor without queries";
    const std::string open = Call("Add", Form("Open", "bug"));
    const std::string mine = Call("Add", Form("Mine", "x"));
    // "Mine" is the owner's alone.
    HDBQuery* query = FindQueries(inner)->GetQuery(static_cast<uint32_t>(std::atoi(mine.c_str())));
    Entry(Grant(query, 0), owner, 15);
    const struct {
        HObject* actor;
        HValue query;
        // Some rows point into the strings "open" and "mine", which must stay alive and unchanged
        // while the table is used. "history" and "SIMPLE" come back as they were sent, "All" comes
        // back in lower case. A query that is missing gives 501, one the user may not use 13741.
        const char* answer;
    } cases[] = {
        {owner, Text("history"), "history"},  {owner, Text("SIMPLE"), "SIMPLE"},
        {owner, Text("All"), "all"},          {owner, Text(open.c_str()), open.c_str()},
        {owner, Int(0), "all"},               {owner, Text("999999"), "code 501"},
        {owner, Text(mine.c_str()), mine.c_str()},
        {second, Text(mine.c_str()), "code 13741"},
        {second, Text(open.c_str()), open.c_str()},
    };
    for (const auto& c : cases) {
        As(c.actor);
        EXPECT_EQ(Call("CheckQueryID", {}, {c.query, Text("")}), c.answer) << c.query.GetString();
    }
    As(owner);
    EXPECT_EQ(Call("CheckQueryID", {}, {Text(""), Int(5)}), "code 501") << "no scripts";
    RestrictQueryEditing(1);
    As(second);
    EXPECT_EQ(Call("CheckQueryID", {}, {Text("all"), Text("")}), "code 13741");
    EXPECT_EQ(Call("CheckQueryID", {}, {Int(0), Text("")}), "code 13741");
    // Neither given: the first query he may use, as he may not see all.
    EXPECT_EQ(Call("CheckQueryID", {}, {Text(""), Text("")}), open);
    // The database's default query comes first when he may use it.
    As(owner);
    // Without a default the owner would get "all", so the answer "Mine" can only come from this
    // setting.
    GetDBDefault(inner)->SetQID(nullptr, std::atoi(mine.c_str()));
    EXPECT_EQ(Call("CheckQueryID", {}, {Text(""), Text("")}), mine);
    As(second);
    // The default is the owner's alone. For the second user it is passed over without an error and
    // the first usable query is taken.
    EXPECT_EQ(Call("CheckQueryID", {}, {Text(""), Text("")}), open);
    // Without a query he may use, none is left.
    As(owner);
    EXPECT_EQ(Call("Delete", {{"QID", Int(std::atoi(open.c_str()))}}), "(null)");
    As(second);
    // A code of its own: 13741 refuses a query that was asked for, 13742 says that there is
    // nothing to fall back on.
    EXPECT_EQ(Call("CheckQueryID", {}, {Text(""), Text("")}), "code 13742");
}

// Without a query named, a saved script's query is chosen by the same rules
// as a query named by id.
TEST_F(HDBQueryCommandTest, AScriptsQueryIsChosenAsANamedOne)
{
    const std::string open = Call("Add", Form("Open", "bug"));
    const std::string mine = Call("Add", Form("Mine", "x"));
    Entry(Grant(FindQueries(inner)->GetQuery(static_cast<uint32_t>(std::atoi(mine.c_str()))), 0), owner, 15);
    // Turns the query's number from text into the script's setting and gives back the script's own
    // number, which is what the page sends.
    const auto script = [&](const char* name, const std::string& query) {
        return Int(static_cast<int32_t>(
            AddScript(did, name, static_cast<uint32_t>(std::atoi(query.c_str())), 0, "", false)->GetID()));
    };
    const HValue openScript = script("open list", open);
    const HValue mineScript = script("my list", mine);
    // A script with query 0 stands for all queries: the editor gets "all", the second user the
    // same refusal as if he had asked for "all".
    const HValue allScript = script("everything", "0");
    RestrictQueryEditing(1);
    const struct {
        HObject* actor;
        HValue script;
        std::string answer;
    } cases[] = {
        {owner, openScript, open},   {owner, mineScript, mine},          {owner, allScript, "all"},
        {second, openScript, open},  {second, mineScript, "code 13741"}, {second, allScript, "code 13741"},
        {owner, Int(999999), "code 501"},
    };
    for (const auto& c : cases) {
        As(c.actor);
        EXPECT_EQ(Call("CheckQueryID", {}, {Text(""), c.script}), c.answer) << c.script.GetString();
    }
}

TEST_F(HDBQueryCommandTest, ParseConditionWritesTheFormsParameters)
{
    HDBField* date = NewField("Date");
    HDBField* dateTime = NewField("DateTime");
    HDBField* time = NewField("Time");
    HDBField* span = NewField("TimeSpan");
    // The units of a field decide which parts are written. 5400 seconds under hours and minutes
    // become Hour 1 and Minute 30.
    span->SetProperty("UnitHour", 1);
    span->SetProperty("UnitMinute", 1);
    HDBField* days = NewField("TimeSpan");
    // Days and seconds without the units between them: 90061 is 86400 + 3661, so the seconds input
    // gets 3661, far more than 59.
    days->SetProperty("UnitDay", 1);
    days->SetProperty("UnitSecond", 1);
    HDBField* months = NewField("CurTimeCalc");
    months->SetProperty("UnitYear", 1);
    months->SetProperty("UnitMonth", 1);
    // A difference of two dates has its condition written as years, months and days. Of "2,3,0"
    // the form takes the 2 and the 3, as the field shows only years and months.
    HDBTimeCalculator* minus = GetOrCreateTimeCalculator(months);
    minus->SetProperty("CalcType", "Operation");
    minus->SetProperty("Operand1", Int(static_cast<int32_t>(date->GetID())));
    minus->SetProperty("Operator", "Minus");
    minus->SetProperty("Operand2", Int(static_cast<int32_t>(date->GetID())));
    HDBField* text = NewField("String");
    const auto id = [](HDBField* field) { return Int(static_cast<int32_t>(field->GetID())); };
    const struct {
        HValue target;
        const char* condition;
        // Selects the first or second input of a condition. The second puts "2_" before the
        // condition's number, which is 3 in all rows: "Date3" against "Date2_3".
        int32_t position;
        // Empty where the text is no value of the field's type, such as 2024/2/30 or a date
        // without its time for a DateTime field. A Time field differs: "soon" is written as
        // 0:00:00, and only an empty text writes nothing.
        const char* written;
    } cases[] = {
        {id(date), "2024/2/9", 1, "Date3=da.2024.2.9;Text3=Day;"},
        {id(date), "2024/2/9", 2, "Date2_3=da.2024.2.9;Text2_3=Day;"},
        {id(date), "Today", 1, ""},
        {id(date), "2024/2/30", 1, ""},
        {id(dateTime), "2024/2/9 7:05", 1, "Date3=da.2024.2.9;Time3=tm.7.5.0;Text3=Day;"},
        {id(dateTime), "2024/2/9", 1, ""},
        {Text("CTime"), "2024/2/9 23:59", 1, "Date3=da.2024.2.9;Time3=tm.23.59.0;Text3=Day;"},
        {Text("MTime"), "2024/2/9 8:00", 2, "Date2_3=da.2024.2.9;Time2_3=tm.8.0.0;Text2_3=Day;"},
        {Text("LRCTime"), "2024/2/9 8:00", 1, "Date3=da.2024.2.9;Time3=tm.8.0.0;Text3=Day;"},
        {Text("CTime"), "yesterday", 1, ""},
        {Text("Creator"), "2024/2/9 23:59", 1, ""},
        {id(time), "9:30", 1, "Time3=tm.9.30.0;"},
        {id(time), "soon", 1, "Time3=tm.0.0.0;"},
        {id(time), "", 1, ""},
        {id(span), "5400", 1, "Hour3=1;Minute3=30;"},
        // The reader's own text of that span reads back the same.
        {id(span), "0:01:30:00", 1, "Hour3=1;Minute3=30;"},
        {id(days), "90061", 1, "Day3=1;Second3=3661;"},
        {id(months), "2,3,0", 1, "Year3=2;Month3=3;"},
        {id(text), "2024/2/9", 1, ""},
        {Int(999999), "2024/2/9", 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call("ParseCondition", {}, {Int(static_cast<int32_t>(did)), c.target, Text(c.condition), Int(3),
                                              Int(c.position)}),
                  "(null)");
        EXPECT_EQ(WrittenParameters(), c.written) << c.condition;
    }
}

// A lookup field's condition is read back as the field it looks up: here a
// date of the related database.
TEST_F(HDBQueryCommandTest, ParseConditionReadsALookupFieldAsTheFieldItLooksUp)
{
    // Binds the lookup functions for this test only. The destructor takes them out again even when
    // a fatal assertion leaves the test early.
    struct LookupBinding {
        LookupBinding() { BindLookupRelations(); }
        ~LookupBinding() { SetDBLookupRelations(nullptr); }
    } binding;
    HDBDatabase* related = NewDatabase("Calendar");
    HSQLiteDatabase& relatedStore = *stores.at(related->GetID());
    HDBField* relatedKey = AddFieldOfType(relatedStore, InnerOf(related), "String");
    HDBField* date = AddFieldOfType(relatedStore, InnerOf(related), "Date");
    HDBField* ownKey = NewField("String");
    HDBField* lookup = NewField("Relation");
    // The ids go in the order related database, own key, related key, looked-up field. They are
    // plain numbers, so the compiler would not notice two of them exchanged.
    MakeLookupField(*store, inner, lookup, "DateRelation",
                    {related->GetID(), ownKey->GetID(), relatedKey->GetID(), date->GetID()});
    const struct {
        const char* condition;
        const char* written;
    } cases[] = {{"2024/2/9", "Date1=da.2024.2.9;Text1=Day;"}, {"Today", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(Call("ParseCondition", {}, {Int(static_cast<int32_t>(did)), Int(static_cast<int32_t>(lookup->GetID())),
                                              Text(c.condition), Int(1), Int(1)}),
                  "(null)");
        EXPECT_EQ(WrittenParameters(), c.written) << c.condition;
    }
}

} // namespace

// The posted form guards the removal of a query and its rights before
// anything else is looked at.
class HDBQueryCommandFormTest : public CommandFixture {};

// No database is set up for the number 1, yet the answer is the form's code 14011 and not one for
// a missing database.
TEST_F(HDBQueryCommandFormTest, RemovingAndGrantingNeedThePostedForm)
{
    for (const char* method : {"Delete", "SetAccess"}) {
        for (const Request forgery : kForgeries)
            EXPECT_EQ(From(forgery, [&] { Call("Query", method, {{"DID", HValue().SetInt(1)}}); }), 14011)
                << method << " " << kRequestNames[forgery];
    }
}
