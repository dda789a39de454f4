// The report form and the personal report settings (see ReportForm.h).
// A form item is checked whole before it is written, so that a refused
// request leaves no half-filled item behind.
#include "QVObject/report/ReportForm.h"

#include <string>
#include <vector>

#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/common/TextLines.h"
#include "QVObject/report/ReportAccess.h"
#include "QVObject/report/ReportStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Keeps the settings of the report form, and of each user's view of it, in the object trees below
// the report root and the personal report object. Changes to free items go through SetFormItem,
// which has CheckFormItem judge the whole set of arguments before its first write; AddFormItem
// runs the same check before it makes an object. Readers such as IsPartnerOff go through FixedItem
// and make nothing, while the setters make missing parts with GetChildObject. Item ids tie the
// parts together: reports and the personal view hold their values under them.
constexpr int kNotFound = 501;
constexpr int kNotAdded = 101;
constexpr int kBadValue = 10201;
constexpr int kMissingValue = 10204;
constexpr int kUnknownType = 16704;

enum class ItemType { kString, kText, kSelect, kCheck, kFile };

ItemType ParseItemType(const char* type)
{
    static const std::pair<const char*, ItemType> kTypes[] = {
        {"String", ItemType::kString}, {"Text", ItemType::kText}, {"Select", ItemType::kSelect},
        {"Check", ItemType::kCheck},   {"File", ItemType::kFile},
    };
    // The names match exactly, case included; a null type matches none of them and so ends in
    // 16704 like an unknown one.
    for (const auto& [name, value] : kTypes) {
        if (type && std::string(type) == name)
            return value;
    }
    HTHROW(HQVException, kUnknownType);
}

// An argument without text reads as "", so callers may dereference the result without a null test.
const char* ArgumentText(const HProperties& arguments, const char* name)
{
    const char* text = ArgumentValue(arguments, name).GetString();
    return text ? text : "";
}

void RequirePositive(const HProperties& arguments, const char* name)
{
    if (ArgumentValue(arguments, name).GetInt() < 1)
        HTHROW(HServerException, kBadValue);
}

// Makes nothing, so that a refused id leaves the store as it was.
HObject* FindFormItem(uint32_t itemID)
{
    HObject* form = GetReportRoot()->GetObject("Form");
    auto* items = form ? InterfaceOf<HCollection>(form->GetObject("Items")) : nullptr;
    // Id 0 is answered with null before the list is asked, as is a form or item list that was
    // never made.
    return itemID != 0 && items ? items->GetByID(itemID) : nullptr;
}

// The report's file object of the file item is dropped and its stored file
// queued for removal.
HTarget* PersonalChild(const char* name, int kind, const char* className)
{
    return InterfaceOf<HTarget>(GetChildObject(GetPersonalReport(), name, kind, className));
}

// The argument's value, or the integer 0 for an absent or empty one.
HValue ViewValue(const HProperties& arguments, const char* name)
{
    const HValue& value = ArgumentValue(arguments, name);
    const char* text = value.GetString();
    HValue stored;
    // An empty text counts as absent too, so "" is stored as the integer 0; other values are
    // copied as they are, so a text "0" stays a text.
    if (value.IsEmpty() || !text || !*text)
        stored.SetInt(0);
    else
        stored = value;
    return stored;
}

// The item's type once its arguments are found whole: 10204 without a name
// or a menu line, 16704 for an unknown type, 10201 for "Cols" or "Rows"
// below 1. The menu's lines go to menu.
ItemType CheckFormItem(const char* type, const HProperties& arguments, std::vector<std::string>& menu)
{
    // The order of the checks decides which error a request with several faults gets: the name
    // first, then the type, then the values of that type.
    if (!*ArgumentText(arguments, "Name"))
        HTHROW(HServerException, kMissingValue);
    const ItemType kind = ParseItemType(type);
    if (kind == ItemType::kText) {
        RequirePositive(arguments, "Cols");
        RequirePositive(arguments, "Rows");
    }
    if (kind == ItemType::kSelect) {
        // Empty lines do not count as choices: "Red", an empty line and "Blue" give two, and a
        // menu of nothing but empty lines is refused like a missing one.
        menu = SplitNonEmptyLines(ArgumentText(arguments, "Menu"));
        if (menu.empty())
            HTHROW(HServerException, kMissingValue);
    }
    return kind;
}

