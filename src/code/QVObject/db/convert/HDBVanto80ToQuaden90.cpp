// The last conversion step (see HDBVanto80ToQuaden90.h).
#include "QVObject/db/convert/HDBVanto80ToQuaden90.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/convert/DBConvertHooks.h"
#include "QVObject/db/records/DBStamps.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/DatabasePath.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

constexpr int kTooNew = 13766;
constexpr double kTarget = 9;
// This text has to read back as exactly kTarget: GetStoredDBVersion turns it into a number that is
// compared with ==, and a text that read as anything else would have the store converted again or
// refused.
constexpr const char* kTargetText = "9.0";
constexpr int32_t kGroupwareVersion = 9000;
constexpr int kReadOnly = 1;
constexpr int kReadWrite = 2;

// 0 stands for not computed yet; the modes ComputeDBConnectMode answers run from 1 to 5.
int32_t s_mode = 0;

// A null object or a null text both come out as "", so callers may compare or dereference the
// result without a check.
const char* TextOf(HObject* object, const char* name)
{
    const char* text = object ? object->GetProperty(name)->GetString() : nullptr;
    return text ? text : "";
}

// Null without a general system as well as for a missing child, so callers treat both cases alike.
HObject* SystemObject(const char* name)
{
    HGeneralSystem* system = GetGeneralSystem();
    return system ? system->GetObject(name) : nullptr;
}

// A child of the system's root, made in the main store when missing.
HObject* SystemChild(const char* name, const char* className)
{
    if (HObject* found = SystemObject(name))
        return found;
    // The made object is not what is returned: the child is looked up again after SetObject, so
    // the caller works with the one the root itself answers. A failed attachment ends in exception
    // 502.
    HPersist* made = CreateObjectInStore(className, "Quaden");
    HGeneralSystem* system = GetGeneralSystem();
    if (!system || !system->SetObject(name, made))
        HTHROW(HServerException, 502);
    return SystemObject(name);
}

// A null owner gives null, which lets calls be nested: a missing outer object falls through to a
// null result.
HObject* Child(HObject* owner, const char* name, int kind, const char* className)
{
    return owner ? GetChildObject(owner, name, kind, className) : nullptr;
}

// 0 for null and for an object without the HPersist interface; 0 is also what the translation
// functions use for "no id".
uint32_t IDOf(HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    return stored ? stored->GetID() : 0;
}

