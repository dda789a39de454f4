// Value getters on real database stores: the value of every field type as
// stored (dates before 1970 and after 2037, numbers as integers and reals),
// empty values, CurTimeCalc values computed only when none is stored, plain
// texts of rich texts, URL aliases, numbering values, lookups through a
// related database, application links, record information and the
// factory's ownership.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "db/DBCalcTestSupport.h"
#include "db/DBDateTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "QVObject/db/values/DBValueGetterFactory.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/HDBRecords.h"
#include "ThrownCode.h"
#include "ValueMakers.h"

namespace {

// "-" for no value, else the tag and the text form.
std::string Shown(const HValue& value)
{
    // The tag number in front keeps values of different kinds apart: the integer 42 shows as
    // "1:42" and the text "42" as "3:42". An empty text still has its text tag and shows as "3:",
    // so "-" stands for a value without any tag.
    if (value.GetTag() == HValue::kEmpty)
        return "-";
    return std::to_string(value.GetTag()) + ":" + value.GetString();
}

// The relations as the relation logic will answer them: usable as the test
// says, the related record found by walking the related records' key.
class TestRelations : public HDBLookupRelations {
public:
    // The answer is the same for whichever relation is asked about; tests switch it through the
    // flag.
    bool IsAvailable(HObject*) override { return available; }
    HObject* FindRelatedRecord(HObject* inner, HObject* relation, HObject* record) override
    {
        // Calls that find nothing are counted too, so a count of 0 proves that the getter did not
        // even ask.
        ++finds;
        const uint32_t rdid = relation->GetProperty("RDID")->GetDWord();
        // The id is checked first because a test points "RDID" at a database that does not exist;
        // that must read as no related record.
        if (!FindDatabase(rdid))
            return nullptr;
        HObject* related = GetDatabaseInner(rdid, 1);
        // The key comes from the record that holds the lookup. "FID" names the field there, and
        // "RFID" the field compared with it in the related database.
        const HValue& key = RecordValueOf(record, relation->GetProperty("FID")->GetDWord());
        // The getter has to hand over the database side of the asking record, not the related one.
        EXPECT_NE(inner, related);
        // Ten numbers are enough for the two customers of the lookup fixture; a test with more
        // related records would have to raise the bound. Numbers without a record are skipped, and
        // an empty key matches nothing, not even a record whose own key is empty.
        for (int32_t number = 1; number <= 10; ++number) {
            HDBRecord* candidate = FindRecordByNumber(related, number);
            if (candidate && !key.IsEmpty() &&
                RecordValueOf(candidate, relation->GetProperty("RFID")->GetDWord()) == key)
                return candidate;
        }
        return nullptr;
    }

    bool available = true;
    int finds = 0;
};

// Shared ground of the getter tests: one new record in the first database and a factory that lives
// as long as the test. Getters are held as plain pointers and never deleted by the tests, because
// they belong to the factory that made them.
class DBValueGetterTest : public DBCalcTest {
protected:
    void SetUp() override
    {
        DBCalcTest::SetUp();
        // Taken before the lookup fixture adds its own database, so the id means the database that
        // holds the record.
        did = stores.begin()->first;
        // The test about read rights takes this hook out again before it changes the viewer.
        GetDBShellHooks().isCommandLine = [] { return true; };
        record = NewRecordInDatabase(inner, 0);
    }
    void TearDown() override
    {
        // The bound relations are a member of the lookup fixture and die with it, so the binding
        // has to go before the object does. The application hooks are shared between tests as well
        // and are set back to unbound.
        SetDBLookupRelations(nullptr);
        GetDBApplicationValueHooks() = HDBApplicationValueHooks();
        DBCalcTest::TearDown();
    }
    // The CurTimeCalc field counts the seconds, in whole hours, from the
    // date-time field to now.
    static HDBField* CountHoursSince(HDBField* field, HDBField* moment)
    {
        // With this property the result stays in seconds but is cut down to full hours: from 7:30
        // to 9:00 are 5400 seconds, which gives 3600.
        field->SetProperty("UnitHour", 1);
        HDBTimeCalculator* settings = GetOrCreateTimeCalculator(field);
        settings->SetProperty("CalcType", "Operation");
        // The current time is the first operand, so a moment in the past gives a positive count.
        // The second operand names the field by its id, and its value is read from the record
        // being computed.
        settings->SetProperty("Operand1", "current");
        settings->SetProperty("Operator", "Minus");
        settings->SetProperty("Operand2", Id(moment));
        return field;
    }

