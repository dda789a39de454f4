// Lookup fields read through a field relation, checked against a model
// over random edits of both databases: the lookup shows the related
// record's value after it changes, is deleted and comes back, and never a
// related record the viewer may not read (a user who reads every record,
// one who reads only the records they created, one who reads none). With
// and without a value index on the related key field. Also the relation
// objects' availability and the relation operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ThrownCode.h"
#include "ValueMakers.h"
#include "db/DBTestSupport.h"
#include "db/OperationLogLines.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "QVObject/db/logs/HDBReLookupLogWriter.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "TXTools/process/HException.h"
#include "script/ScriptNames.h"
#include "objects/model/HMap.h"

namespace {

class DBRelatedRecordsTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        BindLookupRelations();
        As(owner);
        orders = NewDatabase("Orders");
        customers = NewDatabase("Customers");
        code = AddField(customers, "Code", "String");
        name = AddField(customers, "Name", "String");
        customerCode = AddField(orders, "CustomerCode", "String");
        // Customers: the owner reads all, a creator reads their own.
        HDBAccess* access = Grant(Inner(customers), 0);
        access->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
        Entry(access, owner, HDBBaseAccess::kAll);
        Entry(access, member, HDBBaseAccess::kAll & ~HDBBaseAccess::kRead);
        // Only the owner administers either database, which would let
        // them read every record.
        for (HDBDatabase* database : {orders, customers})
            Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    }
    void TearDown() override
    {
        SetDBLookupRelations(nullptr);
        DBTest::TearDown();
    }

    HObject* Inner(HDBDatabase* database) { return InnerOf(database); }
    uint32_t AddField(HDBDatabase* database, const char* fieldName, const char* type)
    {
        HSQLiteDatabase* store = stores.at(database->GetID()).get();
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(Inner(database), "Fields", IFACE_COLLECTION, "DBFields"));
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", fieldName);
        field->SetProperty("Type", type);
        return field->GetID();
    }
    HDBField* Field(HDBDatabase* database, uint32_t fid)
    {
        return dynamic_cast<HDBField*>(InterfaceOf<HCollection>(Inner(database)->GetObject("Fields"))->GetByID(fid));
    }
    // The relation Orders.CustomerCode -> Customers.Code and a lookup field
    // of Orders showing Customers.Name.
    uint32_t Relate()
    {
        HDBRelationSettings settings;
        settings.name = "Customer";
        settings.fid = customerCode;
        settings.relatedDID = customers->GetID();
        settings.relatedFID = code;
        const uint32_t relation = AddFieldRelation(orders->GetID(), settings);
        lookup = AddField(orders, "CustomerName", "Relation");
        HDBField* field = Field(orders, lookup);
        field->SetProperty("RFID", HValue().SetInt(static_cast<int32_t>(name)));
        HObject* stored = FindFieldRelation(Inner(orders), relation);
        GetRelationObject(stored, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
        EXPECT_EQ(field->AddRelation("LookupRelation", stored, "LookupFields", RELATION_LIST_LINK), 1);
        return relation;
    }
    HDBRecord* NewCustomer(HObject* creator, const char* key, const char* shown)
    {
        HDBRecord* record = NewRecordInDatabase(Inner(customers), 0);
        record->SetProperty("UID", static_cast<int>(creator->GetID()));
        SetCustomer(record, key, shown, true);
        return record;
    }
    void SetCustomer(HDBRecord* record, const char* key, const char* shown, bool added = false)
    {
        HDBField* keyField = Field(customers, code);
        const HValue old = *record->GetValue(code);
        record->SetValue(code, TextValue(key));
        if (keyField->GetObject("Index")) {
            if (added)
                keyField->AddIndexEntry(record);
            else
                keyField->UpdateIndexEntry(record, old);
        }
        record->SetValue(name, TextValue(shown));
    }
    void DeleteCustomer(HDBRecord* record)
    {
        HDBField* keyField = Field(customers, code);
        if (keyField->GetObject("Index"))
            keyField->RemoveIndexEntry(record);
        EXPECT_EQ(InterfaceOf<HMap>(Inner(customers)->GetObject("Records"))
                      ->Remove(*record->GetProperty("RNumber"), record->GetID()),
                  1);
    }
    HDBRecord* NewOrder(const char* key)
    {
        HDBRecord* record = NewRecordInDatabase(Inner(orders), 0);
        record->SetValue(customerCode, TextValue(key));
        return record;
    }
    std::string Shown(HObject* order)
    {
        HDBFieldValueGetter getter(Field(orders, lookup));
        const HValue& value = getter.GetValue(order);
        return value.GetString() ? value.GetString() : "";
    }

    HDBDatabase* orders = nullptr;
    HDBDatabase* customers = nullptr;
    uint32_t code = 0;
    uint32_t name = 0;
    uint32_t customerCode = 0;
    uint32_t lookup = 0;
};

