// The command object "Relation": its method table, adding and changing a
// relation with the form's lookup pairs, the name and type checks, the
// related record of a record, and the design right and form key of every
// change.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "DBCommandTestSupport.h"
#include "CapturedOutput.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QV/dbcommand/DBFieldInputHtml.h"
#include "QV/dbcommand/HDBFieldCommand.h"
#include "QV/dbcommand/HDBRelationCommand.h"
#include "QVObject/db/relations/DBRelationLinkHtml.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/viewers/HDBRecordViewers.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/shell/HSystemServices.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

// The server of the pages that write links.
class RelationPageServer : public HGeneralServer {
public:
    // The name stands at the head of the links written, as in "qv.cgi?page=DBView" expected
    // further down.
    const char* GetScriptFileName() override { return "qv.cgi"; }
};

} // namespace

// Tests relations from the fixture's database, the own side, to a second one named "Customers",
// the related side. A test puts the form into the request with SetParameters, calls a method by
// name and compares the answer as text: "(null)", "(object)", "code N", or a number such as the
// new relation's id. The parameters stay for the calls that follow until they are set again.
// Objects are kept by id and fetched anew, through Own and Customers, because a commit replaces
// them.
class HDBRelationCommandTest : public DBCommandTest {
protected:
    // The base class has to come first, as it makes the own database and the users. The owner is
    // given the design right on Customers as well, since a new relation also writes there, namely
    // the index of its key.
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

    // The parameter owner is the database that gets the field and hides the fixture's user of the
    // same name. The field object is created by that database's own store, which must be in
    // stores, or at() throws. The id is returned instead of the pointer, which a later commit
    // would leave behind.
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
        // "Count" is the number of pairs sent, complete or not, and the pairs are numbered from 1.
        // "lfid" is the own field to fill and "rlfid" the related field it is filled from.
        Parameters form = {
            {"DID", IdValue(did)},        {"Name", TextValue(relationName)},   {"FID", IdValue(customerCode)},
            {"RDID", IdValue(customersID)}, {"RFID", IdValue(code)},   {"Count", IdValue(static_cast<uint32_t>(pairs.size()))}};
        for (size_t i = 0; i < pairs.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            // A side given as 0 goes out as an empty text, like a choice left blank in the form.
            // The pair {customerPhone, 0} in second place gives lfid2 with the field's id and an
            // empty rlfid2.
            form.emplace_back("lfid" + n, pairs[i].first ? IdValue(pairs[i].first) : TextValue(""));
            form.emplace_back("rlfid" + n, pairs[i].second ? IdValue(pairs[i].second) : TextValue(""));
        }
        return form;
    }
    HDBField* Own(uint32_t fid) { return FindField(inner, fid); }
    // Both databases open to everybody and the relation "Customer" on the
    // key without lookups; its id.
    std::string AddOpenRelation()
    {
        // Both sides are opened, because a relation is offered only where the related database and
        // its fields can be read. Tests close single fields again to see it disappear.
        Grant(InnerOf(Customers()), HDBBaseAccess::kAll);
        Grant(inner, HDBBaseAccess::kAll);
        // One lookup pair goes in: CustomerName is filled from Name. The tests on hidden fields
        // and on form views rest on this pair. Add's answer is returned unchecked, so std::stoul
        // in the caller throws if it was a refusal.
        SetParameters(Form("Customer", {{customerName, name}}));
        return Call("Add");
    }
    // The related field id each own field looks up through the relation.
    std::vector<uint32_t> LookupsThrough(uint32_t relationID)
    {
        // Collects the ids of own fields, in the fixed order of the loop and not in that of the
        // form, so expected lists have to follow the same order.
        std::vector<uint32_t> found;
        for (uint32_t fid : {customerCode, customerName, customerPhone, other}) {
            // A field without a lookup has no relation, and a field may be filled through a
            // different one; neither is counted.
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
        {"RelationRecord2", 0}, {"CheckName", 0},   {"MakeDraft", 0},      {"MakeSearchLookupDraft", 3},
        {"MakeSearchLookupDraft2", 4}, {"GetRecordViewers", 3}, {"SubmitLookup", 0},
    };
    SetParameters({{"DID", IdValue(did)}});
    ExpectEveryNameInAnyCase(rows, {TextValue("String"), TextValue("String"), IdValue(0)});
    EXPECT_EQ(Call("enablerelation", {TextValue("String"), TextValue("Select")}), "1");
    // Two arguments are one short of the three the method needs, and it then answers null instead
    // of an error.
    EXPECT_EQ(Call("GetRecordViewers", {IdValue(customersID), IdValue(did)}), "(null)");
}