// Trailing separators go, "/" counts as "\", ASCII case is ignored.
std::string FolderKey(const char* path)
{
    std::string key = path ? path : "";
    // Separators are unified before the trailing ones are cut, so "C:/QV/Data/" and "c:\qv\data"
    // both end as "c:\qv\data". Only A to Z are lowered; other letters must match exactly.
    for (char& c : key) {
        if (c == '/')
            c = '\\';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    return key;
}

// Only looks the tables up and never makes them; PrepareRoot does that, in mode 5. While they are
// missing, every translation answers 0.
HObject* ConvertTables()
{
    HObject* root = FindDBRoot();
    return root ? root->GetObject("Convert") : nullptr;
}

// The record is keyed by the old id and holds the new one. An id that is not listed gives 0, which
// callers read as "has no counterpart".
uint32_t LookUp(HObject* tables, const char* name, uint32_t oldID)
{
    auto* record = dynamic_cast<HRecord*>(tables ? tables->GetObject(name) : nullptr);
    if (!record || !record->HasValue(oldID))
        return 0;
    return record->GetValue(oldID)->GetDWord();
}

// The access setting's entries put back under the groupware's ids; those
// without one go.
void TranslateEntries(HObject* object)
{
    auto* setting = dynamic_cast<HRecord*>(object);
    if (!setting || setting->GetValueList().GetCount() == 0)
        return;
    // The entries are copied out before the setting is emptied, because old and new ids share one
    // number range. With 5 to 8 and 8 to 12, changing in place could turn the entry of 5 into 8
    // and then into 12. For the same reason a setting may be translated only once: a second pass
    // would take new ids for old ones.
    std::vector<std::pair<uint32_t, HValue>> entries;
    const auto& values = setting->GetValueList();
    for (auto at = values.GetHeadPosition(); at; at = at->pNext) {
        const HValueItem* item = HRecord::ValueList::ItemAt(at);
        entries.emplace_back(item->GetNumber(), item->GetValue());
    }
    // The qualified call runs HRecord's own removal even when the setting's class overrides it.
    setting->HRecord::RemoveAllValues();
    for (const auto& [old, grant] : entries) {
        if (const uint32_t id = TranslateOldID(old, false))
            setting->SetValue(id, grant);
    }
    // The entries were changed underneath the access object, so whatever it worked out from the
    // old ones has to be dropped.
    if (auto* access = dynamic_cast<HDBBaseAccess*>(setting))
        access->ForgetComputedState();
}

// "Guest" goes and "User" joins "All": inside the groupware every request
// that reaches a database is a logged-in user's.
void MergeGuestAndUser(HObject* object)
{
    // This works on the setting's named properties, while TranslateEntries works on its numbered
    // values; one setting object can carry both.
    auto* setting = dynamic_cast<HTarget*>(object);
    if (!setting)
        return;
    setting->HTarget::RemoveProperty("Guest");
    const HValue* user = setting->HTarget::GetProperty("User");
    if (!user->IsEmpty()) {
        // The rights are bits and are joined, so nobody loses a right: "All" 1 and "User" 6 give
        // 7. The rights of "Guest" are dropped, not joined. Once "User" is gone a repeated call
        // leaves "All" as it is.
        const uint32_t all = setting->HTarget::GetProperty("All")->GetDWord() | user->GetDWord();
        setting->HTarget::SetProperty("All", all);
        setting->HTarget::RemoveProperty("User");
    }
    if (auto* access = dynamic_cast<HDBBaseAccess*>(setting))
        access->ForgetComputedState();
}

// Visits the defaults for queries, views and field layouts, the database's own setting, those of
// its listed members, the one for record comments and the advanced one. A missing setting is
// passed on as null, so a visitor has to accept null; the two used here do so through their
// dynamic_cast.
template <class Visit>
void EachAccessOfDatabase(HObject* inner, Visit visit)
{
    if (HObject* all = inner->GetObject("AllAccess")) {
        for (const char* name : {"Query", "View", "FieldLayout"})
            visit(all->GetObject(name));
    }
    visit(inner->GetObject("Access"));
    for (const char* list : {"Fields", "Queries", "Views", "FormViews", "Feeds"}) {
        for (HObject* member : LoadedMembers(inner->GetObject(list)))
            visit(member->GetObject("Access"));
    }
    if (HObject* comments = inner->GetObject("RecordCommentConfig"))
        visit(comments->GetObject("Access"));
    visit(inner->GetObject("AdvancedAccess"));
}

void TranslateVector(HVector* ids, bool usersOnly)
{
    if (!ids || ids->GetCount() == 0)
        return;
    // Copied first, since the vector is emptied and refilled in the same order. Ids without a
    // counterpart are left out, so the vector may end up empty.
    std::vector<uint32_t> old;
    for (int32_t i = 0; i < ids->GetCount(); ++i)
        old.push_back(ids->GetAt(i)->GetDWord());
    ids->RemoveAll();
    for (uint32_t id : old) {
        if (const uint32_t translated = TranslateOldID(id, usersOnly))
            ids->Add(IdValue(translated));
    }
}

void TranslateDefaultMap(HObject* inner)
{
    HObject* defaults = inner->GetObject("Default");
    auto* map = InterfaceOf<HMap>(defaults ? defaults->GetObject("Map") : nullptr);
    HObject* tables = ConvertTables();
    if (!map || !tables)
        return;
    // Keys of users and groups that no longer exist go before any key is renamed. With 7 invalid
    // and 5 becoming 7, the removal frees 7 for the entry of 5; the other way round, the entry
    // just moved to 7 would be deleted as invalid.
    for (const char* name : {"ConvertInvalidUsers", "ConvertInvalidGroups"}) {
        auto* invalid = InterfaceOf<HVector>(tables->GetObject(name));
        for (int32_t i = 0; invalid && i < invalid->GetCount(); ++i)
            map->RemoveKey(IdValue(invalid->GetAt(i)->GetDWord()));
    }
    for (const char* name : {"ConvertValidUsers", "ConvertValidGroups"}) {
        auto* valid = dynamic_cast<HRecord*>(tables->GetObject(name));
        if (!valid)
            continue;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        const auto& values = valid->GetValueList();
        for (auto at = values.GetHeadPosition(); at; at = at->pNext) {
            const HValueItem* item = HRecord::ValueList::ItemAt(at);
            pairs.emplace_back(item->GetNumber(), item->GetValue().GetDWord());
        }
        for (const auto& [old, id] : pairs) {
            const HValue oldKey = IdValue(old);
            // A key whose id did not change is already right and is not touched; an id without an
            // entry in the map is skipped too.
            HObject* entry = old != id ? map->Lookup(oldKey) : nullptr;
            if (entry)
                map->ChangeKey(oldKey, IDOf(entry), IdValue(id));
        }
    }
}

// Needs the tables filled by PrepareRoot, since an id they do not list is removed from the setting
// or list that holds it. Conditions and admitted mail senders are looked up among users only, the
// ids of a "User" field among users and groups.
void TranslateApplicationIDs(HObject* inner)
{
    EachAccessOfDatabase(inner, [](HObject* setting) { TranslateEntries(setting); });
    TranslateDefaultMap(inner);
    HObject* notification = inner->GetObject("Notification");
    for (HObject* condition : LoadedMembers(notification ? notification->GetObject("Conditions") : nullptr))
        TranslateVector(InterfaceOf<HVector>(condition->GetObject("UIDs")), true);
    HObject* mail = inner->GetObject("MailRecord");
    HObject* admitted = mail ? mail->GetObject("Admitted") : nullptr;
    auto* list = InterfaceOf<HCollection>(admitted);
    for (HObject* entry : LoadedMembers(admitted)) {
        const uint32_t old = entry->GetProperty("UID")->GetDWord();
        // An entry without a user id is kept as it stands; without this test its translation would
        // be 0 and the entry would be removed below.
        if (old == 0)
            continue;
        if (const uint32_t id = TranslateOldID(old, true))
            entry->SetProperty("UID", id);
        else if (list)
            list->RemoveByID(IDOf(entry));
    }
    for (HObject* field : LoadedMembers(inner->GetObject("Fields"))) {
        if (StrICmp(TextOf(field, "Type"), "User") == 0)
            TranslateVector(InterfaceOf<HVector>(field->GetObject("UIDs")), false);
    }
}

// The version frame of the root's slots.
bool RootNeedsStep(HObject* root)
{
    // Equality is exact for 9. Any version above it is refused here, unlike in ConvertApplication,
    // which lets versions up to GetHighestVersion pass.
    const double stored = GetStoredDBVersion(root);
    if (stored == kTarget)
        return false;
    if (stored > kTarget)
        HTHROW(HQVException, kTooNew);
    return true;
}

// Notes under "Convert", "Result" in the root which part was carried over; the objects on the way
// are made when missing.
void MarkResult(HObject* root, const char* name)
{
    HObject* result = Child(Child(root, "Convert", IFACE_TARGET, "Object"), "Result", IFACE_TARGET, "Object");
    result->SetProperty(name, 1);
}

std::string InFolder(const std::string& folder, const char* name)
{
    return folder + "/" + name;
}

// The stand-alone product's files go after the commit that writes the
// root as converted: a run that stops before it starts again, and in mode
// 5 it needs the user store again to translate the ids.
void RemoveOnceCommitted(const std::string& path)
{
    // Without a general system there is no queue of file actions to wait in, so the file goes at
    // once.
    if (HGeneralSystem* system = GetGeneralSystem())
        system->GetFileActions().QueueFileRemove(path.c_str());
    else
        DeleteFile(path.c_str());
}

// --- What the stand-alone product's root kept for the whole installation.

void MoveSystemSettings(HObject* root)
{
    HObject* config = SystemObject("Config");
    if (!config)
        return;
    HObject* constraint = config->GetObject("PasswordConstraint");
    // Only a constraint made here gets its time stamps, both from the one value set in the first
    // call; an existing constraint keeps its own.
    if (!constraint) {
        constraint = Child(config, "PasswordConstraint", IFACE_TARGET, "Object");
        HValue now;
        constraint->SetProperty("CTime", now.SetTimeStamp(GetNow()));
        constraint->SetProperty("MTime", now);
    }
    constraint->SetProperty("DenyModify", HValue(*root->GetProperty("DenyChangePassword")));
    // Without a "System" object the three limits of an existing constraint stay as they are.
    if (HObject* system = root->GetObject("System")) {
        constraint->SetProperty("MinLength", HValue(*system->GetProperty("PasswordLimitLength")));
        constraint->SetProperty("ExpirationDays", HValue(*system->GetProperty("PasswordLimitValue")));
        constraint->SetProperty("AlertDays", HValue(*system->GetProperty("PasswordLimitNoticeValue")));
    }
    HObject* system = root->GetObject("System");
    const char* method = TextOf(system, "LoginMethod");
    // "Group" gives 1, "Text" gives 2, and everything else, including a missing "System" or an
    // empty method, gives 0.
    config->SetProperty("LoginMethod", StrICmp(method, "Group") == 0 ? 1 : StrICmp(method, "Text") == 0 ? 2 : 0);
    if (HObject* server = root->GetObject("MailServer")) {
        HObject* mail = Child(config, "MailConfig", IFACE_TARGET, "Object");
        // Each pair is the new name followed by the old one. They are easy to mix up:
        // "SMTPAccount" is the old name of the login, which is now "SMTPName".
        const std::pair<const char*, const char*> names[] = {
            {"SMTP", "SMTP"},
            {"SMTPPort", "SMTPPORT"},
            {"Mail", "Address"},
            {"POPBeforeSMTP", "POPBeforeSMTP"},
            {"WaitingTimeBeforeSMTP", "WaitingTimeBeforeSMTP"},
            {"POP3", "POP3"},
            {"POP3Port", "POP3PORT"},
            {"APOP", "APOP"},
            {"Name", "Account"},
            {"_Password", "_Password"},
            {"SMTPAuth", "SMTPAuth"},
            {"SMTPType", "SMTPType"},
            {"SMTPName", "SMTPAccount"},
            {"_SMTPPassword", "_SMTPPassword"},
        };
        for (const auto& [to, from] : names)
            mail->SetProperty(to, HValue(*server->GetProperty(from)));
        // Under the new layout this name is a number and not the login, so it must not be filled
        // from the old property of the same name.
        mail->SetProperty("SMTPAccount", 1);
    }
    MarkResult(root, "System");
}

void CopySupportUsers(HObject* root)
{
    HObject* support = root->GetObject("Support");
    auto* ids = InterfaceOf<HVector>(support ? support->GetObject("UIDs") : nullptr);
    if (!ids || ids->GetCount() == 0)
        return;
    HObject* config = SystemObject("Config");
    auto* target = InterfaceOf<HVector>(
        Child(Child(config, "Support", IFACE_TARGET, "Object"), "UIDs", IFACE_VECTOR, "Items"));
    if (!target)
        return;
    // The ids are copied without translation, and one that is already listed is not added again.
    for (int32_t i = 0; i < ids->GetCount(); ++i) {
        const HValue id = IdValue(ids->GetAt(i)->GetDWord());
        if (!target->Contains(id))
            target->Add(id);
    }
    MarkResult(root, "Support");
}

// Copies of names and values, not pointers to objects, because they are read from the old main
// store and written into the new one after the old one was closed.
struct HKeptMainSettings {
    std::vector<std::pair<std::string, HValue>> config;
    std::vector<std::vector<std::pair<std::string, HValue>>> startMenus;
    std::vector<std::vector<std::pair<std::string, HValue>>> links;
};

// Takes properties only; child objects are not included and need copying of their own. As the
// result is a copy, the source may be changed or removed afterwards.
std::vector<std::pair<std::string, HValue>> PropertiesOf(HObject* object)
{
    std::vector<std::pair<std::string, HValue>> kept;
    auto* target = dynamic_cast<HTarget*>(object);
    if (!target)
        return kept;
    for (auto at = target->GetProperties().GetStartPosition(); at; at = at->pNext)
        kept.emplace_back(at->key.GetText(), at->value);
    return kept;
}

// A property of the same name is overwritten, others stay.
void PutProperties(HObject* object, const std::vector<std::pair<std::string, HValue>>& kept)
{
    for (const auto& [name, value] : kept)
        object->SetProperty(name.c_str(), value);
}

HObject* AppendObject(HObject* list)
{
    HPersist* made = CreateObjectByClassName("Object", list);
    auto* collection = InterfaceOf<HCollection>(list);
    if (!made || !collection || !collection->Add(made))
        HTHROW(HServerException, 502);
    return made;
}

// A child of the store's root, made when missing.
HObject* RootChild(HSQLiteDatabase& store, const char* name, const char* className)
{
    HObject* root = store.GetRoot();
    if (HObject* found = root->GetObject(name))
        return found;
    if (root->SetObject(name, store.CreateObject(className)) != 1)
        HTHROW(HServerException, 502);
    return root->GetObject(name);
}

// The new main store, made in its own file (a copy of the user store) and
// committed there: the children the groupware needs and the settings kept
// from the old main store.
bool FillNewMainStore(const std::string& path, const HKeptMainSettings& kept)
{
    HSQLiteDatabase store;
    if (!store.Open(path.c_str(), kReadWrite, nullptr, 0, nullptr))
        return false;
    // Made whole by a run that stopped before it took the main store's
    // name: nothing to add twice.
    HObject* root = store.GetRoot();
    // All changes below go into one commit, and "DBUser" is removed in it. A store without
    // "DBUser" but with "Config" and "Projects" is therefore complete, and one stopped earlier
    // still has "DBUser" and is filled from the start.
    if (!root->GetObject("DBUser") && root->GetObject("Config") && root->GetObject("Projects"))
        return store.Close(nullptr);
    bool done = false;
    try {
        RootChild(store, "Quaden", "Object");
        HObject* users = store.GetRoot()->GetObject("Users");
        for (HObject* user : LoadedMembers(users)) {
            const HValue* changed = user->GetProperty("PasswordChangeDate");
            // The stamp is taken before the old property is removed, because the date is read
            // through a pointer into that property's value. A value that is no date is dropped
            // without a stamp.
            if (const HDateTime* when = changed->IsEmpty() ? nullptr : changed->GetDateTime()) {
                HValue stamp;
                user->SetProperty("_PasswordTimeStamp", stamp.SetTimeStamp(when->GetTimeT()));
            }
            user->RemoveProperty("PasswordChangeDate");
        }
        RootChild(store, "FacilityGroups", "List");
        RootChild(store, "Facilities", "List");
        HObject* config = RootChild(store, "Config", "Object");
        // Settings of the old main store win over properties of the same name already in this
        // "Config".
        PutProperties(config, kept.config);
        HObject* menus = Child(config, "StartMenus", IFACE_COLLECTION, "List");
        for (const auto& item : kept.startMenus)
            PutProperties(AppendObject(menus), item);
        HObject* links = Child(RootChild(store, "Bookmark", "Object"), "Links", IFACE_COLLECTION, "List");
        for (const auto& item : kept.links)
            PutProperties(AppendObject(links), item);
        RootChild(store, "Projects", "ProjectList");
        store.GetRoot()->RemoveObject("DBUser");
        // Stays false when an HException is thrown before or by the commit; the caller then does
        // not give the file the main store's name.
        done = store.CommitNow();
    } catch (const HException&) {
    }
    store.Close(nullptr);
    return done;
}

// The main store gives way to the stand-alone product's user store; the
// groupware's settings of the old main store are carried over. Both old
// files are first copied to their backups; then the user store moves to a
// name of its own, is made whole there and only then takes the main
// store's name. A run stopped at any moment leaves the old main store or
// the whole new one in place, never a user store without the groupware's
// settings, and the next run goes on from a user store left under its
// own name without copying the backups again.
bool ReplaceMainStore(HObject* root)
{
    const HDBConvertHooks& hooks = GetDBConvertHooks();
    // The main store's file cannot be replaced while it is open, so without the hook that closes
    // it nothing is touched.
    if (!hooks.closeMainStore)
        return false;
    const std::string folder = GetConvertDataFolder();
    const std::string users = InFolder(folder, "dbuser.odbx");
    const std::string main = InFolder(folder, "quaden.odbx");
    const std::string made = main + ".new";
    // The user store gone and the ".new" file present means an earlier run got past the move
    // below. Its backups exist by then, so copying and moving are skipped.
    const bool resuming = !FileExists(users.c_str()) && FileExists(made.c_str());
    if (!resuming && !FileExists(users.c_str()))
        return false;
    // Everything wanted from the old main store is collected here, while it is still open; config
    // and bookmark must not be used once it is closed.
    HKeptMainSettings kept;
    HObject* config = SystemObject("Config");
    kept.config = PropertiesOf(config);
    for (HObject* item : LoadedMembers(config ? config->GetObject("StartMenus") : nullptr))
        kept.startMenus.push_back(PropertiesOf(item));
    HObject* bookmark = SystemObject("Bookmark");
    for (HObject* item : LoadedMembers(bookmark ? bookmark->GetObject("Links") : nullptr))
        kept.links.push_back(PropertiesOf(item));
    // Closed before its file is copied: an open store's file may hold
    // pages of its open transaction.
    if (!hooks.closeMainStore())
        return false;
    // The checks stop at the first failure, so the user store is moved only after both backups
    // were written.
    if (!resuming && (!CopyFile(users.c_str(), (users + ".bak").c_str(), false) ||
                      !CopyFile(main.c_str(), (main + ".bak").c_str(), false) ||
                      !MoveFile(users.c_str(), made.c_str(), false)))
        return false;
    // The move onto the main store's name comes last and only after a successful fill, so an
    // unfinished store never takes that name.
    if (!FillNewMainStore(made, kept) || !MoveFile(made.c_str(), main.c_str(), false))
        return false;
    // the closed store's emptied journal, which no file belongs to any more
    DeleteFile((made + "-journal").c_str());
    MarkResult(root, "UserGroup");
    return true;
}

// Answers whether "dbadmin" was taken over.
bool MoveAdministrators(HObject* root)
{
    if (!TakeOverAdministratorFile(GetConvertDataFolder()))
        return false;
    // The hook is optional: the file has been taken over either way.
    const HDBConvertHooks& hooks = GetDBConvertHooks();
    if (hooks.closeAdministrationToUsers)
        hooks.closeAdministrationToUsers();
    MarkResult(root, "Admin");
    return true;
}

// Changes only the ids of the entries; "Guest" and "User" are merged later in ConvertRoot, for all
// modes.
void TranslateRootIDs(HObject* root)
{
    HObject* system = root->GetObject("System");
    TranslateEntries(system ? system->GetObject("AccessCreate") : nullptr);
    for (HObject* folder : LoadedMembers(root->GetObject("Folders")))
        TranslateEntries(folder->GetObject("Access"));
}

void MoveNotifyURL(HObject* root)
{
    HObject* notify = root->GetObject("MailNotifyURL");
    if (notify && notify->GetProperty("NotifyURL")->GetInt() != 0) {
        std::string url = TextOf(notify, "NotifyURLString");
        // Both names are six characters long, so the text keeps its length and the search goes on
        // behind the replaced part: in "cgi/db.exe?page=1" the match is at 4, the next search
        // starts at 10. The comparison is case-sensitive, so "DB.EXE" stays.
        for (size_t at = url.find("db.exe"); at != std::string::npos; at = url.find("db.exe", at + 6))
            url.replace(at, 6, "qv.exe");
        HObject* mail = Child(SystemObject("Config"), "MailConfig", IFACE_TARGET, "Object");
        if (mail)
            mail->SetProperty("URL", url.c_str());
    }
    // Set even when no address was in use and nothing was copied.
    MarkResult(root, "NotifyURL");
}

void MoveApplicationLinks(HObject* root)
{
    std::vector<HObject*> links = LoadedMembers(root->GetObject("AppLinks"));
    if (links.empty())
        return;
    // The links are added behind those already in the list, so calling this twice would double
    // them; ConvertRoot prevents that by removing "AppLinks" and raising the version.
    HObject* target = Child(SystemChild("Bookmark", "Object"), "Links", IFACE_COLLECTION, "List");
    for (HObject* link : links) {
        HObject* made = AppendObject(target);
        made->SetProperty("Name", HValue(*link->GetProperty("Name")));
        made->SetProperty("URL", HValue(*link->GetProperty("URL")));
    }
    MarkResult(root, "CommonLink");
}

void MoveExtraWhiteList(HObject* root)
{
    HObject* system = root->GetObject("System");
    HObject* list = system ? system->GetObject("ExtraWhiteList") : nullptr;
    if (!list)
        return;
    HObject* target = Child(SystemObject("Config"), "ExtraWhiteList", IFACE_COLLECTION, "List");
    for (HObject* entry : LoadedMembers(list)) {
        HObject* made = AppendObject(target);
        made->SetProperty("Name", HValue(*entry->GetProperty("Name")));
        made->SetProperty("Desc", HValue(*entry->GetProperty("Desc")));
    }
    MarkResult(root, "ExtraWhiteList");
}

} // namespace

