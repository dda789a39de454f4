// Test fixture of the workflow: a real SQLite "WorkFlow" store whose root
// the system object hands out as "WorkFlow", a main store with the system's
// "Users", the users' "Personal" roots and a draft object, and makers of
// users, folders, forms and sent requests. A request's route is written as
// text: steps split by "|", each "<type>:<users>" with the type S (Serial),
// P (Parallel), G (Group), E (Enq) or C (Confirm), "D*" before the type on
// the decision step, and the users as 1-based places in `people`, 0 for an
// omitted handler: "S:1 | P:2,3 | D*G:4,5 | C:6".
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "../common/StoreTestSystem.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowClasses.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "RecordedFileActions.h"
#include "ScratchDirectory.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HVector.h"
#include "objects/model/SharedValues.h"
#include "objects/model/ObjectLookup.h"

class WorkFlowTestSystem : public StoreTestSystem, public HGeneralServer {
public:
    WorkFlowTestSystem(HDatabase& main, HDatabase& workflow) : StoreTestSystem(main, workflow, "WorkFlow")
    {
        SetServer(this);
    }
    ~WorkFlowTestSystem() override { SetServer(nullptr); }

    int32_t GetWorkFlowCountLimit() override { return workFlowCount; }
    const char* GetConfiguredBaseURL() override { return baseURL.c_str(); }
    const char* GetScriptFileName() override { return scriptFileName.c_str(); }
    // The main root's "Draft", when the request names a draft object.
    HObject* GetDraftObject(bool) override { return hasDraft ? m_main.GetRoot()->GetObject("Draft") : nullptr; }

    bool hasDraft = true;
    int32_t workFlowCount = kDefaultWorkFlowCount;
    std::string baseURL;
    std::string scriptFileName = "qv";
};