// The two methods say no in different ways: EnableRelation answers with the code 13831,
// EnableLookup with a plain 0. Their rules differ as well: two "Text" fields cannot form a
// relation's key but can be filled by a lookup, and an unknown type is refused like an unsuitable
// one.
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
    // The second pair has no related side. It is left out, but the third must still be read under
    // its number 3, so CustomerName and Other end up with lookups and CustomerPhone does not.
    SetParameters(Form("Customer", {{customerName, name}, {customerPhone, 0}, {other, phone}}));
    const std::string id = Call("Add");
    ASSERT_EQ(id.rfind("code", 0), std::string::npos) << id;
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(id));
    HDBFieldRelation* relation = FindFieldRelation(inner, relationID);
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(std::string(relation->GetProperty("Name")->GetString()), "Customer");
    EXPECT_EQ(LookupsThrough(relationID), (std::vector<uint32_t>{customerName, other}));
    // The related field's id is kept on the own field, not on the relation.
    EXPECT_EQ(Own(other)->GetProperty("RFID")->GetDWord(), phone);

    // The name is taken now.
    EXPECT_EQ(Call("CheckName", {IdValue(did), TextValue("Customer")}), "code 13830");
    EXPECT_EQ(Call("CheckName", {IdValue(did), TextValue("Supplier")}), "(null)");
    // A name that is not UTF-8 gets its own code, different from the one for a taken name.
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
    // The entry was erased above, so its presence shows that Add itself opened the store. It must
    // be checked before the next line, where operator[] would insert a zero for a missing entry
    // and the comparison with 1 would pass.
    ASSERT_TRUE(openModes.count(customersID));
    EXPECT_NE(openModes[customersID], 1);
}

TEST_F(HDBRelationCommandTest, ModifyLeavesExactlyTheFormsPairs)
{
    // Two lookups to begin with. Modify then sends a single pair for a third field, so both old
    // ones have to go and one new one has to come.
    SetParameters(Form("Customer", {{customerName, name}, {other, phone}}));
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(Call("Add")));
    auto form = Form("Client", {{customerPhone, phone}});
    // "RLID" in the form says which relation is meant; Modify and Delete take it from there and
    // not from an argument.
    form.emplace_back("RLID", IdValue(relationID));
    SetParameters(form);
    EXPECT_EQ(Call("Modify"), std::to_string(relationID));
    EXPECT_EQ(LookupsThrough(relationID), (std::vector<uint32_t>{customerPhone}));
    EXPECT_EQ(std::string(FindFieldRelation(inner, relationID)->GetProperty("Name")->GetString()), "Client");

    SetParameters({{"DID", IdValue(did)}, {"RLID", IdValue(relationID)}});
    EXPECT_EQ(Call("Delete"), "(null)");
    EXPECT_EQ(FindFieldRelation(inner, relationID), nullptr);
}

// A pair whose related side the form did not send at all is left out like
// one sent empty.
TEST_F(HDBRelationCommandTest, APairWithoutItsRelatedSideIsLeftOut)
{
    Parameters form = Form("Customer", {{customerName, name}, {customerPhone, phone}, {other, phone}});
    // Takes away rlfid2 alone. "Count" stays 3 and lfid2 is still sent, so reading the related
    // side of pair 2 finds no parameter at all, and pair 3 must still be found after it.
    std::erase_if(form, [](const auto& parameter) { return parameter.first == "rlfid2"; });
    SetParameters(form);
    const std::string id = Call("Add");
    ASSERT_EQ(id.rfind("code", 0), std::string::npos) << id;
    EXPECT_EQ(LookupsThrough(static_cast<uint32_t>(std::stoul(id))), (std::vector<uint32_t>{customerName, other}));
}

// Whether a relation may be used and linked to: the related database and
// its key field readable; the columns of the lookup search: the key and
// the looked-up fields, kept as they were by a call with too few arguments.
TEST_F(HDBRelationCommandTest, AvailabilityAndTheLookupSearchsColumns)
{
    DBRequestHost host;
    Grant(InnerOf(Customers()), HDBBaseAccess::kAll);
    Grant(inner, HDBBaseAccess::kAll);
    SetParameters(Form("Customer", {{customerName, name}}));
    const std::string id = Call("Add");
    ASSERT_EQ(id.rfind("code", 0), std::string::npos) << id;
    const HValue relation = IdValue(static_cast<uint32_t>(std::stoul(id)));
    EXPECT_EQ(Call("CheckAlive", {relation}), "1");
    EXPECT_EQ(Call("EnableAccess", {relation}), "1");

    // Receives the object itself, since the text answer says no more than "(object)".
    HObject* columns = nullptr;
    SetParameters({{"DID", IdValue(did)}});
    EXPECT_EQ(CallAnswerOrCode(command, "GetRecordViewers", {IdValue(customersID), IdValue(did), relation}, &columns),
              "(object)");
    auto* viewers = dynamic_cast<HDBRelationRecordViewers*>(columns);
    ASSERT_NE(viewers, nullptr);
    // The two columns are the key Code and the looked-up Name.
    EXPECT_EQ(viewers->GetCount(), 2);
    EXPECT_EQ(Call("GetRecordViewers", {IdValue(customersID), IdValue(did)}), "(null)");
    // viewers still points to the object of the first call. The short call in between must not
    // have emptied or refilled it.
    EXPECT_EQ(viewers->GetCount(), 2);

    // The related key field hidden from the user: neither use nor link.
    Grant(FindField(InnerOf(Customers()), code), 0);
    // The database is still open and one field is closed, which is enough to turn both answers to
    // 0.
    EXPECT_EQ(Call("CheckAlive", {relation}), "0");
    EXPECT_EQ(Call("EnableAccess", {relation}), "0");
}