    HDBValueGetterFactory factory;
    uint32_t did = 0;
    HDBRecord* record = nullptr;
};

} // namespace

TEST_F(DBValueGetterTest, EveryFieldTypeReadsItsStoredValue)
{
    // Each value is stored in each field type, whether it suits the type or not: the getters hand
    // back what is stored and convert nothing to the type of the field.
    const struct {
        HValue value;
        std::string expected;
    } values[] = {
        {TextValue("abc"), "3:abc"},
        {TextValue(""), "3:"},
        {IntegerValue(-5), "1:-5"},
        {RealValue(1234567.25), "2:1234567.250000"},
        {Date(1960, 1, 20), "5:da.1960.1.20"},
        {Date(2050, 12, 31), "5:da.2050.12.31"},
        {Moment(1901, 1, 1, 0), "7:dt.1901.1.1.0.0.0"},
        {Moment(2100, 2, 28, 23, 59), "7:dt.2100.2.28.23.59.0"},
        {Stamp(-1000000000), "4:ts.-1000000000"},
        {HValue(), "-"},
    };
    // The loop runs over the type numbers, so a type added to the definitions is tested without a
    // change here.
    for (int32_t type = 0; type < HDBFieldDefs::kTypeCount; ++type) {
        if (type == HDBFieldDefs::kRelation || type == HDBFieldDefs::kAppAddress || type == HDBFieldDefs::kAppFile)
            continue;  // read elsewhere, below
        HDBField* field = NewField(HDBFieldDefs::GetTypeName(type));
        // The specialised getters must read the plain value just like the general one. They are
        // created before a value is stored, which also shows that they read the record when asked
        // and not when created.
        HDBFieldValueGetter* getters[] = {factory.CreateFieldGetter(field), factory.CreateURLGetter(field),
                                          factory.CreateNumberingGetter(field), factory.CreateCalculateGetter(field)};
        for (const auto& v : values) {
            record->SetValue(field->GetID(), v.value);
            for (HDBFieldValueGetter* getter : getters) {
                // A CurTimeCalc field without settings has nothing to compute.
                const bool computed = type == HDBFieldDefs::kCurTimeCalc && v.value.IsEmpty();
                // The flag matters for the empty text. Other types give it back as "3:", while a
                // CurTimeCalc field takes it as nothing stored, tries to compute, and ends with no
                // value for lack of settings.
                EXPECT_EQ(Shown(getter->GetValue(record)), computed ? "-" : v.expected)
                    << HDBFieldDefs::GetTypeName(type) << " " << v.expected;
                // For an ordinary field the record read and the field read are the ones passed in.
                // A lookup getter answers both from the related database.
                EXPECT_EQ(getter->GetRecord(record), record);
                EXPECT_EQ(getter->GetField(), field);
            }
        }
        // A value that was removed must read like an empty one that was stored, and a null record
        // like a record without the value.
        record->RemoveValue(field->GetID());
        EXPECT_EQ(Shown(getters[0]->GetValue(record)), "-");
        EXPECT_EQ(Shown(getters[0]->GetValue(nullptr)), "-");
    }
}