// Read with GetObject rather than GetForm, so that asking about an item does not store an empty
// form. Null means the item was never set.
HObject* FixedItem(const char* name)
{
    HObject* form = GetReportRoot()->GetObject("Form");
    return form ? form->GetObject(name) : nullptr;
}

bool IsFixedItemSet(const char* name, const char* flag)
{
    HObject* item = FixedItem(name);
    // The flag counts as soon as it is non-empty, whatever its value; a stored 0 would still read
    // as set. SetFixedItem therefore removes a flag to clear it.
    return item && !item->GetProperty(flag)->IsEmpty();
}

}  // namespace

bool IsPartnerOff()
{
    return IsFixedItemSet("Partner", "Disable");
}

bool IsPartnerRequired()
{
    return IsFixedItemSet("Partner", "Necessary");
}

bool IsTimeOff()
{
    return IsFixedItemSet("Time", "Disable");
}

bool IsTimeRequired()
{
    return IsFixedItemSet("Time", "Necessary");
}

bool IsFormItemOn(HObject* item)
{
    // Free items store "Disable" as a number, 0 or 1, so here the value counts and not whether the
    // property exists, unlike with the fixed items.
    return item->GetProperty("Disable")->GetInt() == 0;
}

bool IsFileFormItem(HObject* item)
{
    const char* type = item->GetProperty("Type")->GetString();
    return type && std::string(type) == "File";
}

HTarget* GetForm()
{
    return InterfaceOf<HTarget>(GetChildObject(GetReportRoot(), "Form", IFACE_TARGET, "Object"));
}

HObject* GetFormItems()
{
    return GetChildObject(GetForm(), "Items", IFACE_COLLECTION, "List");
}

void SetFixedItem(const char* name, bool disable, bool necessary)
{
    RequireReportManagerPost();
    HObject* item = GetChildObject(GetForm(), name, IFACE_TARGET, "Object");
    // An item that is switched off must not stay required, so "Necessary" goes with it and the
    // argument necessary is ignored here.
    if (disable) {
        item->SetProperty("Disable", 1);
        item->RemoveProperty("Necessary");
        return;
    }
    item->RemoveProperty("Disable");
    if (necessary)
        item->SetProperty("Necessary", 1);
    else
        item->RemoveProperty("Necessary");
}

uint32_t AddFormItem(const HProperties& arguments)
{
    RequireReportManagerPost();
    const char* type = ArgumentText(arguments, "Type");
    std::vector<std::string> menu;
    // Checked first: a refused item is never made.
    CheckFormItem(type, arguments, menu);
    auto* items = InterfaceOf<HCollection>(GetFormItems());
    HPersist* item = CreateObjectByClassName("Object", GetForm());
    // The item is filled while it is still outside the list, so the list does not show a
    // half-filled one. Its id is answered only after AddTail has taken it; a refusal there gives
    // 101.
    SetFormItem(item, type, arguments);
    if (!items->AddTail(item))
        HTHROW(HServerException, kNotAdded);
    return item->GetID();
}

void ModifyFormItem(uint32_t itemID, const HProperties& arguments)
{
    RequireReportManagerPost();
    HObject* item = FindFormItem(itemID);
    if (!item)
        HTHROW(HServerException, kNotFound);
    // The type is copied because SetFormItem writes "Type" back while it still uses the text. A
    // "Type" argument in the request has no effect, and an item stored without a type fails with
    // 16704.
    const std::string type = item->GetProperty("Type")->GetString() ? item->GetProperty("Type")->GetString() : "";
    SetFormItem(item, type.c_str(), arguments);
}

void RemoveReportItemFile(HObject* report, uint32_t itemID)
{
    auto* record = InterfaceOf<HRecord>(report);
    auto* files = InterfaceOf<HCollection>(report->GetObject("Files"));
    if (!record)
        return;
    // The record value under a file item's id is the id of the file object in "Files". It is read
    // before the value is removed, as nothing else here leads to the file.
    const uint32_t fileID = record->GetValue(itemID)->GetDWord();
    record->RemoveValue(itemID);
    // The value is gone by now even when there is no file to remove: a value of 0, or an id that
    // "Files" does not hold, ends here without touching stored files.
    if (!files || fileID == 0 || !files->ContainsID(fileID))
        return;
    RemoveAttachedFile(GetGeneralSystem()->GetFileActions(), "Report", fileID, 0);
    files->RemoveByID(fileID);
}

