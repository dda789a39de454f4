// The bulk edit on a real database store: batches of 1000 with every
// index and creator copy in step after each, two real commits on 2500
// records, a duplicate refused before its batch commits, refused values
// that leave the failing batch untouched, rights, the replacement rules of
// each field type, and a run killed between batches.
#include "QVObject/db/records/DBRecordReplacer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "db/SharedQueryTestSupport.h"
#include "db/DBIndexUpkeepTestSupport.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/records/DBValueReplacer.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/search/HDBRowSetConditions.h"
#include "ThrownCode.h"
#include "objects/model/HValues.h"

namespace {

using Params = std::vector<std::pair<std::string, HValue>>;

HValue Int(int32_t number) { return HValue().SetInt(number); }
HValue Date(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return HValue().SetDate(date);
}

// The search library stands outside this one: a search text here matches
// the records whose value of the field holds it.
class FieldTextConditions : public HDBConditionSet {
public:
    FieldTextConditions(uint32_t fid, std::string text) : m_fid(fid), m_text(std::move(text)) {}
    bool Matches(HObject* record) override
    {
        return ValueText(*InterfaceOf<HRecord>(record)->GetValue(m_fid)).find(m_text) != std::string::npos;
    }

private:
    uint32_t m_fid;
    std::string m_text;
};

class FieldTextFactory : public HDBConditionFactory {
public:
    std::unique_ptr<HDBConditionSet> CreateFromTexts(const HStringList&, uint32_t, int) override { return nullptr; }
    std::unique_ptr<HDBConditionSet> CreateFromSearchDraft(HObject*, uint32_t, int) override { return nullptr; }
    std::unique_ptr<HDBConditionSet> CreateFromText(const char* text, uint32_t, int) override
    {
        return std::make_unique<FieldTextConditions>(fid, text);
    }
    bool IsQueryDenied(HObject*) override { return false; }

    uint32_t fid = 0;
};

class DBRecordReplacerTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        As(owner);
        Requested().clear();
        GetDBShellHooks().setRequestParameter = [](const char* name, const HValue& value) {
            Requested()[name] = ValueText(value);
        };
        GetDBRecordReplaceHooks() = {};
        conditions.fid = title;
        SetDBConditionFactory(&conditions);
    }
    void TearDown() override
    {
        SetDBConditionFactory(nullptr);
        GetDBRecordReplaceHooks() = {};
        DBIndexUpkeepTest::TearDown();
    }
    static std::map<std::string, std::string>& Requested()
    {
        static std::map<std::string, std::string> values;
        return values;
    }

    void Form(const Params& params)
    {
        host.parameters.DeleteAll();
        for (const auto& [name, value] : params)
            host.parameters.Add(name.c_str())->GetValue() = value;
    }
    uint32_t Run(const Params& params)
    {
        Form(params);
        HDBVantoRecordReplacer replacer(did, host.parameters);
        return replacer.Run();
    }
    HDBField* AddField(const char* name, const char* type)
    {
        auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
        const uint32_t id = NewField(fields, name, type, nullptr, 1, 2);
        return Field(id);
    }
    uint32_t Indexed(const char* name, const char* type)
    {
        auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
        return NewField(fields, name, type, "ValidIndex", 1, 2);
    }
    std::string Value(uint32_t id, uint32_t fid) { return ValueText(*InterfaceOf<HRecord>(Record(id))->GetValue(fid)); }
    // Records 1..count: every third by the second user, titles "abc<i % 7>".
    std::vector<uint32_t> Fill(int count)
    {
        std::vector<uint32_t> ids;
        for (int i = 1; i <= count; ++i)
            ids.push_back(Insert(i % 3 == 0 ? second : owner, TextValue("abc" + std::to_string(i % 7)),
                                 HValue().SetInt(i % 11)));
        return ids;
    }
    // The model follows the store's titles, amounts and modification keys.
    void Follow()
    {
        for (auto& [id, row] : model) {
            HRecord* values = InterfaceOf<HRecord>(Record(id));
            row.title = *values->GetValue(title);
            row.amount = *values->GetValue(amount);
            row.modified = WhatsNewKeyOf(Record(id)).GetInt();
        }
    }
    void ExpectTitles(const std::vector<uint32_t>& ids, size_t from, size_t to, const char* prefix)
    {
        for (size_t i = from; i < to; ++i)
            ASSERT_EQ(Value(ids[i], title).rfind(prefix, 0), 0u) << "record " << i + 1 << ": " << Value(ids[i], title);
    }

    ArgumentsHost host;
    FieldTextFactory conditions;
};

