// Item forms, links and milestones of a project (see ProjectItems.h).
#include "QVObject/project/ProjectItems.h"

#include <string>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kBadText = 10204;
constexpr int kBadDate = 10401;
constexpr int kLinkRefused = 14005;

int32_t Now()
{
    return GetGeneralSystem()->GetRequestTime();
}

HProject* ProjectToChange(uint32_t pid, bool manage)
{
    return manage ? HProjectLogic::GetProjectToManage(pid) : HProjectLogic::GetProjectToModify(pid);
}

HCollection* ProjectList(HProject* project, const char* name)
{
    return InterfaceOf<HCollection>(GetChildObject(project, name, IFACE_COLLECTION, "List"));
}

// A new element at the end of the list, filled by fill.
template <class Fill>
uint32_t AppendElement(HProject* project, const char* listName, Fill fill)
{
    HCollection* list = ProjectList(project, listName);
    HPersist* element = CreateObjectByClassName("Object", project);
    if (!list->AddTail(element))
        HTHROW(HServerException, kNotMade);
    fill(element);
    return element->GetID();
}

void RemoveElement(HProject* project, const char* name, uint32_t id)
{
    if (auto* list = InterfaceOf<HCollection>(project->GetObject(name)); list && list->ContainsID(id))
        list->RemoveByID(id);
}

void Touched(HProject* project)
{
    HProjectLogic::SetLastModified(project, Now());
}

bool HasText(const char* text)
{
    return text && *text;
}

void CheckItem(const char* name)
{
    if (!HasText(name))
        HTHROW(HServerException, kBadText);
}

void FillItem(HObject* item, const char* name, const char* type, int32_t cols, int32_t rows)
{
    item->SetProperty("Name", name);
    item->SetProperty("Type", HValue().SetString(type ? type : ""));
    item->SetProperty("Cols", cols > 0 ? HValue().SetInt(cols) : HValue());
    const bool text = type && StrICmp(type, "Text") == 0;
    item->SetProperty("Rows", rows > 0 && text ? HValue().SetInt(rows) : HValue());
}

void CheckLink(const char* name, const char* url)
{
    if (!HasText(name))
        HTHROW(HServerException, kBadText);
    if (!IsAllowedLinkURL(url ? url : "", false))
        HTHROW(HQVException, kLinkRefused);
}

std::string TrimmedAscii(const char* text)
{
    std::string value = text ? text : "";
    auto isSpace = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
    size_t begin = 0;
    while (begin < value.size() && isSpace(value[begin]))
        ++begin;
    size_t end = value.size();
    while (end > begin && isSpace(value[end - 1]))
        --end;
    return value.substr(begin, end - begin);
}

void FillLink(HObject* link, const char* name, const char* url, bool blank)
{
    link->SetProperty("Name", name);
    link->SetProperty("URL", TrimmedAscii(url).c_str());
    link->SetProperty("Blank", blank ? HValue().SetInt(1) : HValue());
}

void CheckMilestone(const HDate& date, const char* name)
{
    if (!date.IsValid())
        HTHROW(HServerException, kBadDate);
    if (IsBlank(name))
        HTHROW(HServerException, kBadText);
}

HMap* Milestones(HProject* project, bool make)
{
    if (make)
        return InterfaceOf<HMap>(GetChildObject(project, "Milestone", IFACE_MAP, "DateMap"));
    return InterfaceOf<HMap>(project->GetObject("Milestone"));
}

HValue DateKey(const HDate& date)
{
    return HValue().SetDate(date);
}

} // namespace

