// The move of the older database product's per-user stores into the
// personal stores (see HSystemLogic.h). A user's old store is deleted only
// after his personal store was committed, and a personal store that holds
// "DB" already counts as converted, so a run stopped half-way is simply run
// again: nobody is converted twice and no old store is lost.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/upgrade/UpgradeSteps.h"
#include "QV/system/upgrade/UpgradeSupport.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/OtherPersonalStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HArgs.h"
#include "objects/model/HRecord.h"
#include "objects/model/HRecordIterator.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissing = 501;
constexpr int kNoConvertDir = 14004;
constexpr int32_t kUserStoresBefore = 9000;
constexpr int kReadOnly = 1;

HObject* DatabaseRoot()
{
    return HSystem::GetInstance().GetObject("DB");
}

HObject* Config()
{
    return HSystem::GetInstance().GetObject("Config");
}

HCollection* Databases()
{
    HObject* root = DatabaseRoot();
    return InterfaceOf<HCollection>(root ? root->GetObject("Databases") : nullptr);
}

HObject* Child(HObject* owner, const char* name, int kind, const char* className)
{
    return GetChildObject(owner, name, kind, className);
}

bool NeedsUserStores(double databaseVersion)
{
    const auto mode = GetUpgradeSteps().getDBConnectMode;
    const int32_t connect = mode ? mode() : 0;
    const bool older = HSystemLogic::GetConfigVer() < kUserStoresBefore || (databaseVersion >= 0 && databaseVersion < 9);
    return older && connect != 1 && connect != 4;
}

// The old id of the user: the key that "ConvertValidUsers" maps to him,
// or his own id when there is no such record; 0 when he is not in it.
uint32_t OldUserID(uint32_t userID)
{
    HObject* root = DatabaseRoot();
    HObject* convert = root ? root->GetObject("Convert") : nullptr;
    auto* valid = InterfaceOf<HRecord>(convert ? convert->GetObject("ConvertValidUsers") : nullptr);
    if (!valid)
        return userID;
    // The record is keyed by the old id, so finding a user means walking it and comparing values:
    // an entry 12 with the value 40 gives 12 for user 40. The first match decides.
    const auto& items = valid->GetValueList();
    for (auto position = items.GetHeadPosition(); position; position = position->pNext) {
        const HValueItem* item = HItems<HValueItem>::ItemAt(position);
        if (item->GetValue().GetDWord() == userID)
            return item->GetNumber();
    }
    return 0;
}

std::string OldStorePath(uint32_t oldID)
{
    // The longest name, with a ten-digit id, takes 22 characters and the terminator, so it fits.
    char name[32];
    std::snprintf(name, sizeof name, "/users/%lu.odbx", static_cast<unsigned long>(oldID));
    return std::string(HSystem::GetInstance().GetDataDirectory()) + name;
}

// Copies the user's own links into the bookmarks of the personal store. An entry without "DID" is
// a plain link and keeps its address; one with "DID" points to a database and gets its name from
// there and a newly built address. Every old entry yields one link, which stays without name and
// address when the entry is null or its database is gone.
void CopyLinks(HObject* profile, HObject* personal)
{
    auto* oldLinks = InterfaceOf<HCollection>(profile->GetObject("MyLinks"));
    if (!oldLinks)
        return;
    HObject* links = Child(Child(personal, "Bookmark", IFACE_TARGET, "Object"), "Links", IFACE_COLLECTION, "List");
    HCollection* databases = Databases();
    for (HIterator* it = oldLinks->GetIterator(); it->HasNext();) {
        HObject* old = it->GetNext();
        HPersist* link = CreateObjectByClassName(HTarget::kClassName, links);
        if (!link || !InterfaceOf<HCollection>(links)->Add(link))
            HTHROW(HServerException, kMissing);
        if (!old)
            continue;
        const HValue* did = old->GetProperty("DID");
        if (did->IsEmpty()) {
            link->SetProperty("Name", *old->GetProperty("Alias"));
            link->SetProperty("URL", *old->GetProperty("URL"));
        } else if (HObject* database = databases ? databases->GetByID(did->GetDWord()) : nullptr) {
            char url[64];
            std::snprintf(url, sizeof url, "%s?page=DBView&did=%lu", "qv.exe",
                          static_cast<unsigned long>(did->GetDWord()));
            link->SetProperty("Name", *database->GetProperty("Name"));
            link->SetProperty("URL", url);
        }
    }
}

