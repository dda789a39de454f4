// Database defaults (see HDBDefault.h).
#include "QVObject/db/links/HDBDefault.h"

#include <cstdlib>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Stores the start settings of a database, such as its view, query and sort, and picks the set
// that applies to the current request. A set sits on the HDBDefault itself, on its children "User"
// and "Guest", or in "Map" under a user or group id. Setters require the design right and write
// through TargetObject, which falls back to the object itself. The GetDefault functions read
// through ResolveDefaults, which uses the map only while IsUserValid holds, and ids of views, form
// views, queries and totalings are tested before they are answered.
constexpr int kInconsistent = 101;
constexpr const char* kMovedNames[] = {"SID", "Rev", "VID", "FVID", "QID"};

bool IsDigits(const char* name)
{
    if (!name || !*name)
        return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

// The id is kept as a signed 32-bit number, so 4294967295 becomes -1. Storing and looking up both
// go through here and so agree.
HValue IdKey(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

bool IsPerRequestTarget(const char* name)
{
    return name && (StrICmp(name, "User") == 0 || StrICmp(name, "Guest") == 0);
}

bool ListHolds(HObject* inner, const char* listName, uint32_t id)
{
    auto* list = InterfaceOf<HCollection>(inner->GetObject(listName));
    return id != 0 && list && list->ContainsID(id);
}

// The view exists and its access setting leaves the user every right.
bool IsViewUsable(HObject* inner, uint32_t viewID)
{
    HDBViews* views = FindViews(inner);
    HDBView* view = views ? views->GetView(viewID) : nullptr;
    HDBAccess* access = view ? FindAccess(view) : nullptr;
    return view && !(access && access->IsDenied(HDBBaseAccess::kAll));
}

HMap* FindMap(HDBDefault* defaults)
{
    return InterfaceOf<HMap>(defaults->HTarget::GetObject("Map"));
}

} // namespace

const HValue* HDBDefault::GetProperty(const char* name)
{
    if (name && StrICmp(name, "IsUserValid") == 0)
        return IsUserValid() ? &GetTrueValue() : &HValue::GetNullValue();
    return HTarget::GetProperty(name);
}

HObject* HDBDefault::GetObject(const char* name)
{
    // The number counts, not its spelling: "007" and "7" find the same entry. Without a map or an
    // entry the name is looked up like any other.
    if (IsDigits(name)) {
        if (HMap* map = FindMap(this))
            if (HObject* entry = map->Lookup(IdKey(static_cast<uint32_t>(std::strtoul(name, nullptr, 10)))))
                return entry;
    }
    return HTarget::GetObject(name);
}

// Decides whether the map's entries for users and groups still count. The sets on "User", "Guest"
// and the object itself do not depend on it.
bool HDBDefault::IsUserValid()
{
    return IsChangedSinceConnect(HTarget::GetProperty("MTime"));
}

HMap* HDBDefault::GetMap()
{
    RequireDesignRightOf(this);
    return InterfaceOf<HMap>(GetChildObject(this, "Map", IFACE_MAP, "DWordMap"));
}

// Renews MTime even when the entry was there already. A caller that may meet a stale map runs
// DropStaleMap first, as AddTarget does.
HObject* HDBDefault::GetOrCreateMapEntry(uint32_t id)
{
    RequireDesignRightOf(this);
    HObject* mapObject = GetChildObject(this, "Map", IFACE_MAP, "DWordMap");
    HMap* map = InterfaceOf<HMap>(mapObject);
    HObject* entry = map->Lookup(IdKey(id));
    if (!entry) {
        entry = CreateObjectByClassName(HTarget::kClassName, mapObject);
        if (!map->Add(IdKey(id), entry))
            HTHROW(HServerException, kInconsistent);
    }
    TouchMTime(this);
    return entry;
}

void HDBDefault::RemoveMapEntry(uint32_t id)
{
    RequireDesignRightOf(this);
    if (HMap* map = FindMap(this))
        map->RemoveKey(IdKey(id));
    TouchMTime(this);
}

// Must run before MTime is renewed: IsUserValid tests that stamp, so afterwards the map could no
// longer be recognised as stale and its old entries could count again.
void HDBDefault::DropStaleMap()
{
    if (!IsUserValid() && HTarget::GetObject("Map"))
        RemoveObject("Map");
}

void HDBDefault::AddTarget(const char* name)
{
    RequireDesignRightOf(this);
    if (!IsPerRequestTarget(name) && !IsDigits(name))
        HTHROW(HServerException, kInconsistent);
    DropStaleMap();
    if (IsPerRequestTarget(name)) {
        GetChildObject(this, StrICmp(name, "User") == 0 ? "User" : "Guest", IFACE_TARGET, HTarget::kClassName);
        TouchMTime(this);
        return;
    }
    GetOrCreateMapEntry(static_cast<uint32_t>(std::strtoul(name, nullptr, 10)));
}

// A name that is neither "User", "Guest" nor a number is passed over without an exception, unlike
// in AddTarget; a stale map is dropped even so.
void HDBDefault::RemoveTarget(const char* name)
{
    RequireDesignRightOf(this);
    DropStaleMap();
    if (IsPerRequestTarget(name)) {
        const char* child = StrICmp(name, "User") == 0 ? "User" : "Guest";
        if (HTarget::GetObject(child))
            RemoveObject(child);
        TouchMTime(this);
    } else if (IsDigits(name)) {
        RemoveMapEntry(static_cast<uint32_t>(std::strtoul(name, nullptr, 10)));
    }
}

// Never null: an empty target, or one for which nothing is found, means the object itself.
// SetVID("12", 5) without an entry for 12 therefore sets the database's general view to 5, so
// AddTarget has to come first.
HObject* HDBDefault::TargetObject(const char* target)
{
    HObject* found = target && *target ? GetObject(target) : nullptr;
    return found ? found : this;
}

// Does not call TouchMTime; SetFromParameters does so once after its setters.
void HDBDefault::SetOn(const char* target, const char* name, const HValue& value)
{
    RequireDesignRightOf(this);
    TargetObject(target)->SetProperty(name, value);
}

void HDBDefault::SetFromParameters(const char* target, const HProperties& parameters)
{
    RequireDesignRightOf(this);
    DropStaleMap();
    const char* tab = ArgumentValue(parameters, "FirstTab").GetText();
    // An absent or unknown tab becomes "View"; only "Totaling", in upper or lower case, is kept.
    SetFirstTab(target, tab && StrICmp(tab, "Totaling") == 0 ? "Totaling" : "View");
    SetSID(target, ArgumentValue(parameters, "SID"));
    SetRev(target, ArgumentValue(parameters, "Rev").GetInt());
    SetVID(target, ArgumentValue(parameters, "VID").GetInt());
    SetFVID(target, ArgumentValue(parameters, "FVID").GetInt());
    SetQID(target, ArgumentValue(parameters, "QID").GetInt());
    SetTID(target, ArgumentValue(parameters, "TID"));
    TouchMTime(this);
}

// Takes away the sets of the targets; the settings on the object itself are not removed here.
void HDBDefault::Clear()
{
    RequireDesignRightOf(this);
    for (const char* child : {"User", "Guest", "Map"})
        if (HTarget::GetObject(child))
            RemoveObject(child);
    TouchMTime(this);
}

void HDBDefault::SetVID(const char* target, int32_t id)
{
    SetOn(target, "VID", HValue().SetInt(id));
}

void HDBDefault::SetFVID(const char* target, int32_t id)
{
    SetOn(target, "FVID", HValue().SetInt(id));
}

void HDBDefault::SetQID(const char* target, int32_t id)
{
    SetOn(target, "QID", HValue().SetInt(id));
}

void HDBDefault::SetRev(const char* target, int32_t rev)
{
    SetOn(target, "Rev", HValue().SetInt(rev));
}

void HDBDefault::SetSID(const char* target, const HValue& sort)
{
    SetOn(target, "SID", sort);
}

void HDBDefault::SetTID(const char* target, const HValue& id)
{
    SetOn(target, "TID", id);
}

void HDBDefault::SetFirstTab(const char* target, const char* tab)
{
    SetOn(target, "FirstTab", HValue().SetString(tab ? tab : ""));
}

// The getters ask for no design right and share the setters' fallback: a target that is not found
// gives the object's own value.
int32_t HDBDefault::GetVID(const char* target)
{
    return TargetObject(target)->GetProperty("VID")->GetInt();
}

int32_t HDBDefault::GetFVID(const char* target)
{
    return TargetObject(target)->GetProperty("FVID")->GetInt();
}

int32_t HDBDefault::GetQID(const char* target)
{
    return TargetObject(target)->GetProperty("QID")->GetInt();
}

int32_t HDBDefault::GetRev(const char* target)
{
    return TargetObject(target)->GetProperty("Rev")->GetInt();
}

const HValue* HDBDefault::GetSID(const char* target)
{
    return TargetObject(target)->GetProperty("SID");
}

// Calls HTarget's own GetObject, past any override in the inner's class. It creates nothing, so a
// database without defaults gives null.
HDBDefault* FindDBDefault(HObject* inner)
{
    auto* target = InterfaceOf<HTarget>(inner);
    return target ? dynamic_cast<HDBDefault*>(target->HTarget::GetObject("Default")) : nullptr;
}

HDBDefault* FindDBDefaultByDID(uint32_t did)
{
    return FindDBDefault(GetDatabaseInner(did, 1));
}

// The design right is required only when the object has to be made; an existing one is returned
// without that check.
HDBDefault* GetDBDefault(HObject* inner)
{
    if (HDBDefault* found = FindDBDefault(inner))
        return found;
    RequireDesignRightOf(inner);
    auto* made = dynamic_cast<HDBDefault*>(GetChildObject(inner, "Default", IFACE_TARGET, HDBDefault::kClassName));
    if (!made)
        HTHROW(HServerException, 502);
    // The inner's settings move over once, copied first and removed after. Until then
    // ResolveDefaults answers with the inner itself, so readers find these names in either state.
    // SID is copied as the value it is, the other four as integers.
    made->SetProperty("SID", *inner->GetProperty("SID"));
    for (const char* name : {"Rev", "VID", "FVID", "QID"})
        made->SetProperty(name, HValue().SetInt(static_cast<int32_t>(inner->GetProperty(name)->GetInt())));
    for (const char* name : kMovedNames)
        inner->RemoveProperty(name);
    return made;
}

HDBDefault* GetDBDefaultByDID(uint32_t did)
{
    return GetDBDefault(GetDatabaseInner(did, 0));
}

// Picks one whole set and merges nothing: the user's own entry, then that of the first group that
// has one, then "User", then the object itself. For user 12 in groups 30 and 31, walked in that
// order, a map holding only 31 gives the entry of 31; with both, 30 wins. Without a login it is
// "Guest", then the object itself.
HObject* ResolveDefaults(uint32_t did)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HDBDefault* defaults = FindDBDefault(inner);
    if (!defaults)
        return inner;
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    if (!user) {
        HObject* guest = defaults->HTarget::GetObject("Guest");
        return guest ? guest : defaults;
    }
    // A stale map is only passed over here; reading deletes nothing.
    if (defaults->IsUserValid()) {
        if (HMap* map = FindMap(defaults)) {
            if (HObject* own = map->Lookup(IdKey(user->GetID())))
                return own;
            auto* person = InterfaceOf<HTarget>(user);
            auto* groups = person ? InterfaceOf<HCollection>(person->GetRelation("Groups")) : nullptr;
            for (HIterator* walk = groups ? groups->GetIterator() : nullptr; walk && walk->HasNext();) {
                HObject* group = walk->GetNext();
                if (HObject* entry = group ? map->Lookup(IdKey(group->GetID())) : nullptr)
                    return entry;
            }
        }
    }
    HObject* everyone = defaults->HTarget::GetObject("User");
    return everyone ? everyone : defaults;
}