TEST_F(DBRecordReplacerTest, TwoThousandFiveHundredRecordsTakeThreeBatchesEachInStep)
{
    const std::vector<uint32_t> ids = Fill(2500);
    Reload();
    Form({{"FID", Int(static_cast<int32_t>(title))}, {"OldStr", TextValue("abc")}, {"NewStr", TextValue("xyz")}});
    HDBVantoRecordReplacer replacer(did, host.parameters);
    uint32_t head = 0;
    uint32_t count = 0;
    const struct {
        bool more;
        uint32_t count;
    } steps[] = {{true, 1000}, {true, 2000}, {false, 2500}};
    for (const auto& step : steps) {
        EXPECT_EQ(replacer.ReplaceBatch(head, count), step.more);
        EXPECT_EQ(count, step.count);
        Follow();
        ExpectIndexes();
        ExpectTitles(ids, 0, step.count, "xyz");
        ExpectTitles(ids, step.count, ids.size(), "abc");
    }
    // Both commits are on disk: what is dropped now is the last batch only.
    Store()->Reopen();
    Follow();
    ExpectIndexes();
    ExpectTitles(ids, 0, 2000, "xyz");
    ExpectTitles(ids, 2000, ids.size(), "abc");
}

TEST_F(DBRecordReplacerTest, RunCountsEveryChangedRecordThenNotifiesAndLogs)
{
    Fill(2500);
    static std::string s_log;
    GetDBRecordReplaceHooks().notifyReplaced = [](uint32_t, uint32_t, const std::string& oldText,
                                                  const std::string& newText, uint32_t count, int32_t type) {
        s_log += "notify " + oldText + ">" + newText + " " + std::to_string(count) + " " + std::to_string(type) + ";";
    };
    GetDBRecordReplaceHooks().writeReplaceLog = [](uint32_t, uint32_t fid, const std::string&, const std::string&,
                                                   int32_t, uint32_t queryID, const std::string& searchText) {
        s_log += "log " + std::to_string(fid != 0) + " " + std::to_string(queryID) + " " + searchText + ";";
    };
    s_log.clear();
    const Params form = {{"FID", Int(static_cast<int32_t>(title))},
                         {"OldStr", TextValue("abc3")},
                         {"NewStr", TextValue("three")},
                         {"Text", TextValue("abc3")}};
    EXPECT_EQ(Run(form), 357u) << "the records i % 7 == 3";
    EXPECT_EQ(s_log, "notify abc3>three 357 0;log 1 0 abc3;");
    s_log.clear();
    EXPECT_EQ(Run(form), 0u) << "nothing left to change";
    EXPECT_EQ(s_log, "") << "no notification and no log for nothing changed";
    const Params everything = {{"ReplaceType", Int(1)}, {"NewStr", TextValue("all")}};
    const struct {
        const char* what;
        Params search;
    } unknown[] = {{"a draft key without its file", {{"SSID", TextValue("1gone")}}},
                   {"a key that is no draft key", {{"SSID", TextValue("../x")}}},
                   {"a saved query that does not exist", {{"QID", Int(99)}}}};
    for (const auto& row : unknown) {
        Params form = everything;
        form.insert(form.end(), row.search.begin(), row.search.end());
        EXPECT_EQ(Run(form), 0u) << row.what << " changes no record";
    }
    EXPECT_EQ(s_log, "");
    Follow();
    ExpectIndexes();
}