TEST_F(HDBRelationCommandTest, ARecordsRelatedRecordIsFoundThroughItsKey)
{
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(AddOpenRelation()));
    HDBRecord* customer = NewRecordInDatabase(InnerOf(Customers()), 1);
    // The value is set on the record directly, after the record was made, so the index of the key
    // field does not learn of it. The entry is added by hand below where such an index exists.
    InterfaceOf<HRecord>(customer)->SetValue(code, TextValue("C1"));
    // The relation indexed the related key when it was made.
    if (FindField(InnerOf(Customers()), code)->GetObject("Index"))
        FindField(InnerOf(Customers()), code)->AddIndexEntry(customer);
    HDBRecord* order = NewRecordInDatabase(inner, 1);
    InterfaceOf<HRecord>(order)->SetValue(customerCode, TextValue("C1"));
    // Its key "C9" belongs to no customer, which gives a record that exists but has no related
    // one.
    HDBRecord* stray = NewRecordInDatabase(inner, 2);
    InterfaceOf<HRecord>(stray)->SetValue(customerCode, TextValue("C9"));

    // Called without the helper, because the helper shows merely that some object came back, and
    // here it has to be this customer.
    HArgs args;
    for (const HValue& value : {IdValue(did), IdValue(customerName), IdValue(1)})
        args.Add(value);
    // RelationRecord is given an own field filled by a lookup and finds the relation through it;
    // RelationRecord2 is given the relation's id. The last argument of both is the record number.
    // A key without a match, a missing record, a field without a lookup and an unknown database
    // all answer null and raise no error.
    EXPECT_EQ(command.Call("RelationRecord", args)->GetObject(), customer);
    EXPECT_EQ(Call("RelationRecord2", {IdValue(did), IdValue(relationID), IdValue(1)}), "(object)");
    EXPECT_EQ(Call("RelationRecord2", {IdValue(did), IdValue(relationID), IdValue(2)}), "(null)");
    EXPECT_EQ(Call("RelationRecord2", {IdValue(did), IdValue(relationID), IdValue(3)}), "(null)");
    EXPECT_EQ(Call("RelationRecord", {IdValue(did), IdValue(other), IdValue(1)}), "(null)");
    EXPECT_EQ(Call("RelationRecord", {IdValue(999), IdValue(customerName), IdValue(1)}), "(null)");
}

TEST_F(HDBRelationCommandTest, TheKeyFieldShowsALookupButtonAndTheReferenceLink)
{
    RelationPageServer server;
    // The server is a local object and the setting a bare pointer, so the test must take it back
    // with SetServer(nullptr) before it ends.
    SetServer(&server);
    DBRequestHost host;
    const std::string id = AddOpenRelation();
    const std::string rdid = std::to_string(customersID);
    const std::string link = "&nbsp;<a href=\"qv.cgi?page=DBView&amp;DID=" + rdid + "\" target=\"_blank\">[参照]</a>";
    // Fetches the key field for each call and returns what was written, so that changes made to
    // the relation between two calls show in the next text.
    const auto write = [&](const char* formView, bool submitFlag) {
        CapturedOutput output;
        WriteLookupButtons(*Own(customerCode), formView, submitFlag);
        return output.Text();
    };
    // The buttons depend on the request's "Page", so the first comparisons need a request without
    // it.
    GetRequestArgs().DeleteAll();
    // Without the submit flag the button submits and its script starts the search and cancels the
    // sending; with the flag it is a plain button without a script. The reference link follows in
    // both cases.
    EXPECT_EQ(write("all", false), "&nbsp;<input Name=\"RL" + id + "\" value=\"Customer\" type=\"submit\" class=\"vr_stdButton\""
                                   " onclick=\"SearchRelationRecord( '" + id + "', '" + rdid + "' );return false;\">" + link);
    EXPECT_EQ(write("", true), "&nbsp;<input Name=\"RL" + id + "\" value=\"Customer\" type=\"button\" class=\"vr_stdButton\">" + link);
    // Other fields have no buttons.
    {
        CapturedOutput output;
        WriteLookupButtons(*Own(other), "all", false);
        EXPECT_EQ(output.Text(), "");
    }
    // The search lookup replaces the "RL" button by an "SL" one, which opens a search and hands
    // over the related database, the relation, the own key field and the kind of its value.
    FindFieldRelation(inner, static_cast<uint32_t>(std::stoul(id)))->SetProperty("SearchLookup", 1);
    EXPECT_EQ(write("all", false), "<input class=\"vr_stdButton\" type=\"button\" Name=\"SL" + id + "\" value=\"Customer(検索)\""
                                   " onclick=\"javascript:PreSubmitFile( this.form ); openSearchLookup( " + rdid + ", " + id +
                                   ", " + std::to_string(customerCode) + ", 'value' );\">" + link);
    // On the inline edit page the same button is written disabled, and a message after the link
    // says that the lookup cannot run there.
    GetRequestArgs().Add("Page")->GetValue().SetString("AjaxDBInlineEditForm");
    EXPECT_EQ(write("all", false), "<input disabled=\"disabled\" type=\"button\" Name=\"SL" + id + "\" value=\"Customer(検索)\""
                                   " onclick=\"javascript:PreSubmitFile( this.form ); openSearchLookup( " + rdid + ", " + id +
                                   ", " + std::to_string(customerCode) + ", 'value' );\">" + link +
                                   "<div class=\"inline-edit-lookup-message\">ルックアップは実行できません</div>");
    // Without the right to read the related field nothing is offered.
    Grant(FindField(InnerOf(Customers()), name), 0);
    // Name is the sole looked-up field, so hiding it takes away the reference link together with
    // the button, although the key field is still readable.
    EXPECT_EQ(write("all", false), "");
    // A form view id that does not exist is an error, thrown and not written into the page.
    EXPECT_EQ(ThrownCode([&] { write("999", false); }), 501);
    SetServer(nullptr);
}

