// The access settings' classes and lookups (see HDBAccess.h).
#include "QVObject/db/access/HDBAccess.h"

#include <cstring>
#include <vector>

#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Gives the access settings their computed "Deny..." properties and supplies the lookups that
// find, make or convert them. GetProperty turns such a name into a mask, asks IsDenied, and passes
// other names on to the stored properties. The lookups come in pairs: the Find functions report a
// missing setting as null, while the GetOrCreate ones, and GetAdvancedAccess, make it.
// GetAdvancedAccess also replaces a setting of the older class, after which the old object must
// not be used.
constexpr int kWrongClass = 502;
// The advanced operations an older "DBAccess" setting covered.
constexpr uint32_t kConvertedOperations = 31;

struct DenyName {
    const char* name;
    uint32_t mask;
};

const HValue* Flag(bool condition)
{
    // Answers with a shared value, so the caller gets a pointer to something that outlasts the
    // call. "Not denied" is the null value, not a stored false.
    return condition ? &GetTrueValue() : &HValue::GetNullValue();
}

// The IsDenied answer of the first name that matches; null when none does.
template <size_t N>
const HValue* DenyProperty(HDBBaseAccess& access, const char* name, const DenyName (&names)[N])
{
    for (const DenyName& entry : names) {
        // Letter case does not matter. The mask is asked just for the name that matches, so other
        // rights are not computed.
        if (StrICmp(name, entry.name) == 0)
            return Flag(access.IsDenied(entry.mask) != 0);
    }
    return nullptr;
}

HObject* SystemObject(bool create)
{
    // With create, root and "System" are made when missing; without it, a missing root or child
    // gives null and nothing is stored.
    HObject* root = create ? GetDBRoot() : FindDBRoot();
    if (!root)
        return nullptr;
    return create ? GetChildObject(root, "System", IFACE_TARGET, "Object") : root->GetObject("System");
}

uint32_t OldGrant(HDBBaseAccess& old, const char* name)
{
    // The old mask's bits meant other rights, so they are not carried over: any nonzero grant
    // becomes 31. That covers the bits 1 to 16 in SetAdvancedAccessEntry's order, CSV export to
    // XML export, while record copy (32) and attachment download (64) stay off.
    return old.HTarget::GetProperty(name)->GetDWord() != 0 ? kConvertedOperations : 0;
}

// The ids of the system's collection whose old entry is not empty, in the
// collection's order.
void AppendGranted(HDBBaseAccess& old, const char* collectionName, std::vector<uint32_t>& ids)
{
    // Walks the users or groups that exist now, so an old entry whose id belongs to neither is not
    // carried over.
    auto* collection = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject(collectionName));
    for (HIterator* walk = collection ? collection->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* member = walk->GetNext();
        if (member && !old.GetValue(member->GetID())->IsEmpty())
            ids.push_back(member->GetID());
    }
}

HDBAdvancedAccess* ConvertOldAdvancedAccess(HTarget* inner, HDBAccess& old)
{
    // Everything needed from the old setting is read before RemoveObject below, since old is the
    // very child removed there.
    const bool valid = old.IsValid();
    const uint32_t all = OldGrant(old, "All");
    const uint32_t user = OldGrant(old, "User");
    const uint32_t guest = OldGrant(old, "Guest");
    std::vector<uint32_t> ids;
    // Entries of a stale setting are left behind; its three named grants are still converted.
    if (valid && old.IsCurrent()) {
        AppendGranted(old, "Users", ids);
        AppendGranted(old, "Groups", ids);
    }
    // The old child has to go first: the new setting takes the same name but has another class.
    inner->RemoveObject("AdvancedAccess");
    auto* converted = GetOrCreateChild<HDBAdvancedAccess>(inner, "AdvancedAccess");
    // An old setting that was not valid becomes an empty one, without the open defaults that
    // GetAdvancedAccess gives a setting made from nothing.
    if (!valid)
        return converted;
    converted->SetProperty("All", all);
    converted->SetProperty("User", user);
    converted->SetProperty("Guest", guest);
    HValue entry;
    entry.SetInt(static_cast<int32_t>(kConvertedOperations));
    for (uint32_t id : ids)
        converted->SetValue(id, entry);
    return converted;
}

// The built-in entry's setting of that name denies the logged-in user, who
// does not administer the database.
bool IsBuiltInEntryAllowed(HObject* inner, const char* name)
{
    const uint32_t did = GetDatabaseIDOf(inner);
    // Whoever may edit the database passes before the setting is looked at. Id 0 means no database
    // was found for the object, and then just the setting decides.
    if (did != 0 && IsEditAllowedByDID(did, nullptr))
        return true;
    HDBAllAccess* all = FindAllAccess(inner);
    auto* access = all ? dynamic_cast<HDBBaseAccess*>(all->GetObject(name)) : nullptr;
    // A missing "AllAccess", or one without a setting of that name, allows.
    return !(access && access->IsDenied(HDBBaseAccess::kAll));
}

} // namespace