// One instance for the whole program. The hook for closing the main store has to be set before a
// conversion in mode 2, or ReplaceMainStore gives up.
HDBConvertHooks& GetDBConvertHooks()
{
    static HDBConvertHooks hooks;
    return hooks;
}

std::string GetConvertDataFolder()
{
    // The two parts are joined as they stand, with no separator put between them; InFolder adds
    // the one before a file name.
    return std::string(GetUserDirectory().GetText()) + GetDataFolderName();
}

// With "Ver" from 9000 on, a connected root gives 1 and an unconnected one 2. Below that,
// unconnected gives 5, connected to this data folder or to no named folder gives 3, and connected
// elsewhere gives 4. A missing "Config" counts as version 0: with "ConnectQuaden" 1 and
// "ConnectDir" naming another folder, the answer is 4.
int32_t ComputeDBConnectMode()
{
    HObject* config = SystemObject("Config");
    HObject* root = FindDBRoot();
    const int32_t version = config ? config->GetProperty("Ver")->GetInt() : 0;
    const bool connected = root && root->GetProperty("ConnectQuaden")->GetDouble() >= 1;
    if (version >= kGroupwareVersion)
        return connected ? 1 : 2;
    if (!connected)
        return 5;
    const char* folder = TextOf(root, "ConnectDir");
    return !*folder || FolderKey(folder) == FolderKey(GetConvertDataFolder().c_str()) ? 3 : 4;
}