void DeleteFormItem(uint32_t itemID)
{
    RequireReportManagerPost();
    HObject* item = FindFormItem(itemID);
    if (!item)
        return;
    // The reports are walked before the item leaves the form, since its type tells whether they
    // hold files for it. For other types the reports are not touched.
    if (IsFileFormItem(item)) {
        auto* reports = InterfaceOf<HCollection>(GetReports());
        for (HIterator* it = reports->GetIterator(); it->HasNext();)
            RemoveReportItemFile(it->GetNext(), itemID);
    }
    InterfaceOf<HCollection>(GetFormItems())->RemoveByID(itemID);
}

void SetFormItem(HObject* item, const char* type, const HProperties& arguments)
{
    // Asked here as well, since the function is public and can be called without AddFormItem or
    // ModifyFormItem.
    RequireReportManager();
    std::vector<std::string> menu;
    // The last point at which a request can be refused for its arguments; the writes start below
    // it.
    const ItemType kind = CheckFormItem(type, arguments, menu);
    item->SetProperty("Name", ArgumentValue(arguments, "Name"));
    // "Default" goes to String, Text and Check, "Necessary" to String, Text and Select. An
    // argument that does not fit the type is left unused rather than refused.
    if (kind == ItemType::kString || kind == ItemType::kText || kind == ItemType::kCheck)
        CopyArgument(item, arguments, "Default");
    if (kind == ItemType::kString || kind == ItemType::kText || kind == ItemType::kSelect)
        CopyArgument(item, arguments, "Necessary");
    if (kind == ItemType::kText) {
        CopyArgument(item, arguments, "Cols");
        CopyArgument(item, arguments, "Rows");
    }
    if (kind == ItemType::kSelect) {
        auto* choices = InterfaceOf<HVector>(GetChildObject(item, "Menu", IFACE_VECTOR, "Items"));
        // The old choices go first, otherwise a second call on the same item would append the new
        // menu to the old one.
        choices->RemoveAll();
        for (const std::string& line : menu)
            choices->Add(HValue().SetString(line.c_str()));
    }
    item->SetProperty("Type", type);
    // Stored as exactly 1 or 0, which is what IsFormItemOn tests: an argument of 5 becomes 1, and
    // 0 switches the item on.
    item->SetProperty("Disable", ArgumentValue(arguments, "Disable").GetInt() != 0 ? 1 : 0);
}

const char* GetPersonalArg(const char* name)
{
    const char* value = PersonalChild("Argument", IFACE_TARGET, "Object")->GetProperty(name)->GetString();
    return value ? value : "";
}

void SetPersonalArg(const char* name, const char* value)
{
    // The blank name is turned away before PersonalChild is called, so such a request does not
    // make the "Argument" object either.
    if (IsBlankText(name))
        return;
    PersonalChild("Argument", IFACE_TARGET, "Object")->SetProperty(name, value);
}

void ClearPersonalArgs()
{
    PersonalChild("Argument", IFACE_TARGET, "Object")->RemoveAllProperties();
}

void SetPersonalView(const HProperties& arguments)
{
    auto* view = InterfaceOf<HRecord>(PersonalChild("View", IFACE_RECORD, "Record"));
    for (const char* name : {"Company", "Partner", "SetDate", "Time", "Member"})
        view->SetProperty(name, ViewValue(arguments, name));
    auto* items = InterfaceOf<HCollection>(GetFormItems());
    for (HIterator* it = items->GetIterator(); it->HasNext();) {
        const uint32_t id = it->GetNext()->GetID();
        // The request names an item's column by its id in decimal, so the item with id 12 takes
        // argument "12"; it is stored under the number 12, apart from the named columns.
        view->SetValue(id, ViewValue(arguments, std::to_string(id).c_str()));
    }
    for (const char* name : {"Creator", "CTime", "Modifier", "MTime", "Comment"})
        view->SetProperty(name, ViewValue(arguments, name));
}
