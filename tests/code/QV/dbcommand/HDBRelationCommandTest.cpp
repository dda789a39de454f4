// The command object "Relation": its method table, adding and changing a
// relation with the form's lookup pairs, the name and type checks, the
// related record of a record, and the design right and form key of every
// change.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "DBCommandTestSupport.h"
#include "CapturedOutput.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QV/dbcommand/DBFieldInputHtml.h"
#include "QV/dbcommand/HDBRelationCommand.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "objects/model/HRecord.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

class HDBRelationCommandTest : public DBCommandTest {
protected:
    void SetUp() override
    {
        DBCommandTest::SetUp();
        HDBDatabase* customers = NewDatabase("Customers");
        customersID = customers->GetID();
        Entry(Grant(customers, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
        code = AddField(customers, "Code", "String");
        name = AddField(customers, "Name", "String");
        phone = AddField(customers, "Phone", "String");
        customerCode = AddField(database, "CustomerCode", "String");
        customerName = AddField(database, "CustomerName", "String");
        customerPhone = AddField(database, "CustomerPhone", "String");
        other = AddField(database, "Other", "String");
    }
    HObject& Command() override { return command; }

    uint32_t AddField(HDBDatabase* owner, const char* fieldName, const char* type)
    {
        HSQLiteDatabase* kept = stores.at(owner->GetID()).get();
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(InnerOf(owner), "Fields", IFACE_COLLECTION, "DBFields"));
        auto* field = dynamic_cast<HDBField*>(kept->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", fieldName);
        field->SetProperty("Type", type);
        return field->GetID();
    }
    // The relation form for Orders.CustomerCode -> Customers.Code with the
    // lookup pairs given.
    Parameters Form(const char* relationName,
                                                     const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
    {
        Parameters form = {
            {"DID", IdValue(did)},        {"Name", TextValue(relationName)},   {"FID", IdValue(customerCode)},
            {"RDID", IdValue(customersID)}, {"RFID", IdValue(code)},   {"Count", IdValue(static_cast<uint32_t>(pairs.size()))}};
        for (size_t i = 0; i < pairs.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            form.emplace_back("lfid" + n, pairs[i].first ? IdValue(pairs[i].first) : TextValue(""));
            form.emplace_back("rlfid" + n, pairs[i].second ? IdValue(pairs[i].second) : TextValue(""));
        }
        return form;
    }
    HDBField* Own(uint32_t fid) { return FindField(inner, fid); }
    // The related field id each own field looks up through the relation.
    std::vector<uint32_t> LookupsThrough(uint32_t relationID)
    {
        std::vector<uint32_t> found;
        for (uint32_t fid : {customerCode, customerName, customerPhone, other}) {
            HObject* relation = Own(fid)->GetLookupRelation();
            if (relation && relation->GetID() == relationID)
                found.push_back(fid);
        }
        return found;
    }

    HDBRelationCommand command;
    // By id: a commit reloads the catalogue's objects.
    uint32_t customersID = 0;
    HDBDatabase* Customers() { return FindDatabase(customersID); }
    uint32_t code = 0, name = 0, phone = 0;
    uint32_t customerCode = 0, customerName = 0, customerPhone = 0, other = 0;
};

TEST_F(HDBRelationCommandTest, EveryNameReachesItsMethodInAnyCase)
{
    const std::vector<MethodRow> rows = {
        {"Add", 0},          {"Modify", 0},         {"Delete", 0},         {"EnableRelation", 0},
        {"EnableAccess", 0}, {"CheckAlive", 0},     {"EnableLookup", 0},   {"RelationRecord", 0},
        {"RelationRecord2", 0}, {"CheckName", 0},   {"GetRecordViewers", 3},
    };
    SetParameters({{"DID", IdValue(did)}});
    ExpectEveryNameInAnyCase(rows, {TextValue("String"), TextValue("String"), IdValue(0)});
    EXPECT_EQ(Call("enablerelation", {TextValue("String"), TextValue("Select")}), "1");
    EXPECT_EQ(Call("GetRecordViewers", {IdValue(customersID), IdValue(did)}), "(null)");
}

TEST_F(HDBRelationCommandTest, TypePairsAnswerAsTheRulesSay)
{
    const struct {
        const char* method;
        const char* own;
        const char* related;
        const char* expected;
    } cases[] = {
        {"EnableRelation", "String", "Numbering", "1"},
        {"EnableRelation", "Number", "Calc", "1"},
        {"EnableRelation", "Date", "DateTime", "code 13831"},
        {"EnableRelation", "Text", "Text", "code 13831"},
        {"EnableRelation", "NoType", "String", "code 13831"},
        {"EnableLookup", "Text", "Text", "1"},
        {"EnableLookup", "Number", "String", "1"},
        {"EnableLookup", "Date", "Time", "0"},
        {"EnableLookup", "String", "CountButton", "0"},
        {"EnableLookup", "Relation", "String", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.method, {TextValue(c.own), TextValue(c.related)}), c.expected) << c.method << " " << c.own << " "
                                                                               << c.related;
}

TEST_F(HDBRelationCommandTest, AddTakesThePairsWithBothSides)
{
    SetParameters(Form("Customer", {{customerName, name}, {customerPhone, 0}, {other, phone}}));
    const std::string id = Call("Add");
    ASSERT_EQ(id.rfind("code", 0), std::string::npos) << id;
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(id));
    HDBFieldRelation* relation = FindFieldRelation(inner, relationID);
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(std::string(relation->GetProperty("Name")->GetString()), "Customer");
    EXPECT_EQ(LookupsThrough(relationID), (std::vector<uint32_t>{customerName, other}));
    EXPECT_EQ(Own(other)->GetProperty("RFID")->GetDWord(), phone);

    // The name is taken now.
    EXPECT_EQ(Call("CheckName", {IdValue(did), TextValue("Customer")}), "code 13830");
    EXPECT_EQ(Call("CheckName", {IdValue(did), TextValue("Supplier")}), "(null)");
    EXPECT_EQ(Call("CheckName", {IdValue(did), TextValue("\xff\xfe")}), "code 10204");
}

TEST_F(HDBRelationCommandTest, AddOpensTheRelatedDatabaseInTheRequestsModeForItsKeyIndex)
{
    // A store's first opening decides its mode: a read-only one here would
    // refuse the key index that the relation builds in it.
    openModes.erase(customersID);
    SetParameters(Form("Customer", {{customerName, name}}));
    const std::string id = Call("Add");
    ASSERT_EQ(id.rfind("code", 0), std::string::npos) << id;
    ASSERT_TRUE(openModes.count(customersID));
    EXPECT_NE(openModes[customersID], 1);
}

TEST_F(HDBRelationCommandTest, ModifyLeavesExactlyTheFormsPairs)
{
    SetParameters(Form("Customer", {{customerName, name}, {other, phone}}));
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(Call("Add")));
    auto form = Form("Client", {{customerPhone, phone}});
    form.emplace_back("RLID", IdValue(relationID));
    SetParameters(form);
    EXPECT_EQ(Call("Modify"), std::to_string(relationID));
    EXPECT_EQ(LookupsThrough(relationID), (std::vector<uint32_t>{customerPhone}));
    EXPECT_EQ(std::string(FindFieldRelation(inner, relationID)->GetProperty("Name")->GetString()), "Client");

    SetParameters({{"DID", IdValue(did)}, {"RLID", IdValue(relationID)}});
    EXPECT_EQ(Call("Delete"), "(null)");
    EXPECT_EQ(FindFieldRelation(inner, relationID), nullptr);
}

TEST_F(HDBRelationCommandTest, ARecordsRelatedRecordIsFoundThroughItsKey)
{
    Grant(InnerOf(Customers()), HDBBaseAccess::kAll);
    Grant(inner, HDBBaseAccess::kAll);
    SetParameters(Form("Customer", {{customerName, name}}));
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(Call("Add")));
    HDBRecord* customer = NewRecordInDatabase(InnerOf(Customers()), 1);
    InterfaceOf<HRecord>(customer)->SetValue(code, TextValue("C1"));
    // The relation indexed the related key when it was made.
    if (FindField(InnerOf(Customers()), code)->GetObject("Index"))
        FindField(InnerOf(Customers()), code)->AddIndexEntry(customer);
    HDBRecord* order = NewRecordInDatabase(inner, 1);
    InterfaceOf<HRecord>(order)->SetValue(customerCode, TextValue("C1"));
    HDBRecord* stray = NewRecordInDatabase(inner, 2);
    InterfaceOf<HRecord>(stray)->SetValue(customerCode, TextValue("C9"));

