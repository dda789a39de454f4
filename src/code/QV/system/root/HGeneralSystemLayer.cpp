// The user and store layer of the system object (see HGeneralSystemLayer.h).
#include "QV/system/root/HGeneralSystemLayer.h"

#include "QV/server/HServer.h"
#include "QV/system/root/StoredReadRules.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/SharedValues.h"
#include "objects/store/StoreOpenError.h"

namespace {

// Looks up the named roots of the object tree, opens store files for the request and decides what
// the current user may see. A lookup in GetObject opens the main store on demand through OpenStore
// and OpenDatabase; a missing file is answered with 0, while a file that exists but cannot be
// opened throws. The login user is a pointer that may lead into that store, so SetLoginUser notes
// its id and the store's unload count, and GetLoginUser uses both to find the object again.
// Refused access also leaves by throw: an exception for the administrator check, a page name for
// guests.
constexpr int kStoreNotCreated = 402;
constexpr int kAdministratorOnly = 10104;
constexpr const char* kLoginPage = "Login";
constexpr int kStoreRetrySeconds = 10;
constexpr int kReadOpen = 1;
constexpr int kWriteOpen = 3;

int32_t IntegerProperty(HObject* object, const char* name)
{
    // An object without the property reads as 0, so a missing flag counts as switched off.
    const HValue* value = object->GetProperty(name);
    return value ? value->GetInt() : 0;
}

} // namespace

HGeneralSystemLayer::HGeneralSystemLayer()
{
    // OpensForWriting refuses this mode first, so even a POST opens the main store for reading
    // until the mode is changed.
    m_main.mode = kReadMode;
    m_main.name = "Quaden";
}

HGeneralSystemLayer::~HGeneralSystemLayer() = default;

HObject* HGeneralSystemLayer::GetObject(const char* name)
{
    if (StrICmp(name, "Login") == 0)
        return GetLoginUser();
    if (HObject* child = HSystem::GetObject(name))
        return child;
    return OpenMainStore() ? m_main.store.GetObject(name) : nullptr;
}

HObject* HGeneralSystemLayer::GetLoginUser()
{
    // A changed unload count means the store has freed its objects and the old pointer must not be
    // used. The lookup by id replaces it; when the user is no longer found, the request goes on as
    // a guest's.
    if (m_loginUserStored && m_loginUnloadCount != m_main.store.GetUnloadCount()) {
        auto* users = InterfaceOf<HCollection>(GetUsers());
        SetLoginUser(users ? users->GetByID(m_loginUserID) : nullptr);
    }
    return m_loginUser;
}

bool HGeneralSystemLayer::GetKnownLoginUser(uint32_t& id, HBasicString<>& name) const
{
    if (!m_loginUser)
        return false;
    id = m_loginUserID;
    name = m_loginUserName;
    return true;
}

void HGeneralSystemLayer::SetLoginUser(HObject* user)
{
    m_loginUser = user;
    m_loginUserID = user ? user->GetID() : 0;
    m_loginUserName = user ? user->GetProperty("Name")->GetString() : "";
    auto* persist = dynamic_cast<HPersist*>(user);
    m_loginUserStored = persist && persist->GetStore() == &m_main.store;
    m_loginUnloadCount = m_main.store.GetUnloadCount();
}

HGeneralSystemLayer::StoreEntry* HGeneralSystemLayer::FindStoreEntry(const char* name)
{
    return name && StrICmp(name, m_main.name) == 0 ? &m_main : nullptr;
}

HObject* HGeneralSystemLayer::GetStoredObject(uint32_t id, const char* storeName, uint32_t ownerId)
{
    StoreEntry* entry = FindStoreEntry(storeName);
    if (!m_loginUser || id == 0 || !entry)
        return nullptr;
    // The owner's id only picks the file when the store has to be opened here; a store that is
    // already open is used as it stands.
    if (!entry->store.IsOpen() && !OpenStore(*entry, ownerId, nullptr, kStoreRetrySeconds, 1))
        return nullptr;
    int loadedNow = 0;
    int found = 0;
    HObject* object = entry->store.LoadObject(id, &loadedNow, &found);
    // An object the user may not read is answered as one that is not there.
    return MayReadStoredObject(entry->name, object, ownerId) ? object : nullptr;
}

