// Condition formats on a real database store: what each setting compares
// for each kind of field and record information (expected answers written
// from the rules of the formats, not from the search code), the build that
// runs once, the copies, the ways to a "Conditions" list, the row formats'
// queries, what a viewer may not read, and the design right of every change.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/formats/DBConditionFormatLookups.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/formats/HDBRowConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/DBSearchCondition.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/values/HDateTime.h"

namespace {

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

HValue Int(int32_t number)
{
    return HValue().SetInt(number);
}

// Starts from the empty date and sets the parts, so the value carries a real date rather than a
// text. The difference matters to the formats: a text given to a Date field is read as an
// expression.
HValue Date(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return HValue().SetDate(date);
}

HValue Time(int hour, int minute)
{
    HTime time = HTime::None();
    time.Set(hour, minute, 0, 0);
    return HValue().SetTime(time);
}

// Local midnight plus seconds, as a stored creation time.
time_t LocalStamp(int year, int month, int day, int seconds)
{
    // The structure counts years from 1900 and months from 0, so 2026, 6, 3 becomes 126, 5, 3. A
    // tm_isdst of -1 lets mktime work out daylight saving for that day, and the seconds are added
    // to the finished midnight.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_isdst = -1;
    return std::mktime(&parts) + seconds;
}

// Every test works on one view made in SetUp within the base fixture's inner database. Only viewID
// is a lasting handle; the pointers beside it are looked up again from it by Rebind.
class HDBConditionFormatsTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        views = GetOrCreateViews(inner);
        view = views->NewView();
        viewID = view->GetID();
    }
    // The base class goes first, because the views are looked up from the inner database it
    // rebinds. When no views list is found, view becomes null instead of keeping an old pointer.
    void Rebind() override
    {
        DBDesignRightTest::Rebind();
        views = FindViews(inner);
        view = views ? views->GetView(viewID) : nullptr;
    }
    // The entry is any object that can hold a "Conditions" list. The list is made on first use and
    // kept afterwards, so repeated calls on one entry append to the same list.
    HDBConditionFormat* NewFormat(HObject* entry)
    {
        return GetOrCreateListChild<HDBConditionFormats>(entry, "Conditions")->NewConditionFormat();
    }
    // A fresh format of the settings, matched against a fresh record.
    bool Matches(const std::function<void(HDBConditionFormat&)>& set,
                 const std::function<void(HDBRecord&)>& fill)
    {
        // The format always hangs under the record-number entry, whatever the case is about. What
        // gets compared is decided by the FID that the settings callback gives it, not by the
        // place where it is stored.
        HDBConditionFormat* format = NewFormat(view->GetOrCreateInfoFormat(HDBView::kRNumber));
        set(*format);
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        fill(*record);
        // The format has not been matched before, which matters because the first Match fixes what
        // it compares.
        return format->Match(record);
    }

    HDBViews* views = nullptr;
    HDBView* view = nullptr;
    uint32_t viewID = 0;
};

