// Access setting edits (see DBAccessEdits.h).
#include "QVObject/db/access/DBAccessEdits.h"

#include <cctype>
#include <cstring>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Changes who may do what with a database's records, fields and operations by writing grant bit
// masks into stored settings. A typical edit checks the acting user's right and the posted form,
// finds or makes the setting, passes target and mask to SetGrant, and ends with Touch. Touch has
// to come last, because it renews the setting's time and drops the answers computed from the old
// grants. ReplaceCheckedAccess, ResetAccessChild and GetFieldAccessSetting make no check
// themselves and rely on their callers for it. CopyAccess skips Touch, since the copy takes over
// the source's time.
constexpr int kNotFound = 501;
constexpr uint32_t kAllRights = HDBBaseAccess::kAll;
constexpr uint32_t kReadWrite = HDBBaseAccess::kRead | HDBBaseAccess::kWrite;
// Folder 1 plus database 2, the bit order that Mask({folder, database}) gives in
// SetCreateAccessEntry.
constexpr uint32_t kCreateBoth = 3;

// Digits only, and a value that fits an id.
bool ParseID(const char* text, uint32_t& id)
{
    // On failure id keeps its old value, so callers must look at the result first. "0" parses
    // successfully, which is why they also test for 0 themselves.
    if (!text || !*text)
        return false;
    uint64_t value = 0;
    for (const char* c = text; *c; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        // "4294967295" passes, "4294967296" is refused at its last digit.
        if (value > UINT32_MAX)
            return false;
    }
    id = static_cast<uint32_t>(value);
    return true;
}

void SetGrantProperty(HDBBaseAccess& setting, const char* name, uint32_t grant)
{
    // A grant of 0 is kept as a missing property, not as a stored 0.
    if (grant == 0)
        setting.RemoveProperty(name);
    else
        setting.SetProperty(name, grant);
}

bool IsGrantName(const char* target, bool withCreator)
{
    return StrICmp(target, "All") == 0 || StrICmp(target, "User") == 0 || StrICmp(target, "Guest") == 0 ||
           (withCreator && StrICmp(target, "Creator") == 0);
}

// The common rule of the entry edits; another target text changes nothing.
void SetGrant(HDBBaseAccess& setting, const char* target, uint32_t grant, bool withCreator = false)
{
    uint32_t id = 0;
    // Names are tried before ids. "Creator" without withCreator matches no name and is no number
    // either, so it falls through both branches and nothing changes.
    if (target && IsGrantName(target, withCreator)) {
        // The stored spelling of the property, whatever case the page sent.
        const char* names[] = {"All", "User", "Guest", "Creator"};
        for (const char* name : names) {
            if (StrICmp(target, name) == 0)
                SetGrantProperty(setting, name, grant);
        }
    } else if (ParseID(target, id) && id != 0) {
        if (grant == 0)
            setting.RemoveValue(id);
        else
            setting.SetValue(id, HValue().SetInt(static_cast<int32_t>(grant)));
    }
}

void Touch(HDBBaseAccess& setting)
{
    // SetGrant and SetAllBits do not do this themselves, so an edit that uses them calls Touch
    // after its last change.
    TouchMTime(&setting);
    setting.ForgetComputedState();
}

// Rights changes come from a page of the database's designer as a posted
// form.
void RequireSettingEdit(HObject* object)
{
    RequireDesignRightOf(object);
    RequireFormPost();
}

uint32_t Mask(std::initializer_list<bool> flags)
{
    // The first flag is bit 1, the next 2, then 4 and so on, so the order of the arguments is part
    // of the stored format. Read and create without write and delete, {true, false, true, false},
    // give 1 + 4 = 5.
    uint32_t mask = 0;
    uint32_t bit = 1;
    for (bool flag : flags) {
        if (flag)
            mask |= bit;
        bit <<= 1;
    }
    return mask;
}

void ResetEachMember(HObject* list, uint32_t mask)
{
    // Resets the "Access" child of the members, not a setting of the list itself.
    EveryCollectionMember(list, [&](HObject* member) { ResetAccessChild(member, "Access", mask); });
}

void ResetAllAccessChild(HObject* inner, const char* name)
{
    // The built-in entries keep their settings below "AllAccess". Where that object is missing,
    // none is made for the reset.
    if (HDBAllAccess* all = FindAllAccess(inner))
        ResetAccessChild(all, name, kAllRights);
}

HObject* ChildOf(HObject* object, const char* name)
{
    auto* target = InterfaceOf<HTarget>(object);
    // Null when the object has no HTarget interface, as well as when it has no child of that name.
    return target ? target->GetObject(name) : nullptr;
}

} // namespace