bool HGeneralSystemLayer::OpenMainStore()
{
    if (m_mainStoreClosed || m_mainStoreReleased)
        return false;
    return OpenStore(m_main, 0, nullptr, kStoreRetrySeconds, 1) != 0;
}

bool HGeneralSystemLayer::HasMainStore()
{
    if (m_main.store.IsOpen())
        return true;
    // The path must be built as OpenDatabase builds it, lower-cased and with id 0, or the two
    // could disagree on whether the store exists.
    HBasicString<> lowered = m_main.name;
    lowered.MakeLower();
    HBasicString<> path;
    return !m_mainStoreClosed && MakeDatabasePath(path, lowered.GetText(), 0, nullptr) && FileExists(path.GetText());
}

void HGeneralSystemLayer::CloseMainStoreForRequest()
{
    m_main.store.Close(nullptr);
    // The login user may be an object of the store just closed. With the flag below set,
    // OpenMainStore refuses, so the user could not be looked up again either.
    SetLoginUser(nullptr);
    m_mainStoreClosed = 1;
}

void HGeneralSystemLayer::Close()
{
    m_main.store.Close(nullptr);
    HSystem::Close();
}

const HValue* HGeneralSystemLayer::Call(const char* method, HArgs& args)
{
    const char* argument = args.GetAt(0)->GetString();
    if (StrICmp(method, "Access") == 0) {
        if (StrICmp(argument, "Admin") == 0)
            RequireAdmin();
        else if (StrICmp(argument, "Login") == 0)
            RequireLogin();
        return &HValue::GetNullValue();
    }
    if (StrICmp(method, "CloseDatabase") == 0) {
        // A POST ignores the call, since its stores may be open for writing and still have to
        // commit.
        if (args.GetCount() > 0 && Server().GetRequestMethod() != HServer::kPost) {
            // Tested before GetStore, which in the store layer finds the main store too: a plain
            // Close there would leave the login user in place and let the store be opened again.
            if (StrICmp(argument, m_main.name) == 0) {
                CloseMainStoreForRequest();
            } else if (HDatabase* store = GetStore(argument)) {
                store->Close(nullptr);
            } else if (StrICmp(argument, "Session") == 0) {
                ReleaseSession();
            }
        }
        return &HValue::GetNullValue();
    }
    if (StrICmp(method, "Readable") == 0) {
        const HValue& value = *args.GetAt(0);
        if (value.GetTag() != HValue::kObject || !value.GetObject())
            return &HValue::GetNullValue();
        return IsReadable(value.GetObject()) ? &GetTrueValue() : &HValue::GetNullValue();
    }
    return HSystem::Call(method, args);
}

void HGeneralSystemLayer::RequireAdmin()
{
    if (!IsAdmin())
        HTHROW(HServerException, kAdministratorOnly);
}

void HGeneralSystemLayer::RequireLogin()
{
    RequireLoginPage("");
}

void HGeneralSystemLayer::RequireLoginPage(const char* prefix)
{
    if (IsLoggedIn())
        return;
    // The throw passes on only a pointer to the text, which must outlive this frame; a local
    // string would be destroyed while the stack unwinds. The next call overwrites it.
    static HBasicString<> page;
    page.Format("%sLogin", prefix ? prefix : "");
    throw page.GetText();
}

void HGeneralSystemLayer::CheckGuest(const char* name, std::initializer_list<const char*> flags)
{
    if (IsLoggedIn())
        return;
    HObject* object = GetObject(name);
    if (!object)
        return;
    // One non-zero flag is enough to send the guest to the login page; an object with none of them
    // set lets the guest pass.
    for (const char* flag : flags) {
        if (IntegerProperty(object, flag) != 0)
            throw kLoginPage;
    }
}

void HGeneralSystemLayer::CheckGuestRead(const char* name)
{
    CheckGuest(name, {"vr"});
}