// Kept after the first call because the conversion changes what the mode is computed from:
// ConvertRoot removes "ConnectQuaden", after which a fresh computation would answer 2 where it was
// 1.
int32_t GetDBConnectMode()
{
    if (s_mode == 0)
        s_mode = ComputeDBConnectMode();
    return s_mode;
}

// The next GetDBConnectMode computes again, so this must not be called in the middle of a run.
void ForgetDBConnectMode()
{
    s_mode = 0;
}

// Users are searched before groups, and a user's translation wins if an id is in both tables. 0
// means the id has no counterpart.
uint32_t TranslateOldID(uint32_t oldID, bool usersOnly)
{
    HObject* tables = ConvertTables();
    if (const uint32_t user = LookUp(tables, "ConvertValidUsers", oldID))
        return user;
    return usersOnly ? 0 : LookUp(tables, "ConvertValidGroups", oldID);
}

bool TakeOverAdministratorFile(const std::string& folder)
{
    const std::string old = InFolder(folder, "dbadmin");
    const std::string admin = InFolder(folder, "admin");
    // An existing "admin", file or folder, is never replaced; the answer is then false, and in
    // mode 2 ConvertRoot leaves "dbadmin" where it is.
    if (!FileExists(old.c_str()) || FileExists(admin.c_str()) || IsDirectory(admin.c_str()))
        return false;
    return MoveFile(old.c_str(), admin.c_str(), true);
}

