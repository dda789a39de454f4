// The record viewers of a relation lookup's search results: the related
// key field first, then the looked-up field of each lookup field the user
// may read, and the refusals for a missing relation or key field.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DBValueViewerTestSupport.h"
#include "ThrownText.h"
#include "db/DBTestSupport.h"
#include "db/DBValueTestSupport.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/relations/DBRelationLinkHtml.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "QVObject/db/viewers/HDBRecordTagViewers.h"
#include "QVObject/db/viewers/HDBRecordViewers.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

// Sets up two databases: Orders, whose CustomerCode field is related to the Code field of
// Customers, and Customers, whose Name and Secret are shown in Orders through two lookup fields.
// The tests build the relation's columns from these, check that a missing relation or key field is
// refused, and check when relation links follow a key value. Fields are kept as IDs and looked up
// again when needed. SetUp has to run in its order, because the lookup fields are attached to a
// relation that must exist first.
class DBRelationRecordViewersTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        BindLookupRelations();
        SetServer(&server);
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
        // The key in Orders; relatedFID below is the field of Customers it is matched with.
        settings.fid = customerCode;
        settings.relatedDID = customers->GetID();
        settings.relatedFID = code;
        relation = AddFieldRelation(orders->GetID(), settings);
        shownName = AddLookup("CustomerName", name);
        shownSecret = AddLookup("CustomerSecret", secret);
        // Closes the lookup field in Orders, not the Secret field in Customers. The lookup field's
        // rights therefore decide whether the column appears.
        Grant(Field(orders, shownSecret), 0);
        host->SetParameter("DID", std::to_string(orders->GetID()).c_str());
    }
    void TearDown() override
    {
        // Columns are dropped first, while the databases and the server they were built with still
        // exist.
        GetDBRelationRecordViewers().RemoveAll();
        GetDBViewRecordViewers().RemoveAll();
        GetDBRecordTagViewers().Clear();
        // Undoes the binding made in SetUp, which is global and would reach other tests.
        SetDBLookupRelations(nullptr);
        host.reset();
        SetServer(nullptr);
        DBTest::TearDown();
    }
    uint32_t AddField(HDBDatabase* database, const char* fieldName, const char* type)
    {
        HSQLiteDatabase* store = stores.at(database->GetID()).get();
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(InnerOf(database), "Fields", IFACE_COLLECTION, "DBFields"));
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        // EXPECT and not ASSERT, because ASSERT may only be used in functions that return nothing.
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
        // RFID names the field in Customers whose value this field shows.
        field->SetProperty("RFID", HValue().SetInt(static_cast<int32_t>(shown)));
        HObject* stored = FindFieldRelation(InnerOf(orders), relation);
        GetRelationObject(stored, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
        // Ties both ends together: the field points to its relation, and the relation lists the
        // field among its lookup fields.
        EXPECT_EQ(field->AddRelation("LookupRelation", stored, "LookupFields", RELATION_LIST_LINK), 1);
        return fid;
    }
    static std::string Columns(HDBRecordViewers& viewers)
    {
        std::string names;
        for (HIterator* walk = viewers.GetIterator(); walk->HasNext();) {
            auto* column = dynamic_cast<HDBViewRecordViewer*>(walk->GetNext());
            // A column of another type shows as "?" and fails the comparison without a null
            // access.
            names += std::string(names.empty() ? "" : " ") + (column ? column->GetColumnCSSClass() : "?");
        }
        return names;
    }
    static std::string Cls(uint32_t fid) { return "record-value-" + std::to_string(fid); }

    ViewerTestServer server;
    std::unique_ptr<ScriptTestHost> host;
    HDBDatabase* orders = nullptr;
    HDBDatabase* customers = nullptr;
    uint32_t code = 0, name = 0, secret = 0, customerCode = 0, relation = 0, shownName = 0, shownSecret = 0;
};

TEST_F(DBRelationRecordViewersTest, KeyThenTheReadableLookupTargets)
{
    HDBRelationRecordViewers& viewers = GetDBRelationRecordViewers();
    // The related database comes first and the one that owns the relation second. The last
    // argument is the check of rights.
    ASSERT_EQ(ThrownText([&] { viewers.BuildForRelation(customers->GetID(), orders->GetID(), relation, true); }),
              "none");
    // The classes carry the IDs of the Customers fields, not those of the lookup fields in Orders.
    // Code comes first because it is the key.
    EXPECT_EQ(Columns(viewers), Cls(code) + " " + Cls(name));
    // Unlike a build from a view, turning the check off does not bring back the closed lookup
    // field.
    viewers.BuildForRelation(customers->GetID(), orders->GetID(), relation, false);
    EXPECT_EQ(Columns(viewers), Cls(code) + " " + Cls(name)) << "an unreadable lookup field is never shown";
    EXPECT_EQ(viewers.GetAt(0)->GetView(), nullptr);
    // Returns without touching the two columns that are already there, so the null view does no
    // harm.
    viewers.Build(nullptr, true, 0);
    EXPECT_EQ(viewers.GetCount(), 2) << "a relation lookup has no view to build from";
}