// Each case: the field type (null: record information named by info), the
// format's settings and the record's value, with the answer the rules give.
TEST_F(HDBConditionFormatsTest, WhatEachKindCompares)
{
    // A case fills either type or info, never both. For a field, recordValue goes into the
    // record's value under that field; for information it goes into a property of the record.
    struct Case {
        const char* what;
        const char* type;  // null: the record-information name in info
        const char* info;
        const char* expr;
        HValue value;
        HValue recordValue;  // for a field; for information, its property
        bool expected;
    };
    // Ten hours past midnight, so the row comparing it with the plain date 2026-06-03 can only
    // match if the comparison is by day and not by second.
    const time_t june3 = LocalStamp(2026, 6, 3, 3600 * 10);
    const HValue stamp = HValue().SetTimeStamp(static_cast<int32_t>(june3));
    // An empty value means different things by kind: for String, Date and Creator it tests whether
    // the record is empty, while for RNumber and CTime it matches nothing. An operator that a kind
    // does not take, such as "CO" on a Boolean or "GR" on a Date, also gives no match, even where
    // the values would fit.
    const Case cases[] = {
        {"string equal, case ignored", "String", nullptr, "EQ", Text("abc"), Text("ABC"), true},
        {"string unequal", "String", nullptr, "EQ", Text("abc"), Text("abd"), false},
        {"string contains", "String", nullptr, "CO", Text("b"), Text("abc"), true},
        {"string empty value tests emptiness", "String", nullptr, "EQ", HValue(), HValue(), true},
        {"string empty value, filled record", "String", nullptr, "EQ", HValue(), Text("x"), false},
        {"number at least", "Number", nullptr, "GE", Int(10), Int(12), true},
        {"number below", "Number", nullptr, "GE", Int(10), Int(9), false},
        {"number value as text", "Number", nullptr, "EQ", Text("7"), Int(7), true},
        {"boolean on", "Boolean", nullptr, "ON", HValue(), Int(1), true},
        {"boolean off record", "Boolean", nullptr, "ON", HValue(), Int(0), false},
        {"boolean with an operator it does not take", "Boolean", nullptr, "CO", Text("1"), Int(1), false},
        {"date equal", "Date", nullptr, "EQ", Date(2026, 6, 3), Date(2026, 6, 3), true},
        {"date on or after", "Date", nullptr, "AE", Date(2026, 6, 3), Date(2026, 5, 1), false},
        {"date empty value tests emptiness", "Date", nullptr, "EQ", HValue(), HValue(), true},
        {"date empty value, dated record", "Date", nullptr, "EQ", HValue(), Date(2026, 6, 3), false},
        {"date with an operator dates do not take", "Date", nullptr, "GR", Date(2026, 6, 3), Date(2026, 7, 3),
         false},
        {"date expression Day builds nothing", "Date", nullptr, "EQ", Text("Day"), Date(2026, 6, 3), false},
        {"date text that is no expression", "Date", nullptr, "EQ", Text("soon"), Date(2026, 6, 3), false},
        {"time equal", "Time", nullptr, "EQ", Time(9, 30), Time(9, 30), true},
        {"time compared with a text never matches", "Time", nullptr, "EQ", Text("09:30"), Time(9, 30), false},
        {"check-box list holds", "CheckBoxList", nullptr, "IN", Text("b"), Text("a,b"), true},
        {"text field contains", "Text", nullptr, "CO", Text("line"), Text("one line"), true},
        {"record number", nullptr, "RNumber", "EQ", Int(5), Int(5), true},
        {"another record number", nullptr, "RNumber", "GR", Int(5), Int(5), false},
        {"record number empty value", nullptr, "RNumber", "EQ", HValue(), HValue(), false},
        {"creation time empty value matches nothing", nullptr, "CTime", "EQ", HValue(), stamp, false},
        {"creation time on the day", nullptr, "CTime", "EQ", Date(2026, 6, 3), stamp, true},
        {"creation time another day", nullptr, "CTime", "EQ", Date(2026, 6, 4), stamp, false},
        {"creation time, lower case name", nullptr, "ctime", "EQ", Date(2026, 6, 3), stamp, true},
        {"creator by Creater", nullptr, "Creater", "EQ", Text("Alice"), Text("alice"), true},
        {"creator by Creator", nullptr, "Creator", "EQ", Text("Alice"), Text("alice"), true},
        {"creator empty value tests emptiness", nullptr, "Creator", "EQ", HValue(), HValue(), true},
        {"modifier", nullptr, "Modifier", "NE", Text("Alice"), Text("Bob"), true},
        {"latest comment time builds nothing", nullptr, "LRCTime", "EQ", Date(2026, 6, 3), stamp, false},
        {"unknown information name", nullptr, "Whatever", "EQ", Text("x"), Text("x"), false},
    };
    for (const Case& c : cases) {
        uint32_t fid = 0;
        if (c.type)
            fid = NewField(c.type)->GetID();
        const bool got = Matches(
            [&](HDBConditionFormat& f) {
                // SetFID has two forms: a number names a field and a text names record
                // information. The choice here decides which of the two the format looks up.
                if (c.type)
                    f.SetFID(fid);
                else
                    f.SetFID(c.info);
                f.SetExpr(c.expr);
                f.SetValue(c.value);
            },
            [&](HDBRecord& r) {
                if (c.type) {
                    // A value with tag 0 is empty and is not stored, so the record has nothing
                    // under the field, which is what the emptiness rows need.
                    if (c.recordValue.GetTag() != 0)
                        r.SetValue(fid, c.recordValue);
                    return;
                }
                // The record keeps its creator under "Creater" only, while a format may use either
                // spelling. Both rows therefore fill the same property and expect the same answer.
                const char* property = StrICmp(c.info, "Creator") == 0 ? "Creater" : c.info;
                // Times are always written under their proper property names, so the row with
                // "ctime" tests the format's reading of the name and not the record's. Other
                // information with an empty value has its property removed, except the record
                // number, which is left as it is.
                if (StrICmp(c.info, "CTime") == 0 || StrICmp(c.info, "LRCTime") == 0)
                    r.SetProperty(StrICmp(c.info, "CTime") == 0 ? "CTime" : "LatestCommentTime", c.recordValue);
                else if (c.recordValue.GetTag() != 0)
                    r.SetProperty(property, c.recordValue);
                else if (StrICmp(c.info, "RNumber") != 0)
                    r.RemoveProperty(property);
            });
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(HDBConditionFormatsTest, LoginComparesTheLoggedInUsersName)
{
    const uint32_t user = NewField("User")->GetID();
    // The cases keep c_str() pointers into this string, so it has to live as long as the table
    // does.
    const std::string ownerName = owner->GetProperty("Name")->GetString();
    struct Case {
        const char* what;
        bool field;
        HObject* actor;
        const char* stored;
        bool expected;
    } cases[] = {
        {"creator, owner logged in", false, owner, ownerName.c_str(), true},
        {"creator, another logged in", false, second, ownerName.c_str(), false},
        {"creator, nobody logged in", false, nullptr, "", false},
        {"user field, owner logged in", true, owner, ownerName.c_str(), true},
        {"user field, nobody logged in", true, nullptr, "", false},
    };
    for (const Case& c : cases) {
        // Each round goes back to the owner, because building the format needs the design right,
        // which the actor of the round before may lack. The actor of the case logs in only just
        // before the Match.
        As(owner);
        HDBConditionFormat* format = NewFormat(view->GetOrCreateInfoFormat(HDBView::kCreator));
        if (c.field)
            format->SetFID(user);
        else
            format->SetFID("Creator");
        format->SetExpr("EQ");
        format->SetLogin(true);
        // With the login flag set, this text must play no part. If it were compared, the rows that
        // expect a match would fail, since no record holds "ignored".
        format->SetValue(Text("ignored"));
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        if (c.field)
            record->SetValue(user, Text(c.stored));
        else
            record->SetProperty("Creater", c.stored);
        As(c.actor);
        EXPECT_EQ(format->Match(record), c.expected) << c.what;
    }
}

TEST_F(HDBConditionFormatsTest, TheBuildRunsOnceAndAMissingFieldNeverMatches)
{
    HDBField* title = NewField("String");
    HDBConditionFormat* format = NewFormat(view->GetFieldFormat(title));
    format->SetFID(title->GetID());
    format->SetExpr("EQ");
    format->SetValue(Text("a"));
    HDBRecord* record = NewRecordInDatabase(inner, 0);
    record->SetValue(title->GetID(), Text("a"));
    EXPECT_TRUE(format->Match(record));
    // The record still holds "a" and the format now says "b", yet the match stays true, since the
    // condition was built by the first Match. A changed setting therefore needs a newly loaded
    // format to show.
    format->SetValue(Text("b"));
    EXPECT_TRUE(format->Match(record)) << "a loaded format keeps what it built";

    HDBConditionFormat* orphan = NewFormat(view->GetFieldFormat(title));
    // No field has this ID. The empty value with "EQ" is chosen on purpose: on an existing String
    // field it would match a blank record, so the missing field must be noticed before emptiness
    // is tested.
    orphan->SetFID(999999u);
    orphan->SetExpr("EQ");
    orphan->SetValue(HValue());
    EXPECT_FALSE(orphan->Match(record));
    EXPECT_FALSE(orphan->Match(NewRecordInDatabase(inner, 0)));
}

TEST_F(HDBConditionFormatsTest, AFieldTheViewerMayNotReadColoursNothing)
{
    HDBField* secret = NewField("String");
    // The grant of 0 closes the field to everybody and the entry opens it to the owner alone, so
    // the same record and the same settings give different answers for the two users.
    Entry(Grant(secret, 0), owner, HDBBaseAccess::kAll);
    HDBRecord* record = NewRecordInDatabase(inner, 0);
    record->SetValue(secret->GetID(), Text("salary"));
    // A new format is made for each viewer, because one already matched by the owner would keep
    // the condition built with the owner's rights. The login as owner inside is needed for the
    // design right.
    auto Format = [&] {
        As(owner);
        HDBConditionFormat* format = NewFormat(view->GetFieldFormat(secret));
        format->SetFID(secret->GetID());
        format->SetExpr("CO");
        format->SetValue(Text("sal"));
        return format;
    };
    HDBConditionFormat* forOwner = Format();
    EXPECT_TRUE(forOwner->Match(record));
    HDBConditionFormat* forSecond = Format();
    As(second);
    EXPECT_FALSE(forSecond->Match(record));
}

TEST_F(HDBConditionFormatsTest, CopiesTakeAllFourteenSettings)
{
    // The first format has every setting filled with a value of its own, so a setting that is left
    // out of the copy or mixed up with another shows in the checks below.
    HDBConditionFormats* source = GetOrCreateListChild<HDBConditionFormats>(
        view->GetOrCreateInfoFormat(HDBView::kCTime), "Conditions");
    HDBConditionFormat* first = source->NewConditionFormat();
    first->SetName("soon");
    first->SetFID("CTime");
    first->SetValue(Text("DaySpan"));
    first->SetLogin(true);
    first->SetExpr("EQ");
    first->SetBgColor("#ff0");
    first->SetColor("red");
    first->SetSize(4);
    first->SetBold(true);
    first->SetItalic(false);
    first->SetUnderline(true);
    first->SetDaySpanValue(7);
    first->SetDaySpanExpr("DA");
    first->SetDayValue(15);
    HDBConditionFormat* second = source->NewConditionFormat();
    // The second format has a numeric FID where the first has a text, so the copy can be checked
    // for keeping the kind of the value and not only its content.
    second->SetFID(42u);

    HDBConditionFormats* target = GetOrCreateListChild<HDBConditionFormats>(
        view->GetOrCreateInfoFormat(HDBView::kMTime), "Conditions");
    // This entry must be gone after the copy: the target then counts 2 and not 3, because CopyTo
    // replaces the list's content instead of adding to it.
    target->NewConditionFormat()->SetName("replaced");
    source->CopyTo(*target);
    ASSERT_EQ(target->GetCount(), 2);
    auto* copy = dynamic_cast<HDBConditionFormat*>(target->GetHead());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "soon");
    EXPECT_EQ(copy->GetFID()->GetTag(), HValue::kString);
    EXPECT_STREQ(copy->GetFID()->GetText(), "CTime");
    EXPECT_STREQ(copy->GetValue()->GetText(), "DaySpan");
    EXPECT_TRUE(copy->GetLogin());
    // The expression is set as the text "EQ" but read here as the search operator it stands for,
    // so this also checks the translation.
    EXPECT_EQ(copy->GetOperator(), kSearchEquals);
    EXPECT_STREQ(copy->GetBgColor(), "#ff0");
    EXPECT_STREQ(copy->GetColor(), "red");
    EXPECT_EQ(copy->GetSize(), 4);
    EXPECT_TRUE(copy->GetBold());
    EXPECT_FALSE(copy->GetItalic());
    EXPECT_TRUE(copy->GetUnderline());
    EXPECT_EQ(copy->GetDaySpanValue(), 7);
    EXPECT_STREQ(copy->GetDaySpanExpr(), "DA");
    EXPECT_EQ(copy->GetDayValue(), 15u);
    auto* numbered = dynamic_cast<HDBConditionFormat*>(target->GetTail());
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(numbered->GetFID()->GetTag(), HValue::kInteger) << "a number stays a number";
    EXPECT_EQ(numbered->GetFID()->GetInt(), 42);
    // The copies have IDs of their own in the target list. The ID of the source format finds
    // nothing there, so an ID must not be carried from one list to the other.
    EXPECT_EQ(target->GetConditionFormat(copy->GetID()), copy);
    EXPECT_EQ(target->GetConditionFormat(first->GetID()), nullptr);
    CommitAll();
    // After the commit the list is reached again through the database and view IDs instead of the
    // old pointer, and the cast to HDBConditionFormat shows that the stored entry has its proper
    // class.
    HDBConditionFormats* reread = GetViewInfoFormatConditions(did, viewID, HDBView::kMTime);
    ASSERT_NE(reread, nullptr);
    auto* stored = dynamic_cast<HDBConditionFormat*>(reread->GetHead());
    ASSERT_NE(stored, nullptr) << "the stored class reads back";
    EXPECT_STREQ(stored->GetColor(), "red");
}

TEST_F(HDBConditionFormatsTest, SetFromTakesTheFormsAnswers)
{
    // Stands in for a submitted form by answering the parameter interface with fixed values. The
    // FID and value are members because their getters return references, which have to stay valid
    // after the call.
    struct Form : HDBConditionFormatParameter {
        HValue fid = HValue().SetString("MTime");
        HValue value = Date(2026, 1, 2);
        const char* GetName() override { return "form"; }
        const HValue& GetFID() override { return fid; }
        const HValue& GetValue() override { return value; }
        bool GetLogin() override { return false; }
        const char* GetExpr() override { return "AE"; }
        const char* GetBgColor() override { return "blue"; }
        const char* GetColor() override { return "white"; }
        int32_t GetSize() override { return 2; }
        bool GetBold() override { return false; }
        bool GetItalic() override { return true; }
        bool GetUnderline() override { return false; }
        int32_t GetDaySpanValue() override { return 3; }
        const char* GetDaySpanExpr() override { return "MB"; }
        uint32_t GetDayValue() override { return 0; }
    } form;
    HDBConditionFormat* format = NewFormat(view->GetOrCreateInfoFormat(HDBView::kMTime));
    format->SetFrom(form);
    EXPECT_STREQ(format->GetName(), "form");
    EXPECT_STREQ(format->GetFID()->GetText(), "MTime");
    EXPECT_EQ(format->GetValue()->GetTag(), HValue::kDate);
    EXPECT_EQ(format->GetOperator(), kSearchOnOrAfter);
    EXPECT_TRUE(format->GetItalic());
    EXPECT_STREQ(format->GetDaySpanExpr(), "MB");
    HDBRecord* record = NewRecordInDatabase(inner, 0);
    // January 5 lies after the January 2 of the form, and "AE" asks for on or after, so the format
    // matches. This shows that the settings taken from the form can be used and not only read
    // back.
    record->SetProperty("MTime", LocalStamp(2026, 1, 5, 0));
    EXPECT_TRUE(format->Match(record));
}

TEST_F(HDBConditionFormatsTest, ListsAreFoundThroughTheDatabase)
{
    HDBField* title = NewField("String");
    const uint32_t fid = title->GetID();
    // The plain getters create nothing: while no list exists they answer null, and that is no
    // error as long as the view and the field exist.
    EXPECT_EQ(GetViewFieldFormatConditions(did, viewID, fid), nullptr);
    EXPECT_EQ(GetViewInfoFormatConditions(did, viewID, HDBView::kCTime), nullptr);
    // Once made, the same list must come back from the getter, from a second creating call and
    // from the view itself. A second list under the same field would split its formats.
    HDBConditionFormats* made = GetOrCreateViewFieldFormatConditions(did, viewID, fid);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GetViewFieldFormatConditions(did, viewID, fid), made);
    EXPECT_EQ(GetOrCreateViewFieldFormatConditions(did, viewID, fid), made);
    EXPECT_EQ(view->GetFieldFormatConditions(title), made);
    EXPECT_NE(GetOrCreateViewInfoFormatConditions(did, viewID, HDBView::kCTime), nullptr);
    EXPECT_EQ(view->GetInfoFormatConditions(HDBView::kCTime),
              GetViewInfoFormatConditions(did, viewID, HDBView::kCTime));

    HDBFormView* formView = GetOrCreateFormViews(inner)->NewFormView();
    const uint32_t fvid = formView->GetID();
    EXPECT_EQ(GetFormViewFieldFormatConditions(did, fvid, fid), nullptr);
    HDBConditionFormats* formList = GetOrCreateFormViewFieldFormatConditions(did, fvid, fid);
    EXPECT_EQ(GetFormViewFieldFormatConditions(did, fvid, fid), formList);
    EXPECT_EQ(GetFormViewInfoFormatConditions(did, fvid, 2), nullptr);
    HDBConditionFormats* infoList = GetOrCreateFormViewInfoFormatConditions(did, fvid, 2);
    EXPECT_EQ(GetFormViewInfoFormatConditions(did, fvid, 2), infoList);

    // A database with neither views nor form views. The creating calls make only the conditions
    // list and what belongs to it inside a view, so even they fail here.
    HDBDatabase* bare = NewDatabase("Bare");
    const uint32_t bareID = bare->GetID();
    // A missing database, view, form view or field throws 501, for reading and for creating calls
    // alike. Only the missing list itself is answered with null.
    const struct {
        const char* what;
        std::function<void()> run;
    } missing[] = {
        {"no view", [&] { GetViewFieldFormatConditions(did, 999999, fid); }},
        {"no view list", [&] { GetOrCreateViewInfoFormatConditions(bareID, viewID, 1); }},
        {"no field", [&] { GetOrCreateViewFieldFormatConditions(did, viewID, 999999); }},
        {"no field, reading", [&] { GetViewFieldFormatConditions(did, viewID, 999999); }},
        {"no form view", [&] { GetFormViewInfoFormatConditions(did, 999999, 1); }},
        {"no form view list", [&] { GetOrCreateFormViewFieldFormatConditions(bareID, fvid, fid); }},
        {"no form view field", [&] { GetOrCreateFormViewFieldFormatConditions(did, fvid, 999999); }},
        {"no database", [&] { GetViewInfoFormatConditions(987654, viewID, 1); }},
    };
    for (const auto& m : missing)
        EXPECT_EQ(ThrownCode(m.run), 501) << m.what;
}

