// The detailed search: a condition's conversion as a search form sets it,
// stored conditions and queries, the multi-valued rules, and random objects
// and conditions over every operator against an independent Python model
// (fixtures/detailed_search_model.py) of the whole hit set.
#include "QVObject/common/HDetailedSearch.h"
#include "QVObject/common/HDetailedSearchQuery.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RandomConditionValues.h"
#include "ScopedTimeZone.h"
#include "SearchValueJson.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/LocalTime.h"
#include "ValueMakers.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "schedule/ScheduleTestSupport.h"

namespace {

// Overrides nothing, so the tests run the behaviour of the base class itself.
class TestSearch : public HDetailedSearch {};

// An object with named values only, as the model sees one.
class Fields : public HObject {
public:
    // Names are matched exactly, case included. A missing name yields the shared null value rather
    // than a null pointer, so callers can read the result without a check. A found value is
    // returned as a pointer into the map and is valid only while its entry exists.
    const HValue* GetProperty(const char* name) override
    {
        auto found = values.find(name);
        return found == values.end() ? &HValue::GetNullValue() : &found->second;
    }
    std::map<std::string, HValue> values;
};

// The result depends on the zone in force at the time of the call, so a test sets its
// ScopedTimeZone first.
HValue Stamp(int year, int month, int day, int hour, int minute, int second)
{
    return LocalStamp(year, month, day, hour, minute, second);
}

// The property is allocated here and handed to the list without being freed, with its name and
// value set beforehand.
void AddArgument(HProperties& args, const std::string& name, const HValue& value)
{
    auto* argument = new HProperty;
    argument->SetName(name.c_str());
    argument->GetValue() = value;
    args.AddTail(argument);
}

using DetailedSearch = ScheduleTest;

}  // namespace

TEST(HDetailedSearchCondition, SetConvertsTheTextAsItsOperatorReadsIt)
{
    // The zone comes before the table because the expected values, time stamps among them, are
    // built while the table is initialised.
    ScopedTimeZone zone("Asia/Tokyo");
    const struct {
        const char* item;
        const char* text;
        // Set accepts operators 1 to 12 and refuses -1, 0 and 13. For Count, 7 to 10 need a
        // number, while 11 and 12 keep the text as it is, so "x" passes under 12 and "abc" fails
        // under 10.
        int32_t op;
        bool accepted;
        // The item decides the kind. SetDate drops a time of day, so "2023/4/1 9:30" becomes the
        // plain date, while EndTime keeps it. "24:00" is midnight of the following day, 2 April.
        // 29 February is refused for 2023 and accepted for 2024. For refused rows this field is
        // only a filler.
        HValue stored;
    } cases[] = {
        {"Subject", "abc", 1, true, TextValue("abc")},
        {"Subject", "2023/4/1", 3, true, TextValue("2023/4/1")},
        {"SetDate", "2023/4/1", 5, true, ParsedValue("da.2023.4.1")},
        {"SetDate", "2023/4/1 9:30", 5, true, ParsedValue("da.2023.4.1")},
        {"SetDate", "2023/2/29", 5, false, HValue()},
        {"SetDate", "abc", 3, false, HValue()},
        {"setdate", "2024/2/29", 6, true, ParsedValue("da.2024.2.29")},
        {"EndTime", "2023/4/1 9:30", 3, true, Stamp(2023, 4, 1, 9, 30, 0)},
        {"EndTime", "2023/4/1 24:00", 3, true, Stamp(2023, 4, 2, 0, 0, 0)},
        {"EndTime", "2023/4/1", 3, true, ParsedValue("da.2023.4.1")},
        // No time stamp; the date reads from its three pieces.
        {"EndTime", "2023/4/1 24:01", 4, true, ParsedValue("da.2023.4.1")},
        {"EndTime", "2023/4/1 9", 4, true, ParsedValue("da.2023.4.1")},
        {"EndTime", "2023/13/1", 4, false, HValue()},
        {"Count", "0", 7, true, IntegerValue(0)},
        {"Count", "00", 7, true, IntegerValue(0)},
        {"Count", "007", 8, true, IntegerValue(7)},
        {"Count", "1.5", 9, true, RealValue(1.5)},
        {"Count", "abc", 10, false, HValue()},
        {"Count", "", 10, false, HValue()},
        {"Count", "anything", 11, true, TextValue("anything")},
        {"Count", "x", 12, true, TextValue("x")},
        {"Count", "x", 0, false, HValue()},
        {"Count", "x", 13, false, HValue()},
        {"Count", "x", -1, false, HValue()},
    };
    for (const auto& c : cases) {
        HDetailedSearchCondition condition;
        EXPECT_EQ(condition.Set(TextValue(c.item), TextValue(c.text), c.op), c.accepted) << c.item << " " << c.text;
        // After a refusal there is no converted value to compare.
        if (!c.accepted)
            continue;
        // The tag is compared as well as the text, because an integer 7 and a string "7" would
        // read the same through GetString.
        EXPECT_EQ(condition.GetText().GetTag(), c.stored.GetTag()) << c.item << " " << c.text;
        EXPECT_STREQ(condition.GetText().GetString(), HValue(c.stored).GetString()) << c.item << " " << c.text;
        EXPECT_EQ(condition.GetExpr(), c.op);
    }
}

