// The managers of a database replaced from the manager form on a real
// store: what the new setting grants, the two refusals (a setting that
// grants nobody anything, one that would lock the acting user out unless
// the administrator's flag is given) with the stored managers left as they
// were, and the design right and form key checked before anything is
// written.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/access/DBManagerForm.h"
#include "objects/model/HProperties.h"

namespace {

class DBManagerFormTest : public DBDesignRightTest {
protected:
    using Form = std::vector<std::pair<std::string, std::string>>;

    static void Fill(HProperties& parameters, const Form& form)
    {
        parameters.DeleteAll();
        for (const auto& [name, value] : form)
            parameters.Add(name.c_str())->GetValue().SetString(value.c_str());
    }
    HDBBaseAccess* Managers() { return dynamic_cast<HDBBaseAccess*>(database->HTarget::GetObject("EditAccess")); }
    // "All/User/Guest/entries" of the stored setting, entries as id=mask.
    std::string Described()
    {
        HDBBaseAccess* setting = Managers();
        if (!setting)
            return "none";
        std::string text;
        for (const char* name : {"All", "User", "Guest"})
            text += std::to_string(setting->HTarget::GetProperty(name)->GetDWord()) + "/";
        for (HTarget* who : {owner, second, member, sales}) {
            const HValue* value = setting->HRecord::GetValue(who->GetID());
            if (value && !value->IsEmpty())
                text += std::string(who->GetProperty("Name")->GetString()) + "=" + std::to_string(value->GetDWord()) + " ";
        }
        return text;
    }
    int Set(const Form& form, bool adminFlag)
    {
        HProperties parameters;
        Fill(parameters, form);
        return ThrownCode([&] { SetEditAccess(did, adminFlag, parameters); });
    }
};

TEST_F(DBManagerFormTest, TheFormReplacesTheManagersUnlessItLocksOutTheActingUserOrGrantsNobody)
{
    const std::string self = std::to_string(owner->GetID());
    const std::string other = std::to_string(second->GetID());
    const std::string group = std::to_string(sales->GetID());
    const std::string before = Described();
    ASSERT_EQ(before, "0/0/0/owner=15 ");
    const struct {
        Form form;
        bool adminFlag;
        int code;
        const char* stored;  // null: as before
    } cases[] = {
        {{{"All", "15"}}, false, 0, "15/0/0/"},
        {{{"User", "15"}, {group, "3"}}, false, 0, "0/15/0/sales=3 "},
        {{{self, "15"}, {other, "1"}, {"Bogus", "15"}, {"12x", "15"}}, false, 0, "0/0/0/owner=15 second=1 "},
        // An empty value adds no entry.
        {{{self, "15"}, {other, ""}}, false, 0, "0/0/0/owner=15 "},
        {{{self, "3"}}, false, 13784, nullptr},
        {{{"Guest", "15"}}, false, 13784, nullptr},
        {{{other, "15"}}, false, 13784, nullptr},
        {{}, false, 13774, nullptr},
        // An entry of a user counts as a setting, whatever it grants.
        {{{"All", "0"}, {self, "0"}}, true, 0, "0/0/0/owner=0 "},
        // The administrator's flag lets the form leave the acting user out.
        {{{other, "15"}}, true, 0, "0/0/0/second=15 "},
    };
    for (const auto& one : cases) {
        // Each case starts from the owner as the one manager.
        Set({{self, "15"}}, true);
        ASSERT_EQ(Described(), before);
        EXPECT_EQ(Set(one.form, one.adminFlag), one.code) << one.form.size() << " " << one.adminFlag;
        EXPECT_EQ(Described(), one.stored ? one.stored : before) << one.form.size() << " " << one.adminFlag;
        if (one.code == 0 && one.adminFlag) {
            // The owner may have given his rights away: the administrator
            // puts them back.
            system.admin = true;
            Set({{self, "15"}}, true);
            system.admin = false;
        }
    }
}

TEST_F(DBManagerFormTest, AFirstSettingRefusedLeavesTheDatabaseWithoutOne)
{
    database->RemoveObject("EditAccess");
    ASSERT_EQ(Described(), "none");
    EXPECT_EQ(Set({}, false), 13774);
    EXPECT_EQ(Described(), "none");
    EXPECT_EQ(Set({{"Guest", "15"}}, false), 13784);
    EXPECT_EQ(Described(), "none");
    EXPECT_EQ(Set({{"All", "15"}}, false), 0);
    EXPECT_EQ(Described(), "15/0/0/");
}

TEST_F(DBManagerFormTest, OnlyTheDatabasesManagerChangesItsManagersByAPostedForm)
{
    HProperties parameters;
    Fill(parameters, {{"All", "15"}});
    ExpectDesignRightTable({{"SetEditAccess", [&] { SetEditAccess(did, false, parameters); }}});
    Set({{std::to_string(owner->GetID()), "15"}}, true);
    CommitAll();
    system.formPost = false;
    const std::vector<uint64_t> before = ChangeCounts();
    EXPECT_EQ(Set({{"All", "15"}}, false), 14011);
    EXPECT_FALSE(AnyStoreChanged(before));
    system.formPost = true;
    EXPECT_EQ(Set({{"All", "15"}}, false), 0);
    // The system administrator manages every database.
    As(second);
    system.admin = true;
    EXPECT_EQ(Set({{std::to_string(second->GetID()), "15"}}, true), 0);
    EXPECT_EQ(Described(), "0/0/0/second=15 ");
    EXPECT_EQ(ThrownCode([&] { SetEditAccess(99999, false, parameters); }), 501);
}

} // namespace
