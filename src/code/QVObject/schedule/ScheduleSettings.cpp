// Schedule settings of one user (see ScheduleSettings.h).
#include "QVObject/schedule/ScheduleSettings.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/access/AccessArguments.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/RandomToken.h"

namespace {

// Reads and writes one user's schedule settings on stored objects, and builds the public calendar
// address from them. The setters that take a user id check the caller's right before they write.
// The public key lives in two places that SetIcalPublicUrlKey keeps in step: the "Key" of the
// user's settings, and an entry in a shared map that leads from the key back to the user id.
// GetIcalPublicUrl joins that key to the origin cut from the base URL, which comes through a
// function pointer that has to be installed first.
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int32_t kDefaultStartHour = 8;
constexpr int32_t kDefaultEndHour = 20;

// Null until SetScheduleBaseUrlSource runs; GetScheduleBaseUrl then gives an empty string, and so
// there is no origin and no public address.
std::string (*g_baseUrlSource)() = nullptr;

// The key map lies beside "Users" in the main store.
HObject* PublicKeyMap(HObject* icalConfig)
{
    auto* stored = dynamic_cast<HPersist*>(icalConfig);
    // The root is taken from the store that holds the settings object, so key and map stay in one
    // database.
    HObject* root = stored && stored->GetStore() ? stored->GetStore()->GetRoot() : nullptr;
    if (!root)
        HTHROW(HServerException, kNotFound);
    return GetChildObject(root, "PublicUrlKeyMap", IFACE_MAP, "UniqueStringMap");
}

// The user's key as stored, read without making the settings.
std::string StoredKey(HObject* user)
{
    HObject* config = user ? user->GetObject("Config") : nullptr;
    HObject* ical = config ? config->GetObject("Ical") : nullptr;
    return ical ? ical->GetProperty("Key")->GetString() : "";
}

HValue TextKey(const std::string& key)
{
    return HValue().SetString(key.c_str());
}

bool IsScheduleOwner(uint32_t id)
{
    return SystemCollectionHolds("Users", id) || SystemCollectionHolds("Groups", id) ||
           SystemCollectionHolds("Facilities", id);
}

// "scheme://host[:port]" of a URL, empty when it has no such part.
std::string UrlOrigin(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos || scheme == 0)
        return "";
    const size_t path = url.find_first_of("/?#", scheme + 3);
    std::string origin = url.substr(0, path);
    return origin.size() > scheme + 3 ? origin : "";
}

} // namespace

void SetPersonalViewSpan(int32_t startHour, int32_t endHour)
{
    HObject* personal = GetPersonalCalendarObject();
    if (startHour < 0 || startHour > 23)
        startHour = kDefaultStartHour;
    if (endHour < 1 || endHour > 24)
        endHour = kDefaultEndHour;
    // A replaced hour can clash with the one that was kept: 22 and 30 become 22 and 20 above, so
    // both fall back to 8 and 20.
    if (startHour >= endHour) {
        startHour = kDefaultStartHour;
        endHour = kDefaultEndHour;
    }
    personal->SetProperty("SetHour", startHour);
    personal->SetProperty("EndHour", endHour);
}

int SetUserScheduleAccess(uint32_t userId, const HProperties& args)
{
    if (userId == 0)
        return 0;
    CheckScheduleAdministratorOrSelf(userId);
    if (!IsScheduleOwner(userId))
        HTHROW(HServerException, kNotFound);
    SetAccessFromArgs(GetCalendarUserData(userId), "Access", args);
    return 1;
}

int SetUserAssistant()
{
    return 1;
}

void SetIcalAllow(uint32_t userId, int32_t value)
{
    CheckScheduleAdministrator();
    GetUserIcalConfig(userId)->SetProperty("Allow", value);
}

void SetIcalUse(uint32_t userId, int32_t value)
{
    CheckScheduleAdministratorOrSelf(userId);
    GetUserIcalConfig(userId)->SetProperty("Use", value);
}

void SetIcalPublicUrlKey(uint32_t userId, bool regenerate)
{
    CheckScheduleAdministratorOrSelf(userId);
    HObject* ical = GetUserIcalConfig(userId);
    HObject* keyMap = PublicKeyMap(ical);
    HMap* keys = InterfaceOf<HMap>(keyMap);
    const std::string oldKey = ical->GetProperty("Key")->GetString();
    // A key counts only when the map knows it too, so a plain call also gives a new key to a user
    // whose stored key is missing from the map.
    const bool registered = !oldKey.empty() && keys->Lookup(TextKey(oldKey)) != nullptr;
    if (registered && !regenerate)
        return;
    HBasicString<> token;
    MakeRandomToken(token);
    // Checked before the old key leaves the map, so a failed random source keeps the old address
    // registered.
    if (token.IsEmpty())
        HTHROW(HServerException, kNotMade);
    if (registered)
        keys->RemoveKey(TextKey(oldKey));
    HPersist* entry = CreateObjectByClassName("Object", keyMap);
    entry->SetProperty("App", "ical");
    entry->SetProperty("UID", userId);
    // The new key goes into the settings only after the map has taken it, so a refused token does
    // not reach them.
    if (!keys->Add(HValue().SetString(token), entry))
        HTHROW(HServerException, kNotMade);
    ical->SetProperty("Key", token.GetText());
    ical->SetProperty("TimeStamp", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
}

std::string GetIcalPublicUrl()
{
    HObject* user = RequireLoginUser();
    const std::string origin = GetScheduleServerOrigin();
    const std::string key = StoredKey(user);
    if (origin.empty() || key.empty())
        return "";
    return origin + "/o/" + key;
}

void SetScheduleBaseUrlSource(std::string (*source)())
{
    g_baseUrlSource = source;
}

std::string GetScheduleBaseUrl()
{
    std::string url = g_baseUrlSource ? g_baseUrlSource() : "";
    // An empty URL gets no slash, so callers can still tell that none is configured.
    if (!url.empty() && url.back() != '/')
        url += '/';
    return url;
}

std::string GetScheduleServerOrigin()
{
    return UrlOrigin(GetScheduleBaseUrl());
}