TEST_F(DetailedSearch, StoredConditionsLoadAsTheyAreAndSaveConverted)
{
    // Objects come from the fixture's store and are reused through the test, so each step below
    // starts from what the previous one left in them.
    HTarget* stored = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    stored->SetProperty("IID", "Count");
    stored->SetProperty("Text", "007");
    stored->SetProperty("Expr", 8);
    HDetailedSearchCondition condition;
    // Loading does not convert: "007" stays a string. The conversion happens in SaveTo, which
    // writes the integer 7 to the other object.
    ASSERT_TRUE(condition.LoadFrom(stored));
    EXPECT_EQ(condition.GetText().GetTag(), HValue::kString);  // as stored

    HTarget* saved = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    condition.SaveTo(saved);
    EXPECT_EQ(saved->GetProperty("Text")->GetTag(), HValue::kInteger);
    EXPECT_EQ(saved->GetProperty("Text")->GetInt(), 7);
    EXPECT_EQ(saved->GetProperty("Expr")->GetInt(), 8);

    // "abc" is no number under operator 8, yet loading still succeeds. Saving then writes an empty
    // text over the 7 left from the previous save, so the old value does not survive a failed
    // conversion.
    stored->SetProperty("Text", "abc");
    ASSERT_TRUE(condition.LoadFrom(stored));
    condition.SaveTo(saved);
    EXPECT_TRUE(saved->GetProperty("Text")->IsEmpty());

    // A refused load leaves the condition as it was: the operator is still the 8 of the last
    // successful load.
    for (int32_t op : {-1, 13}) {
        stored->SetProperty("Expr", op);
        EXPECT_FALSE(condition.LoadFrom(stored)) << op;
        EXPECT_EQ(condition.GetExpr(), 8);
    }
    // Operator 0 loads from a stored object, although Set refuses it.
    stored->SetProperty("Expr", 0);
    EXPECT_TRUE(condition.LoadFrom(stored));
}

TEST(HDetailedSearchCondition, ScriptInterface)
{
    ScopedTimeZone zone("Asia/Tokyo");
    HDetailedSearchCondition condition;
    // Set takes its arguments by position: item, text, operator.
    HArgs args;
    for (const HValue& value : {TextValue("SetDate"), TextValue("2023/4/1"), IntegerValue(5)})
        args.Add(value);
    // The pointer itself is compared, so success must return the shared true value and not merely
    // an equal one.
    EXPECT_EQ(condition.Call("Set", args), &GetTrueValue());
    EXPECT_EQ(condition.GetProperty("Text")->GetTag(), HValue::kDate);
    // Property names are found without regard to case.
    EXPECT_EQ(condition.GetProperty("expr")->GetInt(), 5);
    EXPECT_STREQ(condition.GetProperty("IID")->GetString(), "SetDate");
    // The text "99" is turned into an integer on the way in.
    condition.SetProperty("Expr", TextValue("99"));  // no range check here
    EXPECT_EQ(condition.GetExpr(), 99);
    // With two arguments Set does nothing and returns an empty value. Load gives the same answer
    // when its first argument is text instead of an object, and so does a method name that is not
    // known.
    HArgs two;
    two.Add(TextValue("SetDate"));
    two.Add(TextValue("x"));
    EXPECT_TRUE(condition.Call("Set", two)->IsEmpty());
    EXPECT_TRUE(condition.Call("Load", two)->IsEmpty());
    EXPECT_TRUE(condition.Call("Other", args)->IsEmpty());
}