TEST_F(DBValueGetterTest, ACurTimeCalcValueIsComputedOnlyWhenNoneIsStored)
{
    HDBField* moment = NewField("DateTime");
    HDBField* hours = CountHoursSince(NewField("CurTimeCalc"), moment);
    HDBFieldValueGetter* getter = factory.CreateFieldGetter(hours);
    // The request time serves as "now", which keeps the expected counts independent of the clock.
    system.requestTime = LocalStamp(2024, 2, 29, 9, 0);
    // The first row has 5400 seconds between the times and is cut to 3600; the second spans
    // exactly one day, 24 * 3600 = 86400. In the third the operand would give 3600 as well, yet
    // the stored 42 is returned.
    const struct {
        const char* name;
        HValue stored;
        HValue since;
        std::string expected;
    } cases[] = {
        {"computed from the operand", HValue(), Moment(2024, 2, 29, 7, 30), "1:3600"},
        {"an empty text is no value", TextValue(""), Moment(2024, 2, 28, 9, 0), "1:86400"},
        {"a stored value wins", IntegerValue(42), Moment(2024, 2, 29, 7, 30), "1:42"},
        {"an operand before 1970", HValue(), Moment(1969, 12, 31, 9, 0), 
         "1:1709251200"},  // 19783 days, as Python's datetime counts them
        {"no operand, no value", HValue(), HValue(), "-"},
    };
    // One getter serves all rows, so it may not keep a result from an earlier call.
    for (const auto& c : cases) {
        record->SetValue(hours->GetID(), c.stored);
        record->SetValue(moment->GetID(), c.since);
        EXPECT_EQ(Shown(getter->GetValue(record)), c.expected) << c.name;
    }

    // By database and record number, as the record pages ask for it.
    record->SetValue(hours->GetID(), HValue());
    record->SetValue(moment->GetID(), Moment(2024, 2, 29, 7, 30));
    const int32_t number = record->GetProperty("RNumber")->GetInt();
    HValue out = TextValue("unchanged");
    // The return value tells whether the field is of the computed kind, not whether there is a
    // value.
    EXPECT_EQ(GetCurTimeCalcValue(did, number, hours->GetID(), out), 1);
    EXPECT_EQ(Shown(out), "1:3600");
    // No record has the next number. The field is still a computed one, so the answer stays 1 and
    // the old content of the output is cleared.
    EXPECT_EQ(GetCurTimeCalcValue(did, number + 1, hours->GetID(), out), 1);
    EXPECT_EQ(Shown(out), "-");
    out = TextValue("unchanged");
    // For a field that is not computed, or an id that no field has, the answer is 0 and the output
    // keeps its content, so a caller can go on with its own value.
    EXPECT_EQ(GetCurTimeCalcValue(did, number, moment->GetID(), out), 0);
    EXPECT_EQ(GetCurTimeCalcValue(did, number, 999999, out), 0);
    EXPECT_EQ(Shown(out), "3:unchanged");
    // An unknown database is an error and not an answer of 0.
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetCurTimeCalcValue(999999, number, hours->GetID(), out); }), 501);
}

TEST_F(DBValueGetterTest, PlainTextOnlyForRichTexts)
{
    HDBField* text = NewField("Text");
    HDBField* string = NewField("String");
    record->SetValue(text->GetID(), TextValue("<b>bold</b>"));
    // The plain text is kept as a hidden value under the same field id, next to the visible value
    // with its markup.
    SetHiddenValue(record, text->GetID(), TextValue("bold"));
    SetHiddenValue(record, string->GetID(), TextValue("kept"));
    HDBFieldValueGetter* getter = factory.CreateFieldGetter(text);
    // The hidden text is there already, but it does not count while the field is not marked as a
    // rich text.
    EXPECT_EQ(Shown(getter->GetPlainText(record)), "-") << "not a rich text";
    // The getter was made before this change and must follow it: the mark is read at the call,
    // unlike the flags of a URL getter.
    text->SetProperty("RichEdit", 1);
    EXPECT_EQ(Shown(getter->GetPlainText(record)), "3:bold");
    EXPECT_EQ(Shown(getter->GetValue(record)), "3:<b>bold</b>");
    SetHiddenValue(record, text->GetID(), TextValue(""));
    EXPECT_EQ(Shown(getter->GetPlainText(record)), "-") << "an empty plain text";
    // The String field has both the mark and a hidden text, so the type alone is what rules it
    // out.
    string->SetProperty("RichEdit", 1);
    EXPECT_EQ(Shown(factory.CreateFieldGetter(string)->GetPlainText(record)), "-") << "only Text fields";
}

