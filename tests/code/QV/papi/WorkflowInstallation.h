// The installation of the workflow service tests behind lighttpd: a form
// whose route runs hanako, saburo, then shiro (who decides), made by the
// workflow logic as the form pages would; rokuro manages the workflow;
// goro has no part in it. Requests are sent by taro through the
// installation's own WorkFlowNew page, and the store is read back through
// the workflow logic.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../QVObject/common/StoreTestSystem.h"
#include "../program/LoginBrowser.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowRouteTemplates.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "papi/SoapRequests.h"

namespace workflow_installation {

using namespace browser_tests;

// The logic's system over the installation's two stores.
class InstalledWorkFlow : public StoreTestSystem {
public:
    // Only references are kept, so both databases must outlive this object; the callers below put
    // it in an inner block for that reason.
    InstalledWorkFlow(HDatabase& main, HDatabase& workflow) : StoreTestSystem(main, workflow, "WorkFlow"), m_workflow(workflow)
    {
    }
    // Answers "WorkFlow" with the object stored under that name in the workflow database and
    // leaves other names to the base. SetUp has to store that object before the logic asks for it.
    HObject* GetObject(const char* name) override
    {
        return std::strcmp(name, "WorkFlow") == 0 ? m_workflow.GetObject("WorkFlow") : StoreTestSystem::GetObject(name);
    }

private:
    HDatabase& m_workflow;
};

// Builds a user store and a workflow store on disk, closes them, and then lets requests through
// lighttpd work on them. Helpers that look into the stores open them again for one visit and close
// them before returning, so the tests alternate between calls and reads. The form, its item and
// the account ids made in SetUp are shared by the helpers, which depend on them.
class WorkflowInstallation : public LoginThroughLighttpd {
protected:
    // Stored() prints the holders of a box in this order, so expected texts with several names
    // must follow it.
    static constexpr const char* kAccounts[] = {"taro", "hanako", "saburo", "shiro", "goro", "rokuro"};

    void SetUp() override
    {
        // The base set-up supplies the ids of taro and hanako, which the names and the route below
        // need.
        LoginThroughLighttpd::SetUp();
        std::filesystem::create_directories(Home() + "/tx5/module");
        std::ofstream(Home() + "/tx5/module/WorkFlow") << "";
        RegisterStoredClasses();
        HSQLiteDatabase main;
        HDatabaseException error(0);
        ASSERT_TRUE(main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 3, &error, 10, nullptr));
        auto* users = InterfaceOf<HCollection>(main.GetObject("Users"));
        // Taro and hanako already have accounts. The passwords of these four follow one pattern,
        // "saburo-pw" for saburo, and Password() has to build the same text.
        for (const char* account : {"saburo", "shiro", "goro", "rokuro"}) {
            HPersist* user = main.CreateObject("User");
            user->SetProperty("Account", account);
            user->SetProperty("_md5", Md5Hex(std::string(account) + "-pw").c_str());
            users->Add(user);
            // The id is kept as text, as m_ids holds it; ID() turns it back into a number.
            m_ids[account] = std::to_string(user->GetID());
        }
        for (const auto& [account, id] : m_ids)
            users->GetByID(ID(account))->SetProperty("Name", account.c_str());
        ASSERT_TRUE(main.Commit(1));