TEST_F(DetailedSearch, QueriesAndFormArguments)
{
    // Count is held as text on purpose: the numeric operators below must compare it as a number.
    Fields object;
    object.values["Subject"] = TextValue("Weekly ABC report");
    object.values["Count"] = TextValue("12");

    HTarget* query = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Query", query), 1);
    TestSearch search;
    // The query has no "Conditions" list yet. Even with AND the search then finds nothing, unlike
    // the filter condition list, which holds when it is empty in all mode.
    search.SetQuery(query);
    EXPECT_EQ(search.GetConditionCount(), 0);
    EXPECT_EQ(search.HitTest(&object), 0) << "a query without conditions finds nothing";

    HCollection* list = dynamic_cast<HCollection*>(store.CreateObject("List"));
    ASSERT_EQ(query->SetObject("Conditions", dynamic_cast<HObject*>(list)), 1);
    // Operator 1 looks for the text without regard to case, so "abc" is found in "Weekly ABC
    // report". The third entry carries 14, beyond the highest operator, to show that it is
    // dropped.
    for (const auto& [iid, text, expr] : {std::tuple{"Subject", "abc", 1}, {"Count", "20", 7}, {"Count", "x", 14}}) {
        HTarget* stored = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        // The entry is filled after it joins the list, which is fine because the conditions are
        // read later, by SetQuery.
        list->Add(stored);
        stored->SetProperty("IID", iid);
        stored->SetProperty("Text", text);
        stored->SetProperty("Expr", expr);
    }
    // The query is set again so that the search picks up the list added since the first call.
    search.SetQuery(query);
    EXPECT_EQ(search.GetConditionCount(), 2) << "an operator out of range is not loaded";
    EXPECT_EQ(search.HitTest(&object), 0) << "AND: 12 is not above 20";
    search.SetAndFlag(0);
    EXPECT_EQ(search.HitTest(&object), 1) << "OR: the subject holds";

    HProperties args;
    // The form sends the reverse of the search's flag: "OR" as 0 results in an AND flag of 1,
    // though the flag was 0 a few lines above.
    AddArgument(args, "OR", IntegerValue(0));
    AddArgument(args, "IID0", TextValue("Subject"));
    AddArgument(args, "Text0", TextValue("weekly"));
    AddArgument(args, "Expr0", IntegerValue(1));
    AddArgument(args, "IID1", TextValue("Count"));
    // The leading zero shows that the comparison is numeric: 12 is at most 12, whereas as strings
    // "12" would sort after "012".
    AddArgument(args, "Text1", TextValue("012"));
    // The operator may arrive as text as well as an integer.
    AddArgument(args, "Expr1", TextValue("10"));
    search.SetQuery(nullptr);
    ASSERT_TRUE(search.SetFromArgs(2, args));
    EXPECT_EQ(search.GetAndFlag(), 1);
    EXPECT_EQ(search.HitTest(&object), 1) << "12 is at most 012";
    // Asking for three conditions when the arguments hold two fails as a whole: the two that could
    // be read are not kept, and the count goes back to 0. Asking for none is a success.
    EXPECT_FALSE(search.SetFromArgs(3, args)) << "the third condition is missing";
    EXPECT_EQ(search.GetConditionCount(), 0);
    EXPECT_TRUE(search.SetFromArgs(0, args));
}

