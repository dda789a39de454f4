// Test fixture of the projects: a real SQLite "Project" store whose root the
// system object hands out as "Project", a main store with the system's
// "Users", the users' "Personal" roots and the project list "Projects",
// users (creator, leader, member, an outsider and the administrator) and a
// project "Plan" made the way the stores hold one: its entry in the list,
// the members' "Projects" relations, the project under its PID. Makers of
// themes, tasks and member assignments build its tree. Code() runs a call
// and checks that a refusal left both stores as they were.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../common/StoreSnapshot.h"
#include "../common/StoreTestSystem.h"
#include "ArgumentsHost.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/HProjectTask.h"
#include "QVObject/project/HProjectTheme.h"
#include "QVObject/project/ProjectClasses.h"
#include "QVObject/project/ProjectStore.h"
#include "ScratchDirectory.h"
#include "TXTools/values/HDate.h"
#include "ThrownCode.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/ObjectLookup.h"

class ProjectTestSystem : public StoreTestSystem, public HGeneralServer {
public:
    ProjectTestSystem(HDatabase& main, HDatabase& project) : StoreTestSystem(main, project, "Project")
    {
        SetServer(this);
    }
    ~ProjectTestSystem() override { SetServer(nullptr); }

    const char* GetScriptFileName() override { return scriptFileName.c_str(); }

    std::string scriptFileName = "qv.cgi";
};

inline HDate Day(int year, int month, int day)
{
    HDate date{};
    date.Set(year, month, day);
    return date;
}

inline HValue DateValue(int year, int month, int day)
{
    return HValue().SetDate(Day(year, month, day));
}