// The model: each customer's creator, key and name, in record order.
struct ModelCustomer {
    HDBRecord* record;
    uint32_t creator;
    std::string key;
    std::string name;
};

class DBLookupModelTest : public DBRelatedRecordsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DBLookupModelTest, ALookupShowsWhatAModelOfBothDatabasesSaysForEachViewer)
{
    Relate();
    if (!GetParam()) {
        Field(customers, code)->RemoveObject("Index");
        Field(customers, code)->RemoveProperty("ValidIndex");
    }
    ASSERT_EQ(Field(customers, code)->GetObject("Index") != nullptr, GetParam());
    std::vector<ModelCustomer> model;
    std::vector<std::pair<HDBRecord*, std::string>> orderKeys;
    const char* keys[] = {"A", "B", "C", "D", ""};
    std::mt19937 random(GetParam() ? 45 : 54);
    const auto pick = [&](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
    HTarget* creators[] = {owner, member};
    int serial = 0;
    // The names the viewer may be shown: of the customers with the key that
    // the viewer may read, in record order. Without an index the first of
    // them is shown; an index may order records of one key otherwise.
    const auto readable = [&](HObject* viewer, const std::string& key) {
        std::vector<std::string> names;
        for (const ModelCustomer& c : model) {
            if (viewer != second && c.key == key && (viewer == owner || c.creator == viewer->GetID()))
                names.push_back(c.name);
        }
        return names;
    };
    const auto check = [&](const std::string& shown, const std::vector<std::string>& names) {
        if (names.empty())
            return shown.empty();
        if (!GetParam())
            return shown == names.front();
        return std::find(names.begin(), names.end(), shown) != names.end();
    };
    // Every order as each viewer sees it, against the model.
    const auto checkAll = [&](int step) {
        for (HTarget* viewer : {owner, member, second}) {
            As(viewer);
            for (const auto& [order, key] : orderKeys) {
                const std::string shown = Shown(order);
                const std::vector<std::string> names = readable(viewer, key);
                if (!check(shown, names)) {
                    ADD_FAILURE() << "step " << step << ", viewer " << viewer->GetID() << ", key '" << key
                                  << "' shows '" << shown << "' of " << names.size();
                    As(owner);
                    return false;
                }
            }
        }
        As(owner);
        return true;
    };
    // Deleted customers, to come back with their creator, key and name.
    std::vector<ModelCustomer> gone;
    for (int step = 0; step < 400; ++step) {
        const size_t choice = pick(11);
        bool checkNow = step % 20 == 19;
        if (choice == 10 && !gone.empty()) {
            // A deleted customer comes back under its key: the lookups
            // that showed it show it again.
            const size_t at = pick(gone.size());
            ModelCustomer back = gone[at];
            gone.erase(gone.begin() + static_cast<long>(at));
            HTarget* creator = back.creator == owner->GetID() ? owner : member;
            back.record = NewCustomer(creator, back.key.c_str(), back.name.c_str());
            model.push_back(back);
            checkNow = true;
        } else if (choice < 3 || choice == 10 || model.empty()) {
            HTarget* creator = creators[pick(2)];
            const std::string shown = "n" + std::to_string(++serial);
            const char* key = keys[pick(5)];
            model.push_back({NewCustomer(creator, key, shown.c_str()), creator->GetID(), key, shown});
        } else if (choice < 6) {
            ModelCustomer& c = model[pick(model.size())];
            c.key = keys[pick(5)];
            c.name = "n" + std::to_string(++serial);
            SetCustomer(c.record, c.key.c_str(), c.name.c_str());
        } else if (choice < 7) {
            const size_t at = pick(model.size());
            DeleteCustomer(model[at].record);
            gone.push_back(model[at]);
            gone.back().record = nullptr;
            model.erase(model.begin() + static_cast<long>(at));
            checkNow = true;
        } else if (choice < 9 || orderKeys.empty()) {
            const char* key = keys[pick(5)];
            orderKeys.emplace_back(NewOrder(key), key);
        } else {
            auto& order = orderKeys[pick(orderKeys.size())];
            order.second = keys[pick(5)];
            order.first->SetValue(customerCode, TextValue(order.second.c_str()));
        }
        if (checkNow) {
            ASSERT_TRUE(checkAll(step));
        }
    }
    EXPECT_TRUE(checkAll(400));
}

INSTANTIATE_TEST_SUITE_P(IndexedOrNot, DBLookupModelTest, ::testing::Bool());

TEST_F(DBRelatedRecordsTest, ARelationIsUsableOnlyToAnotherLiveReadableDatabase)
{
    const uint32_t relation = Relate();
    EXPECT_TRUE(IsFieldRelationAvailable(orders->GetID(), relation));
    EXPECT_TRUE(IsFieldRelationLinkAvailable(orders->GetID(), relation));
    // A creator who may read their own records may use the relation; once
    // creators may not, a user without an entry may not either.
    As(second);
    EXPECT_TRUE(IsFieldRelationAvailable(orders->GetID(), relation));
    FindAccess(Inner(customers))->SetProperty("Creator", 0);
    EXPECT_FALSE(IsFieldRelationAvailable(orders->GetID(), relation)) << "no right to read the records";
    As(nullptr);
    EXPECT_FALSE(IsFieldRelationLinkAvailable(orders->GetID(), relation));
    As(owner);
    HObject* stored = FindFieldRelation(Inner(orders), relation);
    // The related database's inner object is kept while the relation
    // object lives: a reload makes a new one.
    HSQLiteDatabase* store = stores.at(orders->GetID()).get();
    stored->SetProperty("RDID", HValue().SetInt(static_cast<int32_t>(orders->GetID())));
    ASSERT_TRUE(store->CommitAndReload(0));
    stored = FindFieldRelation(Inner(orders), relation);
    EXPECT_FALSE(dynamic_cast<HDBFieldRelation*>(stored)->IsAvailable()) << "a relation to its own database";
    stored->SetProperty("RDID", HValue().SetInt(987654));
    ASSERT_TRUE(store->CommitAndReload(0));
    auto* fresh = dynamic_cast<HDBFieldRelation*>(FindFieldRelation(Inner(orders), relation));
    EXPECT_EQ(fresh->GetObject("RelationLib"), nullptr);
    EXPECT_FALSE(IsFieldRelationLinkAvailable(orders->GetID(), relation));
    EXPECT_EQ(ThrownCode<HToolsException>([&] { IsFieldRelationAvailable(orders->GetID(), 424242); }), 501);
}

// The store opener of the next test: fails with the kind and code set.
enum class OpenFailure { kTools, kServer, kApplication };
OpenFailure s_openFailure = OpenFailure::kServer;
int s_openFailureCode = 0;
HObject* FailingStoreOpen(uint32_t, int)
{
    switch (s_openFailure) {
    case OpenFailure::kTools:
        HTHROW(HToolsException, s_openFailureCode);
    case OpenFailure::kServer:
        HTHROW(HServerException, s_openFailureCode);
    case OpenFailure::kApplication:
        break;
    }
    HTHROW(HQVException, s_openFailureCode);
}

// Opening the related database's store fails: a missing database (501) is
// the answer "none" and nothing is kept, so the next call opens it; any
// other failure reaches the caller.
TEST_F(DBRelatedRecordsTest, ARelatedStoreThatFailsToOpenIsPassedOnUnlessTheDatabaseIsMissing)
{
    const uint32_t relation = Relate();
    HDBShellHooks& hooks = GetDBShellHooks();
    const auto opener = hooks.openDatabaseStore;
    const struct {
        OpenFailure kind;
        int code;
        int passedOn;  // 0: answered with none
    } cases[] = {
        {OpenFailure::kServer, 501, 0},   {OpenFailure::kTools, 501, 0},
        {OpenFailure::kServer, 102, 102}, {OpenFailure::kServer, 10, 10},
        {OpenFailure::kTools, 5, 5},      {OpenFailure::kApplication, 13000, 13000},
    };
    for (const auto& c : cases) {
        // A reload drops the relation object's kept inner object.
        ASSERT_TRUE(stores.at(orders->GetID())->CommitAndReload(0));
        auto* fresh = dynamic_cast<HDBFieldRelation*>(FindFieldRelation(Inner(orders), relation));
        ASSERT_NE(fresh, nullptr);
        s_openFailure = c.kind;
        s_openFailureCode = c.code;
        hooks.openDatabaseStore = FailingStoreOpen;
        HObject* answer = fresh;
        EXPECT_EQ(ThrownCode<HToolsException>([&] { answer = fresh->GetRelatedInner(); }), c.passedOn ? c.passedOn : -1)
            << c.code;
        hooks.openDatabaseStore = opener;
        if (c.passedOn == 0) {
            EXPECT_EQ(answer, nullptr) << c.code;
        }
        EXPECT_EQ(fresh->GetRelatedInner(), Inner(customers)) << "a failure is not kept: " << c.code;
    }
}

TEST_F(DBRelatedRecordsTest, RelationOperationsCheckNamesTypesAndRights)
{
    HDBRelationSettings settings;
    settings.name = "Customer";
    settings.fid = customerCode;
    settings.relatedDID = customers->GetID();
    settings.relatedFID = code;
    settings.fuzzy = 1;
    const uint32_t relation = AddFieldRelation(orders->GetID(), settings);
    HObject* stored = FindFieldRelation(Inner(orders), relation);
    EXPECT_EQ(stored->GetProperty("Fuzzy")->GetInt(), 0) << "fuzzy only with a search lookup";
    EXPECT_EQ(Field(customers, code)->GetProperty("ValidIndex")->GetInt(), 1) << "the related key is indexed";
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddFieldRelation(orders->GetID(), settings); }), 13830);
    ModifyFieldRelation(orders->GetID(), relation, settings);
    const uint32_t amount = AddField(orders, "Amount", "Number");
    settings.name = "Other";
    settings.fid = amount;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddFieldRelation(orders->GetID(), settings); }), 13831);
    settings.fid = 999999;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddFieldRelation(orders->GetID(), settings); }), 501);
    settings.fid = customerCode;
    settings.name = "\xff";
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddFieldRelation(orders->GetID(), settings); }), 10204);

    HDBAccess* edit = Grant(orders, 0, "EditAccess");
    Entry(edit, owner, HDBBaseAccess::kAll);
    As(second);
    settings.name = "Mine";
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddFieldRelation(orders->GetID(), settings); }), 10103);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteFieldRelation(orders->GetID(), relation); }), 10103);
    EXPECT_NE(FindFieldRelation(Inner(orders), relation), nullptr);
    As(owner);
    DeleteFieldRelation(orders->GetID(), relation);
    EXPECT_EQ(FindFieldRelation(Inner(orders), relation), nullptr);

    const struct {
        int32_t own;
        int32_t related;
        bool allowed;
    } types[] = {
        {HDBFieldDefs::kString, HDBFieldDefs::kCheckBoxList, true}, {HDBFieldDefs::kNumber, HDBFieldDefs::kString, false},
        {HDBFieldDefs::kNumber, HDBFieldDefs::kCalc, true},         {HDBFieldDefs::kRadio, HDBFieldDefs::kCheckBoxList, false},
        {HDBFieldDefs::kUser, HDBFieldDefs::kUser, true},           {HDBFieldDefs::kDate, HDBFieldDefs::kDateTime, false},
        {HDBFieldDefs::kText, HDBFieldDefs::kText, false},          {HDBFieldDefs::kCheckBoxList, HDBFieldDefs::kString, true},
    };
    for (const auto& t : types)
        EXPECT_EQ(IsRelationTypeCompatible(t.own, t.related), t.allowed) << t.own << " to " << t.related;
}

