// The installation's users (see HUserLogic.h): their values and password,
// photo, memberships and top group, deletion with every application's
// data, mobile settings and the lookups by name. What changes is written
// to the operation log outside the hosted edition.
#include "QV/system/users/HUserLogic.h"

#include <cstring>
#include <set>

#include "QV/server/HResourceNode.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/users/GroupMembers.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/settings/SystemSettingsAccess.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/admin/HUserSearch.h"
#include "QVObject/common/UserTopGroup.h"
#include "TXTools/process/HException.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/values/HTime.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/model/HIterator.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kGuest = 10102;
constexpr int kAdministratorOnly = 10104;
constexpr int kNotRelated = 101;
constexpr int kNotStored = 501;
constexpr int kNotMade = 502;
constexpr int kNotKana = 14003;
constexpr int kURLNotAllowed = 14005;
constexpr int kAccountTaken = 14101;
constexpr int kEmptyPassword = 14201;
constexpr int kDeletesHimself = 14104;
constexpr int kThumbnailsKept = 3;
constexpr const char* kPhotoFolder = "User";

HQVSystem& System()
{
    auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance());
    if (!system)
        HTHROW(HServerException, kNotRelated);
    return *system;
}

// The request's time, not a fresh reading of the clock, is what the stamps below are made from.
time_t Now()
{
    return static_cast<time_t>(System().GetRequestTime());
}

// Gives an empty text in place of null, so the result can go straight into strcmp and into a %s
// format.
const char* Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

bool IsCloudMode()
{
    return GetGeneralServer()->IsCloudMode();
}

const char* Label(const char* action, const char* key)
{
    return GetResourceText("Logger.System.%s.%s", action, key);
}

void WriteLog(const char* action, const HBasicString<>& text)
{
    HLogger::GetInstance().Write(HLogger::kNotify, "System", action, text.GetText());
}

// "(UID)<id>(Name)<name>(Account)<account>", the labels those of the action.
HBasicString<> UserLogText(const char* action, HObject* user)
{
    HBasicString<> text;
    text.Format("(%s)%ld(%s)%s(%s)%s", Label(action, "UID"), static_cast<long>(user->GetID()), Label(action, "Name"),
                Text(user, "Name"), Label(action, "Account"), Text(user, "Account"));
    return text;
}

// A changed text as the account log writes it: the old one in brackets
// before the new one; a text set for the first time alone, an emptied one
// only the old one in brackets.
void AppendChange(HBasicString<>& text, const char* label, const HBasicString<>& before, const char* after)
{
    // With the old text "tanaka" and the new one "sato" the piece reads "(label)[tanaka]sato";
    // with nothing before, "(label)sato"; with nothing after, "(label)[tanaka]".
    HBasicString<> piece;
    if (before.IsEmpty())
        piece.Format("(%s)%s", label, after);
    else if (*after)
        piece.Format("(%s)[%s]%s", label, before.GetText(), after);
    else
        piece.Format("(%s)[%s]", label, before.GetText());
    text += piece;
}

void LogAccountChange(HObject* user, const HBasicString<>& oldName, const HBasicString<>& oldAccount)
{
    HBasicString<> text;
    text.Format("(%s)%ld", Label("UserAccount", "UID"), static_cast<long>(user->GetID()));
    HBasicString<> piece;
    // The name is there to identify the user, so an unchanged one is written plainly, without
    // brackets. AppendChange would bracket it even when both texts are equal.
    if (oldName.Compare(Text(user, "Name")) == 0)
        piece.Format("(%s)%s", Label("UserAccount", "Name"), Text(user, "Name"));
    else
        piece.Format("(%s)[%s]%s", Label("UserAccount", "Name"), oldName.GetText(), Text(user, "Name"));
    text += piece;
    AppendChange(text, Label("UserAccount", "Account"), oldAccount, Text(user, "Account"));
    WriteLog("UserAccount", text);
}

