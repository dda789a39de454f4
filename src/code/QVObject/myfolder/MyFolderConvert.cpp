// The move of mail out of the personal folders (see MyFolderConvert.h).
// Lists are walked into id vectors first, because the steps change the
// lists they come from.
#include "QVObject/myfolder/MyFolderConvert.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/FolderTree.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObjectItem.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kBrokenLink = 101;

// Ends the whole conversion by throwing. The steps already taken are not undone here, so the
// caller has to discard them.
void Require(bool done)
{
    if (!done)
        HTHROW(HServerException, kBrokenLink);
}

// An object whose ID is still 0 does not count as stored.
bool IsStoredTarget(HObject* object)
{
    auto* persist = dynamic_cast<HPersist*>(object);
    return InterfaceOf<HTarget>(object) && persist && persist->GetID() != 0;
}

// Takes a snapshot of the list, so that callers may add, link or remove members while they go
// through the result. When there is no list to walk, the result is empty.
std::vector<HObject*> Members(HObject* collection)
{
    std::vector<HObject*> members;
    HCollection* list = InterfaceOf<HCollection>(collection);
    HIterator* it = list ? list->GetIterator() : nullptr;
    while (it && it->HasNext())
        members.push_back(it->GetNext());
    return members;
}

HContainerList* ListChild(HObject* owner, const char* name)
{
    auto* list = dynamic_cast<HContainerList*>(GetChildObject(owner, name, IFACE_COLLECTION, "List"));
    Require(list != nullptr);
    return list;
}

// Creation, the cast to T and the append must all succeed, so the result is never null and is
// already a member of the list.
template <class T>
T* NewMember(HContainerList* list, const char* className)
{
    auto* member = dynamic_cast<T*>(CreateObjectByClassName(className, list));
    Require(member && list->AddTail(member));
    return member;
}

// Follows the "NewMailFolder" link that the first loop of ConvertFolders sets. It therefore throws
// for any folder asked about before that loop has handled it.
HFolder* NewFolderOf(HObject* folder)
{
    auto* target = InterfaceOf<HTarget>(folder);
    auto* mailFolder = target ? dynamic_cast<HFolder*>(target->GetRelation("NewMailFolder", RELATION_PEER, nullptr))
                              : nullptr;
    Require(mailFolder != nullptr);
    return mailFolder;
}

// The key is the name under which an element holds its link back to the folder: "Folder" for
// "Elements", "WFolder" for "WhatsNew" and "DFolder" for "Deletes". The names must stay paired,
// since MoveElement removes the old links by them.
HTimeStampMap* MapRelation(HObject* folder, const char* name, const char* key)
{
    auto* map = dynamic_cast<HTimeStampMap*>(
        GetRelationObject(folder, name, RELATION_MAP, key, HMyFolderRelation::kClassName));
    Require(map != nullptr);
    return map;
}

bool IsKind(HObject* element, const char* kind)
{
    const char* type = element->GetProperty("ElementType")->GetString();
    return type && strcasecmp(type, kind) == 0;
}

// Tells the memos that belong to mail from the user's ordinary memos, which stay in the personal
// folders. MoveElement erases both signs tested here, so an element passes this test only before
// its move.
bool IsMailNote(HObject* element)
{
    const char* type = element->GetProperty("DataType")->GetString();
    return IsKind(element, "Memo") && type && strcasecmp(type, "Mail") == 0;
}

bool IsUnreadMail(HObject* element)
{
    return IsKind(element, "Mail") && element->GetProperty("Read")->GetInt() == 0;
}

// The count is held at 0 or above: a stored 0 changed by -1 stays 0.
void ChangeUnreadCount(HObject* folder, int delta)
{
    const int32_t count = folder->GetProperty("UnreadCount")->GetInt() + delta;
    folder->SetProperty("UnreadCount", count < 0 ? 0 : count);
}