TEST_F(HDBConditionFormatsTest, RowFormatsMatchTheirQuery)
{
    HDBField* state = NewField("String");
    HDBField* secret = NewField("String");
    Entry(Grant(secret, 0), owner, HDBBaseAccess::kAll);
    // Builds a row format whose query holds one item, comparing the field with the text. It logs
    // in as the owner first, since a call may follow a part of the test that ran as another user.
    auto RowOn = [&](HDBField* field, const char* text) {
        As(owner);
        HDBRowConditionFormat* row = GetOrCreateRowConditionFormats(view)->NewRowConditionFormat();
        HTarget* item = row->NewQuery()->NewConditionItem(1);
        item->SetProperty("FID", static_cast<int>(field->GetID()));
        item->SetProperty("Text", text);
        item->SetProperty("Expr", "EQ");
        return row;
    };
    HDBRecord* late = NewRecordInDatabase(inner, 0);
    late->SetValue(state->GetID(), Text("late"));
    late->SetValue(secret->GetID(), Text("x"));
    HDBRecord* done = NewRecordInDatabase(inner, 0);
    done->SetValue(state->GetID(), Text("done"));

    HDBRowConditionFormat* row = RowOn(state, "late");
    EXPECT_TRUE(row->Match(late));
    EXPECT_FALSE(row->Match(done));
    EXPECT_TRUE(row->CheckAlive());
    // The script property is empty for a dead format and filled for a live one, and its name is
    // found in any letter case.
    EXPECT_FALSE(row->GetProperty("checkalive")->IsEmpty());

    // A row format without a query colours no row but still counts as alive, because it refers to
    // nothing that could be gone.
    HDBRowConditionFormat* noQuery = GetOrCreateRowConditionFormats(view)->NewRowConditionFormat();
    EXPECT_FALSE(noQuery->Match(late));
    EXPECT_TRUE(noQuery->CheckAlive());

    HDBRowConditionFormat* onSecret = RowOn(secret, "x");
    // The second user gets a row format of their own, not yet matched by the owner, so the refusal
    // below is decided with the second user's rights.
    HDBRowConditionFormat* onSecretForSecond = RowOn(secret, "x");
    EXPECT_TRUE(onSecret->Match(late));
    As(second);
    EXPECT_FALSE(onSecretForSecond->Match(late)) << "a row colour tells nothing of a field the user may not read";

    As(owner);
    HDBRowConditionFormat* gone = RowOn(state, "late");
    // The query now has one item on an existing field and one on a field that does not exist. A
    // single dead reference is enough to make the whole format dead.
    gone->GetQuery()->NewConditionItem(1)->SetProperty("FID", 999999);
    EXPECT_FALSE(gone->CheckAlive());
    EXPECT_TRUE(gone->GetProperty("CheckAlive")->IsEmpty());

    EXPECT_EQ(FindRowConditionFormats(did, viewID), view->GetRowConditionFormats());
    // The two lookups differ for an unknown view: FindRowConditionFormats answers null, while
    // GetRowConditionFormatsByDID throws 501.
    EXPECT_EQ(FindRowConditionFormats(did, 999999), nullptr);
    EXPECT_EQ(GetRowConditionFormatsByDID(did, viewID), view->GetRowConditionFormats());
    EXPECT_EQ(ThrownCode([&] { GetRowConditionFormatsByDID(did, 999999); }), 501);
    HDBRowConditionFormats* rows = view->GetRowConditionFormats();
    EXPECT_EQ(rows->GetRowConditionFormat(row->GetID()), row);
    EXPECT_EQ(rows->GetRowConditionFormat(999999), nullptr);
}

