// Personal-folder filters and subscriptions (see MyFolderFilters.h).
#include "QVObject/myfolder/MyFolderFilters.h"

#include <algorithm>
#include <set>

#include "QVObject/common/FilterConditions.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolderServices.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRelationList.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Decides which personal folder a new element goes to and which folders and elements count as
// subscribed. An element's subject, creator and receivers are read into one field record, which is
// tested against the stored filters in list order; the first match gives the folder, and the Inbox
// is the fallback. A filter form is checked in full before anything is written, then its fields
// are stored and the filter is linked to its folder. The subscribe functions turn a folder into a
// key and look it up, add it or remove it in one shared set, while a mark on a single element can
// overrule its folder.
constexpr int kServerError = 101;
constexpr int kTooManyConditions = 14608;
constexpr int kFilterIntoTrash = 14606;
constexpr int kLeftMessage = 14818;
// A new filter may hold 1000 conditions. A stored one that already holds more may keep its number:
// with 1200 stored, a form with 1200 passes and one with 1201 is refused.
constexpr int32_t kConditionCap = 1000;

bool IsField(const char* type, const char* name)
{
    return CompareNoCase(type, name, -1, -1) == 0;
}

// Texts of the condition fields, read once per element.
struct HElementFields {
    std::string subject;
    std::string creator;
    uint32_t dbid = 0;
    uint32_t eid = 0;
    bool namesRead = false;
    bool hasNames = false;
    std::vector<std::string> names;

    const std::vector<std::string>* ReceiverNames()
    {
        if (!namesRead) {
            // Set before the lookup, so that a message that is not found is remembered as well and
            // not searched for again by the next filter.
            namesRead = true;
            if (HObject* message = GetMyFolderServices().FindMessage(dbid, eid))
                hasNames = GetMyFolderServices().GetReceiverNames(message, names);
        }
        // Null means the names could not be read, which callers must keep apart from an empty
        // list.
        return hasNames ? &names : nullptr;
    }
};

bool MatchReceivers(HElementFields& fields, const char* text, HFilterOperator op)
{
    const std::vector<std::string>* names = fields.ReceiverNames();
    // Without names the condition fails for negative operators too; otherwise "does not contain"
    // would hold for a message nobody could read.
    if (!names)
        return false;
    auto matches = [&](const std::string& name) { return MatchFilterText(name.c_str(), text, op); };
    // A negative operator must hold for every receiver, a positive one for at least one. With
    // receivers Ann and Bob, "is not Ann" fails because of Ann, while "is Ann" succeeds. An empty
    // list satisfies the negative form and fails the positive one.
    return IsNegativeFilterOperator(op) ? std::all_of(names->begin(), names->end(), matches)
                                        : std::any_of(names->begin(), names->end(), matches);
}

bool MatchConditions(HElementFields& fields, HObject* filter)
{
    // A filter without usable conditions matches nothing here, so an empty form cannot draw every
    // new element into its folder.
    const int32_t count = filter->GetProperty("ConditionCount")->GetInt();
    if (filter->GetProperty("Message")->GetInt() == 0 || count <= 0 || IsBlankFilterCondition(filter, count))
        return false;
    return MatchFilterConditionList(filter, [&](const char* type, const char* text, HFilterOperator op) {
        if (IsField(type, "Subject"))
            return MatchFilterText(fields.subject.c_str(), text, op);
        if (IsField(type, "From"))
            return MatchFilterText(fields.creator.c_str(), text, op);
        if (IsField(type, "To"))
            return MatchReceivers(fields, text, op);
        // An unknown condition type counts as a condition that did not match, whatever its
        // operator.
        return false;
    });
}