TEST_F(DBValueGetterTest, URLAliasesAndTheirFlagsAreReadOnce)
{
    HDBField* url = NewField("URL");
    record->SetValue(url->GetID(), TextValue("https://example.org/"));
    // Created before the flags are set, yet it answers 1 to both below: the flags are read at the
    // first question and not at creation.
    HDBURLValueGetter* getter = factory.CreateURLGetter(url);
    SetHiddenValue(record, url->GetID(), TextValue("Example"));
    url->SetProperty("Alias", 1);
    url->SetProperty("OtherWindow", 1);
    EXPECT_EQ(getter->HasAlias(), 1);
    EXPECT_EQ(getter->IsOtherWindow(), 1);
    EXPECT_STREQ(getter->GetAlias(record), "Example");
    EXPECT_EQ(Shown(getter->GetValue(record)), "3:https://example.org/");
    // From here on the getter and the field disagree on purpose. A getter keeps the flags it has
    // read, so a changed field needs a new getter.
    url->SetProperty("Alias", 0);
    url->SetProperty("OtherWindow", 0);
    EXPECT_EQ(getter->HasAlias(), 1) << "cached";
    EXPECT_EQ(getter->IsOtherWindow(), 1) << "cached";
    // The alias text itself is not kept. Once the hidden value is gone the same getter returns a
    // null pointer, which callers have to expect even when HasAlias answers 1.
    RemoveHiddenValue(record, url->GetID());
    EXPECT_EQ(getter->GetAlias(record), nullptr) << "no alias stored";
    EXPECT_EQ(getter->GetAlias(nullptr), nullptr);

    // A new getter sees the flags as they are now. The alias is stored again so that the last
    // check depends on the flag alone.
    HDBURLValueGetter* fresh = factory.CreateURLGetter(url);
    SetHiddenValue(record, url->GetID(), TextValue("Example"));
    EXPECT_EQ(fresh->HasAlias(), 0);
    EXPECT_EQ(fresh->IsOtherWindow(), 0);
    EXPECT_EQ(fresh->GetAlias(record), nullptr) << "the field has no alias";
}

TEST_F(DBValueGetterTest, NumberingValuesAreTheNumbersBehindTheText)
{
    HDBField* numbering = NewField("Numbering");
    record->SetValue(numbering->GetID(), TextValue("R-0042"));
    HDBNumberingValueGetter* getter = factory.CreateNumberingGetter(numbering);
    // Without the hidden number there is no value; the digits in "R-0042" are not parsed as a
    // substitute.
    EXPECT_EQ(Shown(GetNumberingValue(*getter, record)), "-");
    SetHiddenValue(record, numbering->GetID(), IntegerValue(42));
    // The number comes from the hidden value, while GetValue goes on returning the text with its
    // prefix and zeros.
    EXPECT_EQ(Shown(GetNumberingValue(*getter, record)), "1:42");
    EXPECT_EQ(Shown(getter->GetValue(record)), "3:R-0042");
    EXPECT_EQ(Shown(GetNumberingValue(*getter, nullptr)), "-");
}

