// The notification mail writer on real database stores: the text of one
// field value by its type (a golden table written from the mail format:
// time spans, time calculations of every result kind, the current-time
// calculation, address-book companies and cabinet files with their read
// right, lookups into a related database), and the access URL text with
// and without the installation's external address.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "db/DBCalcTestSupport.h"
#include "db/DBDateTestSupport.h"
#include "db/DBValueTestSupport.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/notifymail/HDBNotificationMailWriter.h"
#include "QVObject/db/records/DBRecordLinks.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "QVObject/db/viewers/DBFileValueOutput.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

// Checks the texts a notification mail shows for field values and for its access links, using real
// database stores with stubbed address book, cabinet and link maker. The fixture binds the stubs,
// logs in the owner and makes one record; a test then adds fields, puts a value into that record
// and asks a generator for the text. Link tests instead set the external address and the stub's
// switch, then ask a mail writer for its URL text. The stubs are static and are bound through
// process-wide hooks, so the teardown has to undo them before the next test.
class MailWriterServer : public HGeneralServer {
public:
    // This is the script name that the expected links carry after the host.
    const char* GetScriptFileName() override { return "qv.cgi"; }
};

// These objects are static because the finders below are plain functions and cannot reach the
// fixture. SetUp fills them again for each test.
FieldSettings s_company;
FieldSettings s_file;
FieldSettings s_untitledFile;

// Company 5 and files 6 and 7 exist; 8 of each exists but may not be read.
HObject* FindCompanyForMail(uint32_t id, uint32_t& book, bool& readable)
{
    // An unknown ID such as 99 also gets a book and readable = true, so the caller has to look at
    // the null result as well as at the flag. ID 8 is the opposite case: an object is returned,
    // but readable is false and the mail must show nothing.
    book = 3;
    readable = id != 8;
    return id == 5 || id == 8 ? &s_company : nullptr;
}

HObject* FindFileForMail(uint32_t id, uint32_t& folder, bool& readable)
{
    folder = 4;
    readable = id != 8;
    // File 7 has an empty subject, which makes the mail fall back to the file name.
    return id == 6 || id == 8 ? &s_file : id == 7 ? &s_untitledFile : nullptr;
}

// Makes MailWriterLink answer the ordinary link with an empty text. It is set anew for each URL
// case and cleared in TearDown, since it outlives the fixture.
bool s_ordinaryLinkEmpty = false;

// The two hosts differ, so the expected text tells which kind of link was asked for. A user ID
// other than 0 is appended: query "qv.cgi?p=dbRC" with user 7 ends in "&u=7".
std::string MailWriterLink(const std::string& query, bool external, uint32_t userID)
{
    // The switch affects ordinary links alone; an external link is still made.
    if (!external && s_ordinaryLinkEmpty)
        return "";
    return std::string(external ? "https://outside.example/" : "https://gw.example/") + query +
           (userID ? "&u=" + std::to_string(userID) : "");
}