// Tests the older filter form, with fixed Subject, From and To fields instead of a numbered list.
// Each filled field must match and empty ones are passed over: with Subject "plan" and From "Ann",
// an element by Bob fails even if its subject fits.
bool MatchLegacy(HElementFields& fields, HObject* filter)
{
    if (filter->GetProperty("Message")->GetInt() == 0)
        return false;
    const std::string subject = PropertyText(filter, "Subject");
    const std::string from = PropertyText(filter, "From");
    const std::string to = PropertyText(filter, "To");
    if (!subject.empty()) {
        const HFilterOperator op = ParseFilterOperator(PropertyText(filter, "SubjectExpr").c_str());
        // Just these two operators are honoured for the subject; a filled subject with another
        // operator makes the whole filter fail.
        if ((op != HFilterOperator::kContains && op != HFilterOperator::kBeginsWith) ||
            !MatchFilterText(fields.subject.c_str(), subject.c_str(), op))
            return false;
    }
    // This search is case-sensitive, unlike the receiver search below: "ann" does not match the
    // creator "Ann".
    if (!from.empty() && (fields.creator.empty() || fields.creator.find(from) == std::string::npos))
        return false;
    if (!to.empty()) {
        const std::vector<std::string>* names = fields.ReceiverNames();
        auto contains = [&](const std::string& name) {
            return FindTextNoCase(name.c_str(), to.c_str(), -1, -1) >= 0;
        };
        if (!names || std::none_of(names->begin(), names->end(), contains))
            return false;
    }
    // Reached when no filled field has failed. A filter with all three fields empty must still not
    // match, hence the final test.
    return !subject.empty() || !from.empty() || !to.empty();
}

HElementFields ReadFields(const char* subject, const char* creator, uint32_t dbid, uint32_t eid)
{
    HElementFields fields;
    fields.subject = subject ? subject : "";
    fields.creator = creator ? creator : "";
    fields.dbid = dbid;
    fields.eid = eid;
    return fields;
}

HFolder* GetFilterFolder(HObject* filter)
{
    HTarget* target = InterfaceOf<HTarget>(filter);
    return target ? dynamic_cast<HFolder*>(target->GetRelation("Folder", RELATION_LIST_LINK, nullptr)) : nullptr;
}

// Everything a filter form may be refused for, checked before any change.
void CheckFilterRequest(HObject* request, uint32_t folderID, int32_t oldCount)
{
    CheckUTF8Input(PropertyText(request, "Name").c_str());
    const int32_t count = request->GetProperty("ConditionCount")->GetInt();
    if (!IsBlankFilterCondition(request, count) && count > std::max(kConditionCap, oldCount))
        HTHROW(HQVException, kTooManyConditions);
    // GetMyFolder throws 501 for an unknown id, so this line also checks that the folder exists.
    // Id 0 skips it, as that folder is yet to be made.
    if (folderID && IsMyFolderTrash(GetMyFolder(folderID)->GetID()))
        HTHROW(HQVException, kFilterIntoTrash);
}

void CopyConditions(HTarget* filter, HObject* request, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        for (const char* prefix : {"Type", "Text", "Expr"}) {
            const std::string name = FilterConditionName(prefix, i);
            filter->SetProperty(name.c_str(), *request->GetProperty(name.c_str()));
        }
    }
    filter->SetProperty("ConditionCount", count);
}

// The subscribe key of a folder: "inbox", "sent", "unsent", a user folder's
// id; empty for the Trash, Root and anything else.
HValue FolderKey(HFolder* folder)
{
    HValue key;
    if (!folder)
        return key;
    for (const char* name : {"Inbox", "Sent", "Unsent"}) {
        // The lookup does not create a special folder, so asking for a key leaves the cabinet
        // unchanged.
        if (FindSpecialMyFolder(name) == folder) {
            std::string lower(name);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            return key.SetString(lower.c_str()), key;
        }
    }
    // Trash and Root were not matched above and are special, so their key stays empty, which
    // callers read as "cannot be subscribed".
    if (!IsSpecialMyFolder(folder))
        key.SetInt(static_cast<int32_t>(folder->GetID()));
    return key;
}

bool IsFolderSubscribed(HFolder* folder)
{
    const HValue key = FolderKey(folder);
    return !key.IsEmpty() && GetSubscribeSet()->Contains(key);
}

HTarget* FindSubscribableElement(uint32_t elementID)
{
    // An unknown id throws 501 here, whereas an element that is no message yields null and the
    // callers then do nothing.
    HTarget* element = GetMyFolderElement(elementID);
    if (IsMessageElement(element) && GetMyFolderServices().IsOutReceiver(element))
        HTHROW(HQVException, kLeftMessage);
    return IsMessageElement(element) ? element : nullptr;
}

}  // namespace

bool MatchFilterConditions(const char* subject, const char* creator, uint32_t dbid, uint32_t eid, HObject* filter)
{
    HElementFields fields = ReadFields(subject, creator, dbid, eid);
    return MatchConditions(fields, filter);
}