// The filter (or spam filter) linked to the new folder of the old one's
// folder, when it had one.
void LinkToNewFolder(HTarget* oldFilter, HTarget* newFilter)
{
    // A filter without a folder is valid and simply gets no link.
    HObject* folder = oldFilter->GetRelation("Folder", RELATION_LIST_LINK, nullptr);
    if (!folder)
        return;
    HFolder* mailFolder = NewFolderOf(folder);
    // The folder's "Filters" list is asked for first, because the next step links the new filter
    // into that list.
    GetRelationObject(mailFolder, "Filters", RELATION_LIST, "Folder", "Relation");
    Require(newFilter->AddRelation("Folder", mailFolder, "Filters", RELATION_LIST_LINK));
}

void ConvertFolders(HTarget* cabinet, HTarget* mail)
{
    const std::vector<HObject*> folders = Members(cabinet->GetObject("Folders"));
    HContainerList* mailFolders = ListChild(mail, "Folders");
    // The first pass creates every new folder and its peer link before any parent is looked up.
    // The second pass needs this, since a child may stand before its parent in the list and
    // NewFolderOf would then throw.
    for (HObject* folder : folders) {
        auto* mailFolder = NewMember<HFolder>(mailFolders, HMyFolder::kClassName);
        Require(mailFolder->AddRelation("MyFolder", folder, "NewMailFolder", RELATION_PEER));
        folder->EnumProperties(mailFolder);
        // The copied count covered the old folder's content. The new folder starts without one,
        // and MoveElement adds 1 for each unread mail that arrives.
        mailFolder->RemoveProperty("UnreadCount");
    }
    for (HObject* folder : folders) {
        auto* target = InterfaceOf<HTarget>(folder);
        HFolder* mailFolder = NewFolderOf(folder);
        // A folder tied to the cabinet under a key gets the same key and relation type on the mail
        // side, so it can be found there by the same name.
        HRelationItem* mark = nullptr;
        if (target->GetRelation("Cabinet", RELATION_PEER, &mark) && mark)
            Require(mailFolder->AddRelation("MailTop", mail, mark->GetKey().GetText(), mark->GetType()));
        if (auto* parent = dynamic_cast<HFolder*>(target->GetRelation("Parent", RELATION_LIST_LINK, nullptr)))
            LinkToParent(mailFolder, NewFolderOf(parent));
    }
    auto* oldSet = dynamic_cast<HValues*>(cabinet->GetObject("Subscribe"));
    if (!oldSet)
        return;
    auto* newSet = dynamic_cast<HValues*>(GetChildObject(mail, "Subscribe", IFACE_VECTOR, HValues::kClassName));
    Require(newSet != nullptr);
    HCollection* oldFolders = InterfaceOf<HCollection>(cabinet->GetObject("Folders"));
    // Strings are taken over unchanged, while integers are ids of old folders and must be
    // translated. If folder 12 has become mail folder 40, the entry 12 is added as 40. An id whose
    // folder or new folder cannot be found is dropped without an error.
    for (int32_t i = 0; i < oldSet->GetCount(); ++i) {
        const HValue& value = *oldSet->GetAt(i);
        if (value.GetTag() == HValue::kString) {
            newSet->Add(value);
        } else if (value.GetTag() == HValue::kInteger) {
            auto* folder = InterfaceOf<HTarget>(oldFolders ? oldFolders->GetByID(value.GetDWord()) : nullptr);
            HObject* mailFolder = folder ? folder->GetRelation("NewMailFolder", RELATION_PEER, nullptr) : nullptr;
            if (mailFolder)
                newSet->Add(HValue().SetInt(static_cast<int32_t>(mailFolder->GetID())));
        }
    }
}