        // A store left by an earlier test is removed so that Create starts with a new file.
        std::filesystem::remove(WorkFlowPath());
        HSQLiteDatabase workflow;
        ASSERT_TRUE(workflow.Create(WorkFlowPath().c_str(), 3, nullptr));
        ASSERT_EQ(workflow.SetObject("WorkFlow", workflow.CreateObject("Object")), 1);
        {
            // The functions called in this block are given no store, so they depend on this object
            // being alive. The block ends before the commits and closes, while both databases
            // still exist.
            InstalledWorkFlow system(main, workflow);
            system.loginUser = users->GetByID(ID("taro"));
            system.admin = true;
            auto* names = InterfaceOf<HVector>(GetTitleNames());
            for (const char* name : {"課長", "部長", "社長"})
                names->Add(HValue().SetString(name));
            form = AddForm("出張申請", 0, "");
            HProperties item;
            item.Add("Name")->GetValue().SetString("金額");
            itemID = AddItem(form, "String", item);
            // The third argument numbers the steps from 0, so the request goes to hanako, saburo
            // and then shiro, whose step carries the decision.
            AddTitle(form, "", 0, 0, {static_cast<int32_t>(ID("hanako"))}, 0);
            AddTitle(form, "", 1, 0, {static_cast<int32_t>(ID("saburo"))}, 0);
            AddTitle(form, "Decision", 2, 0, {static_cast<int32_t>(ID("shiro"))}, 0);
            InterfaceOf<HVector>(GetManagers())->Add(HValue().SetInt(static_cast<int32_t>(ID("rokuro"))));
        }
        ASSERT_TRUE(workflow.Commit(1));
        // Both stores are closed here, before a test sends its first request to the installation.
        ASSERT_TRUE(workflow.Close(nullptr));
        ASSERT_TRUE(main.Close(nullptr));
    }
    void TearDown() override
    {
        std::filesystem::remove(WorkFlowPath());
        std::filesystem::remove(Home() + "/tx5/module/WorkFlow");
        // The folder exists only if a test attached a file; remove_all accepts a missing path.
        std::filesystem::remove_all(Home() + "/tx5/file/WorkFlow");
        LoginThroughLighttpd::TearDown();
    }

    static std::string WorkFlowPath() { return Home() + "/tx5/data/workflow.odbx"; }
    // An account without an id gives an empty text, on which std::stoul throws.
    uint32_t ID(const std::string& account) { return static_cast<uint32_t>(std::stoul(m_ids[account])); }
    static std::string Password(const std::string& account)
    {
        return account == "taro" ? "secret1" : account == "hanako" ? "hana-pw" : account + "-pw";
    }

    // taro sends a request with that subject through WorkFlowNew; its id.
    std::string Send(const std::string& subject)
    {
        const std::string compose = "?page=WorkFlowNew&ID=" + std::to_string(form);
        // The substr(6) cuts off "?page=", so for form 5 Get receives "WorkFlowNew&ID=5" while the
        // post keeps the full text. The subject is put into the body unencoded, so it must not
        // contain characters such as "&".
        const auto answers = Browse({Login("taro", "secret1"), Get(compose.substr(6)),
                                     Posted("page=WorkFlowNew&Do=Send&SSID=1-workflow&ID=" + std::to_string(form) +
                                                "&Subject=" + subject + "&" + std::to_string(itemID) + "=100",
                                            compose)});
        EXPECT_EQ(answers.size(), 3u);
        std::string id;
        // The id is taken from the store, by subject. If two requests share a subject the last one
        // visited wins, so a test that reuses one has to remove the earlier request first.
        WithStores(false, [&](HObject* collection) {
            for (HIterator* it = InterfaceOf<HCollection>(collection)->GetIterator(); it->HasNext();) {
                HObject* work = it->GetNext();
                if (subject == work->GetProperty("Subject")->GetString())
                    id = std::to_string(work->GetID());
            }
        });
        // An ASSERT cannot be used in a function that returns a value, so after a failure the
        // caller receives an empty id.
        EXPECT_NE(id, "") << subject;
        return id;
    }

