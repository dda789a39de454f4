// The "Sort" command on a real database: its method names, the sort orders
// it adds, edits and deletes from the edit form, the checks of a sort's
// fields, who may change them, and the identifier check.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "DBSettingsCommandTestSupport.h"
#include "command/CommandDispatchCheck.h"
#include "QV/dbcommand/HDBCommandObjects.h"
#include "QV/dbcommand/HDBFormViewCommand.h"
#include "QV/dbcommand/HDBSortCommand.h"
#include "QV/dbcommand/HDBViewCommand.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"

namespace {

class HDBSortCommandTest : public DBSettingsCommandTest {
protected:
    void SetUp() override
    {
        DBSettingsCommandTest::SetUp();
        title = NewField("String")->GetID();
        amount = NewField("Number")->GetID();
    }
    HObject* Sort(uint32_t id)
    {
        HCollection* sorts = InterfaceOf<HCollection>(inner->GetObject("Sorts"));
        return sorts ? sorts->GetByID(id) : nullptr;
    }
    std::vector<std::string> Parts(uint32_t id, const char* list = "FIDs")
    {
        std::vector<std::string> parts;
        HVector* vector = InterfaceOf<HVector>(Sort(id)->GetObject(list));
        for (int32_t i = 0; vector && i < vector->GetCount(); ++i)
            parts.emplace_back(vector->GetAt(i)->GetString());
        return parts;
    }
    uint32_t Add(const Parameters& parameters)
    {
        Parameters all = parameters;
        all.insert(all.begin(), {"DID", std::to_string(did)});
        Request(all);
        return static_cast<uint32_t>(std::stoul(Call(command, "Add")));
    }
    std::string Check(const char* method, uint32_t id)
    {
        Request({{"DID", std::to_string(did)}});
        return Call(command, method, {HValue().SetInt(static_cast<int32_t>(id))});
    }

