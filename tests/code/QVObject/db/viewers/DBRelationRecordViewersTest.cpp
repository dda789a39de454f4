// The record viewers of a relation lookup's search results: the related
// key field first, then the looked-up field of each lookup field the user
// may read, and the refusals for a missing relation or key field.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../../script/ScriptTestHost.h"
#include "ThrownText.h"
#include "db/DBTestSupport.h"
#include "db/DBValueTestSupport.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "QVObject/db/viewers/HDBRecordViewers.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

class DBRelationRecordViewersTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        BindLookupRelations();
        host = std::make_unique<ScriptTestHost>();
        As(owner);
        orders = NewDatabase("Orders");
        customers = NewDatabase("Customers");
        for (HDBDatabase* database : {orders, customers})
            Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
        code = AddField(customers, "Code", "String");
        name = AddField(customers, "Name", "String");
        secret = AddField(customers, "Secret", "String");
        customerCode = AddField(orders, "CustomerCode", "String");
        HDBRelationSettings settings;
        settings.name = "Customer";
        settings.fid = customerCode;
        settings.relatedDID = customers->GetID();
        settings.relatedFID = code;
        relation = AddFieldRelation(orders->GetID(), settings);
        shownName = AddLookup("CustomerName", name);
        shownSecret = AddLookup("CustomerSecret", secret);
        Grant(Field(orders, shownSecret), 0);
        host->SetParameter("DID", std::to_string(orders->GetID()).c_str());
    }
    void TearDown() override
    {
        GetDBRelationRecordViewers().RemoveAll();
        SetDBLookupRelations(nullptr);
        host.reset();
        DBTest::TearDown();
    }
    uint32_t AddField(HDBDatabase* database, const char* fieldName, const char* type)
    {
        HSQLiteDatabase* store = stores.at(database->GetID()).get();
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(InnerOf(database), "Fields", IFACE_COLLECTION, "DBFields"));
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", fieldName);
        field->SetProperty("Type", type);
        return field->GetID();
    }
    HDBField* Field(HDBDatabase* database, uint32_t fid)
    {
        return dynamic_cast<HDBField*>(InterfaceOf<HCollection>(InnerOf(database)->GetObject("Fields"))->GetByID(fid));
    }
    // A lookup field of Orders showing the Customers field through the
    // relation.
    uint32_t AddLookup(const char* fieldName, uint32_t shown)
    {
        const uint32_t fid = AddField(orders, fieldName, "Relation");
        HDBField* field = Field(orders, fid);
        field->SetProperty("RFID", HValue().SetInt(static_cast<int32_t>(shown)));
        HObject* stored = FindFieldRelation(InnerOf(orders), relation);
        GetRelationObject(stored, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
        EXPECT_EQ(field->AddRelation("LookupRelation", stored, "LookupFields", RELATION_LIST_LINK), 1);
        return fid;
    }
    static std::string Columns(HDBRecordViewers& viewers)
    {
        std::string names;
        for (HIterator* walk = viewers.GetIterator(); walk->HasNext();) {
            auto* column = dynamic_cast<HDBViewRecordViewer*>(walk->GetNext());
            names += std::string(names.empty() ? "" : " ") + (column ? column->GetColumnCSSClass() : "?");
        }
        return names;
    }
    static std::string Cls(uint32_t fid) { return "record-value-" + std::to_string(fid); }

    std::unique_ptr<ScriptTestHost> host;
    HDBDatabase* orders = nullptr;
    HDBDatabase* customers = nullptr;
    uint32_t code = 0, name = 0, secret = 0, customerCode = 0, relation = 0, shownName = 0, shownSecret = 0;
};

TEST_F(DBRelationRecordViewersTest, KeyThenTheReadableLookupTargets)
{
    HDBRelationRecordViewers& viewers = GetDBRelationRecordViewers();
    ASSERT_EQ(ThrownText([&] { viewers.BuildForRelation(customers->GetID(), orders->GetID(), relation, true); }),
              "none");
    EXPECT_EQ(Columns(viewers), Cls(code) + " " + Cls(name));
    viewers.BuildForRelation(customers->GetID(), orders->GetID(), relation, false);
    EXPECT_EQ(Columns(viewers), Cls(code) + " " + Cls(name)) << "an unreadable lookup field is never shown";
    EXPECT_EQ(viewers.GetAt(0)->GetView(), nullptr);
    viewers.Build(nullptr, true, 0);
    EXPECT_EQ(viewers.GetCount(), 2) << "a relation lookup has no view to build from";
}

TEST_F(DBRelationRecordViewersTest, MissingRelationOrKeyField)
{
    HDBRelationRecordViewers& viewers = GetDBRelationRecordViewers();
    viewers.BuildForRelation(customers->GetID(), orders->GetID(), relation, true);
    ASSERT_EQ(viewers.GetCount(), 2);
    EXPECT_EQ(ServerCode([&] { viewers.BuildForRelation(customers->GetID(), orders->GetID(), relation + 100, true); }),
              501);
    EXPECT_EQ(viewers.GetCount(), 0);
    FindFieldRelation(InnerOf(orders), relation)->SetProperty("RFID", 999);
    EXPECT_EQ(ServerCode([&] { viewers.BuildForRelation(customers->GetID(), orders->GetID(), relation, true); }), 501);
    EXPECT_EQ(viewers.GetCount(), 0);
}

} // namespace