class ProjectTest : public ::testing::Test {
public:
    void SetUp() override
    {
        RegisterProjectClasses();
        RegisterBTreeApplicationClasses();
        ASSERT_TRUE(main.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << main.GetErrorText();
        ASSERT_TRUE(store.Create((scratch / "project.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        users = AddRootChild<HContainerList>(main, "Users", "List");
        AddRootChild(main, "Personal");
        projects = AddRootChild<HContainerList>(main, "Projects", "ProjectList");
        creator = NewUser("Creator");
        leader = NewUser("Leader");
        member = NewUser("Member");
        outsider = NewUser("Outsider");
        admin = NewUser("Admin");
        As(creator);
        plan = NewProject("Plan", creator, leader, {creator, member});
        ASSERT_TRUE(main.Commit(0));
        ASSERT_TRUE(store.Commit(0));
    }

    HTarget* NewUser(const char* name) { return AddStoredUser(main, users, name); }
    // Acts as the user (null: a guest).
    void As(HObject* user, bool isAdmin = false)
    {
        system.loginUser = user;
        system.admin = isAdmin;
    }
    void AsAdmin() { As(admin, true); }
    uint32_t Pid(HObject* project) { return project->GetProperty("PID")->GetDWord(); }

    // The entry's "Users" and the user's "Projects" mirror each other; both
    // must exist before a user joins.
    static HObject* EntryUsers(HObject* entry)
    {
        return GetRelationObject(entry, "Users", 3, "Projects", "Relation");
    }
    static HObject* UserProjects(HObject* user)
    {
        return GetRelationObject(user, "Projects", 3, "Users", "ProjectRelationList");
    }
    static void Join(HObject* user, HObject* entry)
    {
        EntryUsers(entry);
        EXPECT_EQ(InterfaceOf<HCollection>(UserProjects(user))->Add(entry), 1);
    }

    // A project with its entry at the end of the list, created by `by`.
    HProject* NewProject(const char* name, HObject* by, HObject* lead, std::initializer_list<HObject*> joined,
                         bool isPrivate = false)
    {
        HPersist* entry = main.CreateObject("Object");
        EXPECT_EQ(projects->AddTail(entry), 1);
        entry->SetProperty("Name", name);
        EntryUsers(entry);
        for (HObject* user : joined)
            Join(user, entry);
        HProject* project = HProjectLogic::GetProject(entry->GetID(), true);
        project->SetProperty("UID", IdValue(by->GetID()));
        project->SetProperty("LID", IdValue(lead ? lead->GetID() : 0));
        project->SetProperty("SetDate", DateValue(2024, 1, 1));
        project->SetProperty("EndDate", DateValue(2024, 12, 31));
        if (isPrivate)
            project->SetProperty("Private", "1");
        return project;
    }

    // A theme or task below parent ("Themes"/"Tasks", reverse "Parent"), kept
    // in the project's set.
    template <class T>
    T* NewChild(HProject* project, HObject* parent, const char* setName, const char* setClass, const char* relation,
                const char* name, const HValue& from, const HValue& to)
    {
        auto* set = InterfaceOf<HCollection>(GetChildObject(project, setName, IFACE_COLLECTION, setClass));
        auto* child = dynamic_cast<T*>(store.CreateObject(T::kClassName));
        EXPECT_EQ(set->Add(child), 1);
        EXPECT_EQ(InterfaceOf<HCollection>(GetRelationObject(parent, relation, 2, "Parent", "Relation"))->Add(child),
                  1);
        child->SetProperty("Name", name);
        child->SetProperty("SetDate", from);
        child->SetProperty("EndDate", to);
        return child;
    }
    HProjectTheme* NewTheme(HProject* project, HObject* parent, const char* name,
                            const HValue& from = DateValue(2024, 1, 1), const HValue& to = DateValue(2024, 12, 31))
    {
        return NewChild<HProjectTheme>(project, parent, "ThemeSet", "ProjectThemeSet", "Themes", name, from, to);
    }
    HProjectTask* NewTask(HProject* project, HObject* parent, const char* name,
                          const HValue& from = DateValue(2024, 1, 1), const HValue& to = DateValue(2024, 12, 31))
    {
        return NewChild<HProjectTask>(project, parent, "TaskSet", "ProjectTaskSet", "Tasks", name, from, to);
    }
    // Assigns the task to the user's member object (both sides linked).
    HTarget* Assign(HProject* project, HObject* task, HObject* user)
    {
        HTarget* memberObject = HProjectLogic::GetProjectMember(project, user->GetID());
        GetRelationObject(task, "Members", 3, "Tasks", "Relation");
        HObject* tasks = GetRelationObject(memberObject, "Tasks", 3, "Members", "ProjectTaskRelation");
        EXPECT_EQ(InterfaceOf<HCollection>(tasks)->Add(task), 1);
        return memberObject;
    }

    // The ids of a collection in iteration order.
    static std::vector<uint32_t> Ids(HObject* collection)
    {
        std::vector<uint32_t> ids;
        auto* list = InterfaceOf<HCollection>(collection);
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }

    // Sets the request's parameters (replacing earlier ones).
    void Request(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        host.parameters.DeleteAll();
        for (const auto& [name, value] : values)
            host.parameters.Add(name)->GetValue().SetString(value);
    }

    // The code the call throws (-1 for none). The stores are committed
    // first; a refusal must leave both as they were.
    int Code(const std::function<void()>& call)
    {
        EXPECT_TRUE(store.Commit(0));
        EXPECT_TRUE(main.Commit(0));
        const StoreSnapshot projectBefore(store);
        const StoreSnapshot mainBefore(main);
        const int code = ThrownCode<HToolsException>(call);
        if (code != -1) {
            EXPECT_TRUE(projectBefore.Unchanged()) << "refused with " << code;
            EXPECT_TRUE(mainBefore.Unchanged()) << "refused with " << code;
        }
        return code;
    }

    ScratchDirectory scratch;
    HSQLiteDatabase main;
    HSQLiteDatabase store;
    ProjectTestSystem system{main, store};
    ArgumentsHost host;
    HContainerList* users = nullptr;
    HContainerList* projects = nullptr;
    HTarget* creator = nullptr;
    HTarget* leader = nullptr;
    HTarget* member = nullptr;
    HTarget* outsider = nullptr;
    HTarget* admin = nullptr;
    HProject* plan = nullptr;
};
