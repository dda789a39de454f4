// The stored object base and the abstract store: ids, the modified list
// (each object queued once per commit), deleting, unloading, the root, and
// the class registry that re-creates objects by class name.
#include "objects/model/HPersist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "StoreFixture.h"
#include "ThrownCode.h"
#include "objects/model/HObjectRegistry.h"

using HPersistTest = StoreTest;

namespace {

struct LongNamed : HTarget {
    static constexpr const char* kClassName = "AVeryLongStoredClassNameForTheRegistry";
    using HTarget::HTarget;
};

// Two classes under one stored name: the one registered later serves it.
struct FirstKind : HTarget {
    static constexpr const char* kClassName = "ReplacedKind";
    using HTarget::HTarget;
};
struct SecondKind : HTarget {
    static constexpr const char* kClassName = "ReplacedKind";
    using HTarget::HTarget;
};

} // namespace

TEST_F(HPersistTest, NewObjectHasNoIdAndIsNotStored)
{
    HTarget* object = New();
    EXPECT_EQ(object->GetID(), 0u);
    EXPECT_EQ(object->GetRecordSize(), 0);
    EXPECT_EQ(object->IsStored(), 0);
    EXPECT_EQ(object->GetInterface(IFACE_PERSIST), static_cast<HPersist*>(object));
    EXPECT_EQ(store.GetNewObjectList().GetCount(), 1);
}

TEST_F(HPersistTest, ChangesQueueAnObjectOnce)
{
    HTarget* object = NewChild(Root(), "Folder");
    store.Commit(0);
    EXPECT_EQ(ModifiedCount(), 0);
    EXPECT_EQ(object->IsStored(), 1);
    object->SetProperty("A", 1);
    object->SetProperty("B", 2);
    EXPECT_EQ(ModifiedCount(), 1);
    int before = store.GetWriteCount();
    store.Commit(0);
    EXPECT_EQ(store.GetWriteCount() - before, 1);
}

TEST_F(HPersistTest, ChangedBeforeAttachingIsQueuedOnceWhenAttached)
{
    store.Commit(0);
    HTarget* object = New();
    object->SetProperty("A", 1);
    EXPECT_EQ(ModifiedCount(), 0) << "an object without id only keeps the flag";
    object->Attach();
    EXPECT_NE(object->GetID(), 0u);
    EXPECT_EQ(ModifiedCount(), 1);
    EXPECT_EQ(store.GetNewObjectList().GetCount(), 0);
    object->SetProperty("B", 2);
    EXPECT_EQ(ModifiedCount(), 1);
}

TEST_F(HPersistTest, DeletingAModifiedObjectTakesItOffTheModifiedList)
{
    HTarget* object = NewChild(Root(), "Folder");
    uint32_t id = object->GetID();
    store.Commit(0);
    object->SetProperty("A", 1);
    ASSERT_EQ(ModifiedCount(), 1);
    Root()->DetachObject("Folder");
    int before = ModifiedCount();
    object->Delete();
    EXPECT_EQ(ModifiedCount(), before - 1);
    store.Commit(0);
    EXPECT_EQ(store.GetRecords().count(id), 0u);
}

TEST_F(HPersistTest, DeletingAnUnattachedObjectLeavesItToTheStore)
{
    HTarget* object = New();
    object->Delete();
    EXPECT_EQ(store.GetNewObjectList().GetCount(), 1);
    store.Reset();
    EXPECT_EQ(store.GetNewObjectList().GetCount(), 0);
}

TEST_F(HPersistTest, UnloadWaitsForTheCommit)
{
    HTarget* object = NewChild(Root(), "Folder");
    uint32_t id = object->GetID();
    EXPECT_EQ(object->Unload(), 0);
    EXPECT_TRUE(store.IsCached(id));
    store.Commit(0);
    object->SetProperty("A", 1);
    EXPECT_EQ(object->Unload(), 0);
    store.Commit(0);
    EXPECT_EQ(object->Unload(), 1);
    EXPECT_FALSE(store.IsCached(id));
}

TEST_F(HPersistTest, RecordSizeIsTheWholeRecord)
{
    HTarget* object = NewChild(Root(), "Folder");
    store.Commit(0);
    EXPECT_EQ(object->GetRecordSize(), 4 + 4 + 12 + 12) << "envelope with \"Object\" and three empty sections";
}

TEST_F(HPersistTest, CreatedStoreHasTheRootAsObjectOne)
{
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ(Root()->GetID(), 1u);
    EXPECT_STREQ(Root()->ClassName(), "Object");
    EXPECT_EQ(store.GetLastID(), 1u);
}

TEST_F(HPersistTest, NeverAttachedObjectsAreFreedByResetAndNeverWritten)
{
    HTarget* object = New();
    object->SetProperty("A", 1);
    store.Commit(0);
    EXPECT_EQ(store.GetRecords().size(), 1u);
    store.Reset();
    EXPECT_EQ(store.GetNewObjectList().GetCount(), 0);
    EXPECT_EQ(store.GetRoot(), nullptr);
}

