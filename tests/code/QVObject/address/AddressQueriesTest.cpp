// Saved searches: who may keep them (store unchanged after each refusal),
// how the condition texts are stored per operator and field, that a change
// replaces conditions and users, and that a saved search run through the
// address collection finds the same cards after the store is opened again.
#include <string>
#include <vector>

#include "AddressAccessFixture.h"
#include "QVObject/address/AddressQueries.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/LocalTime.h"
#include "objects/model/HMap.h"

namespace {

class AddressQueriesTest : public AddressAccess {
protected:
    void SetUp() override
    {
        AddressAccess::SetUp();
        book = NewBook("Book")->GetID();
        SetManagers(GetAddressBook(book), {owner});
        SetManagers(GetAddressRoot(), {owner});
        ASSERT_TRUE(address.Commit(0));
    }
    // The arguments of conditions (IID, Expr, Text) in order.
    HProperties& Arguments(std::initializer_list<std::tuple<const char*, const char*, const char*>> conditions)
    {
        host.parameters.DeleteAll();
        int d = 0;
        for (const auto& [field, op, text] : conditions) {
            const std::string n = std::to_string(d++);
            host.parameters.Add(("IID" + n).c_str())->GetValue().SetString(field);
            host.parameters.Add(("Expr" + n).c_str())->GetValue().SetString(op);
            host.parameters.Add(("Text" + n).c_str())->GetValue().SetString(text);
        }
        return host.parameters;
    }
    HObject* Query(uint32_t bookID, uint32_t id) { return InterfaceOf<HCollection>(GetAddressQueries(bookID))->GetByID(id); }
    std::vector<HObject*> Conditions(HObject* query)
    {
        std::vector<HObject*> list;
        for (HIterator* it = InterfaceOf<HCollection>(query->GetObject("Conditions"))->GetIterator(); it->HasNext();)
            list.push_back(it->GetNext());
        return list;
    }
    std::vector<uint32_t> Users(HObject* query)
    {
        std::vector<uint32_t> ids;
        auto* users = InterfaceOf<HVector>(query->GetObject("Users"));
        for (int32_t i = 0; users && i < users->GetCount(); ++i)
            ids.push_back(users->GetAt(i)->GetDWord());
        return ids;
    }

    uint32_t book = 0;
};

TEST_F(AddressQueriesTest, OnlyManagersAndTheAdministratorKeepSavedSearches)
{
    struct Case {
        AddressActor actor;
        int code;
    };
    const Case cases[] = {
        {AddressActor::kGuest, 10102},
        {AddressActor::kSecond, 15103},
        {AddressActor::kOwner, -1},
        {AddressActor::kAdmin, -1},
    };
    for (uint32_t bookID : {0u, book}) {
        for (const Case& c : cases) {
            uint32_t id = 0;
            EXPECT_EQ(Code(c.actor, [&] { id = AddAddressQuery(bookID, "q", 0, 1, false, Arguments({{"Name", "1", "a"}})); }),
                      c.code)
                << ActorName(c.actor) << " adds to " << bookID;
            ActAs(AddressActor::kOwner);
            if (id == 0)
                id = AddAddressQuery(bookID, "q", 0, 0, false, host.parameters);
            EXPECT_EQ(Code(c.actor, [&] { ModifyAddressQuery(bookID, id, "r", 1, 0, false, host.parameters); }), c.code)
                << ActorName(c.actor) << " modifies in " << bookID;
            EXPECT_EQ(Code(c.actor, [&] { EXPECT_TRUE(DeleteAddressQuery(bookID, id)); }), c.code)
                << ActorName(c.actor) << " deletes in " << bookID;
        }
    }
    // Deleting shared data needs the form post.
    const uint32_t id = AddAddressQuery(0, "q", 0, 0, false, host.parameters);
    system.formPost = false;
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { DeleteAddressQuery(0, id); }), 14011);
    system.formPost = true;
    EXPECT_TRUE(DeleteAddressQuery(0, id));
    EXPECT_FALSE(DeleteAddressQuery(0, id));
    EXPECT_EQ(Query(0, id), nullptr);
}