// A lookup field "Due" of "Orders" reads the "Due" date of the customer
// whose "Code" equals the order's "Customer".
class DBLookupValueGetterTest : public DBValueGetterTest {
protected:
    void SetUp() override
    {
        // The base setup has to run first, since it creates the record that gets the customer key
        // and notes the id of its database.
        DBValueGetterTest::SetUp();
        customers = NewDatabase("Customers");
        related = InnerOf(customers);
        HSQLiteDatabase* relatedStore = stores.at(customers->GetID()).get();
        auto* relatedFields =
            dynamic_cast<HDBFields*>(GetChildObject(related, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
        code = AddField(relatedStore, relatedFields, "String");
        due = AddField(relatedStore, relatedFields, "Date");
        hidden = AddField(relatedStore, relatedFields, "Date");
        // The order counts: the tests later fetch "C1" as record 1 and "C2" as record 2. Inside
        // the loop the name customer means a record and hides the field member that is set below.
        for (const auto& [key, date] : {std::pair{"C1", Date(1950, 6, 1)}, std::pair{"C2", Date(2045, 1, 2)}}) {
            HDBRecord* customer = NewRecordInDatabase(related, 0);
            customer->SetValue(code->GetID(), TextValue(key));
            customer->SetValue(due->GetID(), date);
            customer->SetValue(hidden->GetID(), date);
        }
        customer = NewField("String");
        lookup = NewField("Relation");
        // "RFID" occurs twice with different meanings. On the lookup field it names the field to
        // read in the related record; on the relation object it names the key field to compare.
        lookup->SetProperty("RFID", Id(due));
        relation = store->CreateObject("Object");
        InterfaceOf<HPersist>(relation)->Attach();
        auto* target = dynamic_cast<HTarget*>(relation);
        // Together the three properties make the path: a record with customer "C2" leads to the
        // database in "RDID", there to the record whose code is "C2", and from it to the due date
        // 2045-01-02.
        target->SetProperty("RDID", HValue().SetInt(static_cast<int32_t>(customers->GetID())));
        target->SetProperty("FID", Id(customer));
        target->SetProperty("RFID", Id(code));
        // The relation is found under this name, which one of the tests removes again to get a
        // lookup without a relation.
        ASSERT_EQ(lookup->AddRelation("LookupRelation", relation, "LookupFields", RELATION_PEER), 1);
        SetDBLookupRelations(&relations);
    }
    static HDBField* AddField(HSQLiteDatabase* in, HDBFields* list, const char* type)
    {
        // The field is created in the store of the database whose list it joins, so the caller
        // must pass a store and a list that belong together.
        auto* field = dynamic_cast<HDBField*>(in->CreateObject(HDBField::kClassName));
        EXPECT_EQ(list->AddTail(field), 1);
        field->SetProperty("Type", type);
        return field;
    }

    TestRelations relations;
    HDBDatabase* customers = nullptr;
    HObject* related = nullptr;
    HDBField* code = nullptr;
    HDBField* due = nullptr;
    HDBField* hidden = nullptr;
    HDBField* customer = nullptr;
    HDBField* lookup = nullptr;
    HObject* relation = nullptr;
};

TEST_F(DBLookupValueGetterTest, ALookupReadsTheRelatedRecordsField)
{
    HDBFieldValueGetter* getter = factory.CreateFieldGetter(lookup);
    const struct {
        HValue key;
        std::string expected;
    } cases[] = {
        {TextValue("C1"), "5:da.1950.6.1"},
        {TextValue("C2"), "5:da.2045.1.2"},
        {TextValue("C3"), "-"},
        {HValue(), "-"},
    };
    for (const auto& c : cases) {
        record->SetValue(customer->GetID(), c.key);
        // The lookup field also holds a text of its own. It must never show, not even where the
        // key is empty or unknown and the lookup finds nothing.
        record->SetValue(lookup->GetID(), TextValue("copied earlier"));
        EXPECT_EQ(Shown(getter->GetValue(record)), c.expected) << Shown(c.key);
    }
    // The getter names the field that it really reads, in the related database, and not the lookup
    // field it was created for.
    EXPECT_EQ(getter->GetField(), due);

    // The related field is looked up again: another "RFID" is followed, and
    // a related field that is gone reads as no value.
    lookup->SetProperty("RFID", Id(hidden));
    record->SetValue(customer->GetID(), TextValue("C2"));
    EXPECT_EQ(Shown(getter->GetValue(record)), "5:da.2045.1.2");
    // No field has this id. The related record is still found, but there is nothing to read from
    // it, so both the value and the field come back as none.
    lookup->SetProperty("RFID", IntegerValue(999999));
    EXPECT_EQ(Shown(getter->GetValue(record)), "-");
    EXPECT_EQ(getter->GetField(), nullptr);
}

TEST_F(DBLookupValueGetterTest, EmptyOnlyWhereARecordIsResolved)
{
    HDBFieldValueGetter* getter = factory.CreateFieldGetter(lookup);
    HDBFieldValueGetter* own = factory.CreateFieldGetter(customer);
    // Record 1 is customer "C1", so its lookup now resolves to a record that lacks the value.
    FindRecordByNumber(related, 1)->RemoveValue(due->GetID());
    // "C1" and "C3" both read as no value, but they differ here: the first has a related record
    // without a date and is empty, the second has no record that could be empty. A condition on
    // emptiness therefore does not catch records whose lookup leads nowhere.
    const struct {
        HValue key;
        bool lookupEmpty;
        bool keyEmpty;
    } cases[] = {
        {TextValue("C1"), true, false},   // the related record has no due date
        {TextValue("C2"), false, false},
        {TextValue("C3"), false, false},  // no related record
        {HValue(), false, true},
        {TextValue(""), false, true},
    };
    for (const auto& c : cases) {
        record->SetValue(customer->GetID(), c.key);
        EXPECT_EQ(IsValueEmpty(*getter, record), c.lookupEmpty) << Shown(c.key);
        // For the ordinary field the record at hand is the one resolved, so a missing key and an
        // empty text both count as empty.
        EXPECT_EQ(IsValueEmpty(*own, record), c.keyEmpty) << Shown(c.key);
    }
    // Without a record nothing is resolved, so the answer is false although reading gives no
    // value.
    EXPECT_FALSE(IsValueEmpty(*own, nullptr));
    relations.available = false;
    record->SetValue(customer->GetID(), TextValue("C1"));
    EXPECT_FALSE(IsValueEmpty(*factory.CreateFieldGetter(lookup), record)) << "an unusable relation resolves none";
}

TEST_F(DBLookupValueGetterTest, ALookupThatCannotBeUsedReadsAsNoValue)
{
    record->SetValue(customer->GetID(), TextValue("C1"));
    record->SetValue(lookup->GetID(), TextValue("copied earlier"));
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"the relation is not available to the viewer", [&] { relations.available = false; }},
        {"no relation service is bound", [&] { SetDBLookupRelations(nullptr); }},
        {"the field has no relation", [&] { lookup->RemoveRelation("LookupRelation"); }},
    };
    for (const auto& c : cases) {
        c.make();
        relations.finds = 0;
        // Created after the change, so the table describes getters that meet the unusable lookup
        // from the start.
        HDBFieldValueGetter* getter = factory.CreateFieldGetter(lookup);
        EXPECT_EQ(Shown(getter->GetValue(record)), "-") << c.name;
        // An ordinary getter returns the record it was given; here even that is null, so callers
        // must not use the result unchecked.
        EXPECT_EQ(getter->GetRecord(record), nullptr) << c.name;
        EXPECT_EQ(getter->GetField(), nullptr) << c.name;
        EXPECT_EQ(Shown(getter->GetPlainText(record)), "-") << c.name;
        // Whether the relation can be used is settled before the search, so no related record is
        // ever looked for.
        EXPECT_EQ(relations.finds, 0) << c.name;
    }
}

