// Test fixture: a freshly created in-memory store with its root loaded, and
// the small helpers the stored-object tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "MemoryStore.h"
#include "objects/model/HTarget.h"

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.Create("memory", 3, nullptr)); }

    HTarget* Root() { return static_cast<HTarget*>(store.GetRoot()); }
    // A new object of the class, not attached.
    template <class T = HTarget>
    T* New(const char* className = T::kClassName)
    {
        return dynamic_cast<T*>(store.CreateObject(className));
    }
    // A new HTarget made the named child of parent (attached with it).
    HTarget* NewChild(HTarget* parent, const char* name)
    {
        HTarget* child = New();
        EXPECT_EQ(parent->SetObject(name, child), 1);
        return child;
    }
    // Commits, drops every object and loads the root again from the records.
    void Reload() { ASSERT_TRUE(store.CommitAndReload(0)); }
    int ModifiedCount() { return store.GetModifiedList().GetCount(); }

    MemoryStore store;
};