TEST_F(DBRelationRecordViewersTest, MissingRelationOrKeyField)
{
    HDBRelationRecordViewers& viewers = GetDBRelationRecordViewers();
    // Filled first, so that a count of 0 after the refusal shows that the old columns were
    // removed.
    viewers.BuildForRelation(customers->GetID(), orders->GetID(), relation, true);
    ASSERT_EQ(viewers.GetCount(), 2);
    // An ID that no relation has.
    EXPECT_EQ(ServerCode([&] { viewers.BuildForRelation(customers->GetID(), orders->GetID(), relation + 100, true); }),
              501);
    EXPECT_EQ(viewers.GetCount(), 0);
    // Now the relation is found, but its key field is not: 999 is no field of Customers. The
    // refusal has the same code, so a caller cannot tell the two causes apart.
    FindFieldRelation(InnerOf(orders), relation)->SetProperty("RFID", 999);
    EXPECT_EQ(ServerCode([&] { viewers.BuildForRelation(customers->GetID(), orders->GetID(), relation, true); }), 501);
    EXPECT_EQ(viewers.GetCount(), 0);
}

} // namespace

namespace {

// The relation links a list cell writes after a key value.
TEST_F(DBRelationRecordViewersTest, RelationLinksFollowTheKeyValue)
{
    // Turned on in the stored relation, so that the cases below differ only in page, key and mode.
    FindFieldRelation(InnerOf(orders), relation)->SetProperty("ShowLinkRL", 1);
    HDBRecord* order = NewRecordInDatabase(InnerOf(orders), 0);
    const int32_t number = order->GetProperty("RNumber")->GetInt();
    // Made with the same function the viewers' output is measured by, so the test is about when
    // and where the link appears, not about its own markup.
    const std::string link =
        "<br>\n" + MakeRelationLinkHtml(orders->GetID(), number, FindFieldRelation(InnerOf(orders), relation)) +
        "&nbsp;";
    // Without this, an empty link text would still leave the break and the space to search for,
    // and the cases would test nothing useful.
    ASSERT_NE(link.find("<a"), std::string::npos) << link;
    HDBRecordTagViewers& tags = GetDBRecordTagViewers();
    HDBViewRecordViewers& values = GetDBViewRecordViewers();
    const struct {
        const char* what;
        const char* page;
        const char* key;
        const char* mode;
        bool links;
    } cases[] = {
        {"a link page", "1", "C1", "", true},
        {"not a link page", "0", "C1", "", false},
        {"an empty key", "1", "", "", false},
        {"the text form", "1", "C1", "1", false},
    };
    for (const auto& c : cases) {
        // The first case finds no parameter and creates it. Later cases change the existing one in
        // place, so the request holds a single value.
        if (HProperty* page = host->m_parameters.Find("LookupLinkPage"))
            page->GetValue().SetInt(std::stoi(c.page));
        else
            host->SetParameter("LookupLinkPage", c.page);
        // The empty key leaves the order related to no customer, and no link is written even on a
        // link page.
        order->SetValue(customerCode, HValue().SetString(c.key));
        // Built again after the page changed. Of the three Orders fields the closed lookup is left
        // out, which leaves the key at 0 and CustomerName at 1.
        tags.BuildFromFields(InnerOf(orders)->GetObject("Fields"), true);
        values.RemoveAll();
        // Adds the one key column by hand, without a view and with the rights checked.
        values.AddFieldColumn(nullptr, Field(orders, customerCode), true, 0);
        ASSERT_EQ(tags.GetCount(), 2) << "the key and the lookup the user may read";
        HArgs args;
        args.Add(HValue().SetObject(order));
        args.Add(HValue().SetString(c.mode));
        const std::string cell = host->Written([&] { tags.GetAt(0)->Call("View", args); });
        const std::string value = host->Written([&] { values.GetAt(0)->Call("View", args); });
        // The tag viewer and the record viewer must agree on the link in every case, since both
        // are given the same arguments.
        EXPECT_EQ(cell.find(link) != std::string::npos, c.links) << c.what << ": " << cell;
        EXPECT_EQ(value.find(link) != std::string::npos, c.links) << c.what << ": " << value;
        if (c.links) {
            // The closing td tag and the newline take 6 characters, so this cuts out the link and
            // everything after it. The link has to be the last thing in the cell.
            EXPECT_EQ(cell.substr(cell.size() - link.size() - 6), link + "</td>\n");
            // The record viewer writes no cell, so its output ends with the link itself.
            EXPECT_EQ(value.substr(value.size() - link.size()), link);
        }
    }
}

} // namespace