namespace HProjectLogic {

uint32_t AddItem(uint32_t pid, const char* name, const char* type, int32_t cols, int32_t rows)
{
    HProject* project = ProjectToChange(pid, true);
    CheckItem(name);
    const uint32_t id =
        AppendElement(project, "Items", [&](HObject* item) { FillItem(item, name, type, cols, rows); });
    Touched(project);
    return id;
}

void ModifyItem(uint32_t pid, uint32_t itemID, const char* name, const char* type, int32_t cols, int32_t rows)
{
    HProject* project = ProjectToChange(pid, true);
    HObject* item = HProjectLogic::GetChildMember(project, "Items", itemID);
    CheckItem(name);
    FillItem(item, name, type, cols, rows);
    Touched(project);
}

void DeleteItem(uint32_t pid, uint32_t itemID)
{
    HProject* project = ProjectToChange(pid, true);
    RequireFormPost();
    RemoveElement(project, "Items", itemID);
    Touched(project);
}

uint32_t AddLink(uint32_t pid, const char* name, const char* url, bool blank)
{
    HProject* project = ProjectToChange(pid, false);
    CheckLink(name, url);
    const uint32_t id = AppendElement(project, "Links", [&](HObject* link) {
        FillLink(link, name, url, blank);
        SetCreatorInfo(link, nullptr);
        SetModifierInfo(link, nullptr);
    });
    Touched(project);
    return id;
}

void ModifyLink(uint32_t pid, uint32_t linkID, const char* name, const char* url, bool blank)
{
    HProject* project = ProjectToChange(pid, false);
    HObject* link = HProjectLogic::GetChildMember(project, "Links", linkID);
    CheckLink(name, url);
    FillLink(link, name, url, blank);
    SetModifierInfo(link, nullptr);
    Touched(project);
}

void DeleteLink(uint32_t pid, uint32_t linkID)
{
    HProject* project = ProjectToChange(pid, false);
    RequireFormPost();
    RemoveElement(project, "Links", linkID);
    Touched(project);
}

uint32_t AddMilestone(uint32_t pid, const HDate& date, const char* name, const char* memo)
{
    HProject* project = ProjectToChange(pid, false);
    CheckMilestone(date, name);
    HMap* milestones = Milestones(project, true);
    HPersist* milestone = CreateObjectByClassName("Object", project);
    if (!milestones->Add(DateKey(date), milestone))
        HTHROW(HServerException, kNotMade);
    milestone->SetProperty("Date", date);
    milestone->SetProperty("Name", name);
    milestone->SetProperty("Memo", HValue().SetString(memo ? memo : ""));
    SetCreatorInfo(milestone, nullptr);
    SetModifierInfo(milestone, nullptr);
    Touched(project);
    return milestone->GetID();
}

void ModifyMilestone(uint32_t pid, uint32_t milestoneID, const HDate& oldDate, const HDate& newDate,
                     const char* name, const char* memo)
{
    HProject* project = ProjectToChange(pid, false);
    CheckMilestone(newDate, name);
    HMap* milestones = Milestones(project, false);
    HObject* milestone = milestones ? milestones->GetEntryObject(DateKey(oldDate), milestoneID) : nullptr;
    if (!milestone)
        HTHROW(HServerException, kNotFound);
    if (oldDate.Compare(newDate) != 0) {
        if (!milestones->ChangeKey(DateKey(oldDate), milestoneID, DateKey(newDate)))
            HTHROW(HServerException, kNotMade);
        milestone->SetProperty("Date", newDate);
    }
    milestone->SetProperty("Name", name);
    milestone->SetProperty("Memo", HValue().SetString(memo ? memo : ""));
    SetModifierInfo(milestone, nullptr);
    Touched(project);
}

void DeleteMilestone(uint32_t pid, uint32_t milestoneID, const HDate& date)
{
    HProject* project = ProjectToChange(pid, false);
    RequireFormPost();
    if (HMap* milestones = Milestones(project, false))
        milestones->Remove(DateKey(date), milestoneID);
    Touched(project);
}

void SetTaskItemValues(HObject* project, HObject* task, const HProperties& parameters)
{
    auto* record = InterfaceOf<HRecord>(task);
    auto* items = InterfaceOf<HCollection>(project->GetObject("Items"));
    for (HIterator* it = record && items ? items->GetIterator() : nullptr; it && it->HasNext();) {
        const uint32_t itemID = it->GetNext()->GetID();
        const std::string name = "Item" + std::to_string(itemID);
        const HProperty* value = parameters.Find(name.c_str());
        if (value && !value->GetValue().IsEmpty())
            record->SetValue(itemID, value->GetValue());
        else if (record->HasValue(itemID))
            record->RemoveValue(itemID);
    }
}

} // namespace HProjectLogic
