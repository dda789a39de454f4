// The mobile client's settings of the system and of each user (see
// HSmartLogic.h).
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "QV/server/HResourceNode.h"
#include "QV/system/settings/HSmartLogic.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/settings/ProgramURLCheck.h"
#include "QV/system/settings/SystemSettingsAccess.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/logs/HLogger.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissing = 501;
constexpr int kOtherUser = 10103;
constexpr int kMailsDiffer = 16503;
constexpr int kBadClientURL = 16504;

constexpr const char* kOfferedModules[] = {"Basic",    "WorkFlow", "Report", "Project", "Library",
                                           "Schedule", "Where",    "MyFolder", "Mail", "ToDo",
                                           "Bulletin", "Address",  "UserList"};
constexpr const char* kSwitchedModules[12] = {"Schedule", "Where",    "MyFolder", "Mail",   "ToDo",    "Bulletin",
                                              "Address",  "UserList", "WorkFlow", "Report", "Project", "Library"};
constexpr const char* kAvailApps[7] = {"Schedule", "Message", "Mail", "Bulletin", "WorkFlow", "Library", "Address"};

HCollection* Users()
{
    return InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Users"));
}

HCollection* RequireUsers()
{
    HCollection* users = Users();
    if (!users)
        HTHROW(HServerException, kMissing);
    return users;
}

int32_t Integer(HObject* object, const char* name)
{
    return object ? object->GetProperty(name)->GetInt() : 0;
}

// The settings object for a change, made when missing.
HObject* SmartForChange()
{
    RequireAdministratorForm();
    return HSmartLogic::GetSmartConfig(true);
}

const char* Label(const char* key)
{
    return GetResourceText("Logger.Mobile.SetForbid.%s", key);
}

void LogForbidden(const std::string& text)
{
    if (GetGeneralServer()->IsCloudMode())
        WriteOperationLogNoop(false, nullptr, "Mobile", "SetForbid", nullptr, text.c_str(), 0);
    else
        HLogger::GetInstance().Write(HLogger::kNotify, "Mobile", "SetForbid", text.c_str());
}

} // namespace

HObject* HSmartLogic::GetSmartConfig(bool create)
{
    HSystem& system = HSystem::GetInstance();
    HObject* smart = system.GetObject("Smart");
    if (smart || !create)
        return smart;
    HPersist* made = CreateObjectInStore("Object", "Quaden");
    for (const char* module : kOfferedModules)
        made->SetProperty(module, 1);
    if (!system.SetObject("Smart", made))
        HTHROW(HServerException, kMissing);
    return made;
}

int32_t HSmartLogic::IsMobileModuleEnabled(const char* module)
{
    return Integer(GetSmartConfig(false), module);
}

void HSmartLogic::SetMobileModule(const char* module, int32_t value)
{
    SmartForChange()->SetProperty(module, static_cast<int>(value));
}

void HSmartLogic::SetMobileModuleForUpgrade(const char* module, bool on)
{
    GetSmartConfig(true)->SetProperty(module, on ? 1 : 0);
}

void HSmartLogic::SetMobileModules(const int32_t (&flags)[12])
{
    HObject* smart = SmartForChange();
    for (int i = 0; i < 12; ++i)
        smart->SetProperty(kSwitchedModules[i], flags[i] ? 1 : 0);
}

HObject* HSmartLogic::GetAvailAppConfig()
{
    HObject* smart = GetSmartConfig(true);
    HObject* apps = smart->GetObject("ZerikAvailApp");
    if (apps)
        return apps;
    apps = GetChildObject(smart, "ZerikAvailApp", 0, "Object");
    for (const char* app : kAvailApps)
        apps->SetProperty(app, 1);
    return apps;
}

// Answered without making the settings, which a read-only request could
// not commit: missing ones read as made, every application on.
int32_t HSmartLogic::IsAvailApp(const char* name)
{
    if (name && std::strcmp(name, "Notification") == 0)
        return 1;
    HObject* smart = GetSmartConfig(false);
    HObject* apps = smart ? smart->GetObject("ZerikAvailApp") : nullptr;
    if (apps)
        return apps->GetProperty(name)->GetInt();
    return name && std::any_of(std::begin(kAvailApps), std::end(kAvailApps),
                               [&](const char* app) { return std::strcmp(app, name) == 0; })
               ? 1
               : 0;
}