TEST_F(DBRelatedRecordsTest, ImportedRelationsAreClearedOrRemapped)
{
    const uint32_t relation = Relate();
    HDBDatabase* third = NewDatabase("Third");
    RemapRelationDatabases(orders->GetID(), {customers->GetID()}, {third->GetID()});
    EXPECT_EQ(FindFieldRelation(Inner(orders), relation)->GetProperty("RDID")->GetDWord(), third->GetID());
    RemapRelationDatabases(orders->GetID(), {customers->GetID()}, {customers->GetID()});
    EXPECT_EQ(FindFieldRelation(Inner(orders), relation), nullptr) << "a relation to a database not imported goes";
    Relate();
    ClearRelationsForImport(Inner(orders));
    EXPECT_EQ(InterfaceOf<HCollection>(Inner(orders)->GetObject("FieldRelations"))->GetCount(), 0);
    EXPECT_TRUE(Field(orders, lookup)->GetProperty("RFID")->IsEmpty());
}

TEST_F(DBRelatedRecordsTest, ALookupCopyConvertsTheRelatedValueForTheDestinationField)
{
    const struct {
        const char* sourceType;
        const char* sourceSetting;
        HValue value;
        const char* destinationType;
        HValue expected;
    } cases[] = {
        {"Number", "Decimal", RealValue(3.14159), "String", TextValue("3.14")},
        {"Number", "Decimal", RealValue(3.14159), "Number", RealValue(3.14)},
        {"CheckBoxList", nullptr, TextValue("a,b"), "Text", TextValue("a\r\nb")},
        {"CheckBoxList", nullptr, TextValue("a,b"), "String", TextValue("a,b")},
        {"String", nullptr, TextValue("12.5"), "Number", RealValue(12.5)},
        {"String", nullptr, TextValue("x"), "String", TextValue("x")},
        {"String", nullptr, HValue(), "String", HValue()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sourceType) + " to " + c.destinationType);
        const uint32_t from = AddField(customers, "From", c.sourceType);
        if (c.sourceSetting)
            Field(customers, from)->SetProperty(c.sourceSetting, 2);
        const uint32_t to = AddField(orders, "To", c.destinationType);
        HDBRecord* source = NewRecordInDatabase(Inner(customers), 0);
        source->SetValue(from, c.value);
        HDBRecord* destination = NewRecordInDatabase(Inner(orders), 0);
        destination->SetValue(to, TextValue("old"));
        CopyLookupValue(destination, *Field(orders, to), source, *Field(customers, from));
        const HValue& stored = *destination->GetValue(to);
        EXPECT_EQ(stored.GetTag(), c.expected.GetTag());
        EXPECT_STREQ(GetValueText(stored), GetValueText(c.expected));
    }
}