TEST_F(HDBConditionFormatsTest, RowFormatCopySetsOrRemovesEachLook)
{
    HDBRowConditionFormats* rows = GetOrCreateRowConditionFormats(view);
    HDBRowConditionFormat* source = rows->NewRowConditionFormat();
    // The source gets a name and a font but neither a background colour nor a style. The target
    // below has both of these, so the copy meets settings to write, to remove and to leave alone.
    source->SetProperty("Name", "hot");
    auto* font = dynamic_cast<HTarget*>(GetChildObject(source, "Font", IFACE_TARGET, "Object"));
    font->SetProperty("Color", "red");
    // A size of 0 counts as no size: the copy removes the 5 of the target's font instead of
    // writing a 0 over it.
    font->SetProperty("Size", 0);
    HDBRowConditionFormat* target = rows->NewRowConditionFormat();
    target->SetProperty("BgColor", "old");
    auto* targetFont = dynamic_cast<HTarget*>(GetChildObject(target, "Font", IFACE_TARGET, "Object"));
    targetFont->SetProperty("Size", 5);
    auto* targetStyle = dynamic_cast<HTarget*>(GetChildObject(target, "Style", IFACE_TARGET, "Object"));
    targetStyle->SetProperty("Bold", 1);
    source->CopyTo(*target);
    EXPECT_STREQ(target->GetProperty("Name")->GetText(), "hot");
    EXPECT_TRUE(target->GetProperty("BgColor")->IsEmpty()) << "an empty colour removes the other's";
    HObject* copiedFont = target->GetObject("Font");
    ASSERT_NE(copiedFont, nullptr);
    EXPECT_STREQ(copiedFont->GetProperty("Color")->GetText(), "red");
    EXPECT_TRUE(copiedFont->GetProperty("Size")->IsEmpty());
    // An empty single setting removes the target's, but a missing child object such as the style
    // is passed over. Copying from a format without a style therefore does not clear the other's
    // style.
    EXPECT_NE(target->GetObject("Style"), nullptr) << "the source has no style: the other's stays";
    EXPECT_EQ(target->GetQuery(), nullptr);
}