bool MatchLegacyFilter(const char* subject, const char* creator, uint32_t dbid, uint32_t eid, HObject* filter)
{
    HElementFields fields = ReadFields(subject, creator, dbid, eid);
    return MatchLegacy(fields, filter);
}

uint32_t SetMyFolderFilterFields(HTarget* filter, HObject* request, uint32_t folderID)
{
    // Must be read before RemoveAllProperties wipes it, since it raises the limit for a filter
    // that already has many conditions.
    const int32_t oldCount = filter->GetProperty("ConditionCount")->GetInt();
    CheckFilterRequest(request, folderID, oldCount);
    // Clears leftovers of the former form, such as conditions beyond the new count. It also drops
    // "SubjectExpr", so a legacy filter saved through here is matched by its conditions from then
    // on.
    filter->RemoveAllProperties();
    const std::string name = PropertyText(request, "Name");
    filter->SetProperty("Name", name.c_str());
    filter->SetProperty("OR", request->GetProperty("OR")->GetInt());
    const int32_t count = request->GetProperty("ConditionCount")->GetInt();
    if (!IsBlankFilterCondition(request, count))
        CopyConditions(filter, request, std::max(count, 0));
    // Both matchers reject a filter whose "Message" is 0, so without this line the filter would
    // never match.
    filter->SetProperty("Message", 1);
    HFolder* current = GetFilterFolder(filter);
    if (folderID && current && current->GetID() == folderID)
        return folderID;
    // With folderID 0 a new folder is made on each call, even when the filter already has one.
    HFolder* folder = GetMyFolder(folderID ? folderID : AddMyFolder(name.c_str(), "", 0));
    GetRelationObject(folder, "Filters", RELATION_LIST, "Folder", HRelationList::kClassName);
    // The old link goes first, so that the filter points to one folder.
    if (current)
        filter->RemoveRelation("Folder");
    if (!filter->AddRelation("Folder", folder, "Filters", RELATION_LIST_LINK))
        HTHROW(HServerException, kServerError);
    return folder->GetID();
}

uint32_t AddMyFolderFilter(HObject* request, uint32_t folderID)
{
    // Checked here as well as in SetMyFolderFilterFields, because by then the new filter is
    // already in the list and a refused form would leave an empty one behind.
    CheckFilterRequest(request, folderID, 0);
    HContainerList* filters = GetMyFolderFilterList();
    HTarget* filter = InterfaceOf<HTarget>(CreateObjectByClassName(HTarget::kClassName, filters));
    if (!filter || !filters->AddTail(filter))
        HTHROW(HServerException, kServerError);
    SetMyFolderFilterFields(filter, request, folderID);
    return filter->GetID();
}

int ModifyMyFolderFilter(uint32_t filterID, HObject* request, uint32_t folderID)
{
    HTarget* filter = InterfaceOf<HTarget>(GetItemByID(GetMyFolderFilterList(), filterID, IFACE_TARGET));
    SetMyFolderFilterFields(filter, request, folderID);
    return 1;
}

int DeleteMyFolderFilter(uint32_t filterID)
{
    return GetMyFolderFilterList()->RemoveByID(filterID);
}

HFolder* FindFilterFolder(HTarget* element)
{
    HElementFields fields;
    fields.subject = PropertyText(element, "Subject");
    fields.creator = PropertyText(element, "Creator");
    // Other elements keep 0 for both ids, as there is no message whose receivers could be read.
    if (IsMessageElement(element)) {
        fields.dbid = element->GetProperty("DBID")->GetDWord();
        fields.eid = element->GetProperty("EID")->GetDWord();
    }
    HContainerList* filters = GetMyFolderFilterList();
    // The filters are gathered first, so the matching below, which calls into other services, does
    // not run inside an open iteration.
    std::vector<HObject*> list;
    for (HIterator* it = filters->GetIterator(); it && it->HasNext();)
        list.push_back(it->GetNext());
    for (HObject* filter : list) {
        HFolder* folder = filter ? GetFilterFolder(filter) : nullptr;
        // A filter that leads to the Trash is passed over while the Trash is switched off, and the
        // search goes on with the next one.
        if (!folder || (IsMyFolderTrash(folder->GetID()) && !IsMyFolderTrashUsed()))
            continue;
        // A stored "SubjectExpr" marks the legacy form, even when the filter tests just From or
        // To.
        const bool legacy = !PropertyText(filter, "SubjectExpr").empty();
        if (legacy ? MatchLegacy(fields, filter) : MatchConditions(fields, filter))
            return folder;
    }
    return GetMyFolderInbox();
}