class HDBNotificationMailWriterTest : public DBCalcTest {
protected:
    void SetUp() override
    {
        DBCalcTest::SetUp();
        // The server is a member of the fixture, so TearDown has to take it out again before the
        // fixture is destroyed.
        SetServer(&server);
        BindLookupRelations();
        // The owner is logged in before the record is made and stays the user whose read rights
        // apply.
        As(owner);
        // Both names are filled and differ, so the expected text proves that the mail takes
        // LongName.
        s_company.Set("LongName", "株式会社エー 本社").Set("Name", "エー");
        s_file.Set("Subject", "見積書").Set("FileName", "quote.pdf");
        s_untitledFile.Set("Subject", "").Set("FileName", "plan.pdf");
        GetDBViewerHooks().findCompany = &FindCompanyForMail;
        GetDBViewerHooks().findCabinetFile = &FindFileForMail;
        config = AddRootChild(main, "Config");
        mailConfig = dynamic_cast<HTarget*>(GetChildObject(config, "MailConfig", IFACE_TARGET, "Object"));
        record = NewRecordInDatabase(inner, 0);
    }
    void TearDown() override
    {
        // Assigning a fresh hook set drops both finders at once.
        GetDBViewerHooks() = HDBViewerHooks();
        SetDBLookupRelations(nullptr);
        SetDBMailLinkMaker(nullptr);
        s_ordinaryLinkEmpty = false;
        // The server goes only after the hooks and the link maker, and before the base class takes
        // down the stores.
        SetServer(nullptr);
        DBCalcTest::TearDown();
    }
    // All four keys are written, with 0 for a unit that is not shown. A field passed through here
    // thus has its units switched off explicitly, which differs from a field where the keys are
    // missing.
    static void Units(HDBField* field, bool day, bool hour, bool minute, bool second)
    {
        field->SetProperty("UnitDay", day ? 1 : 0);
        field->SetProperty("UnitHour", hour ? 1 : 0);
        field->SetProperty("UnitMinute", minute ? 1 : 0);
        field->SetProperty("UnitSecond", second ? 1 : 0);
    }
    // Stores a two-operand calculation on the field. An operand is either a field's ID or the text
    // "current" for the request's moment; the types of the operands decide what kind of result the
    // field has.
    static void Operation(HDBField* field, const HValue& operand1, const char* op, const HValue& operand2)
    {
        HDBTimeCalculator* settings = GetOrCreateTimeCalculator(field);
        settings->SetProperty("CalcType", "Operation");
        settings->SetProperty("Operand1", operand1);
        settings->SetProperty("Operator", op);
        settings->SetProperty("Operand2", operand2);
    }
    static HValue Text(const char* text) { return HValue().SetString(text); }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }

    // The record's value of the field as the mail shows it.
    std::string MailText(HDBField* field, const HValue& value)
    {
        // An empty value clears what an earlier case left in the field, since all cases of a test
        // share one record.
        record->SetValue(field->GetID(), value);
        // A new generator for each text, so nothing it holds from an earlier value can carry over.
        HDBMailRecordValueGenerator generator(inner);
        return generator.GetValueText(record, field);
    }

    MailWriterServer server;
    HTarget* config = nullptr;
    HTarget* mailConfig = nullptr;
    HDBRecord* record = nullptr;
};