HDBVanto80ToQuaden90& GetVanto80ToQuaden90()
{
    static HDBVanto80ToQuaden90 converter;
    return converter;
}

void HDBVanto80ToQuaden90::ConvertApplication(HObject* inner)
{
    const double stored = GetStoredDBVersion(inner);
    if (stored == kTarget)
        return;
    if (stored > kTarget) {
        // A version above 9 that this program can still read is left alone without an error; only
        // one above GetHighestVersion is refused.
        if (stored > GetHighestVersion())
            HTHROW(HQVException, kTooNew);
        return;
    }
    HDBVanto70ToVanto80::ConvertApplication(inner);
    inner->SetProperty("Quaden", 1);
    // The ids can be translated only after PrepareRoot ran on the root, as the tables are empty or
    // missing before.
    if (GetDBConnectMode() == 5)
        TranslateApplicationIDs(inner);
    EachAccessOfDatabase(inner, [](HObject* setting) { MergeGuestAndUser(setting); });
    // The defaults for guests are dropped, those of "User" become the general ones and replace
    // properties of the same name. Only properties move; child objects of "User" go with it.
    if (HObject* defaults = inner->GetObject("Default")) {
        defaults->RemoveObject("Guest");
        if (HObject* user = defaults->GetObject("User")) {
            PutProperties(defaults, PropertiesOf(user));
            defaults->RemoveObject("User");
        }
    }
    HObject* mail = inner->GetObject("MailRecord");
    if (mail && !mail->GetObject("Access"))
        GetOrCreateAccessChild(mail, "Access");
    // Written after all other steps of the conversion, so an exception on the way leaves no new
    // version on a half-converted store.
    inner->SetProperty("Version", kTargetText);
    TouchMTime(inner);
}