// With a user logged in, creator and modifier are recorded through the shared helpers; without one
// there is nobody to name, and just the times are set.
void StampChange(HObject* object, bool created)
{
    if (System().GetLoginUser()) {
        if (created)
            SetCreatorInfo(object, nullptr);
        SetModifierInfo(object, nullptr);
        return;
    }
    if (created)
        object->SetProperty("CTime", Now());
    object->SetProperty("MTime", Now());
    // Otherwise the modifier of an earlier change would stand beside the new time. A newly created
    // object has no earlier modifier to clear.
    if (!created) {
        object->RemoveProperty("MID");
        object->RemoveProperty("Modifier");
    }
}

HObject* FindUser(uint32_t userID)
{
    return GetItemByID(HSystem::GetInstance().GetObject("Users"), userID, IFACE_TARGET);
}

// The acting user's own object, or any user for the administrator; a
// change of another user's data must come from a posted form.
void RequireSelfOrAdministrator(HObject* user, bool change)
{
    HQVSystem& system = System();
    HObject* login = system.GetLoginUser();
    if (login && user && login->GetID() == user->GetID())
        return;
    // A null user does not count as oneself and so needs the administrator. The error tells the
    // two refusals apart: 10104 for a logged-in user without the right, 10102 when nobody is
    // logged in.
    if (!system.IsAdmin())
        HTHROW(HServerException, login ? kAdministratorOnly : kGuest);
    if (change)
        RequireFormPost();
}

bool IsValidPushTime(const HTime& time)
{
    // Midnight at the end of the day may be written as 24:00:00.00, but nothing beyond it: 24:01
    // is refused, while 23:59:59.99 passes below.
    if (time.hour == 24)
        return time.minute == 0 && time.second == 0 && time.hundredths == 0;
    return time.hour < 24 && time.minute < 60 && time.second < 60 && time.hundredths < 100;
}

void SetPushTime(HObject* config, const char* name, const HValue& value)
{
    // A value of another type or a time out of range removes the setting instead of raising an
    // error, so passing an empty value is the way to switch a notification off.
    const HTime* time = value.GetTag() == HValue::kTime ? value.GetTime() : nullptr;
    if (time && IsValidPushTime(*time))
        config->SetProperty(name, *time);
    else
        config->RemoveProperty(name);
}

} // namespace

void HUserLogic::RequireUserAdministration()
{
    // Methods that call one another each repeat this check (ModifyUser, then SetUserValues and
    // SetUserGroups), so every one of them can also be called directly.
    RequireAdministratorForm();
}

bool HUserLogic::SetUserValues(HObject* user, const HUserTexts& texts)
{
    RequireUserAdministration();
    // Has to be read before the fields are written: once "Name" is set, a new user can no longer
    // be told from an old one, and the empty-password check below would be skipped.
    const bool isNew = user->GetProperty("Name")->IsEmpty();
    bool changed = false;
    const std::pair<const char*, const char*> fields[] = {{"Name", texts.name}, {"Account", texts.account},
                                                          {"Yomi", texts.yomi}, {"Mail", texts.mail},
                                                          {"URL", texts.url},   {"Tel", texts.tel}};
    HBasicString<> url(texts.url);
    url.Trim();
    // Compared before anything is written, as afterwards the stored and the given texts would be
    // equal. The URL is compared in its trimmed form, the one that is stored, so added outer
    // spaces are no change.
    for (const auto& [name, value] : fields)
        changed = changed || std::strcmp(Text(user, name), StrICmp(name, "URL") == 0 ? url.GetText() : value) != 0;
    // The link, encoding and kana checks stand before the first SetProperty, so a text they refuse
    // leaves all six fields as they were.
    if (!IsAllowedLinkURL(texts.url, false))
        HTHROW(HQVException, kURLNotAllowed);
    CheckUTF8Input(texts.name);
    if (!IsKanaText(texts.yomi, -1))
        HTHROW(HQVException, kNotKana);
    for (const auto& [name, value] : fields)
        user->SetProperty(name, StrICmp(name, "URL") == 0 ? url.GetText() : value);

    // True is taken as a password having been set. It counts as a change even when no text
    // differs, and the log gets the user's id and name but not the password.
    if (System().SetPassword(user, texts.password, texts.retype, nullptr)) {
        if (!IsCloudMode()) {
            HBasicString<> text;
            text.Format("(%s)%ld:%s", GetResourceText("Logger.System.UserPassword.User"),
                        static_cast<long>(user->GetID()), Text(user, "Name"));
            WriteLog("UserPassword", text);
        }
        return true;
    }
    if (isNew) {
        // A new user who got no password is accepted only where the length rule lets an empty one
        // through. The time stamp is then set here, as the branch above was not taken.
        if (!HSystemLogic::IsPasswordLengthOK(""))
            HTHROW(HQVException, kEmptyPassword);
        user->SetProperty("_PasswordTimeStamp", Now());
    }
    return changed;
}

