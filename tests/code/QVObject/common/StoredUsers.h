// StoredUsers: the main store as the application tests set it up, with
// root children, the system's "Users" list, and stored users who each have
// a "Personal" root of their own, as the login hands them out.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HTarget.h"

// A new child of the store's root, made from className and named so.
template <class Child = HTarget>
Child* AddRootChild(HDatabase& store, const char* name, const char* className = "Object")
{
    auto* child = dynamic_cast<Child*>(store.CreateObject(className));
    EXPECT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject(name, child), 1);
    return child;
}

// A stored user named so, appended to users, with a "Personal" root of its
// own below the main root's "Personal".
inline HTarget* AddStoredUser(HDatabase& main, HContainerList* users, const char* name)
{
    auto* user = dynamic_cast<HTarget*>(main.CreateObject("Object"));
    EXPECT_EQ(users->AddTail(user), 1);
    user->SetProperty("Name", name);
    auto* personal = dynamic_cast<HTarget*>(main.CreateObject("Object"));
    EXPECT_EQ(static_cast<HTarget*>(main.GetRoot()->GetObject("Personal"))
                  ->SetObject(std::to_string(user->GetID()).c_str(), personal),
              1);
    return user;
}

// A stored user as AddStoredUser makes it, with an empty list of groups.
inline HTarget* AddStoredMember(HDatabase& main, HContainerList* users, const char* name)
{
    HTarget* user = AddStoredUser(main, users, name);
    EXPECT_EQ(user->AddRelation("Groups", main.CreateObject("Relation"), "Users", RELATION_MUTUAL_LIST), 1);
    return user;
}

// A stored group named so, appended to groups, with an empty list of users.
inline HTarget* AddStoredGroup(HDatabase& main, HContainerList* groups, const char* name)
{
    auto* group = dynamic_cast<HTarget*>(main.CreateObject("Object"));
    EXPECT_EQ(groups->AddTail(group), 1);
    group->SetProperty("Name", name);
    EXPECT_EQ(group->AddRelation("Users", main.CreateObject("Relation"), "Groups", RELATION_MUTUAL_LIST), 1);
    return group;
}

inline void JoinStoredGroup(HTarget* user, HTarget* group)
{
    auto* list = InterfaceOf<HCollection>(user->GetRelation("Groups", RELATION_MUTUAL_LIST, nullptr));
    EXPECT_EQ(list->Add(group), 1);
}

// The logged-in user's "Personal" root; null for a guest.
inline HObject* LoginUserPersonal(HDatabase& main, HObject* loginUser)
{
    HObject* personal = main.GetRoot()->GetObject("Personal");
    return personal && loginUser ? personal->GetObject(std::to_string(loginUser->GetID()).c_str()) : nullptr;
}