// A lookup field (a String of Orders) that takes Customers.Name.
// What the notification service is handed after a re-lookup, and the log
// lines the database's operation log holds: a notification for every run
// that changed records, a log line only where the database's "Log" switches
// "ReLookup" on, nothing for a run that is refused.
struct ReLookupReports {
    static inline std::vector<std::pair<uint32_t, uint32_t>> notices;
    ReLookupReports()
    {
        notices.clear();
        GetDBReLookupReportHooks().notifyReLookup = [](uint32_t did, uint32_t relation) {
            notices.emplace_back(did, relation);
        };
    }
    ~ReLookupReports() { GetDBReLookupReportHooks() = HDBReLookupReportHooks(); }
};

class DBReLookupTest : public DBRelatedRecordsTest {
protected:
    void SetUp() override
    {
        DBRelatedRecordsTest::SetUp();
        system.fileDirectory = scratch / "file";
    }
    uint32_t LookupField(uint32_t relation, const char* fieldName)
    {
        const uint32_t fid = AddField(orders, fieldName, "String");
        HDBField* field = Field(orders, fid);
        field->SetProperty("RFID", HValue().SetInt(static_cast<int32_t>(name)));
        HObject* stored = FindFieldRelation(Inner(orders), relation);
        GetRelationObject(stored, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
        EXPECT_EQ(field->AddRelation("LookupRelation", stored, "LookupFields", RELATION_LIST_LINK), 1);
        return fid;
    }
    std::string Held(HDBRecord* record, uint32_t fid)
    {
        const char* text = record->GetValue(fid)->GetString();
        return text ? text : "";
    }
};

TEST_F(DBReLookupTest, EachRecordTakesTheReadableRelatedValueAndLockedFieldsStay)
{
    const uint32_t relation = Relate();
    const uint32_t copied = LookupField(relation, "Copied");
    const uint32_t locked = LookupField(relation, "Locked");
    Grant(Field(orders, locked), HDBBaseAccess::kRead);
    NewCustomer(owner, "A", "Alice");
    NewCustomer(member, "B", "Bob");
    HDBRecord* a = NewOrder("A");
    HDBRecord* b = NewOrder("B");
    HDBRecord* c = NewOrder("C");
    for (HDBRecord* order : {a, b, c}) {
        order->SetValue(copied, TextValue("stale"));
        order->SetValue(locked, TextValue("kept"));
    }
    EXPECT_EQ(ReLookup(orders->GetID(), relation, nullptr), 3u);
    EXPECT_EQ(Held(a, copied), "Alice");
    EXPECT_EQ(Held(b, copied), "Bob");
    EXPECT_EQ(Held(c, copied), "") << "no related record empties the lookup";
    for (HDBRecord* order : {a, b, c})
        EXPECT_EQ(Held(order, locked), "kept") << "a field the user may not write";

    // A creator who reads only their own customers gets only those.
    Entry(FindAccess(Inner(orders)) ? FindAccess(Inner(orders)) : Grant(Inner(orders), HDBBaseAccess::kAll), member,
          HDBBaseAccess::kAll);
    As(member);
    EXPECT_EQ(ReLookup(orders->GetID(), relation, nullptr), 3u);
    EXPECT_EQ(Held(a, copied), "") << "the owner's customer is not the member's to read";
    EXPECT_EQ(Held(b, copied), "Bob");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { ReLookup(orders->GetID(), 424242, nullptr); }), 501);
}