TEST_F(DBLookupValueGetterTest, ARelatedDatabaseRemovedFromTheCatalogueReadsAsNoValue)
{
    HDBFieldValueGetter* getter = factory.CreateFieldGetter(lookup);
    record->SetValue(customer->GetID(), TextValue("C1"));
    // The getter has to work once before the change. What follows then shows that it does not hold
    // on to the related field it has already found.
    ASSERT_EQ(Shown(getter->GetValue(record)), "5:da.1950.6.1");
    // No database has this id, which stands in for one that has left the catalogue.
    relation->SetProperty("RDID", IntegerValue(999999));
    relations.available = true;
    EXPECT_EQ(getter->GetField(), nullptr);
    EXPECT_EQ(Shown(getter->GetValue(record)), "-");
}

TEST_F(DBLookupValueGetterTest, ALookupOfACurTimeCalcFieldComputesItInTheRelatedRecord)
{
    HSQLiteDatabase* relatedStore = stores.at(customers->GetID()).get();
    auto* relatedFields = dynamic_cast<HDBFields*>(related->GetObject("Fields"));
    // Both the operand and the computed field belong to the related database; the record with the
    // lookup has neither, so computing in the wrong record would give no value.
    HDBField* since = AddField(relatedStore, relatedFields, "DateTime");
    HDBField* hours = CountHoursSince(AddField(relatedStore, relatedFields, "CurTimeCalc"), since);
    // Customer "C2" is record 2. From 7:30 to the request time of 9:00 are 5400 seconds, cut to
    // 3600.
    FindRecordByNumber(related, 2)->SetValue(since->GetID(), Moment(2024, 2, 29, 7, 30));
    system.requestTime = LocalStamp(2024, 2, 29, 9, 0);
    lookup->SetProperty("RFID", Id(hours));
    record->SetValue(customer->GetID(), TextValue("C2"));

    EXPECT_EQ(Shown(factory.CreateFieldGetter(lookup)->GetValue(record)), "1:3600");
    HValue out;
    // Called with the id of the lookup field, the function judges the field behind it: that is a
    // CurTimeCalc field, so the answer is 1.
    EXPECT_EQ(GetCurTimeCalcValue(did, record->GetProperty("RNumber")->GetInt(), lookup->GetID(), out), 1);
    EXPECT_EQ(Shown(out), "1:3600");
    // The same lookup now leads to a date field, which is not computed, and the answer turns to 0.
    lookup->SetProperty("RFID", Id(due));
    EXPECT_EQ(GetCurTimeCalcValue(did, record->GetProperty("RNumber")->GetInt(), lookup->GetID(), out), 0);
}

