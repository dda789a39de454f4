// The operations that delete or change other users' or shared data (sample
// data, the user data import, the operation log, all databases, the address
// book's cards and entries of other users, users, groups and their data,
// the password rule, links, the start menu, another user's smartphone
// account; the system settings have their own tables on
// AdministrationFixture), each sent as every request another site can make
// the administrator's browser send: refused with 14011 by the system's own
// form check, with no store row changed; the guest and the ordinary user are
// refused with their codes. The sample workflow forms go, the
// installation's stay.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AdministrationFixture.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSmartLogic.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/users/HUserLogic.h"
#include "QVObject/address/AddressBooks.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/address/UserListEntries.h"
#include "QVObject/admin/OperationLogSettings.h"
#include "QVObject/admin/SampleDataConvert.h"
#include "QVObject/admin/SampleDataTemplates.h"
#include "QVObject/admin/UserDataImport.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

class CrossSiteChanges : public AdministrationFixture {
protected:
    void SetUp() override
    {
        AdministrationFixture::SetUp();
        HSQLiteDatabase main;
        HDatabaseException error(0);
        ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
        HObject* quaden = main.GetObject("Quaden");
        quaden->SetProperty("Disable", 1);
        quaden->SetProperty("Name", "Sample Inc.");
        HPersist* sample = main.CreateObject("Object");
        ASSERT_EQ(quaden->SetObject("Sample", sample), 1);
        HPersist* todo = main.CreateObject("Object");
        ASSERT_EQ(sample->SetObject("ToDo", todo), 1);
        ASSERT_EQ(todo->SetObject("ToDoItems", main.CreateObject("List")), 1);
        ASSERT_TRUE(main.Commit(1));

        HSQLiteDatabase workflow;
        ASSERT_TRUE(workflow.Create((scratch / "tx5/data/workflow.odbx").c_str(), 3, nullptr));
        HPersist* root = workflow.CreateObject("Object");
        ASSERT_EQ(workflow.SetObject("WorkFlow", root), 1);
        HPersist* forms = workflow.CreateObject("List");
        ASSERT_EQ(root->SetObject("Forms", forms), 1);
        for (uint32_t* id : {&sampleForm, &ownForm}) {
            HPersist* form = workflow.CreateObject("Object");
            ASSERT_TRUE(InterfaceOf<HCollection>(forms)->Add(form));
            *id = form->GetID();
        }
        ASSERT_TRUE(workflow.Commit(1));
        ASSERT_TRUE(workflow.Close(nullptr));

        HPersist* noted = main.CreateObject("Items");
        ASSERT_EQ(sample->SetObject("WorkFlowForms", noted), 1);
        ASSERT_TRUE(InterfaceOf<HVector>(noted)->Add(HValue().SetInt(static_cast<int32_t>(sampleForm))));
        ASSERT_TRUE(main.Commit(1));
        ASSERT_TRUE(main.Close(nullptr));

        std::ofstream(scratch / "user-data.csv") << "";
        std::filesystem::copy(scratch / "tx5/data", scratch / "data-before", std::filesystem::copy_options::recursive);
    }
    // The data folder as SetUp made it, so that each case starts alike even
    // where a refusal failed.
    void RestoreData()
    {
        std::filesystem::remove_all(scratch / "tx5/data");
        std::filesystem::copy(scratch / "data-before", scratch / "tx5/data", std::filesystem::copy_options::recursive);
    }