TEST_F(HPersistTest, StoreWithoutRootAnswersNothing)
{
    HTarget* child = New();
    store.Reset();
    EXPECT_EQ(store.GetObject("A"), nullptr);
    EXPECT_EQ(store.SetObject("A", child), 0);
    EXPECT_EQ(store.RemoveObject("A"), 0);
}

TEST_F(HPersistTest, CommitAndReloadReadsObjectsBack)
{
    NewChild(Root(), "Folder")->SetProperty("Name", "inbox");
    Reload();
    HTarget* folder = dynamic_cast<HTarget*>(store.GetObject("Folder"));
    ASSERT_NE(folder, nullptr);
    EXPECT_STREQ(folder->GetProperty("Name")->GetText(), "inbox");
    EXPECT_EQ(folder->GetRefCount(), 1) << "the store gives an object it reads one reference";
    EXPECT_EQ(folder->IsStored(), 1);
}

TEST_F(HPersistTest, ReadOnlyStoreNeverWrites)
{
    store.Close(nullptr);
    ASSERT_TRUE(store.Open("memory", HDatabase::kReadOnly, nullptr, 10, nullptr));
    Root()->SetProperty("A", 1);
    int before = store.GetWriteCount();
    EXPECT_FALSE(store.Commit(0));
    EXPECT_EQ(store.GetWriteCount(), before);
    store.Close(nullptr);
    ASSERT_TRUE(store.Open("memory", 3, nullptr, 10, nullptr));
    EXPECT_TRUE(Root()->GetProperty("A")->IsEmpty());
}

TEST_F(HPersistTest, HasChangesFollowsTheModifiedAndRemovedLists)
{
    EXPECT_FALSE(store.HasChanges());
    HTarget* child = NewChild(Root(), "A");
    EXPECT_TRUE(store.HasChanges());
    store.Commit(0);
    EXPECT_FALSE(store.HasChanges());
    Root()->DetachObject("A");
    store.Commit(0);
    child->Delete();
    EXPECT_TRUE(store.HasChanges());
}

TEST(HObjectRegistryTest, ClassNamesMatchExactly)
{
    MemoryStore store;
    HPersist* object = CreateRegisteredObject("Object", &store);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dynamic_cast<HTarget*>(object), nullptr);
    EXPECT_EQ(object->GetID(), 0u);
    EXPECT_EQ(store.GetNewObjectList().GetCount(), 0) << "only CreateObject puts it on the store's list";
    EXPECT_EQ(object->GetStore(), &store);
    delete object;
    EXPECT_EQ(CreateRegisteredObject("object", &store), nullptr);
    EXPECT_EQ(CreateRegisteredObject("", &store), nullptr);
    EXPECT_EQ(CreateRegisteredObject(nullptr, &store), nullptr);
}

// Stored records of these classes exist in every installation; each must
// come back as an object of its own class before any store is read.
TEST(HObjectRegistryTest, TheBasicClassesAreRegisteredBeforeMain)
{
    MemoryStore store;
    for (const char* name : {"List", "DWordMap", "DWordNode", "DWordRelation", "DateMap", "DateNode", "DateRelation",
                             "Record", "Relation", "RelationSet", "StringMap", "StringNode", "Object", "TimeStampMap",
                             "TimeStampNode", "TimeStampRelation", "TreeSet", "Items", "Group", "Groups", "User",
                             "Users", "UniqueTimeStampMap"}) {
        std::unique_ptr<HPersist> object(CreateRegisteredObject(name, &store));
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->ClassName(), name);
    }
}

TEST(HObjectRegistryTest, LaterRegistrationReplacesAClassJustFound)
{
    MemoryStore store;
    static const HObjectRegister<FirstKind> first;
    std::unique_ptr<HPersist> before(CreateRegisteredObject("ReplacedKind", &store));
    EXPECT_NE(dynamic_cast<FirstKind*>(before.get()), nullptr);
    static const HObjectRegister<SecondKind> second;
    std::unique_ptr<HPersist> after(CreateRegisteredObject("ReplacedKind", &store));
    EXPECT_NE(dynamic_cast<SecondKind*>(after.get()), nullptr);
}

TEST(HObjectRegistryTest, StrictLookupMakesUnknownNamesAnError)
{
    MemoryStore store;
    ASSERT_FALSE(IsStrictClassLookup());
    SetStrictClassLookup(true);
    int code = ThrownCode<HToolsException>([&] { CreateRegisteredObject("NoSuchClass", &store); });
    SetStrictClassLookup(false);
    EXPECT_EQ(code, 6);
    EXPECT_EQ(CreateRegisteredObject("NoSuchClass", &store), nullptr);
}

TEST(HObjectRegistryTest, LongestClassNameGrowsWithRegistrations)
{
    size_t before = GetLongestClassNameLength();
    EXPECT_GE(before, std::strlen("Object"));
    static const HObjectRegister<LongNamed> factory;
    EXPECT_EQ(GetLongestClassNameLength(), std::strlen(LongNamed::kClassName));
}