TEST_F(DBReLookupTest, ADuplicateInAFieldThatRefusesThemLeavesEveryRecordAsItWas)
{
    const uint32_t relation = Relate();
    const uint32_t copied = LookupField(relation, "Copied");
    NewCustomer(owner, "A", "Alice");
    std::vector<HDBRecord*> orderRecords;
    for (int i = 0; i < 1500; ++i) {
        orderRecords.push_back(NewOrder(i == 1400 ? "A" : ""));
        orderRecords.back()->SetValue(copied, TextValue(("v" + std::to_string(i)).c_str()));
    }
    orderRecords.push_back(NewOrder("A"));
    RebuildFieldIndex(orders->GetID(), copied);
    Field(orders, copied)->SetProperty("NotDuplicate", 1);
    HSQLiteDatabase* store = stores.at(orders->GetID()).get();
    ASSERT_TRUE(store->CommitAndReload(0));
    ReLookupReports reports;
    GetOrCreateLibraryLogConf(Inner(orders))->SetProperty("ReLookup", 1);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { ReLookup(orders->GetID(), relation, nullptr); }), 13952);
    EXPECT_TRUE(reports.notices.empty() && OperationLogLines(orders->GetID()).empty())
        << "a refused run is neither notified nor logged";
    HObject* records = Inner(orders)->GetObject("Records");
    for (int i = 0; i < 1500; i += 7) {
        HDBRecord* record = FindRecordByNumber(Inner(orders), i + 1);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(Held(record, copied), "v" + std::to_string(i)) << i;
    }
    EXPECT_NE(records, nullptr);
}

