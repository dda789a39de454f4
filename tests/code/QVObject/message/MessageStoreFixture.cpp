// Test fixture for the message code (see MessageStoreFixture.h).
#include "MessageStoreFixture.h"

#include <picojson.h>

#include <filesystem>

#include "PythonReference.h"

#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageClasses.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageStoreNames.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/shell/HServerServices.h"
#include "objects/shell/HStoreServices.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// MakeStoreFile enters the users in this order. kGroupMember has to repeat one of these names,
// because the loop picks the member by comparing names; without a match the group would stay
// empty.
constexpr const char* kUserNames[] = {"Alice", "Bob", "Carol"};
constexpr const char* kGroupMember = "Bob";

// A store file holding one root object under each name.
void MakeStoreFile(const std::string& path, const std::vector<const char*>& roots, bool withUsers)
{
    // A failing ASSERT leaves this helper alone and the calling constructor goes on, so the first
    // message to look at in a broken run is the one from here.
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr)) << path;
    for (const char* name : roots) {
        HPersist* root = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject(name, root), 1);
    }
    if (withUsers) {
        HPersist* users = store.CreateObject("Users");
        ASSERT_EQ(store.SetObject("Users", users), 1);
        HPersist* groups = store.CreateObject("Groups");
        ASSERT_EQ(store.SetObject("Groups", groups), 1);
        ASSERT_EQ(store.SetObject("Config", store.CreateObject("Object")), 1);
        // The group is made before the users because the loop below needs its pointer when it
        // reaches Bob.
        auto* sales = dynamic_cast<HTarget*>(store.CreateObject("Group"));
        sales->SetProperty("Name", kGroupName);
        ASSERT_EQ(InterfaceOf<HCollection>(groups)->AddTail(sales), 1);
        // The relation names mirror each other: the group's "Users" names "Groups" as its other
        // side, and each user's "Groups" names "Users". That pairing lets one Add fill both lists.
        ASSERT_EQ(sales->AddRelation("Users", store.CreateObject("Relation"), "Groups", RELATION_MUTUAL_LIST), 1);
        for (const char* name : kUserNames) {
            auto* user = dynamic_cast<HTarget*>(store.CreateObject("User"));
            user->SetProperty("Name", name);
            ASSERT_EQ(InterfaceOf<HCollection>(users)->AddTail(user), 1);
            ASSERT_EQ(user->AddRelation("Groups", store.CreateObject("Relation"), "Users", RELATION_MUTUAL_LIST), 1);
            // Bob is the group's one member; the mutual list enters him in
            // the group's "Users" too.
            if (std::string(name) == kGroupMember) {
                auto* groupsOfUser =
                    InterfaceOf<HCollection>(user->GetRelation("Groups", RELATION_MUTUAL_LIST, nullptr));
                ASSERT_EQ(groupsOfUser->Add(sales), 1);
            }
        }
    }
    // The tests read this file through another HSQLiteDatabase object, so the content has to be
    // committed before the store is closed.
    ASSERT_TRUE(store.Commit(1));
    store.Close(nullptr);
}

} // namespace

std::vector<std::string> SubjectsInPython(const std::string& path, int32_t dbid, std::string& integrity)
{
    // Empty output or text that is not JSON gives an empty list and leaves integrity as the caller
    // passed it. A caller that passes an empty string can therefore tell an unread file from one
    // without messages.
    const std::string output = RunPythonReference("read_messages.py", path);
    picojson::value json;
    std::vector<std::string> subjects;
    if (output.empty() || !picojson::parse(json, output).empty())
        return subjects;
    integrity = json.get("integrity").get<picojson::array>().front().to_str();
    for (const picojson::value& message : json.get("messages").get<picojson::array>()) {
        // A wrong "DBID" is reported with its subject, but the subject is still collected, so one
        // bad record does not hide the others. picojson holds numbers as double, which represents
        // every int32_t exactly.
        EXPECT_EQ(message.get("DBID").get<double>(), dbid) << message.get("Subject").to_str();
        subjects.push_back(message.get("Subject").to_str());
    }
    return subjects;
}

MessageTestSystem::MessageTestSystem()
{
    ConfigureMessageStoreManager(manager);
    // The object registers itself as the process-wide system and server, and its destructor clears
    // both again. Two of these objects must not overlap in one process, or the end of one
    // unregisters the other.
    SetSystem(this);
    SetServer(this);
}

MessageTestSystem::~MessageTestSystem()
{
    // The stores are closed while the system and server are still registered.
    Close();
    SetServer(nullptr);
    SetSystem(nullptr);
}