void CopyAccess(HObject* target, HObject* source)
{
    // Looked up before the right is checked: with nothing to copy, the call ends without asking
    // for any right.
    HDBAccess* from = FindAccess(source);
    if (!from)
        return;
    RequireSettingEdit(target);
    HDBAccess* to = GetOrCreateAccess(target);
    for (const char* name : {"All", "User", "Guest", "Creator"})
        to->SetProperty(name, *from->HTarget::GetProperty(name));
    // Entries the target had before must go first, or ids missing from the source would keep their
    // old grants in the copy.
    to->RemoveAllValues();
    // The stored entries themselves: a stale source's entries stay stale in
    // the copy, which takes the source's time with them.
    const auto& entries = from->GetValueList();
    for (auto position = entries.GetHeadPosition(); position; position = position->pNext) {
        const HValueItem* entry = HRecord::ValueList::ItemAt(position);
        to->HRecord::SetValue(entry->GetNumber(), entry->GetValue());
    }
    // Written after the grants and entries, and not followed by TouchMTime, so the copy ends with
    // the source's time and counts as old or current on the same terms.
    to->SetProperty("MTime", *from->HTarget::GetProperty("MTime"));
    to->ForgetComputedState();
}

void SetAccessFromParameters(HDBBaseAccess* setting, const HProperties& parameters)
{
    // The setting itself is handed to the check, which finds the database from the store that
    // holds it.
    RequireSettingEdit(setting);
    ReplaceCheckedAccess(setting, parameters);
}

void ReplaceCheckedAccess(HDBBaseAccess* setting, const HProperties& parameters)
{
    // Clearing first makes this a replacement: a user or group the form no longer names loses its
    // entry.
    setting->RemoveAllValues();
    for (const char* name : {"All", "User", "Guest"}) {
        // A name missing from the form counts as 0 and removes that grant, so a form has to send
        // the grants it wants to keep.
        const HProperty* found = parameters.Find(name);
        const HValue& value = found ? found->GetValue() : HValue::GetNullValue();
        SetGrantProperty(*setting, name, value.IsEmpty() ? 0 : value.GetDWord());
    }
    for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        uint32_t id = 0;
        // Skips the named grants handled above and any other form field whose name is not a number
        // above 0.
        if (!ParseID(item->GetName().GetText(), id) || id == 0)
            continue;
        const HValue& value = item->GetValue();
        const char* text = value.GetTag() == HValue::kString ? value.GetString() : nullptr;
        // An empty field means no entry. A field with the text "0" is not empty and does store an
        // entry of 0, unlike SetGrant, which removes the entry for a 0.
        if (value.IsEmpty() || (value.GetTag() == HValue::kString && (!text || !*text)))
            continue;
        setting->SetValue(id, HValue().SetInt(static_cast<int32_t>(value.GetDWord())));
    }
    Touch(*setting);
}

void SetRecordAccessEntry(uint32_t did, const char* target, bool read, bool write, bool create, bool remove)
{
    RequireDesignRight(did);
    RequireFormPost();
    HObject* inner = GetDatabaseInner(did, 0);
    HDBAccess* setting = FindAccess(inner);
    if (!setting) {
        setting = GetOrCreateAccess(inner);
        // A new setting starts open to everybody, so that granting something to one user does not
        // shut out the others.
        setting->SetProperty("All", kAllRights);
    }
    // Old entries are dropped before Touch gives the setting a new time. "All", "User" and "Guest"
    // stay. The creator index goes together with the "Creator" grant it belongs to.
    if (!setting->IsCurrent()) {
        setting->RemoveProperty("Creator");
        setting->RemoveAllValues();
        RemoveCreatorIndex(inner);
    }
    // The bits are read 1, write 2, create 4 and delete 8; with all four flags the grant is 15.
    const uint32_t grant = Mask({read, write, create, remove});
    SetGrant(*setting, target, grant, true);
    if (target && StrICmp(target, "Creator") == 0) {
        if (grant == 0)
            RemoveCreatorIndex(inner);
        else if (!ChildOf(inner, "CreatorIndex"))
            RebuildCreatorIndex(did, 0);
        // Both pointers are fetched again after the index work, so that the touches below reach
        // the objects stored now.
        inner = GetDatabaseInner(did, 0);
        setting = FindAccess(inner);
    }
    TouchMTime(inner);
    if (setting)
        Touch(*setting);
}