TEST_F(HDBNotificationMailWriterTest, ValueTextsByFieldType)
{
    // Of these four fields, date and moment get values and time and span stay empty. The cases
    // below write to other fields, so the operands keep their values throughout the table.
    HDBField* date = NewField("Date");
    HDBField* time = NewField("Time");
    HDBField* moment = NewField("DateTime");
    HDBField* span = NewField("TimeSpan");
    record->SetValue(date->GetID(), Date(2024, 3, 5));
    record->SetValue(moment->GetID(), Moment(2024, 3, 5, 9, 30));

    // The same 93784 seconds are shown in two ways. They are 1 day, 2 hours, 3 minutes and 4
    // seconds; without the day unit, the day moves into the hours, 24 + 2 = 26, and the text is
    // "26:03".
    HDBField* hoursMinutes = NewField("TimeSpan");
    Units(hoursMinutes, false, true, true, false);
    HDBField* allUnits = NewField("TimeSpan");
    Units(allUnits, true, true, true, true);
    // With every unit switched off there is nothing to print, so even a filled span gives an empty
    // text.
    HDBField* noUnit = NewField("TimeSpan");
    Units(noUnit, false, false, false, false);

    // One TimeCalc field per result kind; the kinds are checked below so
    // that a wrong kind shows as such and not as a wrong text.
    HDBField* dateCalc = NewField("TimeCalc");
    Operation(dateCalc, Id(date), "Plus", Id(span));
    HDBField* timeCalc = NewField("TimeCalc");
    // Adds the seconds to the text: "9:05:07" and not "9:05".
    timeCalc->SetProperty("Second", 1);
    Operation(timeCalc, Id(time), "Plus", Id(span));
    HDBField* momentCalc = NewField("TimeCalc");
    Operation(momentCalc, Id(moment), "Plus", Id(span));
    HDBField* spanCalc = NewField("TimeCalc");
    Units(spanCalc, false, true, true, false);
    // A moment minus a moment is a time span, so the units set on the calculation field itself
    // shape the text.
    Operation(spanCalc, Id(moment), "Minus", Id(moment));
    // No operation is stored here, so the field has no result kind to format by and its value 5
    // gives an empty text.
    HDBField* unsetCalc = NewField("TimeCalc");
    ASSERT_EQ(GetTimeCalcResultType(inner, dateCalc), kDateKind);
    ASSERT_EQ(GetTimeCalcResultType(inner, timeCalc), kTimeKind);
    ASSERT_EQ(GetTimeCalcResultType(inner, momentCalc), kDateTimeKind);
    ASSERT_EQ(GetTimeCalcResultType(inner, spanCalc), kTimeSpanKind);

    // Distances from the request's moment, 2024-05-15 10:00 local.
    system.requestTime = LocalStamp(2024, 5, 15, 10, 0);
    // Counts from a date, which makes the result a span of years and months. From 2024-03-05 to
    // 2024-05-15 is 2 full months, shown as "0,2".
    HDBField* age = NewField("CurTimeCalc");
    age->SetProperty("UnitYear", 1);
    age->SetProperty("UnitMonth", 1);
    Operation(age, Text("current"), "Minus", Id(date));
    ASSERT_EQ(GetTimeCalcResultType(inner, age), kDateSpanKind);
    // Counts from a date-time, which makes the result a time span in days and hours. From
    // 2024-03-05 9:30 to 2024-05-15 10:00 is 71 days and 30 minutes; the minutes have no unit, so
    // "71:00" means 71 days and 0 hours.
    HDBField* waited = NewField("CurTimeCalc");
    Units(waited, true, true, false, false);
    Operation(waited, Text("current"), "Minus", Id(moment));
    ASSERT_EQ(GetTimeCalcResultType(inner, waited), kTimeSpanKind);
    HDBField* broken = NewField("CurTimeCalc");

    HDBField* company = NewField("AppAddress");
    HDBField* file = NewField("AppFile");
    HDBField* amount = NewField("Number");
    amount->SetProperty("Unit", "円");

    // The value is what the record stores for the field. A stored value wins over the calculation:
    // the date case shows March 6 although its operand is March 5, and the age field shows "3,4"
    // for a saved 30400 but counts from today when empty. -90 seconds comes out as "-00:02", so a
    // negative span's odd seconds are not simply cut off. 5400 seconds are 1 hour and 30 minutes.
    const struct {
        const char* what;
        HDBField* field;
        HValue value;
        const char* expected;
    } cases[] = {
        {"span in hours and minutes", hoursMinutes, Int(93784), "26:03"},
        {"span in every unit", allUnits, Int(93784), "1:02:03:04"},
        {"a negative span", hoursMinutes, Int(-90), "-00:02"},
        {"a span without a unit to show", noUnit, Int(93784), ""},
        {"an empty span", hoursMinutes, HValue(), ""},
        {"calculated date", dateCalc, Date(2024, 3, 6), "2024/3/6"},
        {"calculated time with seconds", timeCalc, Time(9, 5, 7), "9:05:07"},
        {"calculated date-time", momentCalc, Moment(2024, 3, 6, 9, 30), "2024/3/6 9:30"},
        {"calculated span", spanCalc, Int(5400), "01:30"},
        {"calculation without a value", spanCalc, HValue(), "設定を確認してください"},
        {"calculation without settings", unsetCalc, Int(5), ""},
        {"age from today in years and months", age, HValue(), "0,2"},
        {"a saved current-time value", age, Int(30400), "3,4"},
        {"hours waited, computed now", waited, HValue(), "71:00"},
        {"current-time calculation without settings", broken, HValue(), "設定を確認してください"},
        {"company by id", company, Int(5), "株式会社エー 本社"},
        {"company kept as a name", company, Text("旧社名"), "旧社名"},
        {"company the user may not read", company, Int(8), ""},
        {"no such company", company, Int(99), ""},
        {"empty company", company, HValue(), ""},
        {"file by id", file, Int(6), "見積書"},
        {"file without a subject", file, Int(7), "plan.pdf"},
        {"file the user may not read", file, Int(8), ""},
        {"file kept as a name", file, Text("old.doc"), "old.doc"},
        {"number with its unit", amount, HValue().SetReal(1500), "1500円"},
    };
    // Going through MailText stores the value first, so the text is read back from the record and
    // not from the table.
    for (const auto& c : cases)
        EXPECT_EQ(MailText(c.field, c.value), c.expected) << c.what;
}