void HSmartLogic::SetAvailApps(const int32_t (&flags)[7])
{
    RequireAdministratorForm();
    HObject* apps = GetAvailAppConfig();
    for (int i = 0; i < 7; ++i)
        apps->SetProperty(kAvailApps[i], flags[i] ? 1 : 0);
}

HObject* HSmartLogic::GetUserSmart(HObject* user, bool create)
{
    if (!user)
        return nullptr;
    HObject* smart = user->GetObject("Smart");
    return smart || !create ? smart : GetChildObject(user, "Smart", 0, "Object");
}

HObject* HSmartLogic::GetUserSmartById(uint32_t userID, bool create)
{
    HObject* user = RequireUsers()->GetByID(userID);
    if (!user)
        HTHROW(HServerException, kMissing);
    return GetUserSmart(user, create);
}

const HValue* HSmartLogic::GetMailSetting(HObject* object)
{
    HObject* smart = GetUserSmart(object, false);
    return smart ? smart->GetProperty("Mail") : &HValue::GetNullValue();
}

HObject* HSmartLogic::FindUserBySmartName(const char* name)
{
    if (!name || !*name)
        HTHROW(HServerException, kMissing);
    for (HIterator* it = RequireUsers()->GetIterator(); it->HasNext();) {
        HObject* user = it->GetNext();
        HObject* smart = GetUserSmart(user, false);
        const char* stored = smart ? smart->GetProperty("Name")->GetText() : nullptr;
        if (stored && std::strcmp(stored, name) == 0)
            return user;
    }
    return nullptr;
}

bool HSmartLogic::IsMobileForbidden(uint32_t userID)
{
    HCollection* users = Users();
    HObject* smart = GetUserSmart(users ? users->GetByID(userID) : nullptr, false);
    if (!smart || Integer(smart, "Forbid") != 0)
        return true;
    HObject* config = GetSmartConfig(false);
    auto* listed = InterfaceOf<HVector>(config ? config->GetObject("Users") : nullptr);
    return listed && listed->Contains(HValue().SetInt(static_cast<int32_t>(userID)));
}

void HSmartLogic::SetAccount(uint32_t userID, const char* mail, const char* confirmation)
{
    const uint32_t actor = RequireLoginUserID();
    if (actor != userID && !GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kOtherUser);
    RequireFormPost();
    HObject* user = RequireUsers()->GetByID(userID);
    if (!user)
        HTHROW(HServerException, kMissing);
    if (std::strcmp(mail ? mail : "", confirmation ? confirmation : "") != 0)
        HTHROW(HSmartException, kMailsDiffer);
    GetSmartConfig(true);
    GetUserSmart(user, true)->SetProperty("Mail", mail ? mail : "");
}

void HSmartLogic::SetAutoLogin(uint32_t days)
{
    SmartForChange()->SetProperty("AutoLoginExpirationDays", static_cast<int>(days));
}

void HSmartLogic::SetConnect(const char* basicAuthID)
{
    SmartForChange()->SetProperty("BasicAuthID", basicAuthID ? basicAuthID : "");
}

void HSmartLogic::SetClientURL(const char* url)
{
    RequireAdministratorForm();
    const std::string rest = CutAtQuery(url);
    if (!IsProgramURL(rest, {"z.exe"}))
        HTHROW(HSmartException, kBadClientURL);
    GetSmartConfig(true)->SetProperty("URL", rest.c_str());
}

void HSmartLogic::SetForbid(const std::vector<uint32_t>& userIDs)
{
    HObject* smart = SmartForChange();
    auto* listed = InterfaceOf<HVector>(GetChildObject(smart, "Users", IFACE_VECTOR, "Items"));
    listed->RemoveAll();
    HCollection* users = RequireUsers();
    std::string text = "(" + std::string(Label("System")) + ")";
    bool anybody = false;
    for (uint32_t id : userIDs) {
        HObject* user = users->GetByID(id);
        if (!user)
            continue;
        listed->Add(HValue().SetInt(static_cast<int32_t>(id)));
        HBasicString<> piece;
        piece.Format("(%s)%ld:%s", Label("UID"), static_cast<long>(id), user->GetProperty("Name")->GetString());
        text += piece.GetText();
        anybody = true;
    }
    if (!anybody) {
        HBasicString<> piece;
        piece.Format("(%s)%s", Label("System"), Label("NoForbidUsers"));
        text = piece.GetText();
    }
    LogForbidden(text);
}