TEST_F(HDBRelationCommandTest, TheFieldCommandWritesTheRelationLinksOfARecordsKey)
{
    RelationPageServer server;
    SetServer(&server);
    DBRequestHost host;
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(AddOpenRelation()));
    // Shown in record lists only.
    FindFieldRelation(inner, relationID)->SetProperty("ShowLinkRL", 1);
    std::string link;
    {
        // The expected link is made by the function that writes it, for the same record 42, so
        // this test is about when the link appears and not about its exact text.
        CapturedOutput output;
        WriteRelationLinkHtml(did, 42, FindFieldRelation(inner, relationID));
        link = output.Text();
    }
    // An empty link would make the rows with and without a link almost alike, so the test stops
    // here if nothing was written.
    ASSERT_FALSE(link.empty());
    HDBFieldCommand field;
    const auto write = [&](std::vector<HValue> arguments) {
        SetParameters({{"DID", IdValue(did)}});
        CapturedOutput output;
        EXPECT_EQ(CallAnswerOrCode(field, "ViewLookupLink", arguments), "(null)");
        return output.Text();
    };
    const HValue key = HValue().SetObject(Own(customerCode));
    // The arguments are the field, the record number, a flag for the kind of list and an optional
    // text. A text that is not empty suppresses the link, while an empty one counts as left out.
    // The field must be given as an object: its name as text writes nothing, and neither does a
    // field that is not a relation's key.
    const struct {
        std::vector<HValue> arguments;
        std::string expected;
    } cases[] = {
        {{key, IntegerValue(42), IntegerValue(0)}, "&nbsp;" + link},
        {{key, IntegerValue(42), IntegerValue(0), TextValue("")}, "&nbsp;" + link},
        {{key, IntegerValue(42), IntegerValue(0), TextValue("x")}, ""},
        {{key, IntegerValue(42), IntegerValue(1)}, ""}, // not shown in field lists
        {{HValue().SetObject(Own(other)), IntegerValue(42), IntegerValue(0)}, ""},
        {{TextValue("CustomerCode"), IntegerValue(42), IntegerValue(0)}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(write(c.arguments), c.expected) << c.arguments.size();
    SetServer(nullptr);
}

// The search lookup tells the page's picker what kind of value the key
// field takes.
TEST_F(HDBRelationCommandTest, TheSearchLookupNamesTheKindOfTheKey)
{
    RelationPageServer server;
    SetServer(&server);
    DBRequestHost host;
    const std::string id = AddOpenRelation();
    FindFieldRelation(inner, static_cast<uint32_t>(std::stoul(id)))->SetProperty("SearchLookup", 1);
    GetRequestArgs().DeleteAll();
    // The "Text" property turns the date types into "text", but a "String" with it stays "value",
    // so the property matters for some types only.
    const struct {
        const char* type;
        bool text;
        const char* kind;
    } cases[] = {
        {"Date", false, "datetime"},  {"Date", true, "text"},        {"DateTime", false, "datetime"},
        {"DateTime", true, "text"},   {"Time", false, "datetime"},   {"TimeSpan", false, "timespan"},
        {"CheckBoxList", false, "checkboxlist"}, {"Number", false, "value"}, {"String", true, "value"},
    };
    for (const auto& c : cases) {
        // The one key field is changed from row to row. Both properties are set in each row, or
        // the "Text" of the row before would still apply.
        HDBField* key = Own(customerCode);
        key->SetProperty("Type", c.type);
        key->SetProperty("Text", c.text ? 1 : 0);
        CapturedOutput output;
        WriteLookupButtons(*key, "all", false);
        // Looks for the kind as the last argument of the button's script, for example ",
        // 'datetime' );" before the closing quote, so the word elsewhere in the output does not
        // count.
        EXPECT_NE(output.Text().find(", '" + std::string(c.kind) + "' );\""), std::string::npos)
            << c.type << (c.text ? " as text" : "") << ": " << output.Text();
    }
    SetServer(nullptr);
}

// A form view shows only the lookups of the fields it lists.
TEST_F(HDBRelationCommandTest, AFormViewOffersOnlyTheLookupsItShows)
{
    RelationPageServer server;
    SetServer(&server);
    DBRequestHost host;
    const std::string id = AddOpenRelation();
    GetRequestArgs().DeleteAll();
    // Neither view lists the key field itself. The second lists CustomerName, the field filled by
    // the lookup, and that is what decides about the button.
    const uint32_t without = CreateFormView(did, "Without the name");
    const uint32_t with = CreateFormView(did, "With the name");
    GetFIDList(RequireFormView(inner, with))->Add(IdValue(customerName));
    const auto write = [&](uint32_t formView) {
        CapturedOutput output;
        // The form view is named by its id as text, in the place where other tests pass "all" or
        // an empty text.
        WriteLookupButtons(*Own(customerCode), std::to_string(formView).c_str(), false);
        return output.Text();
    };
    EXPECT_EQ(write(without), "");
    EXPECT_NE(write(with).find("Name=\"RL" + id + "\""), std::string::npos) << write(with);
    SetServer(nullptr);
}

TEST_F(HDBRelationCommandTest, ChangesNeedTheDesignRightAndAFormPost)
{
    // A relation made beforehand, so that "Modify" and "Delete" have something to act on.
    SetParameters(Form("Kept", {}));
    const uint32_t relationID = static_cast<uint32_t>(std::stoul(Call("Add")));
    ExpectRefusedThenAllowed(
        {
        {"Add", Form("New", {{customerName, name}}), {}},
        {"Modify", [&] {
             // The function is called on the spot, to add "RLID" to the form inside the table.
             // "Modify" has to stand before "Delete": the permitted calls really change the data,
             // and after the deletion no relation would be left to rename.
             auto form = Form("Renamed", {{customerName, name}});
             form.emplace_back("RLID", IdValue(relationID));
             return form;
         }(),
         {}},
        {"Delete", {{"DID", IdValue(did)}, {"RLID", IdValue(relationID)}}, {}},
        },
        "code 10103");
}

namespace {

// The system of a request whose user keeps draft objects by key.
class RelationDraftSystem : public OneStoreTestSystem {
public:
    // The draft object stays the caller's and is handed out for whatever key is asked. A test sets
    // it to null to play a user without a draft.
    RelationDraftSystem(HDatabase& store, HObject* user, HObject* draftObject)
        : OneStoreTestSystem(store), draft(draftObject)
    {
        loginUser = user;
    }
    HObject* GetDraftObjectByKey(const char* key, const char* name, bool admin) override
    {
        // Notes how the draft was asked for: the bare key when neither a name nor the admin flag
        // came with it, otherwise for example "2abc|name|admin". A test expecting "2abc" thus
        // checks all three arguments.
        asked.push_back(std::string(key) + (name ? "|name" : "") + (admin ? "|admin" : ""));
        return draft;
    }
    HObject* draft;
    std::vector<std::string> asked;
};

// The first condition of a saved search draft as "FID Text Expr fuzzy",
// "(none)" when the key's file holds no draft.
std::string FirstLookupCondition(const std::string& key)
{
    // Loads the draft anew by its key, so the tests see what was really saved. A draft without
    // conditions gives "(empty)", to tell it from one that was not saved.
    HDBSearchDraft draft;
    if (!draft.LoadRead(key.c_str()))
        return "(none)";
    auto* conditions = InterfaceOf<HCollection>(draft.GetObject("Conditions"));
    HIterator* walk = conditions ? conditions->GetIterator() : nullptr;
    if (!walk || !walk->HasNext())
        return "(empty)";
    HObject* first = walk->GetNext();
    // A missing value and an empty text both become "", so an empty search text leaves two spaces
    // in a row, as in "7  CO 1".
    const auto text = [](const HValue* value) {
        const char* t = value ? value->GetString() : nullptr;
        return std::string(t ? t : "");
    };
    // Three parts come from the condition itself; the last, "Fuzzy1", is read from the draft.
    return text(first->GetProperty("FID")) + " " + text(first->GetProperty("Text")) + " " +
           text(first->GetProperty("Expr")) + " " + std::to_string(draft.GetProperty("Fuzzy1")->GetInt());
}

} // namespace

// The relation form kept in the draft object of the key: the dropped pair
// leaves no gap, a form without "SSID" gets a new key.
TEST_F(HDBRelationCommandTest, MakeDraftKeepsTheFormWithoutTheDroppedPair)
{
    HObject* draft = main.CreateObject("Object");
    // The object is attached below the root, so it belongs to the store and not to this test.
    static_cast<HTarget*>(main.GetRoot())->SetObject("RelationDraft", draft);
    {
        RelationDraftSystem drafting(main, owner, draft);
        Parameters form = Form("Customer", {{customerName, name}, {customerPhone, phone}, {other, code}});
        form.emplace_back("SSID", TextValue("2abc"));
        form.emplace_back("SearchLookup", IdValue(0));
        form.emplace_back("Fuzzy", IdValue(1));
        form.emplace_back("ShowLinkRL", IdValue(1));
        SetParameters(form);
        // The argument is the pair to drop. Of three pairs the second goes, the third moves up to
        // lfid2 and rlfid2, and "Count" falls from 3 to 2. The key sent as "SSID" is answered
        // unchanged.
        EXPECT_EQ(Call("MakeDraft", {IdValue(2)}), "2abc");
        EXPECT_EQ(drafting.asked, (std::vector<std::string>{"2abc"}));
        EXPECT_STREQ(draft->GetProperty("Name")->GetString(), "Customer");
        EXPECT_EQ(draft->GetProperty("FID")->GetDWord(), customerCode);
        EXPECT_EQ(draft->GetProperty("RDID")->GetDWord(), customersID);
        EXPECT_EQ(draft->GetProperty("RFID")->GetDWord(), code);
        EXPECT_EQ(draft->GetProperty("Fuzzy")->GetInt(), 0) << "fuzzy only with a search lookup";
        EXPECT_EQ(draft->GetProperty("ShowLinkRL")->GetInt(), 1);
        EXPECT_EQ(draft->GetProperty("Count")->GetInt(), 2);
        EXPECT_EQ(draft->GetProperty("lfid1")->GetDWord(), customerName);
        EXPECT_EQ(draft->GetProperty("rlfid1")->GetDWord(), name);
        EXPECT_EQ(draft->GetProperty("lfid2")->GetDWord(), other);
        EXPECT_EQ(draft->GetProperty("rlfid2")->GetDWord(), code);

        // No pair dropped: the count as sent; fuzzy kept with a search lookup.
        form = Form("Customer", {{customerName, name}});
        // The form has no "SSID" this time, and the call no argument, so a key has to be made and
        // no pair is dropped.
        form.emplace_back("SearchLookup", IdValue(1));
        form.emplace_back("Fuzzy", IdValue(1));
        SetParameters(form);
        const std::string key = Call("MakeDraft");
        // Reading the answer back as a draft key must give the same text, which a malformed key
        // would not.
        EXPECT_EQ(HDBDraftKey(key.c_str()).GetText().GetText(), key) << "a new key of the current slot";
        EXPECT_EQ(drafting.asked.back(), key);
        EXPECT_EQ(draft->GetProperty("Count")->GetInt(), 1);
        EXPECT_EQ(draft->GetProperty("Fuzzy")->GetInt(), 1);

        // No draft for the key: the call has to refuse with 502 instead of writing to a null
        // object.
        drafting.draft = nullptr;
        EXPECT_EQ(Call("MakeDraft"), "code 502");
    }
    // drafting ended with its block, so the fixture's own system must be current again before the
    // test is torn down.
    SetSystem(&system);
}

// Adds what the search drafts need: a directory for their files, both databases readable, and a
// relation with search lookup and fuzzy switched on. The drafts are judged by the saved file,
// since the methods answer "(null)" also in cases where they save nothing.
class HDBRelationLookupDraftTest : public HDBRelationCommandTest {
protected:
    void SetUp() override
    {
        HDBRelationCommandTest::SetUp();
        // Drafts are files below this directory, so it must exist before the first one is saved.
        // It lies in the test's scratch directory.
        system.fileDirectory = scratch / "files";
        std::filesystem::create_directories(system.fileDirectory);
        Grant(InnerOf(Customers()), HDBBaseAccess::kAll);
        Grant(inner, HDBBaseAccess::kAll);
        Parameters form = Form("Customer", {{customerName, name}});
        // Both flags are needed for the tests that expect a trailing 1: fuzzy counts only together
        // with a search lookup.
        form.emplace_back("SearchLookup", IdValue(1));
        form.emplace_back("Fuzzy", IdValue(1));
        SetParameters(form);
        relationID = static_cast<uint32_t>(std::stoul(Call("Add")));
        // A null text makes a new key, while a given text is read as an existing one.
        key = HDBDraftKey(nullptr).GetText().GetText();
    }
    std::string DraftFile(const std::string& text)
    {
        HBasicString<> path;
        // A text that is no usable key has no path; the empty string returned then names no file,
        // so a check for existence says no.
        return HDBDraftKey(text.c_str()).GetFilePath(path) ? path.GetText() : "";
    }
    uint32_t relationID = 0;
    std::string key;
};

// The search of the related key from the edit form: the operator by the
// key field's type, the relation's fuzzy flag, the text as typed.
TEST_F(HDBRelationLookupDraftTest, MakeSearchLookupDraftSearchesTheRelatedKeyAsTyped)
{
    const uint32_t amount = AddField(Customers(), "Amount", "Number");
    const uint32_t tags = AddField(Customers(), "Tags", "CheckBoxList");
    const uint32_t note = AddField(Customers(), "Note", "Text");
    // Here "DID" is the related database, where the search will run, and "SrcDID" the one that
    // owns the relation. In the relation form it is the other way round: "DID" owns the relation.
    const Parameters request = {{"RLID", IdValue(relationID)}, {"DID", IdValue(customersID)}, {"SrcDID", IdValue(did)}};
    // The operator follows the type of the searched field: EQ for a number, CA for a check box
    // list, CO for the two text types. The text is not trimmed or split, so "a,b" stays one text,
    // and an empty one is still saved as a condition.
    const struct {
        uint32_t fid;
        const char* text;
        const char* expected;
    } cases[] = {
        {code, "C 1", "C 1 CO 1"},
        {amount, "12", "12 EQ 1"},
        {tags, "a,b", "a,b CA 1"},
        {note, "", " CO 1"},
    };
    // The rows share one key, so each call also has to replace the draft of the row before; a
    // condition merely added behind it would not be the first one.
    for (const auto& one : cases) {
        SetParameters(request);
        EXPECT_EQ(Call("MakeSearchLookupDraft", {TextValue(key.c_str()), IdValue(one.fid), TextValue(one.text)}),
                  "(null)");
        EXPECT_EQ(FirstLookupCondition(key), std::to_string(one.fid) + " " + one.expected) << one.text;
    }
    // The flag is read from the relation at the time of the call, so the saved condition now ends
    // in 0.
    FindFieldRelation(inner, relationID)->SetProperty("Fuzzy", 0);
    EXPECT_EQ(Call("MakeSearchLookupDraft", {TextValue(key.c_str()), IdValue(code), TextValue("x")}), "(null)");
    EXPECT_EQ(FirstLookupCondition(key), std::to_string(code) + " x CO 0");

    // A key under which nothing was saved. A file found for it afterwards can only come from a
    // call that should have been refused.
    const std::string fresh = HDBDraftKey(nullptr).GetText().GetText();
    // In order: an empty key, no relation named, an unknown relation, an unknown field, and one
    // argument too few. The last answers "(null)" like a success, so the missing file is what
    // tells them apart.
    const struct {
        Parameters request;
        std::vector<HValue> arguments;
        const char* expected;
    } refusals[] = {
        {request, {TextValue(""), IdValue(code), TextValue("x")}, "code 501"},
        {{{"DID", IdValue(customersID)}, {"SrcDID", IdValue(did)}},
         {TextValue(fresh.c_str()), IdValue(code), TextValue("x")}, "code 501"},
        {{{"RLID", IdValue(99999)}, {"DID", IdValue(customersID)}, {"SrcDID", IdValue(did)}},
         {TextValue(fresh.c_str()), IdValue(code), TextValue("x")}, "code 501"},
        {request, {TextValue(fresh.c_str()), IdValue(99999), TextValue("x")}, "code 501"},
        {request, {TextValue(fresh.c_str()), IdValue(code)}, "(null)"},
    };
    for (const auto& one : refusals) {
        SetParameters(one.request);
        EXPECT_EQ(Call("MakeSearchLookupDraft", one.arguments), one.expected);
        EXPECT_FALSE(std::filesystem::exists(DraftFile(fresh))) << one.expected;
    }
}

// The search that finds a record's related records: the record's key as
// the related key field reads it; a numbering key without its prefix.
TEST_F(HDBRelationLookupDraftTest, MakeSearchLookupDraft2SearchesTheRecordsKey)
{
    HDBRecord* order = NewRecordInDatabase(inner, 1);
    InterfaceOf<HRecord>(order)->SetValue(customerCode, TextValue("C1"));
    // The arguments are the draft key, the own database, the relation and the record number. The
    // text comes from the record's CustomerCode, but the condition is on the related field Code.
    EXPECT_EQ(Call("MakeSearchLookupDraft2", {TextValue(key.c_str()), IdValue(did), IdValue(relationID), IdValue(1)}),
              "(null)");
    EXPECT_EQ(FirstLookupCondition(key), std::to_string(code) + " C1 CO 1");

    // A related numbering key with a prefix.
    const uint32_t number = AddField(Customers(), "No", "Numbering");
    FindField(InnerOf(Customers()), number)->SetProperty("Prefix", "A-");
    Parameters form = Form("ByNumber", {});
    // The common form points to Code; its "RFID" is exchanged for the numbering field. The form
    // sends no "Fuzzy", which is why the conditions below end in 0.
    for (auto& [parameterName, value] : form)
        if (parameterName == "RFID")
            value = IdValue(number);
    SetParameters(form);
    const uint32_t byNumber = static_cast<uint32_t>(std::stoul(Call("Add")));
    // The prefix "A-" is cut off, so "A-12" searches for 12. "B-12" does not carry the prefix and
    // "A-" has nothing after it; both give an empty text and not the raw value.
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {{"A-12", "12 EQ 0"}, {"B-12", " EQ 0"}, {"A-", " EQ 0"}};
    for (const auto& one : cases) {
        InterfaceOf<HRecord>(order)->SetValue(customerCode, TextValue(one.value));
        EXPECT_EQ(
            Call("MakeSearchLookupDraft2", {TextValue(key.c_str()), IdValue(did), IdValue(byNumber), IdValue(1)}),
            "(null)");
        EXPECT_EQ(FirstLookupCondition(key), std::to_string(number) + " " + one.expected) << one.value;
    }
    // With a suffix as well: the prefix goes first, then the suffix.
    FindField(InnerOf(Customers()), number)->SetProperty("Suffix", "-X");
    // "A-12-X" loses "A-" and then "-X", leaving 12. "A-12" lacks the suffix and becomes empty
    // although its prefix fits. "A--X" is first cut to "-X" and then to nothing.
    const struct {
        const char* value;
        const char* expected;
    } suffixed[] = {{"A-12-X", "12 EQ 0"}, {"A-12", " EQ 0"}, {"B-12-X", " EQ 0"}, {"A--X", " EQ 0"}};
    for (const auto& one : suffixed) {
        InterfaceOf<HRecord>(order)->SetValue(customerCode, TextValue(one.value));
        EXPECT_EQ(
            Call("MakeSearchLookupDraft2", {TextValue(key.c_str()), IdValue(did), IdValue(byNumber), IdValue(1)}),
            "(null)");
        EXPECT_EQ(FirstLookupCondition(key), std::to_string(number) + " " + one.expected) << one.value;
    }
    EXPECT_EQ(Call("MakeSearchLookupDraft2", {TextValue(""), IdValue(did), IdValue(relationID), IdValue(1)}),
              "code 501");
}

// The record's key goes into the draft only for a user who may read the
// record and both key fields; every failed check saves nothing.
TEST_F(HDBRelationLookupDraftTest, MakeSearchLookupDraft2SavesNothingTheUserMayNotRead)
{
    HDBRecord* order = NewRecordInDatabase(inner, 1);
    InterfaceOf<HRecord>(order)->SetValue(customerCode, TextValue("secret"));
    // Takes a new key for each attempt, so a draft saved earlier cannot be read by mistake. The
    // answer is "(null)" with or without success, so the condition read back is added to it:
    // "(none)" means that nothing was saved.
    const auto attempt = [&](uint32_t database, uint32_t relation, int32_t number) {
        const std::string fresh = HDBDraftKey(nullptr).GetText().GetText();
        const std::string answer =
            Call("MakeSearchLookupDraft2", {TextValue(fresh.c_str()), IdValue(database), IdValue(relation), IdValue(number)});
        return answer + " " + FirstLookupCondition(fresh);
    };
    EXPECT_EQ(attempt(did, relationID, 2), "(null) (none)") << "no such record";
    EXPECT_EQ(attempt(did, 99999, 1), "(null) (none)") << "no such relation";
    EXPECT_EQ(attempt(99999, relationID, 1), "(null) (none)") << "no such database";

    // The records are the owner's only.
    HDBAccess* records = Grant(inner, HDBBaseAccess::kRead);
    // Clears the general rights first and then gives the owner an entry, so the second user and
    // the guest have nothing to fall back on.
    records->SetAllBits(0);
    Entry(records, owner, HDBBaseAccess::kAll);
    As(second);
    EXPECT_EQ(attempt(did, relationID, 1), "(null) (none)") << "a record the user may not read";
    As(nullptr);
    EXPECT_EQ(attempt(did, relationID, 1), "(null) (none)") << "a guest";
    As(owner);
    // The same call succeeds for the owner, which shows that the refusals before it came from the
    // rights and not from the record or the relation.
    EXPECT_EQ(attempt(did, relationID, 1), "(null) " + std::to_string(code) + " secret CO 1");

    // Neither key field hidden from the user.
    Grant(Own(customerCode), 0);
    // The owner may still read the record here; the hidden key field alone is enough to keep its
    // value out of the draft.
    EXPECT_EQ(attempt(did, relationID, 1), "(null) (none)") << "the own key field hidden";
}

TEST_F(HDBRelationCommandTest, SubmitLookupNamesTheRelationWhoseButtonWasPressed)
{
    // Two relations on the same key, so the answer has to tell which one was meant and not just
    // that a button was pressed.
    SetParameters(Form("First", {}));
    const uint32_t first = static_cast<uint32_t>(std::stoul(Call("Add")));
    SetParameters(Form("Second", {}));
    const uint32_t secondRelation = static_cast<uint32_t>(std::stoul(Call("Add")));
    // The pressed button is found by its name "RL" plus the relation's id, and its value must not
    // be empty: in the third row the second relation's parameter is there but blank, so the first
    // is answered. An "SL" button, an id without a relation and a relation of another database
    // give 0.
    const struct {
        Parameters request;
        uint32_t expected;
    } cases[] = {
        {{{"DID", IdValue(did)}}, 0},
        {{{"DID", IdValue(did)}, {"RL" + std::to_string(secondRelation), TextValue("Second")}}, secondRelation},
        {{{"DID", IdValue(did)},
          {"RL" + std::to_string(secondRelation), TextValue("")},
          {"RL" + std::to_string(first), TextValue("First")}},
         first},
        {{{"DID", IdValue(did)}, {"SL" + std::to_string(first), TextValue("x")}, {"RL99999", TextValue("x")}}, 0},
        {{{"DID", IdValue(customersID)}, {"RL" + std::to_string(first), TextValue("x")}}, 0},
    };
    for (const auto& one : cases) {
        SetParameters(one.request);
        EXPECT_EQ(Call("SubmitLookup"), std::to_string(one.expected));
    }
}