TEST_F(DetailedSearch, ARequestQueryLoadsAsAStoredOne)
{
    Fields object;
    object.values["Subject"] = TextValue("Weekly ABC report");
    HDetailedSearchQuery query;
    // SetProperty answers 1 for a property it takes and 0 for the unknown name below.
    EXPECT_EQ(query.SetProperty("Name", TextValue("mine")), 1);
    query.SetProperty("Count", 3);
    EXPECT_EQ(query.GetProperty("Count")->GetInt(), 3);
    // Setting an empty value clears the earlier 3 instead of storing a zero.
    query.SetProperty("Count", HValue());
    EXPECT_TRUE(query.GetProperty("Count")->IsEmpty());
    EXPECT_EQ(query.SetProperty("Other", HValue().SetObject(&object)), 0);

    HDetailedSearchCondition subject;
    ASSERT_TRUE(subject.Set(TextValue("Subject"), TextValue("abc"), 1));
    // The script's view and the C++ accessor must give the same collection. Both sides are brought
    // to HCollection before comparing, since a base class may sit at a different address within
    // one object.
    auto* conditions = InterfaceOf<HCollection>(query.GetObject("conditions"));
    ASSERT_EQ(conditions, static_cast<HCollection*>(&query.GetConditions()));
    query.GetConditions().AddCopy(subject);

    TestSearch search;
    search.SetQuery(&query);
    ASSERT_EQ(search.GetConditionCount(), 1);
    EXPECT_EQ(search.HitTest(&object), 1);

    // A condition whose operator is out of range stays, empty, and never
    // matches: with AND nothing is found, with OR the other one decides.
    HTarget* stored = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    // The entry has no "Text", and 13 is one above the highest operator.
    stored->SetProperty("IID", "Subject");
    stored->SetProperty("Expr", 13);
    // Add reports success and the count grows, although the condition cannot be loaded. A stored
    // query's list behaves differently: there the search leaves such an entry out of its count.
    EXPECT_EQ(conditions->Add(stored), 1);
    EXPECT_EQ(conditions->GetCount(), 2);
    search.SetQuery(&query);
    EXPECT_EQ(search.GetConditionCount(), 2);
    EXPECT_EQ(search.HitTest(&object), 0);
    search.SetAndFlag(0);
    EXPECT_EQ(search.HitTest(&object), 1);

    // The collection now holds two conditions, the copied one and the empty one. A third GetNext
    // throws instead of returning null, so a caller has to ask HasNext first.
    HIterator* it = conditions->GetIterator();
    ASSERT_TRUE(it->HasNext());
    EXPECT_STREQ(it->GetNext()->GetProperty("Text")->GetString(), "abc");
    it->GetNext();
    EXPECT_THROW(it->GetNext(), HInvalidArgumentException);
    // The search still has its flag on OR here, so an empty query finds nothing in that mode as
    // well.
    conditions->RemoveAll();
    search.SetQuery(&query);
    EXPECT_EQ(search.HitTest(&object), 0) << "a query without conditions finds nothing";
}

TEST_F(DetailedSearch, MultiValuedValues)
{
    // Both names contain "a", which matters for the rows that search for it.
    auto* names = InterfaceOf<HVector>(store.CreateObject("Items"));
    for (const char* name : {"Sato", "Tanaka"})
        names->Add(TextValue(name));
    auto* empty = InterfaceOf<HVector>(store.CreateObject("Items"));
    // Operator 1 holds if some element contains the text, operator 2 if none does: "a" under 2 is
    // false because both names contain it. An empty text under 1 asks for a value without
    // elements, so it fails for the two names and holds for the empty vector. A null vector gives
    // the same answers as the empty one in the rows they share.
    const struct {
        HVector* vector;
        const char* text;
        int32_t op;
        bool expected;
    } cases[] = {
        {names, "tanaka", 1, true},   {names, "kato", 1, false},   {names, "a", 2, false},
        {names, "kato", 2, true},     {names, "", 1, false},       {names, "", 2, true},
        {names, "sato", 3, false},    {names, "a", 4, true},      {empty, "", 1, true},
        {empty, "x", 2, true},        {empty, "x", 1, false},      {empty, "x", 3, false},
        {nullptr, "", 1, true},       {nullptr, "", 2, false},     {nullptr, "x", 2, true},
    };
    TestSearch search;
    for (const auto& c : cases) {
        // The condition is built by hand and not through Set, so its text is passed on
        // unconverted. The vector is given directly and need not be found by name.
        HSearchCondition condition;
        condition.name = "Members";
        condition.op = c.op;
        condition.value = TextValue(c.text);
        EXPECT_EQ(search.JudgeVector(c.vector, condition), c.expected) << c.text << " " << c.op;
    }

    HCollection* people = dynamic_cast<HCollection*>(store.CreateObject("List"));
    HCollection* nobody = dynamic_cast<HCollection*>(store.CreateObject("List"));
    // Both lists are attached to the store's root before they are filled.
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("People", dynamic_cast<HObject*>(people)), 1);
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Nobody", dynamic_cast<HObject*>(nobody)), 1);
    for (const char* name : {"Sato", "Tanaka"}) {
        HTarget* person = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        person->SetProperty("Name", name);
        people->Add(person);
    }
    // Here the elements are objects, and the condition's name says which property of each is
    // judged. An empty collection differs from an empty vector: an empty text under operator 1 is
    // false for it, and "sato" under 3 is true.
    const struct {
        HCollection* collection;
        const char* text;
        int32_t op;
        bool expected;
    } wholes[] = {
        {people, "tanaka", 1, true}, {people, "kato", 1, false}, {people, "tanaka", 2, false},
        {people, "kato", 2, true},   {people, "sato", 3, false}, {nobody, "sato", 3, true},
        {nobody, "", 2, true},       {nobody, "", 1, false},
    };
    for (const auto& c : wholes) {
        HSearchCondition condition;
        condition.name = "Name";
        condition.op = c.op;
        condition.value = TextValue(c.text);
        // The cast goes from one base of the object to another, which needs dynamic_cast.
        EXPECT_EQ(search.JudgeWhole(dynamic_cast<HObject*>(c.collection), condition), c.expected)
            << c.text << " " << c.op;
    }
}