const HValue* HDBAccess::GetProperty(const char* name)
{
    // "Deny" and "DenyFull" ask for the same mask and always agree.
    static constexpr DenyName kNames[] = {
        {"Deny", kAll},         {"DenyRead", kRead},   {"DenyWrite", kWrite},
        {"DenyCreate", kCreate}, {"DenyDelete", kDelete}, {"DenyFull", kAll},
    };
    static constexpr DenyName kCreatorNames[] = {
        {"DenyCreatorRead", kRead}, {"DenyCreatorWrite", kWrite}, {"DenyCreatorDelete", kDelete}};
    // Computed names win: a stored property called "DenyRead" would not be returned from here.
    if (const HValue* answer = DenyProperty(*this, name, kNames))
        return answer;
    if (StrICmp(name, "LoginDeny") == 0)
        return Flag(IsEntryDenied(kAll) != 0);
    // Not done through DenyProperty, because that helper asks IsDenied, while these names are
    // about the creator's grant.
    for (const DenyName& entry : kCreatorNames) {
        if (StrICmp(name, entry.name) == 0)
            return Flag(IsDeniedForCreator(entry.mask) != 0);
    }
    if (StrICmp(name, "IsCreatorValid") == 0)
        return Flag(IsCreatorValid());
    return HDBBaseAccess::GetProperty(name);
}

bool HDBAccess::IsCreatorValid()
{
    // A "Creator" grant counts only in a setting that is valid as a whole.
    return IsValid() && Grant("Creator") != 0;
}

void HDBAccess::SetAllBits(uint32_t mask)
{
    // Removes the other grants so that "All" alone decides. A mask of 0 removes "All" too and
    // leaves a setting that names nobody. The time is not renewed here; ResetAccessChild does that
    // afterwards.
    RemoveAllValues();
    RemoveProperty("User");
    RemoveProperty("Guest");
    RemoveProperty("Creator");
    if (mask == 0)
        RemoveProperty("All");
    else
        SetProperty("All", mask);
}

HDBAccess* HDBAllAccess::GetOrCreateFieldLayoutAccess()
{
    return GetOrCreateAccessChild(this, "FieldLayout");
}

HDBAccess* HDBAllAccess::GetOrCreateQueryAccess()
{
    return GetOrCreateAccessChild(this, "Query");
}

HDBAccess* HDBAllAccess::GetOrCreateViewAccess()
{
    return GetOrCreateAccessChild(this, "View");
}

const HValue* HDBCreateAccess::GetProperty(const char* name)
{
    // "DenyCreateLibrary" asks about the right to create a database.
    static constexpr DenyName kNames[] = {{"DenyCreateFolder", kCreateFolder}, {"DenyCreateLibrary", kCreateDatabase}};
    const HValue* answer = DenyProperty(*this, name, kNames);
    return answer ? answer : HDBBaseAccess::GetProperty(name);
}

const HValue* HDBAdvancedAccess::GetProperty(const char* name)
{
    static constexpr DenyName kNames[] = {
        {"DenyCSVExport", kCSVExport}, {"DenyReplace", kReplace},       {"DenyDeleteAll", kDeleteAll},
        {"DenyReLookup", kReLookup},   {"DenyXMLExport", kXMLExport},   {"DenyRecordCopy", kRecordCopy},
        {"DenyDownloadAttach", kDownloadAttach},
    };
    // Unknown names fall through to the stored properties, so "All" or "MTime" can be read by the
    // same call.
    const HValue* answer = DenyProperty(*this, name, kNames);
    return answer ? answer : HDBBaseAccess::GetProperty(name);
}

void HDBAdvancedAccess::SetDefaults()
{
    // "Creator" is not removed here, and the time stays as it was; ResetDatabaseAccess takes care
    // of both.
    RemoveAllValues();
    RemoveProperty("User");
    RemoveProperty("Guest");
    SetProperty("All", static_cast<uint32_t>(kAllOperations));
}

HDBAccess* GetOrCreateAccess(HObject* object)
{
    return GetOrCreateAccessChild(object, "Access");
}

HDBAccess* GetOrCreateAccessChild(HObject* object, const char* name)
{
    return GetOrCreateChild<HDBAccess>(object, name);
}

HDBAccess* FindAccess(HObject* object)
{
    return FindDBAccessChild(object, "Access");
}

HDBAccess* FindDBAccessChild(HObject* object, const char* name)
{
    return FindChildOfClass<HDBAccess>(object, name);
}

HDBAllAccess* GetOrCreateAllAccess(HObject* inner)
{
    return GetOrCreateChild<HDBAllAccess>(inner, "AllAccess");
}