// A saved query shared with the owner only replaces nothing for another
// user who names it; the refusal comes before any record is read.
TEST_F(DBRecordReplacerTest, AQueryNotSharedWithTheUserReplacesNothing)
{
    const std::vector<uint32_t> ids = Fill(20);
    HDBQuery* query = NewQuerySharedWith(Inner(), {owner}, title, "abc3");
    const Params form = {{"FID", Int(static_cast<int32_t>(title))},
                         {"ReplaceType", Int(1)},
                         {"NewStr", TextValue("three")},
                         {"QID", Int(static_cast<int32_t>(query->GetID()))}};
    As(second);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { Run(form); }), 13741);
    for (uint32_t id : ids)
        EXPECT_EQ(Value(id, title).rfind("abc", 0), 0u) << "record " << id;
    As(owner);
    EXPECT_EQ(Run(form), 3u) << "records 3, 10 and 17 are the query's";
    EXPECT_EQ(Value(ids[9], title), "three");
    EXPECT_EQ(Value(ids[10], title), "abc4");
}

TEST_F(DBRecordReplacerTest, ADuplicateIsRefusedBeforeItsBatchCommits)
{
    const uint32_t code = Indexed("Code", "String");
    Field(code)->SetProperty("NotDuplicate", 1);
    const std::vector<uint32_t> ids = Fill(2500);
    for (size_t i = 0; i < ids.size(); ++i) {
        // Record 5 holds what record 1500 would become.
        const std::string value = i == 4 ? "b1500" : "a" + std::to_string(i + 1);
        InterfaceOf<HRecord>(Record(ids[i]))->SetValue(code, TextValue(value));
        Field(code)->AddIndexEntry(Record(ids[i]));
    }
    Reload();
    const Params form = {{"FID", Int(static_cast<int32_t>(code))}, {"OldStr", TextValue("a")}, {"NewStr", TextValue("b")}};
    EXPECT_EQ(ThrownCode<HQVException>([&] { Run(form); }), 13952);
    EXPECT_EQ(Requested()["DuplicateField"], "Code");
    EXPECT_EQ(Requested()["DuplicateFieldID"], std::to_string(code));
    // The failed request's changes are dropped; the first batch was committed.
    Store()->Reopen();
    Follow();
    ExpectIndexes();
    EXPECT_NO_THROW(Field(code)->FindDuplicateValues(1)) << "no duplicate in the store";
    EXPECT_EQ(IsFieldIndexComplete(Inner(), Field(code)), 1);
    EXPECT_EQ(Value(ids[0], code), "b1");
    EXPECT_EQ(Value(ids[999], code), "b1000");
    EXPECT_EQ(Value(ids[4], code), "b1500");
    EXPECT_EQ(Value(ids[1000], code), "a1001") << "the failing batch changed nothing";
    EXPECT_EQ(Value(ids[1499], code), "a1500");
}

