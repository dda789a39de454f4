// Folders and forms (see WorkFlowDefinitions.h). Folder membership lives
// in the folder's list relation "Forms", which every form reads back as its
// "Folder"; a form is in at most one folder.
#include "QVObject/workflow/WorkFlowDefinitions.h"

#include <algorithm>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissingValue = 10204;
constexpr const char* kDefaultDetail = "ここに管理者用のメモを入力できます";

void RequireName(const char* name)
{
    if (!name || !*name)
        HTHROW(HServerException, kMissingValue);
}

int32_t Now()
{
    return GetGeneralSystem()->GetRequestTime();
}

HValue TimeStamp()
{
    return HValue().SetTimeStamp(Now());
}

// The relation is named from both sides, "Forms" on the folder and "Folder" on the form; FolderOf
// reads the other end of the same link.
HCollection* FolderForms(HObject* folder)
{
    return InterfaceOf<HCollection>(GetRelationObject(folder, "Forms", RELATION_LIST, "Folder", "Relation"));
}

// Null when the form is in no folder.
HObject* FolderOf(HObject* form)
{
    auto* target = InterfaceOf<HTarget>(form);
    return target ? target->GetRelation("Folder", RELATION_LIST_LINK, nullptr) : nullptr;
}

HVector* Managers(HObject* folder)
{
    return InterfaceOf<HVector>(GetChildObject(folder, "Managers", IFACE_VECTOR, "Items"));
}

// The list must be a collection, as its interface is used without a test. Failing to create or
// append the object ends in 502.
HTarget* NewMember(HObject* list)
{
    auto* object = InterfaceOf<HTarget>(CreateObjectByClassName("Object", list));
    if (!object || !InterfaceOf<HCollection>(list)->AddTail(object))
        HTHROW(HServerException, 502);
    return object;
}

// The listed forms that exist go into the folder (out of any other).
void PutForms(HTarget* folder, const HWorkFlowIds& formIDs)
{
    // Ids that name no form are passed over. SetFormFolder takes each form out of its old folder
    // first, which keeps a form in one folder at most.
    for (uint32_t id : formIDs)
        if (HTarget* form = FindForm(id))
            SetFormFolder(form, folder->GetID());
}

void CheckFormAndFolder(HTarget* form, uint32_t folderID)
{
    RequireFormManager(form);
    // Folder id 0 stands for no folder and reaches the rights test as null; another id is looked
    // up first.
    RequireFolderManager(folderID != 0 ? GetFolder(folderID) : nullptr);
}

// The source's items into the copy, in order, with the id map that keeps
// calculations pointing at the copies of earlier number-like items.
void CopyFormItems(HObject* source, HObject* copy)
{
    auto* items = InterfaceOf<HCollection>(source->GetObject("Items"));
    if (!items)
        return;
    HObject* copies = GetChildObject(copy, "Items", IFACE_COLLECTION, "List");
    HItemIdMap idMap;
    for (HIterator* each = items->GetIterator(); each->HasNext();) {
        HObject* item = each->GetNext();
        if (!item)
            continue;
        HTarget* target = NewMember(copies);
        const int type = InstantiateItem(target, item);
        const bool calculation = type == GetItemType("Calculation");
        // The copies have new ids, so a formula must be turned to them: if number item 4 was
        // copied as 21, an operand 4 becomes 21. The calculation enters the map only after its own
        // formula is done, so a formula is mapped to earlier items only.
        if (calculation)
            RemapCalculation(target, idMap);
        // Only the types a formula can take as a number are entered in the map.
        if (calculation || type == GetItemType("Number") || type == GetItemType("RouteSearch"))
            idMap.emplace_back(item->GetID(), target->GetID());
    }
}

// The source's route into the copy: names, rules, defaults (one member for
// an older step's own "Default") and the force flag.
void CopyFormRoute(HObject* source, HObject* copy)
{
    auto* steps = InterfaceOf<HCollection>(source->GetObject("Titles"));
    if (!steps)
        return;
    HObject* copies = GetTitles(copy, "List");
    for (HIterator* each = steps->GetIterator(); each->HasNext();) {
        HObject* step = each->GetNext();
        if (!step)
            continue;
        HTarget* target = NewMember(copies);
        target->SetProperty("Name", *step->GetProperty("Name"));
        target->SetProperty("Decision", *step->GetProperty("Decision"));
        target->SetProperty("ParallelType", HValue().SetInt(step->GetProperty("ParallelType")->GetInt()));
        HObject* members = GetChildObject(target, "Members", IFACE_COLLECTION, "List");
        auto* defaults = InterfaceOf<HCollection>(step->GetObject("Members"));
        // The step's own "Default" counts only when there are no member entries. The copy gets its
        // handlers as members in both cases, the same form UpgradeDefaultHandler gives an older
        // step.
        if (defaults && !defaults->IsEmpty()) {
            for (HIterator* member = defaults->GetIterator(); member->HasNext();)
                if (HObject* entry = member->GetNext())
                    NewMember(members)->SetProperty("Default", *entry->GetProperty("Default"));
        } else if (!step->GetProperty("Default")->IsEmpty()) {
            NewMember(members)->SetProperty("Default", *step->GetProperty("Default"));
        }
        target->SetProperty("ForceUseDefault", HValue().SetInt(step->GetProperty("ForceUseDefault")->GetInt()));
    }
}

} // namespace