void HDBVanto80ToQuaden90::PrepareRoot(HObject* root)
{
    // Only mode 5 needs tables, since there the users of the old store are matched to existing
    // ones instead of being taken over.
    if (!RootNeedsStep(root) || GetDBConnectMode() != 5)
        return;
    HObject* tables = Child(root, "Convert", IFACE_TARGET, "Object");
    auto* validUsers = InterfaceOf<HRecord>(Child(tables, "ConvertValidUsers", IFACE_RECORD, "Record"));
    auto* validGroups = InterfaceOf<HRecord>(Child(tables, "ConvertValidGroups", IFACE_RECORD, "Record"));
    auto* invalidUsers = InterfaceOf<HVector>(Child(tables, "ConvertInvalidUsers", IFACE_VECTOR, "Items"));
    auto* invalidGroups = InterfaceOf<HVector>(Child(tables, "ConvertInvalidGroups", IFACE_VECTOR, "Items"));
    HSQLiteDatabase old;
    const std::string path = InFolder(GetConvertDataFolder(), "dbuser.odbx");
    // Without a readable user store the four tables exist but stay empty, and TranslateOldID
    // answers 0 for every id.
    if (!FileExists(path.c_str()) || !old.Open(path.c_str(), kReadOnly, nullptr, 0, nullptr))
        return;
    // Compares exactly, case included, and the first match wins. An empty text matches nothing, so
    // a user without an account is not paired with another one without an account.
    const auto match = [](HObject* list, const char* key, const char* text) -> uint32_t {
        for (HObject* member : LoadedMembers(list)) {
            if (*text && std::strcmp(TextOf(member, key), text) == 0)
                return IDOf(member);
        }
        return 0;
    };
    try {
        for (HObject* user : LoadedMembers(old.GetObject("Users"))) {
            const uint32_t found = match(SystemObject("Users"), "Account", TextOf(user, "Account"));
            // Every user of the old store lands in one of the two tables: in the record with its
            // new id, or in the list of ids that have no counterpart.
            if (found && validUsers)
                validUsers->SetValue(IDOf(user), IdValue(found));
            else if (invalidUsers)
                invalidUsers->Add(IdValue(IDOf(user)));
        }
        for (HObject* group : LoadedMembers(old.GetObject("Groups"))) {
            const uint32_t found = match(SystemObject("Groups"), "Name", TextOf(group, "Name"));
            if (found && validGroups)
                validGroups->SetValue(IDOf(group), IdValue(found));
            else if (invalidGroups)
                invalidGroups->Add(IdValue(IDOf(group)));
        }
    } catch (...) {
        // The old store is closed on this way out too, before the exception goes on to the caller.
        old.Close(nullptr);
        throw;
    }
    old.Close(nullptr);
}