// The record access times of the database; false when the old entry
// cannot be read.
bool CopyAccessTimes(HObject* oldTimes, HObject* library, uint32_t dbid)
{
    try {
        auto* times = InterfaceOf<HRecord>(oldTimes ? oldTimes->GetObject(std::to_string(dbid).c_str()) : nullptr);
        // No old times for this database is a success with nothing to copy, so the caller still
        // carries over its other state.
        if (!times)
            return true;
        auto* copy = InterfaceOf<HRecord>(Child(library, "RecordAccessTimes", IFACE_RECORD, "LargeRecord"));
        // The walk reads an ordinary and a large record alike.
        HRecordIterator walk;
        walk.SetRecord(times);
        HArgs none;
        for (HIterator* it = walk.GetIterator(); it->HasNext();) {
            // This only moves the walk forward; the number and value of the entry reached are then
            // asked of the walk itself.
            it->GetNext();
            const uint32_t number = walk.Call("GetID", none)->GetDWord();
            copy->SetValue(number, *walk.Call("GetValue", none));
        }
        return true;
    } catch (const HException&) {
        // Entries copied before the exception stay in the library. The caller skips the rest of
        // this database and goes on with the next.
        return false;
    }
}

// Goes by the databases that exist now, so states of deleted ones are left behind. Each database
// with an id gets a library entry, even if the user had no old state for it, because the entry is
// made as the argument of CopyAccessTimes.
void CopyDatabaseStates(HObject* profile, HMap* libraries, HObject* librariesObject)
{
    HCollection* databases = Databases();
    if (!databases)
        return;
    HObject* oldDB = profile->GetObject("DB");
    HObject* oldTimes = oldDB ? oldDB->GetObject("CommentAccessTime") : nullptr;
    auto* oldStates = InterfaceOf<HMap>(profile->GetObject("Databases"));
    // Finds the library entry or makes it, so both calls below get the same one. The new entry is
    // looked up again because a lambda's returns must agree in type, and the made object is an
    // HPersist.
    const auto library = [&](uint32_t dbid) {
        if (HObject* entry = libraries->Lookup(IdValue(dbid)))
            return entry;
        HPersist* made = CreateObjectByClassName("Object", librariesObject);
        if (!made || !libraries->Add(IdValue(dbid), made))
            HTHROW(HServerException, kMissing);
        return libraries->Lookup(IdValue(dbid));
    };
    for (HIterator* it = databases->GetIterator(); it->HasNext();) {
        HObject* database = it->GetNext();
        const uint32_t dbid = database ? InterfaceOf<HPersist>(database)->GetID() : 0;
        if (dbid == 0 || !CopyAccessTimes(oldTimes, library(dbid), dbid))
            continue;
        if (HObject* state = oldStates ? oldStates->Lookup(IdValue(dbid)) : nullptr)
            library(dbid)->SetProperty("VisibleMemo", *state->GetProperty("VisibleMemo"));
    }
}

// Moves one user's data. Each early return comes before anything is written, and leaves the old
// file where it is for another run.
void ConvertUserStore(HObject* user)
{
    const uint32_t userID = InterfaceOf<HPersist>(user)->GetID();
    const uint32_t oldID = OldUserID(userID);
    const std::string oldPath = OldStorePath(oldID);
    std::error_code missing;
    // With the error code passed, a path that cannot be examined reads as not existing instead of
    // throwing.
    if (oldID == 0 || !std::filesystem::exists(oldPath, missing))
        return;
    HSQLiteDatabase old;
    HDatabaseException error(0);
    if (!old.Open(oldPath.c_str(), kReadOnly, &error, 0, nullptr))
        return;
    HObject* profile = old.GetObject("Profile");
    if (!profile)
        return;
    OtherPersonalStore store(userID);
    HObject* personal = store.GetPersonal();
    // A store that already has "DB" skips the copying but still goes on to the deletion below.
    // This finishes a run that was stopped between the saving and the deleting.
    if (!personal->GetObject("DB")) {
        HObject* libraries = Child(Child(personal, "DB", IFACE_TARGET, "Object"), "Libraries", IFACE_MAP, "DWordMap");
        // The row count goes to the user object's own "Config", not into the personal store that
        // Save writes below.
        if (HObject* oldDB = profile->GetObject("DB"))
            Child(user, "Config", IFACE_TARGET, "Object")->SetProperty("ListRows", *oldDB->GetProperty("Rows"));
        CopyLinks(profile, personal);
        CopyDatabaseStates(profile, InterfaceOf<HMap>(libraries), libraries);
        // Must stay ahead of the deletion: an exception from here or from the copying leaves the
        // function with the old files still in place.
        store.Save();
        HSystemLogic::MarkConvertResult("Personal");
    }
    // Closed first, so that the files are no longer in use by this object when they are deleted.
    old.Close(nullptr);
    HSQLiteDatabase::RemoveStoreFiles(oldPath.c_str());
}

} // namespace

