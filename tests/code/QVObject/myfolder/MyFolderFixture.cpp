// The personal-folder test fixture (see MyFolderFixture.h).
#include "MyFolderFixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/values/Clock.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HPersist.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"

// Installs itself as the global system on construction, and the destructor takes it out again, so
// that code under test never reaches a destroyed object. Only one instance can be in effect at a
// time.
MyFolderTestSystem::MyFolderTestSystem(HSQLiteDatabase& store) : m_store(store)
{
    SetSystem(this);
}

MyFolderTestSystem::~MyFolderTestSystem()
{
    SetSystem(nullptr);
}

// Yields null while nobody is logged in (userID 0) or while the store has no Users list yet.
HObject* MyFolderTestSystem::GetLoginUser()
{
    HCollection* users = InterfaceOf<HCollection>(m_store.GetObject("Users"));
    return users && userID ? users->GetByID(userID) : nullptr;
}

// Personal data exists only for a logged-in user: with userID 0 the name "Personal" gives null,
// while other names go straight to the store.
HObject* MyFolderTestSystem::GetObject(const char* name)
{
    if (std::strcmp(name, "Personal") == 0)
        return userID ? m_store.GetObject("Personal") : nullptr;
    return m_store.GetObject(name);
}

// The returned pointer refers to the entry inside messages, which keeps ownership. The first
// argument is ignored.
HObject* FakeMyFolderServices::FindMessage(uint32_t, uint32_t eid)
{
    auto found = messages.find(eid);
    return found == messages.end() ? nullptr : &found->second;
}

void FakeMyFolderServices::ConfirmMessage(int, uint32_t, uint32_t eid, int32_t, uint32_t, uint32_t userID)
{
    calls.push_back("confirm " + std::to_string(eid) + " by " + std::to_string(userID));
}

// The message must be a FakeMessage, since the cast is not checked. Flags are written as 0 or 1,
// for example "mark 5 removed 0 deleted 1".
void FakeMyFolderServices::MarkMessageDeleted(HObject* message, int32_t, bool removed, bool deleted)
{
    calls.push_back("mark " + std::to_string(static_cast<FakeMessage*>(message)->eid) + " removed " +
                    std::to_string(removed) + " deleted " + std::to_string(deleted));
}

bool FakeMyFolderServices::IsOutReceiver(HObject* element)
{
    return leftMessages.count(element->GetProperty("EID")->GetDWord()) != 0;
}

// Records the call and leaves the entry in messages, so FindMessage still finds it afterwards.
void FakeMyFolderServices::DeleteMessage(int storeKind, HObject* message)
{
    calls.push_back("delete " + std::to_string(static_cast<FakeMessage*>(message)->eid) + " kind " +
                    std::to_string(storeKind));
}

// Names are handed over even when the result is false, which lets a test combine a name list with
// missing receivers.
bool FakeMyFolderServices::GetReceiverNames(HObject* message, std::vector<std::string>& names)
{
    auto* fake = static_cast<FakeMessage*>(message);
    names = fake->receiverNames;
    return fake->hasReceivers;
}

void FakeMyFolderServices::RemoveFile(uint32_t fileID)
{
    calls.push_back("remove file " + std::to_string(fileID));
    removedFiles.insert(fileID);
}

// Copies nothing: it logs the source path, hands out the next ID and notes a size of 0 for it.
uint32_t FakeMyFolderServices::AddFileFromStoredFile(uint32_t, const char*, const char* sourcePath, const char*)
{
    calls.push_back(std::string("copy ") + sourcePath);
    const uint32_t id = nextFileID++;
    fileSizes[id] = 0;
    return id;
}

// Stands in for a slow removal. Every portion commit reloads the store, and the second one also
// puts the clock 61 seconds past start, so the deadline is found expired after exactly two
// portions.
void MyFolderTest::ExpireAtSecondCommit(int32_t start)
{
    services.onCommit = [this, start] {
        Reload();
        if (services.commits == 2)
            SetNow(start + 61);
    };
}

// The counter goes up before the hook runs, so the hook sees the number of the commit it belongs
// to.
void FakeMyFolderServices::CommitRemovalPortion()
{
    ++commits;
    if (onCommit)
        onCommit();
}

MyFolderTest::MyFolderTest()
{
    RegisterMyFolderClasses();
    SetMyFolderServices(&services);
    // Both deadlines outlive a single test, so one that has started or expired earlier must not
    // carry over.
    GetElementRemovalDeadline().Reset();
    GetFolderEmptyingDeadline().Reset();
    system.files = scratch / "files";
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(store.Create((scratch / "store.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
    HObject* root = store.GetRoot();
    EXPECT_EQ(root->SetObject("Personal", store.CreateObject("Object")), 1);
    EXPECT_EQ(root->SetObject("Users", store.CreateObject("List")), 1);
    EXPECT_EQ(root->SetObject("Config", store.CreateObject("Object")), 1);
    // Needs the Users list created just above. The login comes last, as it takes the owner's ID.
    owner = AddUser("owner");
    other = AddUser("other");
    system.userID = owner;
}

MyFolderTest::~MyFolderTest()
{
    SetMyFolderServices(nullptr);
    // Undoes any SetNow of the test, so the next one does not inherit its clock.
    SetNow(0);
    store.Close(nullptr);
}

uint32_t MyFolderTest::AddUser(const char* name)
{
    HCollection* users = InterfaceOf<HCollection>(store.GetObject("Users"));
    HPersist* user = store.CreateObject("Object");
    user->SetProperty("Name", name);
    EXPECT_EQ(users->AddTail(user), 1);
    return user->GetID();
}

// A failed ASSERT leaves this helper but not the calling test.
void MyFolderTest::Reload()
{
    ASSERT_TRUE(store.CommitAndReload(0));
}

HTarget* MyFolderTest::AddMessage(HFolder* folder, uint32_t eid, uint32_t uid, int32_t ctime, bool read)
{
    HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", ctime, ctime);
    element->SetProperty("EID", static_cast<uint32_t>(eid));
    element->SetProperty("DBID", 0u);
    element->SetProperty("UID", static_cast<uint32_t>(uid));
    element->SetProperty("Read", read ? 1 : 0);
    element->SetProperty("Sent", 0);
    // Placed last, because the folder's unread count depends on the Read property set above.
    PutElementIntoFolder(element, folder, true);
    return element;
}

int32_t MyFolderTest::CountElements(HFolder* folder)
{
    return GetFolderElementRelation(folder)->GetEntryCount();
}

int32_t MyFolderTest::Unread(HFolder* folder)
{
    return folder->GetProperty("UnreadCount")->GetInt();
}

// Creates a draft file both as a store record and on disk. The disk file is named by the record's
// ID, not by the given name, and holds as many bytes as Size says: 3 gives "xxx".
uint32_t MyFolderTest::AddDraft(const char* name, size_t bytes)
{
    HObject* draft = GetChildObject(store.GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
    HCollection* list = InterfaceOf<HCollection>(GetChildObject(draft, "Files", IFACE_COLLECTION, "List"));
    HPersist* file = store.CreateObject("Object");
    file->SetProperty("FileName", name);
    file->SetProperty("Size", static_cast<int32_t>(bytes));
    EXPECT_EQ(list->AddTail(file), 1);
    const std::string folder = system.files + "/Personal/" + std::to_string(owner);
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the content is written out
    // before the ID is returned.
    std::ofstream(folder + "/" + std::to_string(file->GetID())) << std::string(bytes, 'x');
    return file->GetID();
}