TEST_F(DBValueGetterTest, ApplicationValuesAreTheNamesTheApplicationsAnswer)
{
    HDBField* card = NewField("AppAddress");
    HDBField* file = NewField("AppFile");
    HDBField* other = NewField("Number");
    // The getters exist before any hook is bound and work once the hooks are there, so the hooks
    // are looked up at each read.
    HDBApplicationValueGetter* cardGetter = factory.CreateApplicationGetter(card);
    HDBApplicationValueGetter* fileGetter = factory.CreateApplicationGetter(file);
    HDBApplicationValueGetter* otherGetter = factory.CreateApplicationGetter(other);
    record->SetValue(card->GetID(), IntegerValue(7));
    record->SetValue(file->GetID(), IntegerValue(8));
    record->SetValue(other->GetID(), IntegerValue(7));
    // Without a hook the stored id is not shown in place of the name.
    EXPECT_EQ(Shown(cardGetter->GetValue(record)), "-") << "unbound";
    EXPECT_EQ(Shown(fileGetter->GetValue(record)), "-") << "unbound";

    HDBApplicationValueHooks& hooks = GetDBApplicationValueHooks();
    // Both hooks write a name even when they refuse. The getter must therefore go by the return
    // value: for id 9 the text "card 9" is filled in, but the answer is no value.
    hooks.companyCardName = [](uint32_t id, HValue& name) {
        name.SetString(("card " + std::to_string(id)).c_str());
        return id == 7;
    };
    hooks.cabinetFileTitle = [](uint32_t id, HValue& title) {
        title.SetString(("file " + std::to_string(id)).c_str());
        return id == 8;
    };
    EXPECT_EQ(Shown(cardGetter->GetValue(record)), "3:card 7");
    EXPECT_EQ(Shown(fileGetter->GetValue(record)), "3:file 8");
    // This Number field holds 7, an id the address book would accept, so it is the field type that
    // decides whether a hook is asked.
    EXPECT_EQ(Shown(otherGetter->GetValue(record)), "-") << "another type";
    record->SetValue(card->GetID(), IntegerValue(9));
    EXPECT_EQ(Shown(cardGetter->GetValue(record)), "-") << "refused by the address book";
    // An empty value is passed on as id 0, and the hook is left to refuse it.
    record->SetValue(file->GetID(), HValue());
    EXPECT_EQ(Shown(fileGetter->GetValue(record)), "-") << "refused by the cabinet (id 0)";
    EXPECT_EQ(Shown(fileGetter->GetValue(nullptr)), "-");
}