// Reads the account from the object and not from the submitted texts, so it has to run after
// SetUserValues. Empty accounts may occur more than once, and the user's own id is passed along so
// that his own entry does not count as taken.
void HUserLogic::CheckAccountUnique(HObject* users, HObject* user)
{
    const char* account = Text(user, "Account");
    if (*account && FindItemByProperty(users, account, "Account", user->GetID()))
        HTHROW(HQVException, kAccountTaken);
}

void HUserLogic::SetUserPhoto(HObject* user, HUploadedFile* photo, bool deletePhoto)
{
    RequireSelfOrAdministrator(user, true);
    // Without a photo and without a deletion nothing happens, though the caller's right has been
    // checked by then. When both are given the photo wins and the deletion is ignored.
    if (!photo && !deletePhoto)
        return;
    HBasicString<> path;
    // The path is made from the user's id, not from the uploaded file's name, so a new photo goes
    // to the same place as the one before. The uploaded name is kept in "ImageFile" only.
    if (!MakeFilePath(path, kPhotoFolder, user->GetID(), 0))
        HTHROW(HServerException, kNotMade);
    HFileActions& actions = System().GetFileActions();
    if (photo) {
        // Name and content are checked before the properties change and the save is queued, so a
        // refused image leaves the current photo's entries alone.
        CheckImageFileName(photo->GetFileName());
        CheckImageFileContent(*photo);
        user->SetProperty("ImageFile", photo->GetFileName());
        user->SetProperty("ImageFileVersion", Now());
        if (!actions.QueueUploadSave(photo, path.GetText()))
            HTHROW(HServerException, kNotMade);
    } else {
        user->RemoveProperty("ImageFile");
        user->RemoveProperty("ImageFileVersion");
        actions.QueueFileRemove(path.GetText());
    }
    // Needed after a new photo as well as after a deletion, because existing thumbnails show the
    // previous picture. For user 42 the text is "User/42".
    HBasicString<> thumbnails;
    thumbnails.Format("%s/%lu", kPhotoFolder, static_cast<unsigned long>(user->GetID()));
    if (!System().RemoveThumbnail(thumbnails.GetText(), false))
        HTHROW(HToolsException, kThumbnailsKept);
}

void HUserLogic::SetUserGroups(HObject* user, const uint32_t* groupIDs, int32_t count)
{
    RequireUserAdministration();
    // The list is the complete new state, not an addition. A member of groups 1 and 2 given 2 and
    // 3 leaves 1, joins 3 and keeps 2 untouched. Repeated ids collapse in the set, ids of no
    // existing group have no effect, and a count of 0 or less takes the user out of every group.
    const std::set<uint32_t> listed(groupIDs, groupIDs + (count > 0 ? count : 0));
    HCollection* groups = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Groups"));
    if (!groups)
        HTHROW(HServerException, kNotStored);
    // The groups are collected first, so that no iterator is in use while memberships are being
    // changed.
    std::vector<HObject*> all;
    for (HIterator* it = groups->GetIterator(); it && it->HasNext();)
        all.push_back(it->GetNext());
    for (HObject* group : all) {
        const bool member = IsGroupMember(group, user->GetID());
        if (listed.count(group->GetID()) && !member)
            AddGroupMember(group, user);
        else if (!listed.count(group->GetID()) && member)
            RemoveGroupMember(group, user);
    }
}