void ConvertFilters(HTarget* cabinet, HTarget* mail)
{
    // Neither list is made for a user without filters.
    HObject* stored = cabinet->GetObject("Filters");
    auto* filters = dynamic_cast<HContainerList*>(stored);
    // No stored list is fine, but an object of another class under this name stops the conversion.
    Require(!stored || filters);
    HContainerList* mailFilters = nullptr;
    for (HObject* object : Members(filters)) {
        auto* filter = InterfaceOf<HTarget>(object);
        // The two flags decide what becomes of a filter. With "Mail" and "Message" set, the copy
        // loses "Message" and the original loses "Mail". With "Mail" alone, the filter is copied
        // and the original removed. With "Message" alone, it stays where it is, and with neither
        // it is removed.
        if (filter->GetProperty("Mail")->GetInt() != 0) {
            if (!mailFilters)
                mailFilters = ListChild(mail, "Filters");
            auto* mailFilter = NewMember<HTarget>(mailFilters, HTarget::kClassName);
            filter->EnumProperties(mailFilter);
            mailFilter->RemoveProperty("Message");
            LinkToNewFolder(filter, mailFilter);
        }
        if (filter->GetProperty("Message")->GetInt() != 0)
            filter->RemoveProperty("Mail");
        else
            Require(filters->Remove(filter));
    }
    auto* spam = InterfaceOf<HTarget>(cabinet->GetObject("SpamFilter"));
    if (!spam)
        return;
    auto* mailSpam = InterfaceOf<HTarget>(GetChildObject(mail, "SpamFilter", IFACE_TARGET, HTarget::kClassName));
    Require(mailSpam != nullptr);
    spam->EnumProperties(mailSpam);
    mailSpam->RemoveProperty("Message");
    LinkToNewFolder(spam, mailSpam);
    // The old spam filter goes last, because its properties and its folder link are read from it
    // up to this point.
    cabinet->RemoveObject("SpamFilter");
}

void MoveElement(HTarget* element, HTimeStampMap* oldMap, HTimeStampMap* newMap, const CountMailNoteFn& countNote)
{
    // A copy of the stamp is kept because it serves as the key four times: to detach the entry, to
    // insert it, and for the folder's relations.
    const HValue created = *element->GetProperty("CTime");
    // The element itself stays: only its entry moves from map to map.
    Require(oldMap->Detach(created, element));
    Require(newMap->Insert(created, element));
    // The change to "Note" comes before countNote, so the counter sees the element in its final
    // form. It also makes the later unread test false, as that test accepts only "Mail".
    if (IsMailNote(element)) {
        element->SetProperty("ElementType", "Note");
        element->RemoveProperty("DataType");
        element->RemoveRelation("Memos");
        if (countNote)
            countNote(element);
    }
    // The old folder must be fetched before the "Folder" link is removed below, since the link is
    // the way to it.
    HObject* folder = element->GetRelation("Folder", RELATION_MAP_LINK, nullptr);
    Require(folder != nullptr);
    HFolder* mailFolder = NewFolderOf(folder);
    Require(element->RemoveRelation("Folder") && element->RemoveRelation("WFolder"));
    const bool unread = IsUnreadMail(element);
    // The unread mail is taken off the old folder's count here and added to the new one's after
    // the relations are made, so both counts follow the move.
    if (unread)
        ChangeUnreadCount(folder, -1);
    const HValue* changed = element->GetProperty("MTime");
    Require(MapRelation(mailFolder, "Elements", "Folder")->Add(created, element));
    // An element without a change time is entered under its creation time, so each moved element
    // appears in "WhatsNew".
    Require(MapRelation(mailFolder, "WhatsNew", "WFolder")->Add(changed->IsEmpty() ? created : *changed, element));
    if (unread)
        ChangeUnreadCount(mailFolder, 1);
    // Only an element with a deletion time has a "Deletes" entry to carry over; for the others the
    // move ends here.
    const HValue deleted = *element->GetProperty("DTime");
    if (deleted.IsEmpty())
        return;
    Require(element->RemoveRelation("DFolder"));
    Require(MapRelation(mailFolder, "Deletes", "DFolder")->Add(deleted, element));
}

