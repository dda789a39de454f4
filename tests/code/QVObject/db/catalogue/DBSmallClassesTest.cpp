// The stored classes without behaviour of their own (portlets, application
// links and their lists, agents): each is written to a store file, the
// store closed, and a fresh store on that file reads back an object of the
// same class holding the same properties and members in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "common/StoredUsers.h"
#include "QVObject/db/catalogue/DBSmallClasses.h"
#include "QVObject/db/classes/DatabaseClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// The stored class name of an object ("" for one that is not stored).
std::string ClassOf(HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    return stored ? stored->ClassName() : "";
}

// Class, "Name" and "Order" of each member of the list, in list order.
std::vector<std::string> MemberTexts(HObject* list)
{
    std::vector<std::string> texts;
    auto* members = InterfaceOf<HCollection>(list);
    // An object that does not offer the collection interface leaves walk null, so the result is an
    // empty vector and the caller's comparison fails instead of the loop crashing.
    HIterator* walk = members ? members->GetIterator() : nullptr;
    while (walk && walk->HasNext()) {
        HObject* member = walk->GetNext();
        texts.push_back(ClassOf(member) + " " + member->GetProperty("Name")->GetString() + " " +
                        std::to_string(member->GetProperty("Order")->GetInt()));
    }
    return texts;
}

TEST(DBSmallClassesTest, EachIsReadBackEqualFromAReopenedStore)
{
    // Done before either store is used, because the members are created by class name and the
    // stored objects must come back as their own C++ types.
    RegisterDatabaseClasses();
    ScratchDirectory scratch;
    // Declared outside the inner block because the path is all that the two stores share. The
    // writing store is closed and destroyed at the end of that block, so nothing read later can
    // come from its memory.
    const std::string path = scratch / "small.odbx";
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr)) << store.GetErrorText();
        auto* portlets = AddRootChild<HDBWstPortlets>(store, "Portlets", HDBWstPortlets::kClassName);
        auto* links = AddRootChild<HDBAppLinks>(store, "AppLinks", HDBAppLinks::kClassName);
        ASSERT_NE(portlets, nullptr);
        ASSERT_NE(links, nullptr);
        const struct {
            HContainerList* list;
            const char* className;
            const char* name;
        } members[] = {
            {portlets, HDBWstPortlet::kClassName, "新着"},
            {portlets, HDBWstPortlet::kClassName, "Orders"},
            {links, HDBAppLink::kClassName, "Schedule"},
            {links, HDBAppLink::kClassName, "Mail"},
            {links, HDBAppLink::kClassName, "Files"},
        };
        // One counter runs through both lists, so the portlets get 1 and 2 and the links go on
        // with 3, 4 and 5. A member that landed in the wrong list or position would show up by its
        // number.
        int order = 0;
        for (const auto& m : members) {
            auto* member = dynamic_cast<HTarget*>(store.CreateObject(m.className));
            ASSERT_NE(member, nullptr) << m.className;
            // The member joins its list first and gets its properties afterwards, so the values
            // are set on an object that already belongs to the list.
            ASSERT_EQ(m.list->AddTail(member), 1);
            member->SetProperty("Name", m.name);
            member->SetProperty("Order", ++order);
        }
        auto* agent = AddRootChild<HAgent>(store, "Agent", HAgent::kClassName);
        ASSERT_NE(agent, nullptr);
        agent->SetProperty("Name", "nightly");
        agent->SetProperty("Order", 42);
        // The carriage return and line feed must both survive storage; the comparison at the end
        // is exact.
        agent->SetProperty("Memo", "line one\r\nline two");
        // Both results are asserted because the second store sees only what has reached the file.
        ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
        ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
    }

    HSQLiteDatabase reopened;
    ASSERT_TRUE(reopened.Open(path.c_str(), 1, nullptr, 10, nullptr)) << reopened.GetErrorText();
    auto* root = static_cast<HTarget*>(reopened.GetRoot());
    HObject* portlets = root->GetObject("Portlets");
    HObject* links = root->GetObject("AppLinks");
    HObject* agent = root->GetObject("Agent");
    // These casts check the C++ type that was rebuilt, while ClassOf below checks the stored name.
    // They are assertions because the pointers are used afterwards.
    ASSERT_NE(dynamic_cast<HDBWstPortlets*>(portlets), nullptr);
    ASSERT_NE(dynamic_cast<HDBAppLinks*>(links), nullptr);
    ASSERT_NE(dynamic_cast<HAgent*>(agent), nullptr);
    EXPECT_EQ(ClassOf(portlets), "DBWstPortlets");
    EXPECT_EQ(ClassOf(links), "DBAppLinks");
    // The expected names are written out instead of taken from kClassName, so changing a constant
    // fails here. The stored names follow no single pattern: the link is "HDBAppLink" but its list
    // is "DBAppLinks".
    EXPECT_EQ(MemberTexts(portlets), (std::vector<std::string>{"DBPortlet 新着 1", "DBPortlet Orders 2"}));
    EXPECT_EQ(MemberTexts(links),
              (std::vector<std::string>{"HDBAppLink Schedule 3", "HDBAppLink Mail 4", "HDBAppLink Files 5"}));
    EXPECT_EQ(ClassOf(agent), "Agent");
    EXPECT_STREQ(agent->GetProperty("Name")->GetString(), "nightly");
    EXPECT_EQ(agent->GetProperty("Order")->GetInt(), 42);
    EXPECT_STREQ(agent->GetProperty("Memo")->GetString(), "line one\r\nline two");
    EXPECT_TRUE(reopened.Close(nullptr));
}

} // namespace