    std::vector<uint32_t> FormIDs()
    {
        HSQLiteDatabase store;
        HDatabaseException error(0);
        std::vector<uint32_t> ids;
        if (!store.Open((scratch / "tx5/data/workflow.odbx").c_str(), 1, &error, 0, nullptr))
            return ids;
        HObject* root = store.GetObject("WorkFlow");
        auto* forms = root ? InterfaceOf<HCollection>(root->GetObject("Forms")) : nullptr;
        for (HIterator* it = forms ? forms->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        store.Close(nullptr);
        return ids;
    }

    uint32_t sampleForm = 0;
    uint32_t ownForm = 0;
};

// A code thrown as a plain integer (the database application's refusals),
// made a server error so that the request reports it.
void AsServerError(const std::function<void()>& call)
{
    try {
        call();
    } catch (int code) {
        HTHROW(HServerException, code);
    }
}

// What the calls name: another user, a form the installation made and an
// empty import file.
struct Targets {
    uint32_t hanako;
    uint32_t ownForm;
    std::string csv;
};

struct Change {
    const char* name;
    std::function<void(const Targets&)> call;
    int guest;  // the guest's code
    int user;   // an ordinary user's code
};

const Change kChanges[] = {
    {"ConvertSampleData", [](auto&) { ConvertSampleData("old"); }, 10102, 10104},
    {"SetSampleUserData", [](auto& t) { SetSampleUserData(t.hanako, "Hana", "Other Inc."); }, 10102,
     10104},
    {"DeleteSampleData ToDo", [](auto&) { DeleteSampleData("ToDo"); }, 10102, 10104},
    {"DeleteSampleData WorkFlow", [](auto&) { DeleteSampleData("WorkFlow"); }, 10102, 10104},
    {"DeleteAllSampleData", [](auto&) { DeleteAllSampleData(); }, 10102, 10104},
    {"AddSampleWorkFlowForm", [](auto& t) { AddSampleWorkFlowForm(t.ownForm); }, 10102, 10104},
    {"ImportToDoRow", [](auto&) { ImportToDoRow({"1", "x"}); }, 10102, 10104},
    {"ImportPublicMessageRow", [](auto&) { ImportPublicMessageRow({"1", "x"}); }, 10102, 10104},
    {"ImportUserDataFile",
     [](auto& t) {
         HCsvRowFailure failure{};
         ImportUserDataFile(t.csv.c_str(), "", t.hanako, failure);
     },
     10102, 10104},
    {"DeleteLogFilesBefore", [](auto&) { DeleteLogFilesBefore(HDate::None()); }, 10102, 10104},
    {"SetLogStoreLimit", [](auto&) { SetLogStoreLimit("30"); }, 10102, 10104},
    {"SetLogEnabled", [](auto&) { SetLogEnabled("Mail", "Send", false); }, 10102, 10104},
    {"DeleteAllDatabases",
     [](auto&) {
         AsServerError([] {
             int more = 0;
             DeleteAllDatabases(more);
         });
     },
     10102, 13776},
    {"DeleteUserPersonAddresses", [](auto& t) { DeleteUserPersonAddresses(t.hanako); }, 10102, 10104},
    {"DeleteAddressCards of all books", [](auto&) { DeleteAddressCards(-1); }, 10102, 10104},
    {"DeleteUser", [](auto& t) { HUserLogic::DeleteUser(t.hanako); }, 10102, 10104},
    {"DeleteAllUsers", [](auto&) { HUserLogic::DeleteAllUsers(); }, 10102, 10104},
    {"DeleteGroup", [](auto&) { HUserLogic::DeleteGroup(1); }, 10102, 10104},
    {"DeleteAllGroups", [](auto&) { HUserLogic::DeleteAllGroups(); }, 10102, 10104},
    {"DeleteUserData",
     [](auto& t) {
         auto& system = dynamic_cast<HQVSystem&>(*GetGeneralSystem());
         system.DeleteUserData(InterfaceOf<HCollection>(system.GetObject("Users"))->GetByID(t.hanako));
     },
     10102, 10104},
    {"DeleteAllUserData", [](auto&) { dynamic_cast<HQVSystem&>(*GetGeneralSystem()).DeleteAllUserData(); }, 10102,
     10104},
    {"SetPasswordConstraint", [](auto&) { HSystemLogic::SetPasswordConstraint(true, 8, 30, 5); }, 10102, 10104},
    {"ImportLinkRow", [](auto&) { HSystemLogic::ImportLinkRow("n", "https://x.example/", ""); }, 10102, 10104},
    {"DeleteStartMenu", [](auto&) { HSystemLogic::DeleteStartMenu(1); }, 10102, 10104},
    {"InitStartMenu", [](auto&) { HSystemLogic::InitStartMenu(); }, 10102, 10104},
    {"SetLibraryMode", [](auto&) { HSystemLogic::SetLibraryMode(true); }, 10102, 10104},
    {"SetAccount of another user", [](auto& t) { HSmartLogic::SetAccount(t.hanako, "h@x.example", "h@x.example"); },
     10102, 10103},
    {"ModifyUserListEntry of another user",
     [](auto& t) {
         HProperties arguments;
         arguments.Add("Yomi")->GetValue().SetString("x");
         ModifyUserListEntry(t.hanako, arguments, {});
     },
     10102, 10104},
};

} // namespace

TEST_F(CrossSiteChanges, EveryForgedRequestIsRefusedAndChangesNoStore)
{
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        RestoreData();
        const Targets targets{userIDs["hanako"], ownForm, scratch / "user-data.csv"};
        const auto call = [&] { change.call(targets); };
        const std::map<std::string, std::string> before = StoreRows();
        EXPECT_EQ(As(kGuest, call), change.guest);
        EXPECT_EQ(As(kUser, call), change.user);
        for (const Request forgery : kForgeries)
            EXPECT_EQ(From(forgery, call), 14011) << kRequestNames[forgery];
        EXPECT_EQ(StoreRows(), before) << "a refusal changed a store";
    }
    EXPECT_EQ(FormIDs(), (std::vector<uint32_t>{sampleForm, ownForm}));
}

// The form of this site with the key passes the same check: the sample
// forms go, the form the installation made stays, and so do the other
// templates.
TEST_F(CrossSiteChanges, TheAdministratorsFormRemovesOnlyTheSampleForms)
{
    EXPECT_EQ(From(kPostWithKey, [] { DeleteSampleData("WorkFlow"); }), 0);
    EXPECT_EQ(FormIDs(), std::vector<uint32_t>{ownForm});
    EXPECT_EQ(From(kPostWithKey, [] { DeleteSampleData("workflow"); }), 0) << "nothing noted any more";
    EXPECT_EQ(FormIDs(), std::vector<uint32_t>{ownForm});
    EXPECT_EQ(From(kPostWithKey,
                   [] {
                       HObject* sample = GetSampleRoot(false);
                       if (!sample || !sample->GetObject("ToDo") || sample->GetObject("WorkFlowForms"))
                           HTHROW(HServerException, 1);
                   }),
              0);
}