void HUserLogic::SetUserTopGroup(HObject* user, uint32_t groupID)
{
    HTarget* target = InterfaceOf<HTarget>(user);
    // An object without an id is refused with 501 before the caller's rights are even looked at.
    if (!target || user->GetID() == 0)
        HTHROW(HServerException, kNotStored);
    RequireSelfOrAdministrator(user, true);
    SetUserTopGroupRelation(user, groupID);
}

int HUserLogic::SetUserGroupsAndTop(uint32_t userID, uint32_t topGroupID, const uint32_t* groupIDs, int32_t count)
{
    RequireUserAdministration();
    HObject* user = FindUser(userID);
    // The memberships are brought up to date before the top group is set; ModifyUser keeps the
    // same order. The result is 1 whenever the method returns, and failures come as exceptions.
    SetUserGroups(user, groupIDs, count);
    SetUserTopGroup(user, topGroupID);
    return 1;
}

uint32_t HUserLogic::AddUser(const HUserTexts& texts, uint32_t topGroupID, const uint32_t* groupIDs, int32_t count,
                             bool checkAccount, HUploadedFile* photo)
{
    RequireUserAdministration();
    HObject* users = HSystem::GetInstance().GetObject("Users");
    HCollection* list = InterfaceOf<HCollection>(users);
    if (!list)
        HTHROW(HServerException, kNotStored);
    HPersist* user = CreateObjectByClassName("User", users);
    // The user joins the list before the steps that work with his id: the account check, the photo
    // path, the memberships and the log entry.
    if (!list->Add(user))
        HTHROW(HServerException, kNotMade);
    // "Name" is still empty at this point, which is how SetUserValues knows a new user. Setting it
    // earlier would bypass the empty-password rule.
    SetUserValues(user, texts);
    if (checkAccount)
        CheckAccountUnique(users, user);
    SetUserPhoto(user, photo, false);
    // A new user has no personal groups: only a system group can come first.
    if (topGroupID != 0)
        SetUserTopGroupRelation(user, topGroupID);
    for (int32_t index = 0; index < count; ++index) {
        HObject* group = GetItemByID(HSystem::GetInstance().GetObject("Groups"), groupIDs[index], IFACE_TARGET);
        // Nothing has to be taken away from a new user, so the listed groups are simply added. The
        // test keeps a group listed twice from being added twice.
        if (!IsGroupMember(group, user->GetID()))
            AddGroupMember(group, user);
    }
    StampChange(user, true);
    if (!IsCloudMode())
        WriteLog("UserAdd", UserLogText("UserAdd", user));
    return user->GetID();
}

bool HUserLogic::ModifyUser(uint32_t userID, const HUserTexts& texts, uint32_t topGroupID, const uint32_t* groupIDs,
                            int32_t count, bool checkAccount, HUploadedFile* photo, bool deletePhoto)
{
    RequireUserAdministration();
    return ModifyUser(FindUser(userID), texts, topGroupID, groupIDs, count, checkAccount, photo, deletePhoto);
}

bool HUserLogic::ModifyUser(HObject* user, const HUserTexts& texts, uint32_t topGroupID, const uint32_t* groupIDs,
                            int32_t count, bool checkAccount, HUploadedFile* photo, bool deletePhoto)
{
    RequireUserAdministration();
    // Copied before SetUserValues overwrites them; the account log needs the old and the new texts
    // together.
    const HBasicString<> oldName(Text(user, "Name"));
    const HBasicString<> oldAccount(Text(user, "Account"));
    const bool changed = SetUserValues(user, texts);
    if (checkAccount)
        CheckAccountUnique(HSystem::GetInstance().GetObject("Users"), user);
    SetUserPhoto(user, photo, deletePhoto);
    SetUserGroups(user, groupIDs, count);
    SetUserTopGroup(user, topGroupID);
    StampChange(user, false);
    // A changed account is what triggers the entry. A new name alone writes none, but one changed
    // together with the account appears in it with its old form.
    if (oldAccount.Compare(Text(user, "Account")) != 0 && !IsCloudMode())
        LogAccountChange(user, oldName, oldAccount);
    // Covers the texts and the password. A new photo, other groups or another top group do not
    // make it true.
    return changed;
}