TEST_F(DBValueGetterTest, RecordInformation)
{
    record->SetProperty("CTime", Stamp(-2000000000));
    record->SetProperty("MTime", Stamp(2100000000));
    record->SetProperty("Creater", IntegerValue(11));
    record->SetProperty("Modifier", IntegerValue(12));
    // Zero is a real time stamp and not a missing one: it must show as "4:ts.0", while removing
    // the property further down gives no value.
    record->SetProperty("LatestCommentTime", Stamp(0));
    const std::string number = "1:" + std::to_string(record->GetProperty("RNumber")->GetInt());
    // Names are matched without regard to case, and both spellings "Creater" and "CREATOR" lead to
    // code 3. Code 6 goes by the name "LRCTime" but reads the property "LatestCommentTime", whose
    // own name has no code.
    const struct {
        const char* name;
        int32_t code;
        std::string expected;
    } cases[] = {
        {"RNumber", 1, number},         {"rnumber", 1, number},          {"CTime", 2, "4:ts.-2000000000"},
        {"Creater", 3, "1:11"},         {"CREATOR", 3, "1:11"},          {"MTime", 4, "4:ts.2100000000"},
        {"Modifier", 5, "1:12"},        {"LRCTime", 6, "4:ts.0"},        {"RComment", 0, "-"},
        {"LatestCommentTime", 0, "-"},  {"", 0, "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDBRecordInfo().GetCode(c.name), c.code) << c.name;
        // A name without a code gives 0. The factory still returns a getter for it, which reads as
        // no value, so callers need no null check here.
        HDBRecordInfoGetter* getter = factory.CreateRecordInfoGetter(GetDBRecordInfo().GetCode(c.name));
        EXPECT_EQ(Shown(getter->GetValue(record)), c.expected) << c.name;
        EXPECT_EQ(Shown(getter->GetPlainText(record)), "-") << c.name;
        EXPECT_EQ(Shown(getter->GetValue(nullptr)), "-") << c.name;
    }
    EXPECT_EQ(GetDBRecordInfo().GetCode(nullptr), 0);
    // Codes outside 1 to 6 are treated like 0, on either side of the range.
    EXPECT_EQ(Shown(factory.CreateRecordInfoGetter(7)->GetValue(record)), "-");
    EXPECT_EQ(Shown(factory.CreateRecordInfoGetter(-1)->GetValue(record)), "-");
    record->RemoveProperty("LatestCommentTime");
    EXPECT_EQ(Shown(factory.CreateRecordInfoGetter(6)->GetValue(record)), "-") << "no comment yet";
}

TEST_F(DBValueGetterTest, ReadRightsOfAFieldAreTheConditionBuildersConcern)
{
    // Conditions on fields the viewer may not read are never built; the
    // getter itself reads the value for whoever asks.
    HDBField* secret = NewField("String");
    Grant(secret, 0);
    GetDBShellHooks().isCommandLine = nullptr;
    As(second);
    // Makes sure that the viewer really lacks the right; otherwise the read below would show
    // nothing. Whoever uses a getter for output has to check the right first.
    ASSERT_EQ(secret->IsReadable(), 0);
    record->SetValue(secret->GetID(), TextValue("salary"));
    EXPECT_EQ(Shown(factory.CreateFieldGetter(secret)->GetValue(record)), "3:salary");
}

TEST_F(DBValueGetterTest, TheFactoryReleasesOnlyItsOwnGetters)
{
    HDBField* field = NewField("String");
    record->SetValue(field->GetID(), TextValue("kept"));
    HDBValueGetterFactory other;
    HDBFieldValueGetter* mine = factory.CreateFieldGetter(field);
    HDBFieldValueGetter* theirs = other.CreateFieldGetter(field);
    // A factory recognises its getters by pointer. A foreign one is refused with 0 and stays
    // usable, as the read after it shows.
    EXPECT_EQ(factory.Release(theirs), 0);
    EXPECT_EQ(Shown(theirs->GetValue(record)), "3:kept") << "not freed";
    EXPECT_EQ(factory.Release(nullptr), 0);
    EXPECT_EQ(factory.Release(mine), 1);
    // The factory drops its record of a getter when it frees it, so a second release is answered
    // with 0 instead of freeing it twice. The pointer may not be used for reading any more.
    EXPECT_EQ(factory.Release(mine), 0) << "forgotten";
    EXPECT_EQ(other.Release(theirs), 1);
    // Repeated calls must give the same shared factory, or a getter made through one call could
    // not be released through the next.
    EXPECT_EQ(&GetDBValueGetterFactory(), &GetDBValueGetterFactory());
}
