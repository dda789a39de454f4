// The repair of the personal folders' indexes on a real store: a sound store
// stays byte for byte the same and logs nothing; each kind of damage (an
// element that no longer loads, one listed twice, an entry whose back
// relation leads to another folder, a separator that no longer matches its
// child, a node that is gone) is rebuilt into a sound tree holding exactly the elements that
// are still sound, and a second run finds nothing to do.
#include "QVObject/myfolder/MyFolderRepair.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MyFolderFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/logs/LogChannels.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HRelation.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MyFolderRepairTest : public MyFolderTest {
protected:
    // 250 elements in folder A (more than two leaves of the trees), a few in
    // the Inbox and one in the Trash.
    void SetUp() override
    {
        system.userID = owner;
        log = scratch / "quaden.log";
        ASSERT_TRUE(SetLogChannelPath(200, log.c_str()));
        wasLogging = SetLogChannelEnabled(200, true);
        a = AddMyFolder("A", "", 0);
        b = AddMyFolder("B", "", 0);
        for (int32_t i = 0; i < 250; ++i)
            inA.push_back(Element(GetMyFolder(a), 1000 + 10 * i)->GetID());
        for (int32_t i = 0; i < 3; ++i)
            Element(GetMyFolderInbox(), 5000 + i);
        HTarget* trashed = Element(GetMyFolderTrash(), 6000);
        trashed->SetProperty("DTime", MyFolderStamp(6100));
        ASSERT_EQ(GetTrashDeletesRelation()->Add(MyFolderStamp(6100), trashed), 1);
        Reload();
    }
    void TearDown() override
    {
        SetLogChannelEnabled(200, wasLogging);
        SetLogChannelPath(200, "stderr");
    }
    HTarget* Element(HFolder* folder, int32_t ctime)
    {
        HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", ctime, ctime + 3);
        PutElementIntoFolder(element, folder, false);
        return element;
    }
    static HTimeStampMap* Index(uint32_t folder, const char* name)
    {
        return dynamic_cast<HTimeStampMap*>(InterfaceOf<HTarget>(GetMyFolder(folder))->GetRelation(name));
    }
    // The ids a tree lists, in key order, and whether its nodes are sound
    // and its elements load.
    static std::vector<uint32_t> Listed(HTimeStampMap* tree, bool& sound)
    {
        std::vector<uint32_t> ids;
        sound = tree->VisitEntries([&](HTimeStampItem* item) {
            ids.push_back(item->GetID());
            return LoadMyFolderElement(tree, item->GetID()) != nullptr;
        });
        return ids;
    }
    std::string LogText()
    {
        CloseAllLogFiles();
        return FileBytes(log);
    }
    std::string Path() const { return scratch / "store.odbx"; }

    std::string log;
    bool wasLogging = false;
    uint32_t a = 0;
    uint32_t b = 0;
    std::vector<uint32_t> inA;
};

TEST_F(MyFolderRepairTest, ASoundStoreIsLeftByteForByteAsItWas)
{
    const std::string before = FileBytes(Path());
    ASSERT_FALSE(before.empty());
    EXPECT_FALSE(RepairRelation());
    EXPECT_FALSE(HasChanges());
    Reload();
    EXPECT_EQ(FileBytes(Path()), before);
    EXPECT_EQ(LogText().find("RepairRelation"), std::string::npos);
    // Nothing was made on the way: no Unsent folder, no unconfirmed list.
    HTarget* cabinet = GetMyFolderObject();
    EXPECT_EQ(cabinet->GetRelation("Unsent"), nullptr);
    EXPECT_EQ(cabinet->GetRelation("UnconfirmedMessages"), nullptr);
}

TEST_F(MyFolderRepairTest, NoPersonalStoreNothingToDo)
{
    system.userID = 0;
    EXPECT_FALSE(RepairRelation());
}