void PlaceElementByFilters(HTarget* element)
{
    HFolder* folder = FindFilterFolder(element);
    if (IsMyFolderTrash(folder->GetID()))
        AddElementToTrash(element, GetMyFolderInbox()->GetID(), true);
    else
        PutElementIntoFolder(element, folder, true);
}

void SetMyFolderSubscribe(HFolder* folder, bool add, bool withSubFolders)
{
    const HValue key = FolderKey(folder);
    // Returns before the subfolders are looked at, so calling this on Root or the Trash changes
    // nothing below them either.
    if (key.IsEmpty())
        return;
    HValues* set = GetSubscribeSet();
    if (add && !set->Contains(key))
        set->Add(key);
    else if (!add)
        set->RemoveEqual(key);
    // An integer key means a user folder. The special folders have text keys and end here, so
    // withSubFolders has no effect on them.
    if (!withSubFolders || key.GetTag() != HValue::kInteger)
        return;
    auto* subs = dynamic_cast<HContainerList*>(folder->GetRelation("Folders", RELATION_LIST, nullptr));
    std::vector<HFolder*> children;
    for (HIterator* it = subs ? subs->GetIterator() : nullptr; it && it->HasNext();) {
        if (auto* child = dynamic_cast<HFolder*>(it->GetNext()))
            children.push_back(child);
    }
    for (HFolder* child : children)
        SetMyFolderSubscribe(child, add, true);
}

// Replaces the whole set: a folder missing from both lists is no longer subscribed. Keys must be
// in lower case ("inbox", not "Inbox"), and unknown ones are dropped. Ids are added as they come,
// without the Contains test that SetMyFolderSubscribe makes.
void SetMyFolderSubscribeSet(const std::vector<std::string>& keys, const std::vector<uint32_t>& folderIDs)
{
    HValues* set = GetSubscribeSet();
    set->RemoveAll();
    HValue value;
    for (const char* special : {"inbox", "sent", "unsent"}) {
        if (std::find(keys.begin(), keys.end(), special) != keys.end())
            set->Add(value.SetString(special));
    }
    for (uint32_t id : folderIDs)
        set->Add(value.SetInt(static_cast<int32_t>(id)));
}

int IsMyFolderSubscribed(uint32_t folderID)
{
    return IsFolderSubscribed(FindMyFolder(folderID)) ? 1 : 0;
}

int IsMyFolderElementSubscribed(uint32_t elementID, bool strict)
{
    HTarget* element = FindMyFolderElement(elementID);
    if (!element || !IsFolderSubscribed(GetElementFolder(element)))
        return 0;
    // The folder is subscribed at this point, so an element without the mark counts.
    if (element->GetProperty("Unsubscribe")->GetInt() == 0)
        return 1;
    if (strict || !IsMessageElement(element))
        return 0;
    // A message can have several elements. Rows under the same creation time are searched for
    // another one of the same message that is unmarked and lies in a subscribed folder; with
    // strict set, just the element itself decides. An element of that message with a different
    // creation time is not found.
    HCollection* rows = InterfaceOf<HCollection>(
        GetMyFolderElementMap()->Lookup(MyFolderStamp(GetElementCTime(element))));
    for (HIterator* it = rows ? rows->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* other = it->GetNext();
        if (other && other->GetID() != elementID &&
            PropertyText(other, "DatabaseType") == PropertyText(element, "DatabaseType") &&
            other->GetProperty("DBID")->GetDWord() == element->GetProperty("DBID")->GetDWord() &&
            other->GetProperty("EID")->GetDWord() == element->GetProperty("EID")->GetDWord() &&
            other->GetProperty("Unsubscribe")->GetInt() == 0 && IsFolderSubscribed(GetElementFolder(other)))
            return 1;
    }
    return 0;
}

void MarkMyFolderElementUnsubscribed(uint32_t elementID)
{
    if (HTarget* element = FindSubscribableElement(elementID))
        element->SetProperty("Unsubscribe", GetTrueValue());
}

void UnsubscribeMyFolderElement(uint32_t elementID)
{
    // Takes the mark off, after which the element follows its folder's subscription again.
    if (HTarget* element = FindSubscribableElement(elementID))
        element->RemoveProperty("Unsubscribe");
}