TEST_F(HDBConditionFormatsTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    HDBField* title = NewField("String");
    const uint32_t fid = title->GetID();
    HDBConditionFormats* list = GetOrCreateViewFieldFormatConditions(did, viewID, fid);
    const uint32_t formatID = list->NewConditionFormat()->GetID();
    const uint32_t fvid = GetOrCreateFormViews(inner)->NewFormView()->GetID();
    // The format and its list are looked up by their IDs at every call, not held as pointers,
    // because objects may have been replaced by the time a table row runs.
    auto Format = [&] { return GetViewFieldFormatConditions(did, viewID, fid)->GetConditionFormat(formatID); };
    auto List = [&] { return GetViewFieldFormatConditions(did, viewID, fid); };
    // This field has no conditions list yet, so the creating calls in the table really have
    // something to create. With the field used above they would only return an existing list,
    // which changes nothing.
    const uint32_t other = NewField("Number")->GetID();
    // The target of the list copy is made beforehand, while the right is there, so that its table
    // row is about the copying and not about creating the list.
    GetOrCreateListChild<HDBConditionFormats>(view, "Spare");
    // Each row holds one changing call under its name. Reading calls are absent, since only
    // changes need the right, and a new setter or creating function needs a row here to be
    // covered.
    ExpectDesignRightTable({
        {"NewConditionFormat", [&] { List()->NewConditionFormat(); }},
        {"SetName", [&] { Format()->SetName("n"); }},
        {"SetFID", [&] { Format()->SetFID(fid); }},
        {"SetFID text", [&] { Format()->SetFID("CTime"); }},
        {"SetValue", [&] { Format()->SetValue(Text("v")); }},
        {"SetLogin", [&] { Format()->SetLogin(true); }},
        {"SetExpr", [&] { Format()->SetExpr("EQ"); }},
        {"SetBgColor", [&] { Format()->SetBgColor("red"); }},
        {"SetColor", [&] { Format()->SetColor("red"); }},
        {"SetSize", [&] { Format()->SetSize(3); }},
        {"SetBold", [&] { Format()->SetBold(true); }},
        {"SetItalic", [&] { Format()->SetItalic(true); }},
        {"SetUnderline", [&] { Format()->SetUnderline(true); }},
        {"SetDaySpanValue", [&] { Format()->SetDaySpanValue(2); }},
        {"SetDaySpanExpr", [&] { Format()->SetDaySpanExpr("DB"); }},
        {"SetDayValue", [&] { Format()->SetDayValue(2); }},
        {"CopyTo", [&] { Format()->CopyTo(*Format()); }},
        {"list CopyTo",
         [&] { List()->CopyTo(*GetOrCreateListChild<HDBConditionFormats>(views->GetView(viewID), "Spare")); }},
        {"view field list", [&] { GetOrCreateViewFieldFormatConditions(did, viewID, other); }},
        {"view info list", [&] { GetOrCreateViewInfoFormatConditions(did, viewID, 4); }},
        {"form view field list", [&] { GetOrCreateFormViewFieldFormatConditions(did, fvid, other); }},
        {"form view info list", [&] { GetOrCreateFormViewInfoFormatConditions(did, fvid, 4); }},
    });
}

} // namespace