void ConvertElements(HTarget* cabinet, HTarget* mail, const CountMailNoteFn& countNote)
{
    auto* oldMap = dynamic_cast<HTimeStampMap*>(cabinet->GetObject("Elements"));
    // The mail map is requested even if there is nothing to move. Its existence is what makes
    // ConvertMailFolders answer false on a later call, so it also serves as the mark of a finished
    // conversion.
    auto* newMap = dynamic_cast<HTimeStampMap*>(
        GetChildObject(mail, "Elements", IFACE_MAP, HMyFolderMap::kClassName));
    Require(newMap != nullptr);
    if (oldMap) {
        std::vector<HObject*> elements;
        // Iteration is switched on for this walk only. The elements are collected first, because
        // MoveElement detaches entries from the very map being walked.
        oldMap->SetProperty("CanIterate", GetTrueValue());
        for (HIterator* it = oldMap->Iterate(); it && it->HasNext();)
            elements.push_back(it->GetNext());
        oldMap->SetProperty("CanIterate", GetFalseValue());
        for (HObject* object : elements) {
            auto* element = InterfaceOf<HTarget>(object);
            if (element && (IsKind(element, "Mail") || IsKind(element, "SentMail") || IsMailNote(element)))
                MoveElement(element, oldMap, newMap, countNote);
        }
    }
    cabinet->SetProperty("FTime", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
}

// Values are copied only when they have the expected type. A setting the user never made stays
// unset on the mail side too.
void CopySettings(HTarget* cabinet, HTarget* mail)
{
    for (const char* name : {"UseTrash", "Dusts", "WN", "RV"}) {
        const HValue* value = cabinet->GetProperty(name);
        if (value->GetTag() == HValue::kInteger)
            mail->SetProperty(name, *value);
    }
    const HValue* clean = cabinet->GetProperty("CleanTrashTime");
    if (clean->GetTag() == HValue::kTimeStamp)
        mail->SetProperty("CleanTrashTime", *clean);
}

} // namespace

// The order of the steps matters: filters and elements find their new folders through the links
// that ConvertFolders makes. Those links may be removed only after all three steps are through.
bool ConvertMailFolders(const CountMailNoteFn& countNote)
{
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    auto* cabinet = personal ? InterfaceOf<HTarget>(personal->GetObject("Cabinet")) : nullptr;
    auto* mail = personal ? InterfaceOf<HTarget>(personal->GetObject("Mail")) : nullptr;
    if (!IsStoredTarget(cabinet) || !IsStoredTarget(mail) || mail->GetObject("Elements"))
        return false;
    ConvertFolders(cabinet, mail);
    ConvertFilters(cabinet, mail);
    ConvertElements(cabinet, mail, countNote);
    CopySettings(cabinet, mail);
    for (HObject* folder : Members(mail->GetObject("Folders")))
        InterfaceOf<HTarget>(folder)->RemoveRelation("MyFolder");
    return true;
}

// The new entry is appended at the tail and then raised one place at a time until it stands right
// behind the anchor.
void AddMailStartMenu(HObject* startMenus, const AddStartMenuModuleFn& addModule)
{
    HCollection* entries = InterfaceOf<HCollection>(startMenus);
    if (!entries)
        return;
    // The snapshot is taken before the entry is added, so its size equals the index the new entry
    // will get at the tail.
    const std::vector<HObject*> members = Members(startMenus);
    size_t anchor = 0;
    while (anchor < members.size() && !strcasestr(members[anchor]->GetProperty("Module")->GetString(), "MyFolderIndex"))
        ++anchor;
    if (anchor == members.size())
        return;
    const uint32_t id = addModule("メール", "MailIndex");
    // With 5 entries and the anchor at index 1, the new entry starts at index 5. The loop runs for
    // 5, 4 and 3, and the three moves bring it to index 2. If the anchor is the last entry, no
    // move is needed.
    for (size_t at = members.size(); at > anchor + 1; --at)
        entries->MoveUp(id);
}