TEST_F(DBRecordReplacerTest, ARefusedValueChangesNoRecordAndNoIndex)
{
    HDBField* url = AddField("Link", "URL");
    HDBField* day = AddField("Day", "Date");
    HDBField* span = AddField("Span", "TimeSpan");
    span->SetProperty("UnitHour", 1);
    Field(amount)->SetProperty("Max", 1000);
    const int32_t urlID = static_cast<int32_t>(url->GetID());
    const int32_t dayID = static_cast<int32_t>(day->GetID());
    const int32_t spanID = static_cast<int32_t>(span->GetID());
    const int32_t amountID = static_cast<int32_t>(amount);
    const int32_t titleID = static_cast<int32_t>(title);
    const std::vector<uint32_t> ids = Fill(30);
    for (uint32_t id : ids) {
        InterfaceOf<HRecord>(Record(id))->SetValue(urlID, TextValue("http://example.com/"));
        InterfaceOf<HRecord>(Record(id))->SetValue(dayID, Date(2024, 2, 3));
        InterfaceOf<HRecord>(Record(id))->SetValue(spanID, Int(3600));
    }
    Reload();
    const struct {
        const char* what;
        Params form;
        int code;
    } cases[] = {
        {"no old text", {{"FID", Int(titleID)}, {"NewStr", TextValue("x")}}, 13930},
        {"no old number", {{"FID", Int(amountID)}, {"ReplaceType", Int(0)}, {"NewStr", TextValue("1")}}, 0},
        {"a new number that is none", {{"FID", Int(amountID)}, {"ReplaceType", Int(1)}, {"NewStr", TextValue("x")}}, 13931},
        {"an empty new number", {{"FID", Int(amountID)}, {"ReplaceType", Int(1)}}, 13931},
        {"a number over Max", {{"FID", Int(amountID)}, {"ReplaceType", Int(1)}, {"NewStr", TextValue("5000")}}, 13715},
        {"no old date", {{"FID", Int(dayID)}, {"DateNewStr", Date(2024, 1, 1)}}, 13930},
        {"a bad new date", {{"FID", Int(dayID)}, {"ReplaceType", Int(1)}, {"DateNewStr", TextValue("2024/2/30")}}, 13932},
        {"an empty new date", {{"FID", Int(dayID)}, {"ReplaceType", Int(1)}}, 13932},
        {"all fields, a bad new date text",
         {{"ReplaceType", Int(0)}, {"OldStr", TextValue("2024/2/3")}, {"NewStr", TextValue("soon")}},
         13932},
        {"a time-span part not digits", {{"FID", Int(spanID)}, {"ReplaceType", Int(1)}, {"HourNewStr", TextValue("1x")}}, 13933},
        {"no old time span", {{"FID", Int(spanID)}, {"HourNewStr", TextValue("2")}}, 13930},
        {"a required title emptied", {{"FID", Int(titleID)}, {"ReplaceType", Int(1)}}, 10204},
        {"a link of a refused scheme",
         {{"FID", Int(urlID)}, {"ReplaceType", Int(1)}, {"NewStr", TextValue("javascript:alert(1)")}},
         13707},
        {"a link text replaced into a refused scheme",
         {{"FID", Int(urlID)}, {"OldStr", TextValue("http")}, {"NewStr", TextValue("javascript")}},
         13707},
    };
    Field(title)->SetProperty("Necessary", 1);
    // On disk for real, as a request before this one left it.
    ASSERT_TRUE(Store()->CommitNow());
    Reload();
    Follow();
    const std::map<uint32_t, ModelRecord> before = model;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        if (row.code == 0)
            EXPECT_EQ(Run(row.form), 0u) << "a match of a number that is none makes no replacer";
        else
            EXPECT_EQ(ThrownCode<HToolsException>([&] { Run(row.form); }), row.code);
        Store()->Reopen();
        Follow();
        ExpectIndexes();
        for (uint32_t id : ids) {
            EXPECT_EQ(model.at(id).modified, before.at(id).modified);
            EXPECT_EQ(Value(id, title), ValueText(before.at(id).title));
            EXPECT_EQ(Value(id, static_cast<uint32_t>(urlID)), "http://example.com/");
            EXPECT_EQ(Value(id, static_cast<uint32_t>(spanID)), "3600");
        }
    }
}

TEST_F(DBRecordReplacerTest, OnlyRecordsAndFieldsTheUserMayEditChange)
{
    const std::vector<uint32_t> ids = Fill(30);
    HDBAccess* setting = FindAccess(Inner());
    setting->SetAllBits(0);
    setting->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    Entry(setting, member, HDBBaseAccess::kCreate);
    Reload();
    const Params overwrite = {{"FID", Int(static_cast<int32_t>(title))}, {"ReplaceType", Int(1)}, {"NewStr", TextValue("mine")}};
    const struct {
        const char* who;
        HObject* user;
        uint32_t changed;
    } cases[] = {{"a guest", nullptr, 0}, {"a creator of no record", member, 0}, {"the second creator", second, 10}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.who);
        As(row.user);
        EXPECT_EQ(Run(overwrite), row.changed);
        for (size_t i = 0; i < ids.size(); ++i) {
            const bool his = row.user && (i + 1) % 3 == 0 && row.user == second;
            EXPECT_EQ(Value(ids[i], title) == "mine", his) << "record " << i + 1;
        }
    }
    Follow();
    ExpectIndexes();

    // A field the user may not write is left out, also among all fields.
    As(owner);
    Grant(Field(title), HDBBaseAccess::kRead);
    EXPECT_EQ(Run({{"FID", Int(static_cast<int32_t>(title))}, {"ReplaceType", Int(1)}, {"NewStr", TextValue("no")}}), 0u);
    EXPECT_EQ(Run({{"ReplaceType", Int(0)}, {"OldStr", TextValue("abc")}, {"NewStr", TextValue("no")}}), 0u);
    EXPECT_EQ(Run({{"ReplaceType", Int(0)}, {"OldStr", TextValue("memo")}, {"NewStr", TextValue("note")}}), 20u)
        << "the owner's memos";
    for (uint32_t id : ids)
        EXPECT_NE(Value(id, title), "no");
}