TEST_F(MyFolderRepairTest, DamagedIndexesAreRebuiltFromTheirSoundElements)
{
    const uint32_t gone = inA[7];
    const uint32_t goneToo = inA[30];
    const uint32_t elsewhere = inA[120];
    struct Case {
        const char* damage;
        std::function<void()> apply;
        // The index looked at, and what it must list afterwards.
        std::function<HTimeStampMap*()> index;
        std::function<std::set<uint32_t>(const std::set<uint32_t>& before)> expected;
    } cases[] = {
        {"an element that no longer loads",
         [&] { static_cast<HPersist*>(GetMyFolderElement(gone))->HPersist::Delete(); },
         [&] { return Index(a, "Elements"); },
         [&](std::set<uint32_t> before) {
             before.erase(gone);
             return before;
         }},
        {"an entry whose back relation leads to another folder",
         [&] {
             ASSERT_EQ(MoveMyFolderElement(elsewhere, GetMyFolder(b)), 1);
             HTarget* element = GetMyFolderElement(elsewhere);
             // Listed in A again behind the relation's back.
             HTimeStampMap* elements = Index(a, "Elements");
             HLinkingPause pause(InterfaceOf<HRelation>(elements));
             ASSERT_EQ(elements->Add(*element->GetProperty("CTime"), element), 1);
         },
         [&] { return Index(a, "Elements"); },
         [&](std::set<uint32_t> before) {
             before.erase(elsewhere);
             return before;
         }},
        {"a separator that no longer matches its child",
         [&] {
             HTimeStampMap* whatsNew = Index(a, "WhatsNew");
             ASSERT_TRUE(whatsNew->LoadRoot());
             auto& separators = whatsNew->GetRoot()->GetItems();
             ASSERT_GE(separators.GetCount(), 3);
             HTimeStampItem* second = HTimeStampNode::Items::ItemAt(separators.GetHeadPosition()->pNext);
             second->SetKey(MyFolderStamp(1));
             whatsNew->GetRoot()->SetModified();
         },
         [&] { return Index(a, "WhatsNew"); },
         [](const std::set<uint32_t>& before) { return before; }},
        {"an element gone next to one listed twice",
         [&] {
             static_cast<HPersist*>(GetMyFolderElement(goneToo))->HPersist::Delete();
             HTimeStampMap* elements = GetMyFolderElementMap();
             ASSERT_TRUE(elements->LoadRoot());
             HTimeStampNode* root = dynamic_cast<HTimeStampNode*>(elements->GetRoot());
             auto* leaf = elements->LoadChild(HTimeStampNode::Items::ItemAt(root->GetItems().GetTailPosition()), root);
             auto position = leaf->GetItems().GetHeadPosition();
             auto* copy = new HTimeStampItem();
             copy->SetID(HTimeStampNode::Items::ItemAt(position)->GetID());
             copy->CopyKey(*HTimeStampNode::Items::ItemAt(position));
             leaf->GetItems().InsertAfter(position, copy);
             leaf->SetModified();
         },
         [&] { return GetMyFolderElementMap(); },
         [&](std::set<uint32_t> before) {
             before.erase(goneToo);
             return before;
         }},
        {"a node that is gone",
         [&] {
             HTimeStampMap* elements = GetMyFolderElementMap();
             ASSERT_TRUE(elements->LoadRoot());
             HTimeStampNode* root = dynamic_cast<HTimeStampNode*>(elements->GetRoot());
             ASSERT_GT(root->GetLevel(), 0);
             HTimeStampItem* first = HTimeStampNode::Items::ItemAt(root->GetItems().GetHeadPosition());
             HPersist* leaf = elements->LoadChild(first, root);
             leaf->HPersist::Delete();
         },
         [&] { return GetMyFolderElementMap(); },
         [&](const std::set<uint32_t>&) {
             // What the other leaves still reach.
             HTimeStampMap* elements = GetMyFolderElementMap();
             elements->LoadRoot();
             HTimeStampNode* root = dynamic_cast<HTimeStampNode*>(elements->GetRoot());
             std::set<uint32_t> reached;
             for (auto p = root->GetItems().GetHeadPosition()->pNext; p; p = p->pNext) {
                 auto* leaf = elements->LoadChild(HTimeStampNode::Items::ItemAt(p), root);
                 for (auto q = leaf->GetItems().GetHeadPosition(); q; q = q->pNext)
                     reached.insert(HTimeStampNode::Items::ItemAt(q)->GetID());
             }
             return reached;
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.damage);
        Reload();
        bool sound = false;
        const std::vector<uint32_t> listed = Listed(c.index(), sound);
        ASSERT_TRUE(sound);
        const std::set<uint32_t> before(listed.begin(), listed.end());
        c.apply();
        Reload();
        const std::set<uint32_t> expected = c.expected(before);

        EXPECT_TRUE(RepairRelation());
        Reload();
        const std::vector<uint32_t> after = Listed(c.index(), sound);
        EXPECT_TRUE(sound);
        EXPECT_EQ(std::set<uint32_t>(after.begin(), after.end()), expected);
        EXPECT_EQ(after.size(), expected.size()); // each once
        EXPECT_EQ(c.index()->GetEntryCount(), static_cast<int32_t>(expected.size()));
        // Listed in the order of their times.
        EXPECT_TRUE(std::is_sorted(after.begin(), after.end(), [&](uint32_t x, uint32_t y) {
            return GetElementCTime(GetMyFolderElement(x)) < GetElementCTime(GetMyFolderElement(y));
        }));
        EXPECT_NE(LogText().find("HMyFolderConvert.RepairRelation: Repaired dataMap. UID=" + std::to_string(owner)),
                  std::string::npos);
        EXPECT_FALSE(RepairRelation());
        EXPECT_FALSE(HasChanges());
    }
    // The element listed in A by mistake still belongs to B, both ways.
    HTarget* moved = GetMyFolderElement(elsewhere);
    EXPECT_EQ(moved->GetRelation("Folder")->GetID(), b);
    EXPECT_EQ(Index(b, "Elements")->Exists(*moved->GetProperty("CTime"), elsewhere), 1);
    // The rebuilt relation keeps its back links: an element taken out of A
    // leaves it as usual.
    ASSERT_EQ(MoveMyFolderElement(inA[200], GetMyFolder(b)), 1);
    EXPECT_EQ(Index(a, "Elements")->Exists(*GetMyFolderElement(inA[200])->GetProperty("CTime"), inA[200]), 0);
}

} // namespace
