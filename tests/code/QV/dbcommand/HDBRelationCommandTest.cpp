// The command object "Relation": its method table, adding and changing a
// relation with the form's lookup pairs, the name and type checks, the
// related record of a record, and the design right and form key of every
// change.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "QV/dbcommand/HDBRelationCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "db/DesignRightTestSupport.h"
#include "objects/model/HRecord.h"

namespace {

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

HValue ID(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

} // namespace

class HDBRelationCommandTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        customers = NewDatabase("Customers");
        Entry(Grant(customers, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
        code = AddField(customers, "Code", "String");
        name = AddField(customers, "Name", "String");
        phone = AddField(customers, "Phone", "String");
        customerCode = AddField(database, "CustomerCode", "String");
        customerName = AddField(database, "CustomerName", "String");
        customerPhone = AddField(database, "CustomerPhone", "String");
        other = AddField(database, "Other", "String");
    }
    void TearDown() override
    {
        GetRequestArgs().RemoveAll();
        DBDesignRightTest::TearDown();
    }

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
    static void Parameters(const std::vector<std::pair<std::string, HValue>>& values)
    {
        GetRequestArgs().RemoveAll();
        for (const auto& [key, value] : values)
            GetRequestArgs().Add(key.c_str())->GetValue() = value;
    }
    // The relation form for Orders.CustomerCode -> Customers.Code with the
    // lookup pairs given.
    std::vector<std::pair<std::string, HValue>> Form(const char* relationName,
                                                     const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
    {
        std::vector<std::pair<std::string, HValue>> form = {
            {"DID", ID(did)},        {"Name", Text(relationName)},   {"FID", ID(customerCode)},
            {"RDID", ID(customers->GetID())}, {"RFID", ID(code)},   {"Count", ID(static_cast<uint32_t>(pairs.size()))}};
        for (size_t i = 0; i < pairs.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            form.emplace_back("lfid" + n, pairs[i].first ? ID(pairs[i].first) : Text(""));
            form.emplace_back("rlfid" + n, pairs[i].second ? ID(pairs[i].second) : Text(""));
        }
        return form;
    }
    std::string Call(const char* method, const std::vector<HValue>& arguments = {})
    {
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        std::string answer;
        const int code = ThrownCode([&] {
            const HValue* result = command.Call(method, args);
            if (result->GetTag() == HValue::kEmpty)
                answer = "(null)";
            else if (result->GetTag() == HValue::kObject)
                answer = "(object)";
            else
                answer = result->GetString();
        });
        return code ? "code " + std::to_string(code) : answer;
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
    HDBDatabase* customers = nullptr;
    uint32_t code = 0, name = 0, phone = 0;
    uint32_t customerCode = 0, customerName = 0, customerPhone = 0, other = 0;
};

TEST_F(HDBRelationCommandTest, EveryNameReachesItsMethodInAnyCase)
{
    const struct {
        const char* name;
        int minimum;
    } rows[] = {
        {"Add", 0},          {"Modify", 0},         {"Delete", 0},         {"EnableRelation", 0},
        {"EnableAccess", 0}, {"CheckAlive", 0},     {"EnableLookup", 0},   {"RelationRecord", 0},
        {"RelationRecord2", 0}, {"CheckName", 0},   {"GetRecordViewers", 3},
    };
    CommitAll();
    As(nullptr);
    Parameters({{"DID", ID(did)}});
    const std::vector<uint64_t> before = ChangeCounts();
    for (const auto& row : rows) {
        std::string lower(row.name), upper(row.name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::vector<HValue> arguments = {Text("String"), Text("String"), ID(0)};
        const std::string answer = Call(row.name, arguments);
        EXPECT_EQ(Call(lower.c_str(), arguments), answer) << row.name;
        EXPECT_EQ(Call(upper.c_str(), arguments), answer) << row.name;
    }
    EXPECT_EQ(Call("enablerelation", {Text("String"), Text("Select")}), "1");
    EXPECT_EQ(Call("GetRecordViewers", {ID(customers->GetID()), ID(did)}), "(null)");
    EXPECT_EQ(Call("NoSuchMethod"), "(null)");
    EXPECT_FALSE(AnyStoreChanged(before));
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
        EXPECT_EQ(Call(c.method, {Text(c.own), Text(c.related)}), c.expected) << c.method << " " << c.own << " "
                                                                               << c.related;
}

TEST_F(HDBRelationCommandTest, AddTakesThePairsWithBothSides)
{
    Parameters(Form("Customer", {{customerName, name}, {customerPhone, 0}, {other, phone}}));
    const std::string id = Call("Add");
    ASSERT_EQ(id.rfind("code", 0), std::string::npos) << id;
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(id));
    HDBFieldRelation* relation = FindFieldRelation(inner, relationID);
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(std::string(relation->GetProperty("Name")->GetString()), "Customer");
    EXPECT_EQ(LookupsThrough(relationID), (std::vector<uint32_t>{customerName, other}));
    EXPECT_EQ(Own(other)->GetProperty("RFID")->GetDWord(), phone);

    // The name is taken now.
    EXPECT_EQ(Call("CheckName", {ID(did), Text("Customer")}), "code 13830");
    EXPECT_EQ(Call("CheckName", {ID(did), Text("Supplier")}), "(null)");
    EXPECT_EQ(Call("CheckName", {ID(did), Text("\xff\xfe")}), "code 10204");
}

TEST_F(HDBRelationCommandTest, ModifyLeavesExactlyTheFormsPairs)
{
    Parameters(Form("Customer", {{customerName, name}, {other, phone}}));
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(Call("Add")));
    auto form = Form("Client", {{customerPhone, phone}});
    form.emplace_back("RLID", ID(relationID));
    Parameters(form);
    EXPECT_EQ(Call("Modify"), std::to_string(relationID));
    EXPECT_EQ(LookupsThrough(relationID), (std::vector<uint32_t>{customerPhone}));
    EXPECT_EQ(std::string(FindFieldRelation(inner, relationID)->GetProperty("Name")->GetString()), "Client");

    Parameters({{"DID", ID(did)}, {"RLID", ID(relationID)}});
    EXPECT_EQ(Call("Delete"), "(null)");
    EXPECT_EQ(FindFieldRelation(inner, relationID), nullptr);
}

TEST_F(HDBRelationCommandTest, ARecordsRelatedRecordIsFoundThroughItsKey)
{
    Grant(InnerOf(customers), HDBBaseAccess::kAll);
    Grant(inner, HDBBaseAccess::kAll);
    Parameters(Form("Customer", {{customerName, name}}));
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(Call("Add")));
    HDBRecord* customer = NewRecordInDatabase(InnerOf(customers), 1);
    InterfaceOf<HRecord>(customer)->SetValue(code, Text("C1"));
    // The relation indexed the related key when it was made.
    if (FindField(InnerOf(customers), code)->GetObject("Index"))
        FindField(InnerOf(customers), code)->AddIndexEntry(customer);
    HDBRecord* order = NewRecordInDatabase(inner, 1);
    InterfaceOf<HRecord>(order)->SetValue(customerCode, Text("C1"));
    HDBRecord* stray = NewRecordInDatabase(inner, 2);
    InterfaceOf<HRecord>(stray)->SetValue(customerCode, Text("C9"));

    HArgs args;
    for (const HValue& value : {ID(did), ID(customerName), ID(1)})
        args.Add(value);
    EXPECT_EQ(command.Call("RelationRecord", args)->GetObject(), customer);
    EXPECT_EQ(Call("RelationRecord2", {ID(did), ID(relationID), ID(1)}), "(object)");
    EXPECT_EQ(Call("RelationRecord2", {ID(did), ID(relationID), ID(2)}), "(null)");
    EXPECT_EQ(Call("RelationRecord2", {ID(did), ID(relationID), ID(3)}), "(null)");
    EXPECT_EQ(Call("RelationRecord", {ID(did), ID(other), ID(1)}), "(null)");
    EXPECT_EQ(Call("RelationRecord", {ID(999), ID(customerName), ID(1)}), "(null)");
}

TEST_F(HDBRelationCommandTest, ChangesNeedTheDesignRightAndAFormPost)
{
    Parameters(Form("Kept", {}));
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(Call("Add")));
    const struct {
        const char* method;
        std::vector<std::pair<std::string, HValue>> form;
    } edits[] = {
        {"Add", Form("New", {{customerName, name}})},
        {"Modify", [&] {
             auto form = Form("Renamed", {{customerName, name}});
             form.emplace_back("RLID", ID(relationID));
             return form;
         }()},
        {"Delete", {{"DID", ID(did)}, {"RLID", ID(relationID)}}},
    };
    for (const auto& edit : edits) {
        CommitAll();
        struct Refusal {
            const char* who;
            HObject* user;
            bool formPost;
            const char* code;
        };
        for (const Refusal& refusal : {Refusal{"guest", nullptr, true, "code 10102"},
                                       Refusal{"second", second, true, "code 10103"},
                                       Refusal{"owner without the form key", owner, false, "code 14011"}}) {
            As(refusal.user);
            system.formPost = refusal.formPost;
            Parameters(edit.form);
            const std::vector<uint64_t> before = ChangeCounts();
            EXPECT_EQ(Call(edit.method), refusal.code) << edit.method << " as " << refusal.who;
            EXPECT_FALSE(AnyStoreChanged(before)) << edit.method << " as " << refusal.who;
        }
        As(owner);
        system.formPost = true;
        Parameters(edit.form);
        EXPECT_EQ(Call(edit.method).rfind("code", 0), std::string::npos) << edit.method;
    }
}
