// The defaults of the object, collection and iterator interfaces, reference
// counts, and the process singletons of the program shell.
#include "objects/model/HObject.h"

#include <gtest/gtest.h>

#include <ctime>

#include "ThrownCode.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/shell/HServerServices.h"
#include "objects/shell/HSystemServices.h"

namespace {

// A collection that provides only what every collection must.
class BareCollection : public HObject, public HCollection, public HIterator {
public:
    HIterator* GetIterator() override { return this; }
};

class CountedCollection : public BareCollection {
public:
    int32_t GetCount() override { return 3; }
};

class TestServer : public HServerServices {};
class TestSystem : public HSystemServices {};

} // namespace

TEST(HObjectTest, UnsupportedRequestsAnswerTheDefaults)
{
    HObject object;
    HArgs args;
    const HValue* property = object.GetProperty("Anything");
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property, &HValue::GetNullValue());
    EXPECT_EQ(property->GetTag(), HValue::kEmpty);
    EXPECT_EQ(object.GetID(), 0u);
    EXPECT_EQ(object.SetProperty("a", HValue().SetInt(1)), 0);
    EXPECT_EQ(object.GetObject("a"), nullptr);
    EXPECT_EQ(object.SetObject("a", &object), 0);
    EXPECT_EQ(object.RemoveObject("a"), 0);
    EXPECT_EQ(object.EnumProperties(&object), 0);
    EXPECT_EQ(object.Call("Method", args), &HValue::GetNullValue());
    object.SetProperty("a", nullptr);
    object.SetProperty("a", 5);
    object.RemoveProperty("a");
    object.RemoveAllProperties();
    EXPECT_TRUE(object.GetProperty("a")->IsEmpty());
}

TEST(HObjectTest, NoInterfaceOfAnyKind)
{
    HObject object;
    for (int kind = -1; kind <= 9; ++kind)
        EXPECT_EQ(object.GetInterface(kind), nullptr) << kind;
    EXPECT_EQ(InterfaceOf<HCollection>(&object), nullptr);
    EXPECT_EQ(InterfaceOf<HCollection>(nullptr), nullptr);
}

TEST(HObjectTest, SetPropertyOverloadsAreReachedByTheArgumentType)
{
    // Records which overload a call reached.
    class Recorder : public HObject {
    public:
        void SetProperty(const char*, const time_t&) override { last = "stamp"; }
        void SetProperty(const char*, uint32_t) override { last = "dword"; }
        void SetProperty(const char*, int) override { last = "int"; }
        void SetProperty(const char*, double) override { last = "double"; }
        void SetProperty(const char*, const char*) override { last = "text"; }
        const char* last = "";
    } recorder;
    HObject& object = recorder;
    object.SetProperty("n", 5);
    EXPECT_STREQ(recorder.last, "int");
    object.SetProperty("n", static_cast<time_t>(5));
    EXPECT_STREQ(recorder.last, "stamp");
    object.SetProperty("n", 5u);
    EXPECT_STREQ(recorder.last, "dword");
    object.SetProperty("n", 2.5);
    EXPECT_STREQ(recorder.last, "double");
    object.SetProperty("n", "text");
    EXPECT_STREQ(recorder.last, "text");
}

TEST(HObjectTest, ReferenceCountsNeverDelete)
{
    HObject object;
    EXPECT_EQ(object.GetRefCount(), 0);
    EXPECT_EQ(object.AddRef(), 1);
    EXPECT_EQ(object.AddRef(), 2);
    EXPECT_EQ(object.Release(), 1);
    EXPECT_EQ(object.Release(), 0);
    EXPECT_EQ(object.Release(), -1);
    EXPECT_EQ(object.GetRefCount(), -1);
}

TEST(HObjectTest, CollectionDefaults)
{
    BareCollection bare;
    HCollection& collection = bare;
    HDWordArray order;
    EXPECT_EQ(collection.GetCount(), 0);
    EXPECT_EQ(collection.IsEmpty(), 1);
    EXPECT_EQ(collection.Add(&bare), 0);
    EXPECT_EQ(collection.AddHead(&bare), 0);
    EXPECT_EQ(collection.AddTail(&bare), 0);
    EXPECT_EQ(collection.AddStored(&bare), 0);
    EXPECT_EQ(collection.RemoveByID(1), 0);
    EXPECT_EQ(collection.Remove(&bare), 0);
    EXPECT_EQ(collection.RemoveHead(), 0);
    EXPECT_EQ(collection.RemoveTail(), 0);
    EXPECT_EQ(collection.ContainsID(1), 0);
    EXPECT_EQ(collection.Contains(&bare), 0);
    EXPECT_EQ(collection.GetByID(1), nullptr);
    EXPECT_EQ(collection.GetHead(), nullptr);
    EXPECT_EQ(collection.GetTail(), nullptr);
    EXPECT_EQ(collection.SetOrder(order), 0);
    EXPECT_EQ(collection.MoveUp(1), 0);
    EXPECT_EQ(collection.MoveDown(1), 0);
    EXPECT_EQ(collection.MoveToHead(1), 0);
    EXPECT_EQ(collection.MoveToTail(1), 0);
    EXPECT_EQ(collection.Detach(&bare), 0);
    collection.RemoveAll();

    CountedCollection counted;
    EXPECT_EQ(static_cast<HCollection&>(counted).IsEmpty(), 0) << "IsEmpty follows an overridden count";
}

TEST(HObjectTest, IteratorWithoutElementsRefusesGetNext)
{
    BareCollection bare;
    HIterator* iterator = static_cast<HCollection&>(bare).GetIterator();
    EXPECT_EQ(iterator->HasNext(), 0);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { iterator->GetNext(); }), 1);
}

TEST(HObjectTest, ServerAndSystemExistOnlyOnceMade)
{
    EXPECT_EQ(ThrownCode<HServerException>([] { GetServer(); }), 501);
    EXPECT_EQ(ThrownCode<HServerException>([] { GetSystem(); }), 501);
    TestServer server;
    TestSystem system;
    SetServer(&server);
    SetSystem(&system);
    EXPECT_EQ(GetServer(), &server);
    EXPECT_EQ(GetSystem(), &system);
    SetServer(nullptr);
    SetSystem(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([] { GetServer(); }), 501);
}