TEST_F(DBReLookupTest, AChangingRunIsNotifiedAndLoggedWhereTheSettingsAskForIt)
{
    ReLookupReports reports;
    const uint32_t relation = Relate();
    LookupField(relation, "Copied");
    const uint32_t did = orders->GetID();
    EXPECT_EQ(ReLookup(did, relation, nullptr), 0u);
    EXPECT_TRUE(reports.notices.empty()) << "a run over no record changes nothing";

    NewCustomer(owner, "A", "Alice");
    NewOrder("A");
    EXPECT_EQ(ReLookup(did, relation, nullptr), 1u);
    EXPECT_EQ(reports.notices, (std::vector<std::pair<uint32_t, uint32_t>>{{did, relation}}));
    EXPECT_TRUE(OperationLogLines(did).empty()) << "a database without \"Log\" logs nothing";

    HDBLibraryLogConf* settings = GetOrCreateLibraryLogConf(Inner(orders));
    settings->SetProperty("AddRecord", 1);
    EXPECT_EQ(ReLookup(did, relation, nullptr), 1u);
    EXPECT_TRUE(OperationLogLines(did).empty()) << "\"ReLookup\" is 0";

    settings->SetProperty("ReLookup", 1);
    EXPECT_EQ(ReLookup(did, relation, nullptr), 1u);
    const std::string expected = "再ルックアップ|リレーション=Customer,絞り込み=(すべて)|";
    EXPECT_EQ(OperationLogLines(did), std::vector<std::string>{expected});
    EXPECT_EQ(reports.notices.size(), 3u);
}