void SetAdvancedAccessEntry(uint32_t did, const char* target, bool csvExport, bool replace, bool deleteAll,
                            bool reLookup, bool xmlExport, bool recordCopy, bool downloadAttachments)
{
    RequireDesignRight(did);
    RequireFormPost();
    HObject* inner = GetDatabaseInner(did, 0);
    HDBAdvancedAccess* setting = FindAdvancedAccess(inner);
    if (!setting) {
        // Makes the setting, or converts one of the older class, which FindAdvancedAccess does not
        // report. In both cases "All" is then set to the full mask before the requested grant is
        // applied.
        setting = GetAdvancedAccess(inner);
        SetGrant(*setting, "All", HDBAdvancedAccess::kAllOperations);
    }
    SetGrant(*setting, target,
             Mask({csvExport, replace, deleteAll, reLookup, xmlExport, recordCopy, downloadAttachments}));
    Touch(*setting);
    TouchMTime(inner);
}

void SetCreateAccessEntry(const char* target, bool folder, bool database)
{
    // A command-line job has no posted form or administrator session to show, so it passes without
    // the check.
    if (!IsCommandLineJob())
        RequireAdministratorPost();
    HObject* system = GetChildObject(GetDBRoot(), "System", IFACE_TARGET, HTarget::kClassName);
    HDBCreateAccess* setting = FindCreateAccess(system);
    if (!setting) {
        // Before this setting existed, guests could create unless
        // "CreateAccess" was set.
        const HValue* old = system->GetProperty("CreateAccess");
        // An empty string counts as not set, the same as a missing or empty value.
        const bool wasSet = old && !old->IsEmpty() && !(old->GetTag() == HValue::kString && !*old->GetText());
        setting = GetOrCreateCreateAccess(system);
        // Carries the older rule over before the edit: with "CreateAccess" set, logged-in users
        // get 3 and guests nothing; otherwise everybody gets 3.
        setting->SetProperty(wasSet ? "User" : "All", kCreateBoth);
    }
    SetGrant(*setting, target, Mask({folder, database}));
    Touch(*setting);
}

HDBBaseAccess* GetFieldAccessSetting(HObject* inner, uint32_t fid)
{
    HDBField* field = FindField(inner, fid);
    if (!field)
        HTHROW(HServerException, kNotFound);
    return GetOrCreateAccess(field);
}

bool IsAccessTarget(const char* target)
{
    uint32_t id = 0;
    // Uses the same tests as SetGrant without "Creator", so a caller can tell beforehand whether
    // an edit would act on the target. "guest" and "17" pass; "0", "17a" and null do not.
    return (target && IsGrantName(target, false)) || (ParseID(target, id) && id != 0);
}

void SetObjectAccessEntry(HObject* owner, HDBBaseAccess* setting, const char* target, bool read, bool write)
{
    RequireSettingEdit(owner);
    // Write includes read: with write set the grant is 3, whatever the read flag says.
    SetGrant(*setting, target, write ? kReadWrite : read ? static_cast<uint32_t>(HDBBaseAccess::kRead) : 0u);
    Touch(*setting);
    TouchMTime(owner);
}

void ResetAccessChild(HObject* object, const char* name, uint32_t mask)
{
    HDBAccess* setting = FindDBAccessChild(object, name);
    if (!setting)
        return;
    // Leaves "All" as the one grant; user and group entries go too.
    setting->SetAllBits(mask);
    Touch(*setting);
}

void ResetDatabaseAccess(HObject* inner)
{
    // The one check for the whole reset; the helpers called below make none.
    RequireSettingEdit(inner);
    ResetAccessChild(inner, "Access", kAllRights);
    // With the "Creator" grant gone from the record access, the index that served it is removed as
    // well.
    RemoveCreatorIndex(inner);
    HDBAdvancedAccess* advanced = GetAdvancedAccess(inner);
    advanced->SetDefaults();
    // SetDefaults leaves "Creator" alone, so it is removed separately here.
    advanced->RemoveProperty("Creator");
    Touch(*advanced);
    // Fields know just read and write, hence 3 where the other lists get 15.
    ResetEachMember(ChildOf(inner, "Fields"), kReadWrite);
    ResetEachMember(ChildOf(inner, "Queries"), kAllRights);
    ResetAllAccessChild(inner, "Query");
    ResetEachMember(ChildOf(inner, "Views"), kAllRights);
    ResetAllAccessChild(inner, "View");
    ResetEachMember(ChildOf(inner, "FormViews"), kAllRights);
    ResetAllAccessChild(inner, "FieldLayout");
    ResetEachMember(ChildOf(inner, "Feeds"), kAllRights);
    ResetAccessChild(ChildOf(inner, "RecordCommentConfig"), "Access", kAllRights);
}