// Public, so that tables of cases can build through the fixture.
class WorkFlowTest : public ::testing::Test {
public:
    void SetUp() override
    {
        RegisterWorkFlowClasses();
        ASSERT_TRUE(main.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << main.GetErrorText();
        ASSERT_TRUE(workflow.Create((scratch / "workflow.odbx").c_str(), 3, nullptr)) << workflow.GetErrorText();
        users = AddRootChild<HContainerList>(main, "Users", "List");
        AddRootChild(main, "Personal");
        AddRootChild(main, "Draft");
        ASSERT_TRUE(main.Commit(0));
    }

    HTarget* NewUser(const char* name) { return AddStoredUser(main, users, name); }
    // Users "U1" ... "Un" in `people`.
    void MakePeople(int count)
    {
        for (int i = 1; i <= count; ++i)
            people.push_back(NewUser(("U" + std::to_string(i)).c_str()));
    }
    void As(HObject* user, bool admin = false)
    {
        system.loginUser = user;
        system.admin = admin;
    }
    static HValue Id(HObject* object) { return HValue().SetInt(static_cast<int32_t>(object->GetID())); }
    static void SetIds(HObject* owner, const char* name, std::initializer_list<HObject*> members)
    {
        auto* vector = InterfaceOf<HVector>(GetChildObject(owner, name, IFACE_VECTOR, "Items"));
        vector->RemoveAll();
        for (HObject* member : members)
            vector->Add(Id(member));
    }
    // The restricted manager mode with these managers.
    void SetRootManagers(std::initializer_list<HObject*> managers)
    {
        GetRoot()->SetProperty("Authorize", GetTrueValue());
        SetIds(GetRoot(), "Managers", managers);
    }
    HTarget* NewFolder(const char* name, std::initializer_list<HObject*> managers)
    {
        auto* folder = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
        EXPECT_EQ(InterfaceOf<HCollection>(GetFolders())->AddTail(folder), 1);
        folder->SetProperty("Name", name);
        SetIds(folder, "Managers", managers);
        GetRelationObject(folder, "Forms", RELATION_LIST, "Folder", "Relation");
        return folder;
    }
    // A form in the folder (none: in no folder).
    HTarget* NewForm(const char* name, HTarget* folder)
    {
        auto* form = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
        EXPECT_EQ(InterfaceOf<HCollection>(GetForms())->AddTail(form), 1);
        form->SetProperty("Name", name);
        if (folder) {
            EXPECT_EQ(InterfaceOf<HCollection>(folder->GetRelation("Forms", RELATION_LIST, nullptr))->Add(form), 1);
        }
        return form;
    }
    // A sent request of the applicant along the route, made from the form
    // (none: a request without form).
    HWorkFlowWork* NewWork(HObject* applicant, const std::string& route, HTarget* form = nullptr)
    {
        auto* work = dynamic_cast<HWorkFlowWork*>(workflow.CreateObject(HWorkFlowWork::kClassName));
        EXPECT_EQ(InterfaceOf<HCollection>(GetCollection())->Add(work), 1);
        work->SetProperty("UID", Id(applicant));
        work->SetProperty("Status", "WorkSend");
        auto* titles = InterfaceOf<HCollection>(GetTitles(work, "List"));
        std::istringstream steps(route);
        for (std::string step; std::getline(steps, step, '|');)
            AddStep(titles, step, "UID");
        if (form) {
            auto* works = GetRelationObject(form, "Works", RELATION_LIST, "Form", "RelationSet");
            EXPECT_EQ(InterfaceOf<HCollection>(works)->Add(work), 1);
        }
        return work;
    }
    // The form's route template along the route, its members' "Default"
    // naming the handlers.
    void SetFormRoute(HTarget* form, const std::string& route)
    {
        form->RemoveObject("Titles");
        auto* titles = InterfaceOf<HCollection>(GetTitles(form, "List"));
        std::istringstream steps(route);
        for (std::string step; std::getline(steps, step, '|');)
            AddStep(titles, step, "Default");
    }
    // The user's value in the request's "CurrentTypes".
    void SetType(HWorkFlowWork* work, HObject* user, int32_t type)
    {
        auto* types = dynamic_cast<HRecord*>(GetChildObject(work, "CurrentTypes", IFACE_RECORD, "Record"));
        types->SetValue(user->GetID(), HValue().SetInt(type));
    }
    // A change entry naming the user as the replaced handler.
    void AddChange(HWorkFlowWork* work, HObject* replaced, int32_t stamp)
    {
        auto* entry = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
        entry->SetProperty("UID", Id(replaced));
        auto* map = InterfaceOf<HMap>(
            GetRelationObject(work, "ChangedMembers", RELATION_MAP, "AllChangedMembers", "TimeStampRelation"));
        HTarget* step = InterfaceOf<HTarget>(InterfaceOf<HCollection>(work->GetObject("Titles"))->GetHead());
        auto* member = InterfaceOf<HTarget>(InterfaceOf<HCollection>(step->GetObject("Members"))->GetHead());
        EXPECT_EQ(InterfaceOf<HCollection>(GetChildObject(member, "Histories", IFACE_COLLECTION, "List"))
                      ->AddTail(entry),
                  1);
        EXPECT_EQ(map->Add(HValue().SetTimeStamp(stamp), entry), 1);
    }

    ScratchDirectory scratch;
    HSQLiteDatabase main;
    HSQLiteDatabase workflow;
    WorkFlowTestSystem system{main, workflow};
    ArgumentsHost host;  // the definitions read only the argument list
    HContainerList* users = nullptr;
    std::vector<HTarget*> people;

private:
    void AddStep(HCollection* titles, const std::string& text, const char* handlerName)
    {
        auto* step = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
        EXPECT_EQ(titles->AddTail(step), 1);
        std::string spec = text.substr(text.find_first_not_of(' '));
        if (spec.rfind("D*", 0) == 0) {
            step->SetProperty("Decision", HValue().SetInt(1));
            spec.erase(0, 2);
        }
        static const std::string kTypes = "SPGEC";
        step->SetProperty("ParallelType", HValue().SetInt(static_cast<int32_t>(kTypes.find(spec[0]))));
        auto* members = InterfaceOf<HCollection>(GetChildObject(step, "Members", IFACE_COLLECTION, "List"));
        std::istringstream places(spec.substr(2));
        for (std::string place; std::getline(places, place, ',');) {
            auto* member = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
            EXPECT_EQ(members->AddTail(member), 1);
            const int index = std::stoi(place);
            member->SetProperty(handlerName, index == 0 ? HValue().SetInt(0) : Id(people.at(index - 1)));
        }
    }
};