TEST_F(DBReLookupTest, TheLogLineNamesTheSavedQueryAndLeavesOutWhatIsNotThere)
{
    const uint32_t relation = Relate();
    const uint32_t did = orders->GetID();
    GetOrCreateLibraryLogConf(Inner(orders))->SetProperty("ReLookup", 1);
    auto* queries = dynamic_cast<HCollection*>(GetChildObject(Inner(orders), "Queries", IFACE_COLLECTION, "List"));
    HObject* query = stores.at(did)->CreateObject("Object");
    ASSERT_EQ(queries->Add(query), 1);
    query->SetProperty("Name", "Open orders");
    struct Case {
        uint32_t relation;
        uint32_t query;
        const char* text;
        std::string details;
    } cases[] = {
        {relation, query->GetID(), "ignored", "リレーション=Customer,絞り込み=Open orders"},
        {relation, 0, "", "リレーション=Customer,絞り込み=(すべて)"},
        {424242, 0, "x", "絞り込み=(すべて),簡易検索=x"},
        {0, 999999, "", "絞り込み=(すべて)"},
    };
    for (const Case& c : cases) {
        HDBReLookupLogWriter writer(did, c.relation);
        if (c.query)
            writer.SetQueryID(c.query);
        else
            writer.SetSearchText(c.text);
        EXPECT_EQ(writer.GetDetails(), c.details) << c.relation << "/" << c.query;
    }
    EXPECT_FALSE(HDBReLookupLogWriter(did, relation).IsDisabled());
    std::ofstream(scratch / "plain") << "x";
    system.fileDirectory = scratch / "plain" + "/file";
    EXPECT_EQ(HDBReLookupLogWriter(did, relation).Write(), 0) << "a log folder that cannot be made: not written";
}

TEST_F(DBRelatedRecordsTest, AFeedKeyOpensOnlyItsFeed)
{
    HSQLiteDatabase* store = stores.at(orders->GetID()).get();
    auto* feeds = dynamic_cast<HContainerList*>(GetChildObject(Inner(orders), "Feeds", IFACE_COLLECTION, "List"));
    HObject* feed = store->CreateObject("Object");
    ASSERT_EQ(feeds->Add(feed), 1);
    feed->SetProperty("Key", "k3y-Secret");
    HObject* keyless = store->CreateObject("Object");
    ASSERT_EQ(feeds->Add(keyless), 1);
    const struct {
        uint32_t feedID;
        const char* key;
        bool opens;
    } cases[] = {
        {feed->GetID(), "k3y-Secret", true}, {feed->GetID(), "k3y-secret", false}, {feed->GetID(), "k3y-Secre", false},
        {feed->GetID(), "", false},          {feed->GetID(), nullptr, false},      {keyless->GetID(), "", false},
        {424242, "k3y-Secret", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFeedKey(orders->GetID(), c.feedID, c.key), c.opens) << (c.key ? c.key : "null");
}

} // namespace