// One record, one field: what each type's replacement makes of the value.
TEST_F(DBRecordReplacerTest, EachTypeReplacesAsItsRulesSay)
{
    HDBField* tags = AddField("Tags", "CheckBoxList");
    auto* options = dynamic_cast<HValues*>(GetChildObject(tags, "Options", IFACE_VECTOR, "Items"));
    for (const char* text : {"A", "B", "C"})
        options->Add(TextValue(text));
    HDBField* flag = AddField("Flag", "Boolean");
    HDBField* state = AddField("State", "Select");
    HDBField* link = AddField("Link", "URL");
    link->SetProperty("Alias", 1);
    HDBField* day = AddField("Day", "Date");
    HDBField* hours = AddField("Hours", "TimeSpan");
    hours->SetProperty("UnitHour", 1);
    HDBField* rich = AddField("Rich", "Text");
    rich->SetProperty("RichEdit", 1);
    const auto id = [](HObject* field) { return Int(static_cast<int32_t>(field->GetID())); };
    const struct {
        const char* what;
        HDBField* field;
        HValue stored;
        Params form;
        uint32_t count;
        std::string after;
    } cases[] = {
        {"only the exact-case occurrence", Field(memo), TextValue("xABCy abc"),
         {{"FID", id(Field(memo))}, {"OldStr", TextValue("abc")}, {"NewStr", TextValue("Q")}}, 1, "xABCy Q"},
        {"every exact-case occurrence, not overlapping", Field(memo), TextValue("aaa-aa"),
         {{"FID", id(Field(memo))}, {"OldStr", TextValue("aa")}, {"NewStr", TextValue("b")}}, 1, "ba-b"},
        {"only other letter case", Field(memo), TextValue("xABCy"),
         {{"FID", id(Field(memo))}, {"OldStr", TextValue("abc")}, {"NewStr", TextValue("Q")}}, 0, "xABCy"},
        {"a rich text is skipped", rich, TextValue("abc"),
         {{"FID", id(rich)}, {"OldStr", TextValue("abc")}, {"NewStr", TextValue("Q")}}, 0, "abc"},
        {"a flag is not matched", flag, Int(1),
         {{"FID", id(flag)}, {"OldStr", Int(1)}, {"NewStr", Int(0)}}, 0, "1"},
        {"a flag overwritten off", flag, Int(1),
         {{"FID", id(flag)}, {"ReplaceType", Int(1)}, {"NewStr", Int(0)}}, 1, ""},
        {"a number match with a new text that is no number", Field(amount), HValue().SetReal(3),
         {{"FID", Int(static_cast<int32_t>(amount))}, {"OldStr", TextValue("3")}, {"NewStr", TextValue("x")}}, 0, "3"},
        {"a number match", Field(amount), HValue().SetReal(3),
         {{"FID", Int(static_cast<int32_t>(amount))}, {"OldStr", TextValue("3.0")}, {"NewStr", TextValue("7")}}, 1, "7"},
        {"a selection matched without case", state, TextValue("Open"),
         {{"FID", id(state)}, {"OldStr", TextValue("OPEN")}, {"NewStr", TextValue("Closed")}}, 1, "Closed"},
        {"a selection is matched whole", state, TextValue("Open"),
         {{"FID", id(state)}, {"OldStr", TextValue("Op")}, {"NewStr", TextValue("Closed")}}, 0, "Open"},
        {"an option in its place", tags, TextValue("B,X"),
         {{"FID", id(tags)}, {"OldStr", TextValue("X")}, {"NewStr", TextValue("A")}}, 1, "A,B"},
        {"no option at the end", tags, TextValue("B,X"),
         {{"FID", id(tags)}, {"OldStr", TextValue("X")}, {"NewStr", TextValue("Z")}}, 1, "B,Z"},
        {"an item already there is not doubled", tags, TextValue("A,B,X"),
         {{"FID", id(tags)}, {"OldStr", TextValue("X")}, {"NewStr", TextValue("A")}}, 1, "A,B"},
        {"an item is matched by bytes", tags, TextValue("B,x"),
         {{"FID", id(tags)}, {"OldStr", TextValue("X")}, {"NewStr", TextValue("A")}}, 0, "B,x"},
        {"a date matched", day, Date(2024, 2, 3),
         {{"FID", id(day)}, {"DateOldStr", Date(2024, 2, 3)}, {"DateNewStr", Date(2025, 1, 1)}}, 1, "2025/01/01"},
        {"another date", day, Date(2024, 2, 4),
         {{"FID", id(day)}, {"DateOldStr", Date(2024, 2, 3)}, {"DateNewStr", Date(2025, 1, 1)}}, 0, "2024/02/04"},
        {"hours only: the rest of 5400 seconds dropped", hours, Int(60),
         {{"FID", id(hours)}, {"ReplaceType", Int(1)}, {"HourNewStr", TextValue("1")}, {"MinuteNewStr", TextValue("30")}},
         1, "3600"},
        {"all fields: the date skipped, the text treated", Field(memo), TextValue("see 2024"),
         {{"OldStr", TextValue("2024")}, {"NewStr", TextValue("2025")}}, 1, "see 2025"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const uint32_t record = Insert(owner, TextValue("t"), HValue().SetInt(1));
        HRecord* values = InterfaceOf<HRecord>(Record(record));
        if (row.field->GetID() == amount)
            Edit(record, nullptr, &row.stored);
        else
            values->SetValue(row.field->GetID(), row.stored);
        if (row.field == rich)
            SetHiddenValue(Record(record), rich->GetID(), TextValue("<b>abc</b>"));
        if (row.field == Field(memo) && row.form.size() == 2)
            values->SetValue(day->GetID(), Date(2024, 2, 3));
        uint32_t count = 0;
        try {
            count = Run(row.form);
        } catch (const HToolsException& refused) {
            ADD_FAILURE() << "refused with " << refused.GetCode();
        }
        EXPECT_EQ(count, row.count);
        HValue stored = *InterfaceOf<HRecord>(Record(record))->GetValue(row.field->GetID());
        std::string text = ValueText(stored);
        if (stored.GetTag() == HValue::kDate) {
            const HDate* date = stored.GetDate();
            char formatted[16];
            snprintf(formatted, sizeof formatted, "%04d/%02d/%02d", date->year, date->month, date->day);
            text = formatted;
        } else if (stored.GetTag() == HValue::kReal) {
            text = std::to_string(static_cast<int>(stored.GetDouble()));
        }
        EXPECT_EQ(text, row.after);
        if (row.field == Field(memo) && row.form.size() == 2) {
            EXPECT_EQ(InterfaceOf<HRecord>(Record(record))->GetValue(day->GetID())->GetTag(), HValue::kDate)
                << "date kept";
        }
        Follow();
        ExpectIndexes();
        Delete(record);
    }
}

TEST_F(DBRecordReplacerTest, AChangeSetKeepsTheFirstOldValueOfAField)
{
    const uint32_t id = Fill(1)[0];
    HDBRecordChangeSet& changes = GetRecordChangeSet();
    changes.Reset(Record(id));
    changes.AddChange(title, TextValue("first"));
    changes.AddChange(title, TextValue("second"));
    ASSERT_NE(changes.FindOldValue(title), nullptr);
    EXPECT_STREQ(changes.FindOldValue(title)->GetString(), "first");
}

TEST_F(DBRecordReplacerTest, AReplaceKilledBetweenBatchesLeavesASoundStore)
{
    const std::vector<uint32_t> ids = Fill(2500);
    const Params form = {{"FID", Int(static_cast<int32_t>(title))}, {"OldStr", TextValue("abc")}, {"NewStr", TextValue("xyz")}};
    const int32_t changed = KilledAfterOneBatch([&] {
        Form(form);
        HDBVantoRecordReplacer replacer(did, host.parameters);
        uint32_t head = 0;
        uint32_t count = 0;
        EXPECT_TRUE(replacer.ReplaceBatch(head, count));
        EXPECT_TRUE(replacer.ReplaceBatch(head, count));
        return static_cast<int32_t>(count);
    });
    EXPECT_EQ(changed, 2000);
    Follow();
    ExpectIndexes();
    ExpectTitles(ids, 0, 2000, "xyz");
    ExpectTitles(ids, 2000, ids.size(), "abc");
    EXPECT_EQ(Run(form), 500u) << "a new run takes up the rest";
    Follow();
    ExpectIndexes();
}

}  // namespace

