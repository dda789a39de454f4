// Test fixture for the bulletin board (see BulletinFixture.h).
#include "BulletinFixture.h"

#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/HMessageCategoryMap.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// A free function has no fixture to ask, so it reads the static map, which is public for this
// reason. A box without an entry has no folder and gets null.
HObject* FindFileFolder(HObject* box)
{
    auto found = BulletinTest::FileFolders().find(box->GetID());
    return found == BulletinTest::FileFolders().end() ? nullptr : found->second;
}

HCollection* CategoryList()
{
    return InterfaceOf<HCollection>(
        GetRelationObject(GetForumRoot(), "CategoryList", RELATION_LIST, "CategoryList", "Relation"));
}

} // namespace

HValue IntValue(int32_t number)
{
    HValue value;
    value.SetInt(number);
    return value;
}

HValue TextValue(const char* text)
{
    HValue value;
    value.SetString(text);
    return value;
}

TestArgs::TestArgs(std::initializer_list<std::pair<const char*, HValue>> values)
{
    for (const auto& [name, value] : values)
        Add(name)->GetValue() = value;
}

BulletinTest::BulletinTest()
{
    // The personal records ("Read", "Unsubscribe") are large records.
    RegisterBTreeApplicationClasses();
    // The map is static and outlives each test, so entries left from before would point at objects
    // of another test's stores.
    FileFolders().clear();
    GetBulletinHooks().findBoxFileFolder = FindFileFolder;
}

BulletinTest::~BulletinTest()
{
    // The hook goes first, so no lookup can come through it once the map is emptied. Both happen
    // before the base fixture's destructor runs.
    GetBulletinHooks().findBoxFileFolder = nullptr;
    FileFolders().clear();
}

std::map<uint32_t, HObject*>& BulletinTest::FileFolders()
{
    static std::map<uint32_t, HObject*> folders;
    return folders;
}

void BulletinTest::AsAdministrator()
{
    // The flag is set after the login because it does not carry over to the next one: after
    // LogIn("Bob") the administrator's calls are refused again.
    LogIn("Alice");
    system->admin = true;
}

uint32_t BulletinTest::AddCategory(bool listed)
{
    HObject* root = GetForumRoot();
    auto* categories = dynamic_cast<HMessageCategoryMap*>(
        GetChildObject(root, "Categories", IFACE_MAP, HMessageCategoryMap::kClassName));
    HObject* box = CreateObjectByClassName(HTarget::kClassName, root);
    EXPECT_EQ(categories->AddCategory(box), 1);
    // The category's "CID" is the id of its own box, the same id this method returns.
    box->SetProperty("CID", box->GetID());
    // An unlisted category exists in "Categories" but is not offered; creating or importing into
    // it gives 14814.
    if (listed) {
        EXPECT_EQ(CategoryList()->Add(box), 1);
    }
    return box->GetID();
}

void BulletinTest::UnlistCategory(uint32_t categoryID)
{
    // Takes the box out of the list alone. It stays in "Categories", so its id still names an
    // existing object.
    CategoryList()->RemoveByID(categoryID);
}

uint32_t BulletinTest::GroupID()
{
    auto* groups = InterfaceOf<HCollection>(system->GetObject("Groups"));
    // Any group will do for the tests, so the first is taken; "Groups" must have at least one.
    return groups->GetHead()->GetID();
}

HObject* BulletinTest::FileBareThread(HObject* box, int32_t time)
{
    // Goes round CreateBulletinThread, so the thread gets no subject, no creator and no what's-new
    // entry from here.
    HObject* thread = CreateObjectByClassName("Message", GetMessageTree(false));
    InterfaceOf<HCollection>(GetMessageTree(false))->Add(thread);
    auto* messages =
        InterfaceOf<HMap>(GetRelationObject(box, "Messages", RELATION_MAP, "BoxMessages", "TimeStampRelation"));
    EXPECT_EQ(messages->Add(HValue().SetTimeStamp(time), thread), 1);
    return thread;
}

HObject* BulletinTest::MakeFileFolder(HObject* box)
{
    // The box id in the child's name keeps the folders of different boxes apart.
    HObject* folder = GetChildObject(GetForumRoot(), ("Folder" + std::to_string(box->GetID())).c_str(), IFACE_TARGET,
                                     HTarget::kClassName);
    FileFolders()[box->GetID()] = folder;
    return folder;
}

std::vector<uint32_t> BulletinTest::Ids(HObject* list)
{
    std::vector<uint32_t> ids;
    auto* vector = InterfaceOf<HVector>(list);
    // A list without a vector interface reads as empty, so a test can compare it with an empty
    // result.
    for (int32_t i = 0; vector && i < vector->GetCount(); ++i)
        ids.push_back(vector->GetAt(i)->GetDWord());
    return ids;
}

std::map<std::string, int32_t> BulletinTest::Levels(HObject* object)
{
    std::map<std::string, int32_t> levels;
    HObject* access = object->GetObject("Access");
    if (!access)
        return levels;
    // "All" is entered only when it is set, so a missing entry differs from a level of 0. An
    // object without an "Access" child gives an empty map.
    if (!access->GetProperty("All")->IsEmpty())
        levels["All"] = access->GetProperty("All")->GetInt();
    auto* record = InterfaceOf<HRecord>(access);
    auto* ids = InterfaceOf<HVector>(access->GetObject("IDs"));
    // "IDs" names who has an entry and the record holds the level under that id. With "All" at 10
    // and id 7 at 30 the result is {"7": 30, "All": 10}.
    for (HVectorIterator* walk = ids->GetIterator(); walk->HasNext();) {
        const uint32_t id = walk->GetNext()->GetDWord();
        levels[std::to_string(id)] = record->GetValue(id)->GetInt();
    }
    return levels;
}