namespace {

// Conditions and objects draw on the same four names, so a condition usually meets a value. The
// choice covers plain text, a number, a date and a time, which Set converts differently.
const char* const kItems[] = {"Subject", "Count", "SetDate", "EndTime"};

}  // namespace

TEST(HDetailedSearch, RandomSearchesAgreeWithModel)
{
    ScopedTimeZone zone("Asia/Tokyo");
    // The fixed seed makes a run repeatable, so a trial number in a failure message can be looked
    // at again.
    RandomConditionValues random(20240310);
    // Trials are kept in full because they are used twice: described for the model first, then run
    // through the search. The conditions are stored as plain text and operator so that the search
    // does its own conversion.
    struct Trial {
        std::vector<std::unique_ptr<Fields>> objects;
        std::vector<std::tuple<std::string, std::string, int32_t>> conditions;
        int32_t all;
    };
    // All trials are prepared before the model is started, so one run of it answers for all 400.
    std::vector<Trial> trials(400);
    picojson::array searches;
    for (Trial& trial : trials) {
        trial.all = static_cast<int32_t>(random.Pick(2));
        picojson::array conditions;
        // One to three conditions for each trial.
        for (size_t n = 1 + random.Pick(3); n > 0; --n) {
            const std::string item = kItems[random.Pick(std::size(kItems))];
            const std::string text = random.ConditionText();
            const int32_t op = random.Operator();
            trial.conditions.emplace_back(item, text, op);
            conditions.push_back(ModelCondition(item, text, op));
        }
        picojson::array objects;
        for (int n = 0; n < 20; ++n) {
            Fields& object = *trial.objects.emplace_back(std::make_unique<Fields>());
            picojson::object described;
            for (const char* item : kItems) {
                const HValue value = random.Value();
                // An empty value is left out of the object and of its description alike, so the
                // search and the model both see a missing property.
                if (value.IsEmpty())
                    continue;
                object.values[item] = value;
                described[item] = Describe(value);
            }
            objects.emplace_back(described);
        }
        // The flag is cast because picojson holds its numbers as doubles.
        searches.emplace_back(picojson::object{{"and", picojson::value(static_cast<double>(trial.all))},
                                               {"conditions", picojson::value(conditions)},
                                               {"objects", picojson::value(objects)}});
    }
    // One line comes back for each trial. Its first character says whether all conditions were
    // accepted; the next twenty say, in order, whether each object is a hit.
    const std::vector<std::string> lines = RunDetailedSearchModel(searches);
    ASSERT_EQ(lines.size(), trials.size()) << "the model did not answer";

    int accepted = 0, hits = 0;
    // One search object for every trial: each use must start afresh.
    TestSearch search;
    for (size_t t = 0; t < trials.size(); ++t) {
        Trial& trial = trials[t];
        search.ClearConditions();
        search.SetAndFlag(trial.all);
        bool ok = true;
        // After the first refusal the remaining conditions are not added, as the left side of the
        // && is already false.
        for (const auto& [item, text, op] : trial.conditions)
            ok = ok && search.AddCondition(TextValue(item.c_str()), TextValue(text.c_str()), op);
        ASSERT_EQ(ok, lines[t][0] == '1') << "trial " << t;
        accepted += ok;
        for (size_t i = 0; i < trial.objects.size(); ++i) {
            // Objects are tested even when a condition was refused. If the first of two conditions
            // was accepted and the second refused, the search must still find nothing, not fall
            // back on the first.
            const bool hit = search.HitTest(trial.objects[i].get()) != 0;
            hits += hit;
            const bool expected = ok && lines[t][1 + i] == '1';
            EXPECT_EQ(hit, expected) << "trial " << t << " object " << i << ": "
                                     << searches[t].get("conditions").serialize() << " "
                                     << searches[t].get("objects").get<picojson::array>()[i].serialize();
        }
    }
    // Both answers, and refused conditions, are common.
    EXPECT_GT(accepted, 100);
    // Together with the lower bound this requires at least 21 refused trials out of 400, so
    // agreement with the model cannot come from one kind of trial alone.
    EXPECT_LT(accepted, 380);
    EXPECT_GT(hits, 300);
}