    // Runs visit on the request set with the workflow logic over the
    // stores, committing them when write is set.
    void WithStores(bool write, const std::function<void(HObject*)>& visit)
    {
        HSQLiteDatabase main, workflow;
        HDatabaseException error(0);
        const int mode = write ? 3 : 1;
        ASSERT_TRUE(main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), mode, &error, 10, nullptr));
        ASSERT_TRUE(workflow.Open(WorkFlowPath().c_str(), mode, &error, 10, nullptr));
        {
            // Has to be alive while visit runs, because FindCollection is given no store, and has
            // to be gone before the databases close.
            InstalledWorkFlow system(main, workflow);
            HObject* collection = FindCollection();
            ASSERT_NE(collection, nullptr);
            visit(collection);
        }
        if (write) {
            // Only the workflow store is committed; a change that visit makes to the user store is
            // not saved here.
            ASSERT_TRUE(workflow.Commit(1));
        }
        workflow.Close(nullptr);
        main.Close(nullptr);
    }

    // The requests as stored, one line each by id: the subject, status and
    // marks, and who holds it in "Handle" and "Verify".
    std::string Stored()
    {
        std::string text;
        WithStores(false, [&](HObject* collection) {
            for (HIterator* it = InterfaceOf<HCollection>(collection)->GetIterator(); it->HasNext();) {
                HObject* work = it->GetNext();
                // A request sent back to taro reads "Osaka WorkSend SentBack Handle: taro
                // Verify:". A flag appears only when set, while both box names are printed even
                // when nobody holds the request.
                text += std::string(work->GetProperty("Subject")->GetString()) + " " +
                        work->GetProperty("Status")->GetString();
                for (const char* flag : {"SentBack", "Canceled"})
                    if (work->GetProperty(flag)->GetInt() != 0)
                        text += std::string(" ") + flag;
                for (const char* box : {"Handle", "Verify"}) {
                    text += std::string(" ") + box + ":";
                    for (const char* user : kAccounts)
                        if (BoxHolds(ID(user), box, work->GetID()))
                            text += std::string(" ") + user;
                }
                text += "\n";
            }
        });
        return text;
    }

    // A file object on the request with those bytes in the file folder, as
    // the request's attachments are kept; its id.
    std::string Attach(const std::string& requestID, const std::string& name, const std::string& bytes)
    {
        std::string id;
        WithStores(true, [&](HObject* collection) {
            HObject* work = InterfaceOf<HCollection>(collection)->GetByID(static_cast<uint32_t>(std::stoul(requestID)));
            HObject* list = GetChildObject(work, "Files", IFACE_COLLECTION, "List");
            HPersist* file = CreateObjectByClassName("Object", work);
            file->SetProperty("FileName", name.c_str());
            // The file object also records the id of the request it belongs to.
            file->SetProperty("WID", HValue().SetInt(static_cast<int32_t>(work->GetID())));
            InterfaceOf<HCollection>(list)->AddTail(file);
            id = std::to_string(file->GetID());
        });
        std::filesystem::create_directories(Home() + "/tx5/file/WorkFlow");
        // The bytes go into a file named by the object's id, not by its file name, so the id must
        // be known first. Binary mode keeps them exactly as given.
        std::ofstream(Home() + "/tx5/file/WorkFlow/" + id, std::ios::binary) << bytes;
        return id;
    }

    // The request's "Version" (and "TimeStamp") set to the time.
    void SetChangeTime(const std::string& requestID, int32_t version, int32_t timeStamp)
    {
        WithStores(true, [&](HObject* collection) {
            HObject* work = InterfaceOf<HCollection>(collection)->GetByID(static_cast<uint32_t>(std::stoul(requestID)));
            auto* target = dynamic_cast<HTarget*>(work);
            ASSERT_NE(target, nullptr);
            // A version of 0 removes the property instead of storing 0, which leaves "TimeStamp"
            // as the request's last change. With 0 and 1000 the request counts at 1000.
            if (version)
                target->SetProperty("Version", HValue().SetTimeStamp(version));
            else
                target->RemoveProperty("Version");
            target->SetProperty("TimeStamp", HValue().SetTimeStamp(timeStamp));
        });
    }

    // One API call of the account, by UsernameToken.
    // The attributes go on the parameters element.
    BrowserAnswer Ask(const std::string& account, const std::string& action, const std::string& parameters,
                      const std::string& attributes = "")
    {
        ForgetFailedLogins();
        soap_requests::Envelope envelope = soap_requests::AsUser(account, Password(account), action);
        envelope.service = "workflow";
        envelope.parameters = parameters;
        std::string text = envelope.Text();
        // Replaces the 12 characters of "<parameters>" and adds the space itself, so the
        // attributes are passed without a leading one.
        if (!attributes.empty())
            text.replace(text.find("<parameters>"), 12, "<parameters " + attributes + ">");
        const auto answers = Browse({soap_requests::Soap(text, "PApiWorkflow")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }

    // Both ids are set in SetUp and needed by Send: the form's id selects the page, and the item's
    // id is the name of the posted field.
    uint32_t form = 0;
    uint32_t itemID = 0;
};

}  // namespace workflow_installation