    HArgs args;
    for (const HValue& value : {IdValue(did), IdValue(customerName), IdValue(1)})
        args.Add(value);
    EXPECT_EQ(command.Call("RelationRecord", args)->GetObject(), customer);
    EXPECT_EQ(Call("RelationRecord2", {IdValue(did), IdValue(relationID), IdValue(1)}), "(object)");
    EXPECT_EQ(Call("RelationRecord2", {IdValue(did), IdValue(relationID), IdValue(2)}), "(null)");
    EXPECT_EQ(Call("RelationRecord2", {IdValue(did), IdValue(relationID), IdValue(3)}), "(null)");
    EXPECT_EQ(Call("RelationRecord", {IdValue(did), IdValue(other), IdValue(1)}), "(null)");
    EXPECT_EQ(Call("RelationRecord", {IdValue(999), IdValue(customerName), IdValue(1)}), "(null)");
}

TEST_F(HDBRelationCommandTest, TheKeyFieldShowsALookupButtonAndTheReferenceLink)
{
    class Server : public HGeneralServer {
    public:
        const char* GetScriptFileName() override { return "qv.cgi"; }
    } server;
    SetServer(&server);
    DBRequestHost host;
    Grant(InnerOf(Customers()), HDBBaseAccess::kAll);
    Grant(inner, HDBBaseAccess::kAll);
    SetParameters(Form("Customer", {{customerName, name}}));
    const std::string id = Call("Add");
    const std::string rdid = std::to_string(customersID);
    const std::string link = "&nbsp;<a href=\"qv.cgi?page=DBView&amp;DID=" + rdid + "\" target=\"_blank\">[参照]</a>";
    const auto write = [&](const char* formView, bool submitFlag) {
        CapturedOutput output;
        WriteLookupButtons(*Own(customerCode), formView, submitFlag);
        return output.Text();
    };
    GetRequestArgs().DeleteAll();
    EXPECT_EQ(write("all", false), "&nbsp;<input Name=\"RL" + id + "\" value=\"Customer\" type=\"submit\" class=\"vr_stdButton\""
                                   " onclick=\"SearchRelationRecord( '" + id + "', '" + rdid + "' );return false;\">" + link);
    EXPECT_EQ(write("", true), "&nbsp;<input Name=\"RL" + id + "\" value=\"Customer\" type=\"button\" class=\"vr_stdButton\">" + link);
    // Other fields have no buttons.
    {
        CapturedOutput output;
        WriteLookupButtons(*Own(other), "all", false);
        EXPECT_EQ(output.Text(), "");
    }
    FindFieldRelation(inner, static_cast<uint32_t>(std::stoul(id)))->SetProperty("SearchLookup", 1);
    EXPECT_EQ(write("all", false), "<input class=\"vr_stdButton\" type=\"button\" Name=\"SL" + id + "\" value=\"Customer(検索)\""
                                   " onclick=\"javascript:PreSubmitFile( this.form ); openSearchLookup( " + rdid + ", " + id +
                                   ", " + std::to_string(customerCode) + ", 'value' );\">" + link);
    GetRequestArgs().Add("Page")->GetValue().SetString("AjaxDBInlineEditForm");
    EXPECT_EQ(write("all", false), "<input disabled=\"disabled\" type=\"button\" Name=\"SL" + id + "\" value=\"Customer(検索)\""
                                   " onclick=\"javascript:PreSubmitFile( this.form ); openSearchLookup( " + rdid + ", " + id +
                                   ", " + std::to_string(customerCode) + ", 'value' );\">" + link +
                                   "<div class=\"inline-edit-lookup-message\">ルックアップは実行できません</div>");
    // Without the right to read the related field nothing is offered.
    Grant(FindField(InnerOf(Customers()), name), 0);
    EXPECT_EQ(write("all", false), "");
    EXPECT_EQ(ThrownCode([&] { write("999", false); }), 501);
    SetServer(nullptr);
}

TEST_F(HDBRelationCommandTest, ChangesNeedTheDesignRightAndAFormPost)
{
    SetParameters(Form("Kept", {}));
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(Call("Add")));
    ExpectRefusedThenAllowed(
        {
        {"Add", Form("New", {{customerName, name}}), {}},
        {"Modify", [&] {
             auto form = Form("Renamed", {{customerName, name}});
             form.emplace_back("RLID", IdValue(relationID));
             return form;
         }(),
         {}},
        {"Delete", {{"DID", IdValue(did)}, {"RLID", IdValue(relationID)}}, {}},
        },
        "code 10103");
}