void HUserLogic::SetUserSuspended(uint32_t userID, bool suspended)
{
    RequireUserAdministration();
    HObject* user = FindUser(userID);
    // Leaving early when the state is already right keeps a repeated suspension from stamping the
    // logout time again.
    if (suspended == (user->GetProperty("Suspend")->GetInt() != 0))
        return;
    HObject* login = System().GetLoginUser();
    // Nobody locks himself out.
    if (suspended && login && login->GetID() == user->GetID())
        HTHROW(HQVException, kDeletesHimself);
    if (!suspended) {
        // An active user has no "Suspend" property at all; it is removed, not set to 0.
        user->RemoveProperty("Suspend");
        return;
    }
    user->SetProperty("Suspend", 1);
    System().StampLogoutTime(user);
}

bool HUserLogic::DeleteUser(uint32_t userID)
{
    RequireUserAdministration();
    HObject* users = HSystem::GetInstance().GetObject("Users");
    HObject* user = GetItemByID(users, userID, IFACE_TARGET);
    // The applications' data goes first, while the user object is still there to find it by.
    System().DeleteUserData(user);
    // Built before the removal, since the id, name and account are read from the object that is
    // about to go.
    const HBasicString<> text = UserLogText("UserDelete", user);
    if (!InterfaceOf<HCollection>(users)->Remove(user))
        return false;
    if (!IsCloudMode())
        WriteLog("UserDelete", text);
    return true;
}

bool HUserLogic::DeleteAllUsers()
{
    RequireUserAdministration();
    HCollection* users = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Users"));
    if (!users)
        HTHROW(HServerException, kNotStored);
    System().DeleteAllUserData();
    users->RemoveAll();
    if (!IsCloudMode())
        WriteLog("UserDelete", HBasicString<>(GetResourceText("Logger.System.UserDelete.DeleteAll")));
    // RemoveAll's own outcome is not looked at; success means that the list is empty afterwards.
    return users->IsEmpty() != 0;
}

int32_t HUserLogic::GetNotifySmart(HObject* user)
{
    RequireSelfOrAdministrator(user, false);
    return user->GetProperty("NotifySmart")->GetInt();
}

void HUserLogic::SetNotifySmart(HObject* user, int32_t value)
{
    RequireSelfOrAdministrator(user, true);
    user->SetProperty("NotifySmart", static_cast<int>(value));
}

void HUserLogic::SetPushConfig(HObject* user, bool scheduleOfOneDay, const HValue& today, const HValue& tomorrow)
{
    RequireSelfOrAdministrator(user, true);
    HObject* config = GetChildObject(user, "PushConfig", IFACE_TARGET, "Object");
    // Off is stored as the null value, not as false. The two times below are handled
    // independently, so an unusable one clears just its own setting.
    config->SetProperty("ScheduleOfOneDay", scheduleOfOneDay ? GetTrueValue() : HValue::GetNullValue());
    SetPushTime(config, "TodayNotifyTime", today);
    SetPushTime(config, "TomorrowNotifyTime", tomorrow);
}

uint32_t HUserLogic::FindUserByName(const char* name)
{
    // An empty name gives 0 without a search, and the last argument of 0 below stands for no user
    // to leave out. The name is passed on untrimmed, so " Sato " keeps its spaces here, while
    // FindUserIdByName finds "Sato" with it.
    if (!name || !*name)
        return 0;
    HObject* user = FindItemByProperty(HSystem::GetInstance().GetObject("Users"), name, "Name", 0);
    return user ? user->GetID() : 0;
}

uint32_t HUserLogic::FindUserIdByName(const char* name)
{
    return FindIdByNameIgnoringCase(HSystem::GetInstance().GetObject("Users"), name);
}

HUserSearch* HUserLogic::GetUserSearch(HObject* collection)
{
    // The leading :: is needed: without it the name would mean this method itself, and the call
    // would never end.
    return ::GetUserSearch(collection);
}