    HDBSortCommand command;
    uint32_t title = 0, amount = 0;
};

TEST_F(HDBSortCommandTest, EveryMethodNameInAnyCaseReachesItsMethod)
{
    // With no form key the changes are refused and the checks of sort 0
    // find no sort: each code shows that the name reached its method.
    system.formPost = false;
    const struct {
        const char* name;
        int code;
    } rows[] = {{"Add", 14011}, {"Modify", 14011}, {"Delete", 14011}, {"CheckAlive", 501}, {"EnableAccess", 501}};
    std::vector<DispatchRow> expected;
    for (const auto& row : rows)
        expected.push_back({row.name, -1});
    ExpectEveryRowFoundInAnyCase(command, expected);
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    for (const auto& row : rows) {
        for (const std::string& name : NameSpellings(row.name)) {
            Request({{"DID", std::to_string(did)}, {"SID", "0"}});
            EXPECT_EQ(ThrownCode([&] { Call(command, name.c_str(), {HValue().SetInt(0)}); }), row.code) << name;
        }
    }
    EXPECT_EQ(Call(command, "NoSuchMethod"), "(null)");
    EXPECT_EQ(Call(command, "Add "), "(null)");
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBSortCommandTest, AddKeepsTheKeysUpToTheFirstMissingOne)
{
    const uint32_t id = Add({{"Name", "By amount"}, {"Count", "3"}, {"FID1", std::to_string(amount)}, {"Rev1", "1"},
                             {"FID2", "MTime"}});
    ASSERT_NE(Sort(id), nullptr);
    EXPECT_STREQ(Sort(id)->GetProperty("Name")->GetString(), "By amount");
    EXPECT_EQ(Parts(id), (std::vector<std::string>{std::to_string(amount), "MTime"}));
    EXPECT_EQ(Parts(id, "Revs").size(), 2u);
    EXPECT_EQ(Parts(id, "Revs")[0], "1");
}

TEST_F(HDBSortCommandTest, ModifyRefillsTheSortAndRefusesAFieldTwice)
{
    const uint32_t id = Add({{"Name", "First"}, {"Count", "1"}, {"FID1", std::to_string(title)}});
    const uint32_t other = Add({{"Name", "Second"}, {"Count", "1"}, {"FID1", "CTime"}});
    Request({{"DID", std::to_string(did)}, {"SID", std::to_string(id)}, {"Name", "Renamed"}, {"Count", "2"},
             {"FID1", std::to_string(amount)}, {"FID2", std::to_string(title)}});
    EXPECT_EQ(Call(command, "Modify"), "(null)");
    EXPECT_STREQ(Sort(id)->GetProperty("Name")->GetString(), "Renamed");
    EXPECT_EQ(Parts(id), (std::vector<std::string>{std::to_string(amount), std::to_string(title)}));

    const struct {
        const char* what;
        Parameters parameters;
        int code;
    } refusals[] = {
        {"a field twice", {{"Name", "Renamed"}, {"Count", "2"}, {"FID1", std::to_string(amount)},
                           {"FID2", std::to_string(amount)}}, 13971},
        {"another sort's name", {{"Name", "Second"}, {"Count", "1"}, {"FID1", "RNumber"}}, 13970},
        {"a name that is not UTF-8", {{"Name", "\xc3"}, {"Count", "1"}, {"FID1", "RNumber"}}, 10204},
    };
    for (const auto& refusal : refusals) {
        Parameters all = refusal.parameters;
        all.insert(all.begin(), {"SID", std::to_string(id)});
        all.insert(all.begin(), {"DID", std::to_string(did)});
        Request(all);
        EXPECT_EQ(ThrownCode([&] { Call(command, "Modify"); }), refusal.code) << refusal.what;
    }
    Request({{"DID", std::to_string(did)}, {"SID", "99999"}, {"Name", "x"}});
    EXPECT_EQ(ThrownCode([&] { Call(command, "Modify"); }), 501);
    EXPECT_NE(Sort(other), nullptr);
}

TEST_F(HDBSortCommandTest, DeleteRemovesTheSort)
{
    const uint32_t id = Add({{"Name", "Gone"}, {"Count", "1"}, {"FID1", std::to_string(title)}});
    const uint32_t kept = Add({{"Name", "Kept"}, {"Count", "1"}, {"FID1", "RNumber"}});
    Request({{"DID", std::to_string(did)}, {"SID", std::to_string(id)}});
    EXPECT_EQ(Call(command, "Delete"), "(null)");
    EXPECT_EQ(Sort(id), nullptr);
    EXPECT_NE(Sort(kept), nullptr);
    EXPECT_EQ(ThrownCode([&] { Call(command, "Delete"); }), 501) << "deleted already";
}

TEST_F(HDBSortCommandTest, TheChecksSeeDeletedAndUnreadableFields)
{
    const uint32_t onFields = Add({{"Name", "Fields"}, {"Count", "2"}, {"FID1", std::to_string(title)},
                                   {"FID2", std::to_string(amount)}});
    const uint32_t onItems = Add({{"Name", "Items"}, {"Count", "2"}, {"FID1", "RNumber"}, {"FID2", "MTime"}});
    EXPECT_EQ(Check("CheckAlive", onFields), "1");
    EXPECT_EQ(Check("EnableAccess", onFields), "1");
    // Only the owner may read the amount.
    Entry(Grant(FieldList()->GetByID(amount), 0, "Access"), owner, HDBBaseAccess::kAll);
    As(second);
    EXPECT_EQ(Check("EnableAccess", onFields), "0");
    EXPECT_EQ(Check("EnableAccess", onItems), "1");
    As(owner);
    EXPECT_EQ(Check("EnableAccess", onFields), "1");
    InterfaceOf<HCollection>(FieldList())->Remove(FieldList()->GetByID(title));
    EXPECT_EQ(Check("CheckAlive", onFields), "0");
    EXPECT_EQ(Check("CheckAlive", onItems), "1");
    EXPECT_EQ(ThrownCode([&] { Check("CheckAlive", 99999); }), 501);
    EXPECT_EQ(ThrownCode([&] { Check("EnableAccess", 99999); }), 501);
}

TEST_F(HDBSortCommandTest, OnlyTheDesignerChangesSortsAndOnlyWithTheFormKey)
{
    const uint32_t id = Add({{"Name", "Existing"}, {"Count", "1"}, {"FID1", std::to_string(title)}});
    const std::string didText = std::to_string(did), idText = std::to_string(id);
    int added = 0;
    const std::vector<DesignOperation> operations = {
        {"Add",
         [&] {
             Request({{"DID", didText}, {"Name", "New " + std::to_string(++added)}, {"Count", "1"}, {"FID1", "RNumber"}});
             Call(command, "Add");
         }},
        {"Modify",
         [&] {
             Request({{"DID", didText}, {"SID", idText}, {"Name", "Existing"}, {"Count", "1"}, {"FID1", "CTime"}});
             Call(command, "Modify");
         }},
        {"Delete",
         [&] {
             Request({{"DID", didText}, {"SID", idText}});
             Call(command, "Delete");
         }},
    };
    ExpectFormKeyThenDesignRight(operations);
}

TEST(HDBCommandObjectsAreasTest, TheSortViewAndFormViewAreasAreServedInAnyCase)
{
    HDBCommandObjects objects;
    for (const char* name : {"Sort", "SORT", "sort"})
        EXPECT_NE(dynamic_cast<HDBSortCommand*>(objects.GetObject(name)), nullptr) << name;
    for (const char* name : {"View", "VIEW", "view"})
        EXPECT_NE(dynamic_cast<HDBViewCommand*>(objects.GetObject(name)), nullptr) << name;
    for (const char* name : {"FormView", "FORMVIEW", "formview"})
        EXPECT_NE(dynamic_cast<HDBFormViewCommand*>(objects.GetObject(name)), nullptr) << name;
    // One object per area for the life of the table.
    EXPECT_EQ(objects.GetObject("View"), objects.GetObject("view"));
}

TEST(CheckIdentifierNameTest, LettersDigitsAndUnderscoresOnly)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"abc_123", 0}, {"A", 0}, {"_", 0}, {"9lives", 0}, {"", 10201}, {nullptr, 10201},
        {"with-hyphen", 10201}, {"with space", 10201}, {"\xe6\x97\xa5\xe6\x9c\xac", 10201}, {"dot.", 10201},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThrownCode([&] { CheckIdentifierName(c.text); }), c.code) << (c.text ? c.text : "(null)");
}

} // namespace
