// A database's general settings written from the settings form: the name
// and memo on both the database and its inner object, the record unit, the
// move to another folder, and who may do it: a guest, a user without the
// design right and a request without the form key are refused with every
// store unchanged; the owner and the administrator succeed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/catalogue/DBGeneralSettings.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "objects/model/HProperties.h"

namespace {

using FormTexts = std::vector<std::pair<std::string, std::string>>;

class DBGeneralSettingsTest : public DBDesignRightTest {
protected:
    // The settings form; the owner stays a manager.
    FormTexts Form(const char* name, uint32_t folder)
    {
        return {{"Name", name},           {"Memo", "for the sales team"},
                {"MemoHtml", "<i>m</i>"},  {"LockTime", "45"},
                {"UnitOption", "件"},      {"UnitString", "ignored"},
                {"PID", std::to_string(folder)},
                {std::to_string(owner->GetID()), "15"}};
    }
    int Apply(const FormTexts& texts)
    {
        HProperties form;
        for (const auto& [name, value] : texts)
            form.Add(name.c_str())->GetValue().SetString(value.c_str());
        return ThrownCode([&] { SetDatabaseGeneral(did, form); });
    }
    std::string NameOf(HObject* object) { return object->GetProperty("Name")->GetString(); }
};

TEST_F(DBGeneralSettingsTest, OnlyTheDesignerOrTheAdministratorFromAPostedFormChangesThem)
{
    const FormTexts form = Form("Renamed", root->GetID());
    struct Refusal {
        const char* who;
        HObject* user;
        bool formPost;
        int code;
    };
    CommitAll();
    for (const Refusal& refusal : {Refusal{"guest", nullptr, true, 10102}, Refusal{"second", second, true, 13776},
                                   Refusal{"owner without the form key", owner, false, 14011}}) {
        As(refusal.user);
        system.formPost = refusal.formPost;
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(Apply(form), refusal.code) << refusal.who;
        EXPECT_FALSE(AnyStoreChanged(before)) << refusal.who;
    }
    system.formPost = true;
    As(owner);
    ASSERT_EQ(Apply(form), 0);
    CommitAll();
    EXPECT_EQ(NameOf(GetDatabase(did)), "Renamed");

    // The administrator needs no entry in the design right (the form's
    // flag lets them name managers other than themselves).
    As(second);
    system.admin = true;
    FormTexts byAdministrator = Form("By the administrator", root->GetID());
    byAdministrator.emplace_back("Admin", "1");
    EXPECT_EQ(Apply(byAdministrator), 0);
    system.admin = false;
    EXPECT_EQ(NameOf(GetDatabase(did)), "By the administrator");
}

TEST_F(DBGeneralSettingsTest, TheSettingsLandOnTheDatabaseAndItsInnerObject)
{
    const uint32_t archive = NewFolder("Archive")->GetID();
    ASSERT_EQ(Apply(Form("Quotes", archive)), 0);
    CommitAll();
    HObject* settings = GetDatabaseInner(did, 0);
    HDBDatabase* moved = GetDatabase(did);
    EXPECT_EQ(NameOf(moved), "Quotes");
    EXPECT_EQ(NameOf(settings), "Quotes");
    EXPECT_STREQ(moved->HTarget::GetProperty("Memo")->GetString(), "for the sales team");
    EXPECT_STREQ(settings->GetProperty("Memo")->GetString(), "for the sales team");
    EXPECT_STREQ(settings->GetProperty("MemoHtml")->GetString(), "<i>m</i>");
    EXPECT_EQ(settings->GetProperty("LockTime")->GetInt(), 45);
    // A listed unit stores the option and drops a free unit text.
    EXPECT_STREQ(settings->GetProperty("UnitOption")->GetString(), "件");
    EXPECT_TRUE(settings->GetProperty("UnitString")->IsEmpty());
    EXPECT_EQ(moved->GetRelation("Parent")->GetID(), archive);
}

TEST_F(DBGeneralSettingsTest, ARefusedFormWritesNothing)
{
    HDBFolder* archive = NewFolder("Archive");
    NewDatabase("Taken", archive);
    FormTexts badUnit = Form("Fine", root->GetID());
    badUnit[4].second = "dummy";
    badUnit[5].second = "\xe3\x81";
    const struct {
        const char* what;
        FormTexts form;
        int code;
    } cases[] = {
        {"a name used in the target folder", Form("Taken", archive->GetID()), 13701},
        {"a name that is not UTF-8", Form("\xff", root->GetID()), 10204},
        {"a free unit text that is not UTF-8", badUnit, 10204},
        {"a missing folder", Form("Fine", 99999), 501},
    };
    for (const auto& c : cases) {
        CommitAll();
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(Apply(c.form), c.code) << c.what;
        EXPECT_FALSE(AnyStoreChanged(before)) << c.what;
        EXPECT_EQ(NameOf(GetDatabase(did)), "Orders") << c.what;
    }
}

} // namespace