// The stored id may outlive its view, so it is tested on each read; 0 means no usable default.
uint32_t GetDefaultVID(uint32_t did)
{
    const uint32_t id = ResolveDefaults(did)->GetProperty("VID")->GetDWord();
    return id != 0 && IsViewUsable(GetDatabaseInner(did, 1), id) ? id : 0;
}

uint32_t GetDefaultFVID(uint32_t did)
{
    const uint32_t id = ResolveDefaults(did)->GetProperty("FVID")->GetDWord();
    return ListHolds(GetDatabaseInner(did, 1), "FormViews", id) ? id : 0;
}

uint32_t GetDefaultQID(uint32_t did)
{
    const uint32_t id = ResolveDefaults(did)->GetProperty("QID")->GetDWord();
    HDBQueries* queries = id != 0 ? FindQueriesByDID(did) : nullptr;
    return queries && queries->GetQuery(id) ? id : 0;
}

// One id serves two lists: it is accepted when either the graphs or the totalings hold it.
uint32_t GetDefaultTID(uint32_t did)
{
    const uint32_t id = ResolveDefaults(did)->GetProperty("TID")->GetDWord();
    HObject* inner = GetDatabaseInner(did, 1);
    return ListHolds(inner, "Graphs", id) || ListHolds(inner, "Totalings", id) ? id : 0;
}

// Passed on as stored, without the test that the id getters make.
const HValue* GetDefaultSID(uint32_t did)
{
    return ResolveDefaults(did)->GetProperty("SID");
}

int32_t GetDefaultRev(uint32_t did)
{
    return ResolveDefaults(did)->GetProperty("Rev")->GetInt();
}

const HValue* GetDefaultFirstTab(uint32_t did)
{
    return ResolveDefaults(did)->GetProperty("FirstTab");
}