HDBAllAccess* GetOrCreateAllAccessByDID(uint32_t did)
{
    return GetOrCreateAllAccess(GetDatabaseInner(did, 0));
}

HDBAllAccess* FindAllAccess(HObject* inner)
{
    return FindChildOfClass<HDBAllAccess>(inner, "AllAccess");
}

HDBAllAccess* FindAllAccessByDID(uint32_t did)
{
    return FindAllAccess(GetDatabaseInner(did, 0));
}

HObject* GetFieldLayoutOf(HObject* object)
{
    // Accepts null and returns null for it; the same holds for GetQueryOf and GetViewOf.
    return object ? object->GetObject("FieldLayout") : nullptr;
}

HObject* GetQueryOf(HObject* object)
{
    return object ? object->GetObject("Query") : nullptr;
}

HObject* GetViewOf(HObject* object)
{
    return object ? object->GetObject("View") : nullptr;
}

HDBCreateAccess* GetOrCreateCreateAccess(HObject* object)
{
    return GetOrCreateChild<HDBCreateAccess>(object, "AccessCreate");
}

HDBCreateAccess* FindCreateAccess(HObject* object)
{
    return FindChildOfClass<HDBCreateAccess>(object, "AccessCreate");
}

HDBCreateAccess* GetOrCreateSystemCreateAccess()
{
    // May make the root and "System" on the way, so a pure question should use
    // FindSystemCreateAccess.
    return GetOrCreateCreateAccess(SystemObject(true));
}

HDBCreateAccess* FindSystemCreateAccess()
{
    return FindCreateAccess(SystemObject(false));
}

HDBAdvancedAccess* GetAdvancedAccess(HObject* inner)
{
    auto* target = InterfaceOf<HTarget>(inner);
    HObject* child = target ? target->GetObject("AdvancedAccess") : nullptr;
    auto* stored = InterfaceOf<HPersist>(child);
    // Nothing stored under the name: a new setting is made, open to everybody for the advanced
    // operations.
    if (!stored) {
        auto* made = GetOrCreateChild<HDBAdvancedAccess>(inner, "AdvancedAccess");
        made->SetDefaults();
        return made;
    }
    // The class name is compared exactly, so that the older "DBAccess" form is told apart from the
    // current one before any cast is relied on.
    if (std::strcmp(stored->ClassName(), HDBAdvancedAccess::kClassName) == 0)
        if (auto* advanced = dynamic_cast<HDBAdvancedAccess*>(child))
            return advanced;
    auto* old = dynamic_cast<HDBAccess*>(child);
    // Anything other than the older class is refused with 502 and left as it is, since there is no
    // rule for converting it.
    if (!old || std::strcmp(stored->ClassName(), HDBAccess::kClassName) != 0)
        HTHROW(HServerException, kWrongClass);
    return ConvertOldAdvancedAccess(target, *old);
}

HDBAdvancedAccess* GetAdvancedAccessByDID(uint32_t did)
{
    return GetAdvancedAccess(GetDatabaseInner(did, 0));
}

HDBAdvancedAccess* FindAdvancedAccess(HObject* inner)
{
    HObject* child = inner ? inner->GetObject("AdvancedAccess") : nullptr;
    auto* stored = InterfaceOf<HPersist>(child);
    // A setting still in the older form gives null, the same as a missing one, and is not
    // converted. Callers that need it then turn to GetAdvancedAccess, as SetAdvancedAccessEntry
    // does.
    return stored && std::strcmp(stored->ClassName(), HDBAdvancedAccess::kClassName) == 0
               ? dynamic_cast<HDBAdvancedAccess*>(child)
               : nullptr;
}

HDBAdvancedAccess* FindAdvancedAccessByDID(uint32_t did)
{
    return FindAdvancedAccess(GetDatabaseInner(did, 0));
}

bool IsAllFieldLayoutAllowed(HObject* inner)
{
    // Names the child below "AllAccess" to be judged; the query and view versions differ just in
    // that name.
    return IsBuiltInEntryAllowed(inner, "FieldLayout");
}

bool IsAllQueryAllowed(HObject* inner)
{
    return IsBuiltInEntryAllowed(inner, "Query");
}

bool IsAllViewAllowed(HObject* inner)
{
    return IsBuiltInEntryAllowed(inner, "View");
}

bool IsAllFieldLayoutAllowedByDID(uint32_t did)
{
    // Fetches the database's inner object by id and leaves the decision to the version that takes
    // an object, so both give the same answer.
    return IsAllFieldLayoutAllowed(GetDatabaseInner(did, 0));
}

bool IsAllQueryAllowedByDID(uint32_t did)
{
    return IsAllQueryAllowed(GetDatabaseInner(did, 0));
}

bool IsAllViewAllowedByDID(uint32_t did)
{
    return IsAllViewAllowed(GetDatabaseInner(did, 0));
}