namespace {

TEST_F(DBRecordReplacerTest, ANumberReplacedComputesItsDependentsAndTheirIndex)
{
    auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
    const uint32_t twice = NewField(fields, "Twice", "Calc", "ValidIndex", 1, 2);
    HDBCalculator* calculator = GetOrCreateCalculator(Field(twice));
    calculator->SetProperty("CalcType", "Operation");
    calculator->SetProperty("Operand1", Int(static_cast<int32_t>(amount)));
    calculator->SetProperty("Operand2", Int(static_cast<int32_t>(amount)));
    calculator->SetProperty("Operator", "Plus");
    const std::vector<uint32_t> ids = Fill(12);
    for (uint32_t id : ids) {
        InterfaceOf<HRecord>(Record(id))->SetValue(twice, HValue().SetReal(0));
        Field(twice)->AddIndexEntry(Record(id));
    }
    EXPECT_EQ(Run({{"FID", Int(static_cast<int32_t>(amount))}, {"OldStr", TextValue("4")}, {"NewStr", TextValue("7")}}),
              1u)
        << "only record 4 holds 4";
    const auto computed = [&](uint32_t id) { return InterfaceOf<HRecord>(Record(id))->GetValue(twice)->GetDouble(); };
    EXPECT_EQ(computed(ids[3]), 14);
    EXPECT_EQ(computed(ids[2]), 0) << "an unchanged record is not computed";
    EXPECT_EQ(Run({{"FID", Int(static_cast<int32_t>(amount))}, {"ReplaceType", Int(1)}, {"NewStr", TextValue("5")}}), 12u);
    auto* index = InterfaceOf<HMap>(Field(twice)->GetObject("Index"));
    for (uint32_t id : ids) {
        EXPECT_EQ(computed(id), 10);
        EXPECT_EQ(index->Exists(HValue().SetReal(10), id), 1) << "record " << id;
    }
    EXPECT_EQ(IsFieldIndexComplete(Inner(), Field(twice)), 1);
    EXPECT_EQ(IsCreatorFieldIndexComplete(inner, Field(twice)), 1);
    Follow();
    ExpectIndexes();
}

}  // namespace

namespace {

TEST_F(DBRecordReplacerTest, ADraftFileWithoutConditionsChangesNoRecord)
{
    const std::vector<uint32_t> ids = Fill(5);
    system.fileDirectory = scratch.Path();
    const HDBDraftKey key(nullptr);
    ASSERT_TRUE(key.CreateFolder());
    HBasicString<> path;
    ASSERT_TRUE(key.GetFilePath(path));
    // The user's own draft file, of no readable condition.
    std::ofstream(path.GetText()) << "not a draft";
    EXPECT_EQ(Run({{"SSID", TextValue(key.GetText().GetText())}, {"ReplaceType", Int(1)}, {"NewStr", TextValue("all")}}),
              0u);
    for (uint32_t id : ids)
        EXPECT_NE(Value(id, title), "all");
}

}  // namespace