HSQLiteDatabase* MessageTestSystem::Open(const char* name)
{
    // Any name that is not one of the four application stores leads to the main store, so "Users",
    // "Groups" and "Config" share m_main.
    const std::string wanted(name);
    HSQLiteDatabase* store = wanted == "Message"   ? &m_message
                             : wanted == "Forum"   ? &m_forum
                             : wanted == "Cabinet"  ? &m_cabinet
                             : wanted == "Calendar" ? &m_calendar
                                                    : &m_main;
    // The main store is opened as "Quaden" whatever object was asked for, matching the quaden.odbx
    // file the fixture makes.
    const char* storeName = store == &m_main ? "Quaden" : name;
    // A store that is already open is returned without a second OpenDatabase call.
    return store->IsOpen() || GetStoreServices()->OpenDatabase(store, storeName, 2, 0, nullptr, 0, 10, 0) ? store
                                                                                                         : nullptr;
}

HPersist* MessageTestSystem::CreateObject(const char* className, const char* storeName)
{
    // A store that cannot be opened is an exception here, while GetObject answers the same case
    // with null.
    HSQLiteDatabase* store = Open(storeName);
    if (!store)
        HTHROW(HServerException, 401);
    return store->CreateObject(className);
}

HObject* MessageTestSystem::GetObject(const char* name)
{
    const std::string wanted(name);
    if (wanted == "Personal")
        return user ? GetChildObject(user, "Personal", IFACE_TARGET, "Object") : nullptr;
    // Other names have to be turned away before Open, which would take them for the main store.
    if (wanted != "Users" && wanted != "Groups" && wanted != "Config" && wanted != "Message" && wanted != "Forum" &&
        wanted != "Cabinet" && wanted != "Calendar")
        return nullptr;
    // The name serves twice: it selects the store, then the root object in it. "Forum" opens the
    // forum store and reads its "Forum" root, while "Users" reads "Users" from the main store.
    HSQLiteDatabase* store = Open(name);
    return store ? store->GetObject(name) : nullptr;
}

HObject* MessageTestSystem::FindUser(const char* name)
{
    auto* users = InterfaceOf<HCollection>(GetObject("Users"));
    for (HIterator* walk = users->GetIterator(); walk->HasNext();) {
        HObject* candidate = walk->GetNext();
        if (std::string(candidate->GetProperty("Name")->GetText()) == name)
            return candidate;
    }
    return nullptr;
}

void MessageTestSystem::Commit()
{
    // Stores no test has touched are skipped. A failed commit throws at once, so the stores after
    // it in this list and the numbered ones of the manager are not committed.
    for (HSQLiteDatabase* store : {&m_main, &m_message, &m_forum, &m_cabinet, &m_calendar}) {
        if (store->IsOpen() && !store->Commit(1))
            HTHROW(HServerException, 403);
    }
    manager.CommitAll();
}

void MessageTestSystem::Close()
{
    // LogIn takes this pointer from the main store, so it is dropped before that store closes.
    // After Close a test has to log in again.
    user = nullptr;
    manager.CloseAll();
    for (HSQLiteDatabase* store : {&m_main, &m_message, &m_forum, &m_cabinet, &m_calendar})
        store->Close(nullptr);
}

MessageStoreTest::MessageStoreTest()
{
    RegisterMessageClasses();
    SetUserDirectory(scratch.Path().c_str());
    SetDataFolderName("data");
    std::filesystem::create_directory(scratch / "data");
    // MessageTestSystem::Open reaches its stores through these services, so they are set before
    // the first system object exists.
    SetStoreServices(&services);
    MakeStoreFile(scratch / "data/quaden.odbx", {"Quaden"}, true);
    MakeStoreFile(scratch / "data/message.odbx", {"Message"}, false);
    MakeStoreFile(scratch / "data/forum.odbx", {"Forum"}, false);
    // The virtual call inside resolves to this class's MakeProcessSystem, since the derived part
    // is not constructed yet. A derived fixture gets its own kind by calling NewProcessSystem
    // again later.
    NewProcessSystem();
}

void MessageStoreTest::NewProcessSystem()
{
    // The old object must be gone before the new one is made. A plain assignment would construct
    // the new one first, and the old destructor would then clear the new registration.
    system.reset();
    system = MakeProcessSystem();
}

std::unique_ptr<MessageTestSystem> MessageStoreTest::MakeProcessSystem()
{
    return std::make_unique<MessageTestSystem>();
}

void MessageStoreTest::MakeCalendarStore()
{
    MakeStoreFile(scratch / "data/calendar.odbx", {"Calendar"}, false);
}

std::string MessageStoreTest::MessageFilePath(int32_t dbid) const
{
    // Number 3 gives data/message/message3.odbx under the scratch directory.
    return scratch / ("data/message/message" + std::to_string(dbid) + ".odbx");
}