void HDBVanto80ToQuaden90::ConvertApplicationEntry(HObject* entry)
{
    // The entry has no version of its own to test, so the root's decides. That works because
    // ConvertRoot raises it only after every entry was visited.
    if (!RootNeedsStep(FindDBRoot()))
        return;
    HDBVanto70ToVanto80::ConvertApplicationEntry(entry);
    if (GetDBConnectMode() == 5)
        TranslateEntries(entry->GetObject("EditAccess"));
    MergeGuestAndUser(entry->GetObject("EditAccess"));
}

void HDBVanto80ToQuaden90::ConvertRoot(HObject* root)
{
    if (!RootNeedsStep(root))
        return;
    HDBVanto70ToVanto80::ConvertRoot(root);
    // Read before the connection properties are removed further down.
    const int32_t mode = GetDBConnectMode();
    bool userStoreTaken = false;
    bool adminTaken = false;
    HValue now;
    now.SetTimeStamp(GetNow());
    switch (mode) {
    case 1:
        root->SetProperty("ConnectTime", now);
        MoveSystemSettings(root);
        if (HObject* product = SystemObject("Quaden")) {
            product->RemoveProperty("Disable");
            product->RemoveObject("Sample");
        }
        break;
    case 2:
        // Has to come before the two calls that write into "Config": from the old main store's
        // "Config" only properties and start menus are carried over, so "Support",
        // "PasswordConstraint" and "MailConfig" children written earlier would be lost.
        userStoreTaken = ReplaceMainStore(root);
        adminTaken = MoveAdministrators(root);
        CopySupportUsers(root);
        MoveSystemSettings(root);
        break;
    case 3:
        CopySupportUsers(root);
        break;
    case 4:
        root->SetProperty("ConnectTime", now);
        break;
    default:
        // Reached in mode 5, with the tables filled by PrepareRoot.
        TranslateRootIDs(root);
        break;
    }
    MoveNotifyURL(root);
    MoveApplicationLinks(root);
    MoveExtraWhiteList(root);
    // In mode 2 the old files go only once they were taken over; a user
    // store that could not take the main store's place is all that is
    // left of the stand-alone product's users.
    const std::string folder = GetConvertDataFolder();
    if (mode != 2 || adminTaken)
        RemoveOnceCommitted(InFolder(folder, "dbadmin"));
    if (mode != 2 || userStoreTaken)
        RemoveOnceCommitted(InFolder(folder, "dbuser.odbx"));
    // Comes after the moves above, which read "MailServer" and "AppLinks". The mail server's
    // settings are copied in modes 1 and 2 only; in the others they end here.
    for (const char* name : {"MailServer", "AppLinks", "ExtraWhiteList"})
        root->RemoveObject(name);
    for (const char* name : {"DenyChangePassword", "ConnectQuaden", "ConnectDir"})
        root->RemoveProperty(name);
    if (HObject* system = root->GetObject("System")) {
        for (const char* name : {"PasswordLimitLength", "PasswordLimitValue", "PasswordLimitNoticeValue"})
            system->RemoveProperty(name);
        MergeGuestAndUser(system->GetObject("AccessCreate"));
    }
    if (HObject* support = root->GetObject("Support"))
        support->RemoveObject("UIDs");
    for (HObject* folderObject : LoadedMembers(root->GetObject("Folders")))
        MergeGuestAndUser(folderObject->GetObject("Access"));
    // Set last, since this version is what makes RootNeedsStep skip the root and its entries from
    // now on.
    root->SetProperty("Version", kTargetText);
}