TEST_F(HDBNotificationMailWriterTest, ValueTextsWithoutARecord)
{
    // A condition's comparison value has no record: nothing to look up and
    // no moment to count from.
    HDBField* lookup = NewField("Relation");
    HDBField* current = NewField("CurTimeCalc");
    HDBField* company = NewField("AppAddress");
    HDBField* counter = NewField("CountButton");
    // GetValueTextOf gets the value directly. A company still resolves, because its ID is all the
    // finder needs, while a lookup has no key and a current-time calculation has no operand to
    // read.
    HDBMailRecordValueGenerator generator(inner);
    EXPECT_EQ(generator.GetValueTextOf(Text("x"), lookup), "");
    EXPECT_EQ(generator.GetValueTextOf(Int(5), current), "");
    EXPECT_EQ(generator.GetValueTextOf(Int(5), company), "株式会社エー 本社");
    // An empty counter counts as zero people and does not give an empty text.
    EXPECT_EQ(generator.GetValueTextOf(HValue(), counter), "0名");
    EXPECT_EQ(generator.GetValueTextOf(Int(12), counter), "12名");
}

TEST_F(HDBNotificationMailWriterTest, LookupShowsTheRelatedRecordsValueInItsOwnType)
{
    // A second database with its own store and fields. Its fields have to be created in that
    // store, which is why they are built by hand below.
    HDBDatabase* customers = NewDatabase("Customers");
    HObject* customerInner = InnerOf(customers);
    HSQLiteDatabase* customerStore = stores.at(customers->GetID()).get();
    auto* customerFields =
        dynamic_cast<HDBFields*>(GetChildObject(customerInner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
    // The field joins the collection before its type is set and before its ID is used.
    auto addCustomerField = [&](const char* type) {
        auto* field = dynamic_cast<HDBField*>(customerStore->CreateObject(HDBField::kClassName));
        EXPECT_EQ(customerFields->AddTail(field), 1);
        field->SetProperty("Type", type);
        return field;
    };
    HDBField* code = addCustomerField("String");
    HDBField* credit = addCustomerField("Number");
    // The unit exists on the related field alone. The lookup field has none, so "20000円" proves
    // that the text is formed with the related field's settings.
    credit->SetProperty("Unit", "円");
    HDBField* since = addCustomerField("Date");
    HDBRecord* customer = NewRecordInDatabase(customerInner, 0);
    customer->SetValue(code->GetID(), Text("C1"));
    customer->SetValue(credit->GetID(), HValue().SetReal(20000));
    customer->SetValue(since->GetID(), Date(2020, 4, 1));

    // The key lives in the mail's own database. Its text is matched against the customers' code
    // field: "C1" finds the one customer, "C9" finds none.
    HDBField* key = NewField("String");
    HDBRelationSettings settings;
    settings.name = "Customer";
    settings.fid = key->GetID();
    settings.relatedDID = customers->GetID();
    settings.relatedFID = code->GetID();
    const uint32_t relationID = AddFieldRelation(did, settings);
    // Makes a lookup field in two steps: RFID names the customers' field to show, and the link to
    // the stored relation tells how to reach the record. The relation's LookupFields list is
    // fetched before the field is linked into it.
    auto lookupOf = [&](HDBField* shown) {
        HDBField* field = NewField("Relation");
        field->SetProperty("RFID", static_cast<int32_t>(shown->GetID()));
        HObject* stored = FindFieldRelation(inner, relationID);
        GetRelationObject(stored, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
        EXPECT_EQ(field->AddRelation("LookupRelation", stored, "LookupFields", RELATION_LIST_LINK), 1);
        return field;
    };
    HDBField* creditLookup = lookupOf(credit);
    HDBField* sinceLookup = lookupOf(since);
    // Has neither a shown field nor a relation, so even a key that matches gives an empty text.
    HDBField* unlinked = NewField("Relation");

    const struct {
        const char* what;
        const char* key;
        HDBField* field;
        const char* expected;
    } cases[] = {
        {"a number with the related field's unit", "C1", creditLookup, "20000円"},
        {"a date in the date form", "C1", sinceLookup, "2020/4/1"},
        {"no related record", "C9", creditLookup, ""},
        {"no key", nullptr, creditLookup, ""},
        {"a lookup without a relation", "C1", unlinked, ""},
    };
    for (const auto& c : cases) {
        // A null key in the table empties the key field, which clears the "C1" or "C9" of the case
        // before.
        record->SetValue(key->GetID(), c.key ? Text(c.key) : HValue());
        HDBMailRecordValueGenerator generator(inner);
        EXPECT_EQ(generator.GetValueText(record, c.field), c.expected) << c.what;
    }
}

TEST_F(HDBNotificationMailWriterTest, AccessURLTextWithAndWithoutTheExternalAddress)
{
    SetDBMailLinkMaker(&MailWriterLink);
    // The writer needs a condition; nothing is set on this one, so the text depends on the kind,
    // the numbers and the addresses.
    HDBNotificationCondition* condition = GetOrCreateNotificationConditions(inner)->NewCondition();
    const std::string id = std::to_string(did);
    const std::string recordLink = "https://gw.example/qv.cgi?page=DBRecord&did=" + id + "&rid=12";
    const std::string externalRecord = "https://outside.example/qv.cgi?page=DBRecord&did=" + id + "&rid=12";
    const std::string externalView = "https://outside.example/qv.cgi?page=DBView&did=" + id;
    // A single link stands bare, without a label or line end; labels and CRLF appear when there
    // are both an ordinary and an external link. The "index.html" of the second case shows up
    // nowhere, because the link maker builds the address and the setting decides whether an
    // external link is wanted. With a link user, the external link is left out although an
    // external address is set.
    const struct {
        const char* what;
        int32_t kind;
        const char* remote;
        uint32_t linkUser;
        bool ordinaryEmpty;
        std::string expected;
    } cases[] = {
        {"no external address", HDBMailWriter::kAdded, "", 0, false, recordLink},
        {"both links, labelled", HDBMailWriter::kAdded, "https://outside.example/index.html", 0, false,
         "アクセスURL\r\n" + recordLink + "\r\nアクセスURL（外部）\r\n" + externalRecord + "\r\n"},
        {"a view link for a database-wide event", HDBMailWriter::kBulkDeleted, "https://outside.example/", 0, false,
         "アクセスURL\r\nhttps://gw.example/qv.cgi?page=DBView&did=" + id + "\r\nアクセスURL（外部）\r\n" + externalView +
             "\r\n"},
        {"no ordinary link: the external one alone", HDBMailWriter::kEdited, "https://outside.example/", 0, true,
         externalRecord},
        {"a personal link stands alone", HDBMailWriter::kCommentAdded, "https://outside.example/", 7, false,
         "https://gw.example/qv.cgi?p=dbRC&did=" + id + "&rid=12&u=7"},
        {"no link at all", HDBMailWriter::kAdded, "", 0, true, ""},
    };
    for (const auto& c : cases) {
        // Written for each case, also when empty, so the address of the case before does not
        // remain.
        mailConfig->SetProperty("RemoteURL", c.remote);
        s_ordinaryLinkEmpty = c.ordinaryEmpty;
        HDBNotificationMailWriter writer(c.kind, *condition);
        writer.SetDatabaseID(did);
        // The number is set for database-wide events too, yet the expected view links carry no
        // "rid".
        writer.SetRecordNumber(12);
        writer.SetLinkUserID(c.linkUser);
        EXPECT_EQ(writer.FormatURLText(), c.expected) << c.what;
    }
}

} // namespace