void HGeneralSystemLayer::CheckGuestWrite(const char* name)
{
    CheckGuest(name, {"vw", "OW"});
}

void HGeneralSystemLayer::CheckGuestView(const char* name)
{
    CheckGuest(name, {"vc", "oc"});
}

bool HGeneralSystemLayer::IsReadable(HObject* object)
{
    if (IntegerProperty(object, "Private") == 0)
        return true;
    const uint32_t groupID = static_cast<uint32_t>(IntegerProperty(object, "GID"));
    // A private object without a group is readable to nobody, and a guest can read no private
    // object at all.
    if (groupID == 0 || !m_loginUser)
        return false;
    auto* groups = InterfaceOf<HCollection>(GetObject("Groups"));
    HTarget* group = groups ? InterfaceOf<HTarget>(groups->GetByID(groupID)) : nullptr;
    auto* members = group ? InterfaceOf<HCollection>(group->GetRelation("Users")) : nullptr;
    // A missing link anywhere in the chain from "Groups" to the group's "Users" leaves members
    // null, which refuses the read.
    return members && members->ContainsID(m_loginUserID);
}

bool HGeneralSystemLayer::CanRead(HObject* object, const char* kind)
{
    // Decided by the kind alone, so the answer is true even for a null object.
    if (kind && StrICmp(kind, "Group") == 0)
        return true;
    return object && IsReadable(object);
}

bool HGeneralSystemLayer::OpensForWriting(int mode)
{
    // Read mode and a read-only request win over everything else. After that, write mode writes
    // even in a GET, and kFollowRequest writes only in a POST.
    if (mode == kReadMode || IsReadOnly())
        return false;
    return mode == kWriteMode || Server().GetRequestMethod() == HServer::kPost;
}

int HGeneralSystemLayer::OpenDatabase(HDatabase* store, const char* name, int mode, uint32_t id, const char* extension,
                                      int fullPath, int retrySeconds, int attach)
{
    // An open store is left as it is, even when another mode is asked for; a new mode needs a
    // close first.
    if (store->IsOpen())
        return 1;
    if (!name || !*name)
        return 0;
    HBasicString<> path;
    if (fullPath) {
        path = name;
    } else {
        HBasicString<> lowered = name;
        lowered.MakeLower();
        if (!MakeDatabasePath(path, lowered.GetText(), id, extension))
            return 0;
    }
    if (!FileExists(path.GetText())) {
        SetErrorInfo(0, nullptr, path.GetText());
        return 0;
    }
    const bool write = OpensForWriting(mode);
    // Only writers have something to commit together, so a reader is never attached. A transaction
    // store that is itself open for reading cannot carry the commit, and this store is then opened
    // on its own.
    HSQLiteDatabase* parent = attach && write ? GetTransactionDatabase() : nullptr;
    if (parent && parent->GetOpenMode() == kReadOpen)
        parent = nullptr;
    HDatabaseException error(0);
    if (store->Open(path.GetText(), write ? kWriteOpen : kReadOpen, &error, retrySeconds, parent))
        return 1;
    ReportDatabaseError(store, path.GetText());
    HTHROW(HServerException, GetStoreOpenError(error));
}

int HGeneralSystemLayer::OpenStore(StoreEntry& entry, uint32_t id, const char* extension, int retrySeconds,
                                   int attach)
{
    return OpenDatabase(&entry.store, entry.name, entry.mode, id, extension, 0, retrySeconds, attach);
}

void HGeneralSystemLayer::CreateDatabase(HDatabase* store, const char* name, uint32_t id, const char* extension)
{
    HBasicString<> lowered = name ? name : "";
    lowered.MakeLower();
    if (lowered.IsEmpty())
        HTHROW(HServerException, kStoreNotCreated);
    HBasicString<> path;
    HDatabaseException error(0);
    // Create runs only when a path could be made; either failure ends in the same exception.
    if (!MakeDatabasePath(path, lowered.GetText(), id, extension) ||
        !store->Create(path.GetText(), kWriteOpen, &error)) {
        ReportDatabaseError(store, path.GetText());
        HTHROW(HServerException, kStoreNotCreated);
    }
}
