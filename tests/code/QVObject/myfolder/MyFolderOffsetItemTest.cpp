// "GetOffsetItem" of a personal folder's element view: the id of the entry
// an offset places after the first in the view's order, and its time stamp
// left in the named request parameter.
#include <gtest/gtest.h>

#include <vector>

#include "QVObject/myfolder/MyFolderClasses.h"
#include "ScratchDirectory.h"
#include "mail/MailTestSupport.h"
#include "objects/model/HArgs.h"
#include "objects/store/HSQLiteDatabase.h"

TEST(MyFolderOffsetItem, IdOfTheEntryAndItsTimeStamp)
{
    // The classes are registered first, since the store creates the relation and the elements
    // below by class name.
    RegisterMyFolderClasses();
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create((scratch / "personal.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
    mailtest::MailScriptHost host;
    auto* folder = static_cast<HTarget*>(store.GetRoot());
    ASSERT_TRUE(folder->AddRelation("Elements", store.CreateObject(HMyFolderRelation::kClassName), "Folder",
                                    RELATION_MAP));
    auto* relation = dynamic_cast<HMyFolderRelation*>(folder->GetRelation("Elements", RELATION_MAP, nullptr));
    ASSERT_NE(relation, nullptr);
    // The stamps are added out of order, so the order of insertion cannot pass for the order of
    // the view.
    for (int32_t stamp : {1700000300, 1700000100, 1700000200}) {
        HObject* element = store.CreateObject(HMyFolderElement::kClassName);
        folder->SetObject(("e" + std::to_string(stamp)).c_str(), element);
        ASSERT_TRUE(relation->Add(HValue().SetTimeStamp(stamp), element));
    }
    HObject* view = relation->GetRowSet();
    // Ten rows are more than the three entries, so one page lists them all and gives the order to
    // compare with.
    view->SetProperty("Rows", HValue().SetInt(10));
    std::vector<HObject*> listed;
    HIterator* page = InterfaceOf<HCollection>(view)->GetIterator();
    while (page->HasNext())
        listed.push_back(page->GetNext());
    ASSERT_EQ(listed.size(), 3u);

    auto call = [&](std::vector<HValue> values) {
        HArgs args;
        for (const HValue& value : values)
            args.Add(value);
        return view->Call("GetOffsetItem", args);
    };
    for (int32_t offset = 0; offset < 3; ++offset) {
        EXPECT_EQ(call({HValue().SetInt(offset), HValue().SetString("Stamp")})->GetInt(),
                  static_cast<int32_t>(listed[static_cast<size_t>(offset)]->GetID()));
        const HValue& stamp = host.parameters.Find("Stamp")->GetValue();
        EXPECT_EQ(stamp.GetTag(), HValue::kTimeStamp);
        // Looking up stamp and id as a pair proves that both come from the same entry; a stamp of
        // a neighbour would not be found with this id.
        EXPECT_TRUE(relation->Exists(stamp, listed[static_cast<size_t>(offset)]->GetID())) << offset;
    }
    // Offset 3 is one past the last entry. The result is 0 and the parameter is emptied, so the
    // stamp left by offset 2 does not linger.
    EXPECT_EQ(call({HValue().SetInt(3), HValue().SetString("Stamp")})->GetInt(), 0);
    EXPECT_TRUE(host.parameters.Find("Stamp")->GetValue().IsEmpty());
    // A call without arguments gives an empty value, unlike the number 0 for an offset beyond the
    // end.
    EXPECT_TRUE(call({})->IsEmpty());
    store.Close(nullptr);
}