// Gives 1 both when there is nothing to convert and when the conversion went through; the failures
// it detects itself are thrown. The missing conversion step is found before any data is opened or
// removed.
int HSystemLogic::ConvertOldStores()
{
    if (!IsOldDBStore())
        return 1;
    const HUpgradeSteps& steps = GetUpgradeSteps();
    if (!steps.convertOldDatabases)
        HTHROW(HServerException, kMissing);
    RequireQVSystem().OpenForWriting("DB");
    std::error_code failed;
    std::filesystem::create_directories(GetConvertDir().GetText(), failed);
    if (failed || !std::filesystem::is_directory(GetConvertDir().GetText(), failed))
        HTHROW(HQVException, kNoConvertDir);
    // Drops what an earlier run left, so that OldUserID cannot read an outdated
    // "ConvertValidUsers" later on.
    DatabaseRoot()->RemoveObject("Convert");
    // Decided before the steps run, so that a version they may change has no influence on the
    // answer.
    const bool userStores = NeedsUserStores(GetDBVersion());
    steps.convertOldDatabases();
    const HValue* scheme = Config() ? Config()->GetProperty("SchemeVer") : nullptr;
    if (scheme && !scheme->IsEmpty() && scheme->GetInt() >= 9 && steps.updateDatabases)
        steps.updateDatabases();
    // Without a resume id and a limit the call runs through all users in one go, so its result
    // needs no look.
    if (userStores)
        ConvertUserStores(0, 0, 0);
    if (HObject* config = Config())
        config->SetProperty("UnconfirmedConvertResult", 1);
    std::filesystem::remove_all(GetConvertDir().GetText(), failed);
    return 1;
}

// Converts the users in collection order, starting at resumeID (0: at the first), and gives the id
// to resume at, or 0 at the end of the list. Users before the resume id are passed over without
// being opened.
uint32_t HSystemLogic::ConvertUserStores(uint32_t resumeID, int64_t startTime, int32_t limit)
{
    auto* users = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Users"));
    bool reached = resumeID == 0;
    for (HIterator* it = users ? users->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* user = it->GetNext();
        const uint32_t userID = user ? InterfaceOf<HPersist>(user)->GetID() : 0;
        if (!reached && userID != resumeID)
            continue;
        reached = true;
        // Tested before the user is converted, so the id returned belongs to one still to be done,
        // and the next call begins with him. With a limit of 30 and a start at 1000, second 1030
        // still converts and 1031 stops. A limit of 0 or less means no limit.
        if (limit > 0 && std::time(nullptr) - startTime > limit)
            return userID;
        // One user's failure must not keep the others from being converted, so it ends here and
        // the loop goes on.
        try {
            if (user)
                ConvertUserStore(user);
        } catch (const HException&) {
            // The stores close unwritten as they go out of scope.
        }
    }
    return 0;
}

void HSystemLogic::MarkConvertResult(const char* name)
{
    HObject* root = DatabaseRoot();
    if (!root)
        HTHROW(HServerException, kMissing);
    // Made again when missing, as ConvertOldStores removes "Convert" at its start. Marking the
    // same name for several users just sets the same 1.
    HObject* convert = Child(root, "Convert", IFACE_TARGET, "Object");
    Child(convert, "Result", IFACE_TARGET, "Object")->SetProperty(name, 1);
}

double HSystemLogic::GetDBVersion()
{
    HObject* root = DatabaseRoot();
    // Without "DB" the version is 0, which NeedsUserStores counts as older than 9; the 0 of
    // GetConfigVer works the same way there.
    return root ? root->GetProperty("Version")->GetDouble() : 0;
}

int32_t HSystemLogic::GetConfigVer()
{
    HObject* config = Config();
    return config ? config->GetProperty("Ver")->GetInt() : 0;
}

int32_t HSystemLogic::GetBuildNumber()
{
    return HQVSystem::kProductVersion;
}

const HBasicString<>& HSystemLogic::GetConvertDir()
{
    static HBasicString<> folder;
    // Built on the first call and kept, so the data directory must be known by then and a later
    // change to it is not picked up.
    if (folder.IsEmpty())
        folder.Format("%s/convert", HSystem::GetInstance().GetDataDirectory());
    return folder;
}