uint32_t AddFolder(const char* name, const HWorkFlowIds& formIDs, const HWorkFlowIds& managerIDs)
{
    RequireWorkFlowManager();
    RequireName(name);
    // Every listed form is checked before the folder is made, so a refusal on the last one leaves
    // neither a new folder nor a moved form.
    for (uint32_t id : formIDs)
        if (HTarget* form = FindForm(id))
            RequireFormManager(form);
    HTarget* folder = NewMember(GetFolders());
    folder->SetProperty("Name", name);
    // Called for its effect: the folder gets its "Forms" relation even when no form is put in.
    FolderForms(folder);
    PutForms(folder, formIDs);
    HVector* managers = Managers(folder);
    for (uint32_t id : managerIDs)
        managers->Add(IdValue(id));
    return folder->GetID();
}

void ModifyFolder(uint32_t folderID, const char* name, const HWorkFlowIds& formIDs, const HWorkFlowIds& managerIDs)
{
    RequireWorkFlowLogin();
    HTarget* folder = GetFolder(folderID);
    RequireFolderManager(folder);
    RequireName(name);
    // The rights are tested for the whole list before the name or the membership changes, so a
    // refusal leaves the folder as it was.
    for (uint32_t id : formIDs)
        if (HTarget* form = FindForm(id))
            RequireFormManager(form);
    folder->SetProperty("Name", name);
    // Membership is rebuilt from the list: a form not listed again ends up in no folder, and the
    // others follow the order of the given ids.
    FolderForms(folder)->RemoveAll();
    PutForms(folder, formIDs);
    HVector* managers = Managers(folder);
    managers->RemoveAll();
    // An id given twice is entered once.
    for (uint32_t id : managerIDs)
        if (!VectorHoldsId(managers, id))
            managers->Add(IdValue(id));
}

void DeleteFolder(uint32_t folderID)
{
    RequireWorkFlowLogin();
    HTarget* folder = GetFolder(folderID);
    RequireFolderManager(folder);
    RequireWorkFlowFormPost();
    // The forms are released before the folder goes, so they live on without a folder and keep no
    // link to a removed one.
    FolderForms(folder)->RemoveAll();
    InterfaceOf<HCollection>(GetFolders())->RemoveByID(folderID);
}

uint32_t AddForm(const char* name, uint32_t folderID, const char* explain)
{
    RequireWorkFlowLogin();
    // The folder and the name are checked before the form is created, so a refused call adds
    // nothing to the list of forms.
    RequireFolderManager(folderID != 0 ? GetFolder(folderID) : nullptr);
    RequireName(name);
    HTarget* form = NewMember(GetForms());
    SetFormFolder(form, folderID);
    form->SetProperty("Name", name);
    form->SetProperty("Explain", explain ? explain : "");
    form->SetProperty("Detail", kDefaultDetail);
    form->SetProperty("MakeTime", TimeStamp());
    form->SetProperty("TimeStamp", TimeStamp());
    form->SetProperty("MakeUID", IdValue(LoginUserID()));
    return form->GetID();
}

uint32_t CopyForm(uint32_t sourceFormID, const char* name, uint32_t folderID, const char* explain)
{
    RequireWorkFlowLogin();
    RequireName(name);
    // Copying needs manager rights on the source as well as on the target folder, and both are
    // settled before the new form exists.
    HTarget* source = GetManagedForm(sourceFormID);
    RequireFolderManager(folderID != 0 ? GetFolder(folderID) : nullptr);
    HTarget* form = NewMember(GetForms());
    CopyFormItems(source, form);
    CopyFormRoute(source, form);
    SetFormFolder(form, folderID);
    form->SetProperty("Name", name);
    form->SetProperty("Explain", explain ? explain : "");
    for (const char* copied : {"Detail", "SubjectDefault", "SubjectComment", "SubjectNecessary"})
        form->SetProperty(copied, *source->GetProperty(copied));
    // The copy belongs to the user who made it: maker and times are set anew and not taken from
    // the source.
    form->SetProperty("MakeUID", IdValue(LoginUserID()));
    form->SetProperty("MakeTime", TimeStamp());
    form->SetProperty("TimeStamp", TimeStamp());
    return form->GetID();
}

void ModifyForm(uint32_t formID, const char* name, uint32_t folderID, const char* explain)
{
    HTarget* form = GetManagedForm(formID);
    CheckFormAndFolder(form, folderID);
    RequireName(name);
    form->SetProperty("Name", name);
    form->SetProperty("Explain", explain ? explain : "");
    RenewForm(form);
    // The folder has passed the rights check above, and a form already in it returns at once
    // without losing its place.
    SetFormFolder(form, folderID);
}