TEST_F(AddressQueriesTest, ConditionTextsAreStoredAsTheirOperatorReadsThem)
{
    HDate day;
    ASSERT_TRUE(day.Set(2024, 5, 6));
    int32_t minute = 0;
    ASSERT_NE(MakeTimeT(minute, 2024, 5, 6, 7, 8, 0), 0);
    struct Case {
        const char* field;
        const char* op;
        const char* text;
        HValue stored;  // empty: refused with 15104
    };
    const Case cases[] = {
        {"MTime", "3", "2024/5/6 7:08", HValue().SetTimeStamp(minute)},
        {"ctime", "6", "2024/5/6", HValue().SetDate(day)},
        {"MTime", "5", "yesterday", HValue()},
        {"Name", "3", "2024/5/6", HValue().SetString("2024/5/6")},
        {"Name", "1", "007", HValue().SetString("007")},
        {"Tel", "8", "007", HValue().SetInt(7)},
        {"Tel", "10", "1.5", HValue().SetReal(1.5)},
        {"Tel", "7", "abc", HValue()},
        {"Tel", "9", "", HValue()},
        {"Name", "11", "007", HValue().SetString("007")},
        {"Name", "0", "x", HValue().SetString("x")},
    };
    for (const Case& c : cases) {
        const uint32_t id = AddAddressQuery(0, "q", 0, 0, false, host.parameters);
        ASSERT_TRUE(address.Commit(0));
        const int code = Code(AddressActor::kOwner, [&] {
            ModifyAddressQuery(0, id, "q", 0, 2, false, Arguments({{"Name", "1", "kept"}, {c.field, c.op, c.text}}));
        });
        HObject* query = Query(0, id);
        if (c.stored.IsEmpty()) {
            EXPECT_EQ(code, 15104) << c.field << " " << c.op << " " << c.text;
            EXPECT_EQ(Conditions(query).size(), 0u);
            continue;
        }
        ASSERT_EQ(code, -1) << c.field << " " << c.op << " " << c.text;
        const std::vector<HObject*> conditions = Conditions(query);
        ASSERT_EQ(conditions.size(), 2u);
        EXPECT_STREQ(conditions[1]->GetProperty("IID")->GetString(), c.field);
        EXPECT_EQ(conditions[1]->GetProperty("Expr")->GetInt(), std::stoi(c.op));
        EXPECT_EQ(*conditions[1]->GetProperty("Text"), c.stored) << c.field << " " << c.op << " " << c.text;
    }
}

TEST_F(AddressQueriesTest, ModifyingReplacesConditionsAndUsers)
{
    HProperties& arguments = Arguments({{"Name", "1", "a"}, {"Tel", "2", "b"}});
    for (uint32_t user : {second->GetID(), admin->GetID(), second->GetID()})
        arguments.Add("Member")->GetValue().SetInt(static_cast<int32_t>(user));
    const uint32_t id = AddAddressQuery(book, "First", 1, 2, true, arguments);
    HObject* query = Query(book, id);
    EXPECT_STREQ(query->GetProperty("Name")->GetString(), "First");
    EXPECT_EQ(query->GetProperty("OR")->GetInt(), 1);
    EXPECT_FALSE(query->GetProperty("Limited")->IsEmpty());
    EXPECT_EQ(Users(query), (std::vector<uint32_t>{second->GetID(), admin->GetID()}));
    EXPECT_EQ(query->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_FALSE(query->GetProperty("CTime")->IsEmpty());

    ModifyAddressQuery(book, id, "Second", 0, 1, false, Arguments({{"Memo", "1", "c"}}));
    EXPECT_STREQ(query->GetProperty("Name")->GetString(), "Second");
    EXPECT_EQ(query->GetProperty("OR")->GetInt(), 0);
    EXPECT_TRUE(query->GetProperty("Limited")->IsEmpty());
    EXPECT_EQ(Users(query), std::vector<uint32_t>{});
    const std::vector<HObject*> conditions = Conditions(query);
    ASSERT_EQ(conditions.size(), 1u);
    EXPECT_STREQ(conditions[0]->GetProperty("IID")->GetString(), "Memo");

    EXPECT_EQ(Code(AddressActor::kOwner, [&] { ModifyAddressQuery(book, id, " \t", 0, 0, false, host.parameters); }),
              10204);
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { AddAddressQuery(book, "", 0, 0, false, host.parameters); }), 10204);
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { ModifyAddressQuery(0, id, "x", 0, 0, false, host.parameters); }), 501);
}

TEST_F(AddressQueriesTest, ASavedSearchFindsTheSameCardsAfterTheStoreIsOpenedAgain)
{
    auto* index = dynamic_cast<HAddressStringRelation*>(GetAddressPersonIndex());
    const char* const names[] = {"abc", "xab", "zz", "Abe", "q", "cab"};
    std::vector<uint32_t> expected;
    for (int i = 0; i < 6; ++i) {
        HAddressPerson* person = NewPerson({{"Key", std::to_string(i).c_str()}, {"LastName", names[i]}});
        person->SetProperty("Tel", i % 2 ? "12" : "3");
        ASSERT_EQ(index->Add(*person->GetProperty("Key"), person), 1);
        // "ab" in the name, or a number at least 10 in "Tel".
        if (std::string(names[i]).find("ab") != std::string::npos || std::string(names[i]) == "Abe" || i % 2)
            expected.push_back(person->GetID());
    }
    const uint32_t id = AddAddressQuery(0, "q", 1, 2, false, Arguments({{"LastName", "1", "ab"}, {"Tel", "8", "010"}}));
    ASSERT_TRUE(address.Commit(0));
    auto hits = [&] {
        HAddressCollection* view = dynamic_cast<HAddressStringRelation*>(GetAddressPersonIndex())->GetCollection();
        EXPECT_EQ(view->SetObject("SearchExpr", Query(0, id)), 1);
        view->SetProperty("Rows", HValue().SetInt(10));
        std::vector<uint32_t> ids;
        for (HIterator* it = view->GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    };
    EXPECT_EQ(hits(), expected);
    ReopenAddress(HDatabase::kReadOnly);
    EXPECT_EQ(hits(), expected);
}

}  // namespace