std::multiset<std::string> MessageStoreTest::SubjectsInMessageFiles()
{
    // A multiset keeps equal subjects apart by count, so a message stored twice shows up. The
    // files are read from outside the process's stores, so a test has to commit before calling
    // this.
    std::multiset<std::string> subjects;
    for (int32_t dbid = 1; dbid <= GetMessageDatabaseMax(); ++dbid) {
        // Numbers without a file are passed over, so gaps in the numbering are allowed.
        if (!std::filesystem::exists(MessageFilePath(dbid)))
            continue;
        // Starts empty for each file, so a file Python could not read fails the "ok" check below
        // instead of passing as one without messages.
        std::string integrity;
        for (const std::string& subject : SubjectsInPython(MessageFilePath(dbid), dbid, integrity))
            subjects.insert(subject);
        EXPECT_EQ(integrity, "ok") << dbid;
    }
    return subjects;
}

MessageStoreTest::~MessageStoreTest()
{
    // The system closes its stores in its destructor, so it goes while the store services are
    // still set.
    system.reset();
    SetStoreServices(nullptr);
    SetUserDirectory(nullptr);
}

void MessageStoreTest::LogIn(const char* name)
{
    // An unknown name also ends as a guest, without a test failure.
    system->user = name ? system->FindUser(name) : nullptr;
}

uint32_t MessageStoreTest::UserID(const char* name)
{
    HObject* user = system->FindUser(name);
    return user ? user->GetID() : 0;
}

uint32_t MessageStoreTest::FrontOfUserList(const char* name, const char* list)
{
    auto* ids = InterfaceOf<HVector>(GetUserIdList(UserID(name), list));
    return ids && ids->GetCount() > 0 ? ids->GetAt(0)->GetDWord() : 0;
}

uint32_t MessageStoreTest::Send(const std::vector<const char*>& receivers, int32_t& dbid, const char* subject)
{
    // An unknown name is passed on as id 0, because UserID returns 0 for it.
    std::vector<uint32_t> ids;
    for (const char* name : receivers)
        ids.push_back(UserID(name));
    NewMessageText text;
    text.subject = subject;
    text.data = "body";
    return CreateMessage(text, system->requestTime, ids.data(), static_cast<int32_t>(ids.size()), dbid);
}

HObject* MessageStoreTest::NewStoreMessage(const std::vector<uint32_t>& receivers)
{
    HObject* tree = GetMessageTree(true);
    HPersist* message = CreateObjectByClassName("Message", tree);
    EXPECT_EQ(InterfaceOf<HCollection>(tree)->Add(message), 1);
    // Needs a logged-in user; a guest has no object to take the id from.
    message->SetProperty("UID", system->user->GetID());
    message->SetProperty("CTime", HValue().SetTimeStamp(system->requestTime));
    auto* uids = InterfaceOf<HVector>(GetIdList(message, "UIDs"));
    auto* names = InterfaceOf<HRecord>(GetChildObject(message, "Names", IFACE_RECORD, "Record"));
    auto* users = InterfaceOf<HCollection>(system->GetObject("Users"));
    // Each id must belong to an existing user, because the name is read from the object GetByID
    // returns. The id goes into "UIDs" and serves as the key of the name in "Names", which keeps
    // the two in step.
    for (uint32_t id : receivers) {
        uids->Add(HValue().SetInt(static_cast<int32_t>(id)));
        names->SetValue(id, *users->GetByID(id)->GetProperty("Name"));
    }
    return message;
}

std::vector<std::string> MessageStoreTest::Receivers(HObject* message)
{
    std::vector<std::string> names;
    auto* list = InterfaceOf<HVector>(message->GetObject("UIDs"));
    auto* users = InterfaceOf<HCollection>(system->GetObject("Users"));
    // A message without "UIDs" gives an empty result. Names come in list order, and an id 7
    // without a user becomes "#7".
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        const uint32_t id = list->GetAt(i)->GetDWord();
        HObject* user = users->GetByID(id);
        names.push_back(user ? user->GetProperty("Name")->GetText() : "#" + std::to_string(id));
    }
    return names;
}

void MessageStoreTest::NextRequest()
{
    // The name is copied as text because the user object belongs to the system that is about to be
    // destroyed.
    const std::string name = system->user ? system->user->GetProperty("Name")->GetText() : "";
    system->Commit();
    // Only the login is carried over. Request time, administrator switch, limits and the other
    // settings return to their defaults, so a test that changed them has to set them again.
    NewProcessSystem();
    if (!name.empty())
        LogIn(name.c_str());
}