void SetFormDetail(uint32_t formID, const char* detail)
{
    HTarget* form = GetManagedForm(formID);
    form->SetProperty("Detail", detail ? detail : "");
    RenewForm(form);
}

void SetFormSubject(uint32_t formID, const char* defaultText, const char* comment, const HValue& necessary)
{
    HTarget* form = GetManagedForm(formID);
    form->SetProperty("SubjectDefault", defaultText ? defaultText : "");
    form->SetProperty("SubjectComment", comment ? comment : "");
    form->SetProperty("SubjectNecessary", necessary);
    RenewForm(form);
}

int DeleteForm(uint32_t formID)
{
    RequireWorkFlowLogin();
    RequireWorkFlowManager();
    HTarget* form = InterfaceOf<HTarget>(FindForm(formID));
    if (!form)
        HTHROW(HServerException, 501);
    RequireFormManager(form);
    RequireWorkFlowFormPost();
    auto* works = InterfaceOf<HCollection>(GetRelationObject(form, "Works", RELATION_LIST, "Form", "RelationSet"));
    // A form without requests is really removed, and the result is 1. Otherwise it is only marked
    // and the result is 0, because its requests still look it up by "FID"; WorkCreate refuses a
    // marked form with 16310.
    if (works->IsEmpty()) {
        InterfaceOf<HCollection>(GetForms())->RemoveByID(formID);
        return 1;
    }
    form->SetProperty("Deleted", HValue().SetInt(1));
    form->SetProperty("DeleteTime", TimeStamp());
    form->SetProperty("DeleteUID", IdValue(LoginUserID()));
    return 0;
}

bool MoveForm(bool up, uint32_t formID, uint32_t folderID)
{
    HTarget* form = GetManagedForm(formID);
    if (form->GetProperty("Deleted")->GetInt() != 0)
        return false;
    // The order is kept separately in the list of all forms and in each folder. Folder id 0 moves
    // the form in the overall list; another id moves it only within that folder, and the form must
    // be in it.
    auto* list = InterfaceOf<HCollection>(GetForms());
    if (folderID != 0) {
        HTarget* folder = FindFolder(folderID);
        if (!folder)
            return false;
        list = FolderForms(folder);
    }
    std::vector<bool> deleted;
    int32_t index = -1;
    for (HIterator* each = list->GetIterator(); each->HasNext();) {
        HObject* entry = each->GetNext();
        if (entry && entry->GetID() == formID)
            index = static_cast<int32_t>(deleted.size());
        deleted.push_back(entry && entry->GetProperty("Deleted")->GetInt() != 0);
    }
    const auto count = static_cast<int32_t>(deleted.size());
    // No move when the form is not in the list or already stands at the end it should move
    // towards.
    if (index < 0 || (up && index == 0) || (!up && index == count - 1))
        return false;
    // One place, and one more for each deleted form right beside it.
    const int32_t step = up ? -1 : 1;
    int32_t places = 1;
    // Deleted forms beside it are jumped together with the next live one, so the move changes the
    // order of the live forms. In A, B (deleted), C, moving C up takes two places and gives C, A,
    // B; a single place would leave C behind A.
    for (int32_t at = index + step; at >= 0 && at < count && deleted[at]; at += step)
        ++places;
    // The extra place does not exist when only deleted forms lie before the end of the list. With
    // one deleted form ahead of C the count is 2 but only 1 place is left.
    places = std::min(places, up ? index : count - 1 - index);
    for (int32_t i = 0; i < places; ++i)
        if (!(up ? list->MoveUp(formID) : list->MoveDown(formID)))
            break;
    return true;
}

void SetFormFolder(HTarget* form, uint32_t folderID)
{
    HObject* current = FolderOf(form);
    // Leaving early keeps the form's position, which removing and adding it again would lose.
    if (current && current->GetID() == folderID)
        return;
    // The new folder is looked up before the form leaves the old one, so a failed lookup leaves
    // the membership unchanged.
    HTarget* folder = folderID != 0 ? GetFolder(folderID) : nullptr;
    if (current)
        FolderForms(current)->Remove(form);
    form->RemoveRelation("Folder");
    if (folder)
        FolderForms(folder)->Add(form);
}

// User and time come from the caller, so the stamp can be set for someone other than the logged-in
// user; RenewForm is the case of the current user and request time.
void SetRenewInfo(HObject* object, uint32_t userID, int32_t time)
{
    object->SetProperty("RenewUID", IdValue(userID));
    object->SetProperty("TimeStamp", HValue().SetTimeStamp(time));
}

void RenewForm(HObject* form)
{
    SetRenewInfo(form, LoginUserID(), Now());
}

// The common entry for changing a form: login, then existence, then manager rights. Callers can
// change the returned form without repeating these tests.
HTarget* GetManagedForm(uint32_t formID)
{
    RequireWorkFlowLogin();
    HTarget* form = GetForm(formID);
    RequireFormManager(form);
    return form;
}
