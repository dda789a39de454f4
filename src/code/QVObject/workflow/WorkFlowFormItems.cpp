// Form items (see WorkFlowFormItems.h). The settings per type are tables of
// names, so the request reading and the definition copy cannot disagree
// about which names a type keeps.
#include "QVObject/workflow/WorkFlowFormItems.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/common/TextLines.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/values/HDate.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptNames.h"

namespace {

// Keeps the settings of form items: it checks and writes them from a request, copies them between
// items and rewrites the item ids inside calculations. AddItem, ModifyItem, CopyItems and
// MoveItems first obtain the form through GetManagedForm and end with RenewForm, while the lower
// functions work on single items. CheckItemRequest runs before any write, so a refused request
// changes no item. The type, an index into one name table, selects which settings are handled.
constexpr int kBadArgument = 10201;
constexpr int kMissingValue = 10204;
constexpr int kBadDate = 10401;

// The position in this table is the type number that GetItemType returns. It has to match the
// kItem constants and the case numbers of the form import, so the order is fixed.
constexpr const char* kTypeNames[] = {"String", "Text",   "Date",   "Boolean",     "Radio",
                                      "Select", "File",   "Number", "Calculation", "RouteSearch"};

// Whatever is not "Operation" is handled as a sum by the callers.
bool IsOperation(HObject* item)
{
    return StrICmp(item->GetProperty("CalcType")->GetString(), "Operation") == 0;
}

// Removing instead of storing an empty value makes sure no earlier number stays behind.
void SetOrRemove(HObject* item, const char* name, const HValue& value)
{
    if (value.IsEmpty())
        item->RemoveProperty(name);
    else
        item->SetProperty(name, value);
}

// There is no test whether the request has a name; each property is written with what
// ArgumentValue gives.
void SetFromArgs(HObject* item, const HProperties& args, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        item->SetProperty(name, ArgumentValue(args, name));
}

// Returns the list with its present content; callers that replace it must empty it themselves.
HVector* ValueList(HObject* item, const char* name)
{
    return InterfaceOf<HVector>(GetChildObject(item, name, IFACE_VECTOR, "Items"));
}

void SetChoices(HObject* item, const HValue& lines)
{
    HVector* choices = ValueList(item, "Items");
    choices->RemoveAll();
    // A null text is taken as an empty one, which leaves the item without choices.
    const char* text = lines.GetString();
    for (const std::string& line : SplitNonEmptyLines(text ? text : ""))
        choices->Add(HValue().SetString(line.c_str()));
}

// Target and source must be different items, because the target's list is emptied before the
// source's is read. A source without the list gives an empty one.
void CopyList(HObject* target, HObject* source, const char* name)
{
    HVector* to = ValueList(target, name);
    to->RemoveAll();
    auto* from = InterfaceOf<HVector>(source->GetObject(name));
    for (int32_t i = 0; from && i < from->GetCount(); ++i)
        to->Add(*from->GetAt(i));
}

// Values are copied as they are, so an empty one in the source also replaces the target's.
void CopyProperties(HObject* target, HObject* source, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        target->SetProperty(name, *source->GetProperty(name));
}

// The composed "Default" date of a "Date" item without "Current", checked.
HValue DefaultDate()
{
    const HValue value = LookupValue("Default");
    const HDate* date = value.GetTag() == HValue::kDate ? value.GetDate() : nullptr;
    // The month is tested in addition to IsValid. A missing value or one of another type is
    // refused the same way, with 10401.
    if (!date || !date->IsValid() || date->month < 1 || date->month > 12)
        HTHROW(HServerException, kBadDate);
    return value;
}

// Every refusal of SetItemFromRequest, before anything is written.
int CheckItemRequest(HObject* item, const HProperties& args, const char* typeText)
{
    // item serves only to supply the stored type when the request names none; with a typeText it
    // is not read.
    const int type = RequireItemType(typeText ? typeText : item->GetProperty("Type")->GetString());
    const HValue& name = ArgumentValue(args, "Name");
    const char* nameText = name.GetString();
    if (name.IsEmpty() || !nameText || !*nameText)
        HTHROW(HServerException, kMissingValue);
    // With "Current" set, the default date is not used and so is not checked.
    if (type == kItemDate && ArgumentValue(args, "Current").GetInt() == 0)
        DefaultDate();
    return type;
}

void SetCalculation(HObject* item, const HProperties& args)
{
    SetFromArgs(item, args, {"CalcType", "Hidden", "Unit", "Decimal", "Pos", "Right"});
    // Reads the "CalcType" written just above, so the order of these two steps matters.
    if (!IsOperation(item)) {
        HVector* terms = ValueList(item, "SumTerms");
        terms->RemoveAll();
        for (uint32_t term : ArgumentIDs(args, "Term"))
            terms->Add(IdValue(term));
        return;
    }
    SetFromArgs(item, args, {"Operand1", "Operand2", "Operator"});
    // An operand that names an item takes precedence; the constant is read only where the operand
    // is empty. InstantiateItem chooses between the two in the same way.
    if (item->GetProperty("Operand1")->IsEmpty())
        SetOrRemove(item, "Number1", ItemNumberValue(ArgumentValue(args, "Number1")));
    if (item->GetProperty("Operand2")->IsEmpty())
        SetOrRemove(item, "Number2", ItemNumberValue(ArgumentValue(args, "Number2")));
}

// With create a form without "Items" gets the list; otherwise its absence is error 501.
HCollection* FormItems(HObject* form, bool create)
{
    HObject* items = create ? GetChildObject(form, "Items", IFACE_COLLECTION, "List") : form->GetObject("Items");
    auto* collection = InterfaceOf<HCollection>(items);
    if (!collection)
        HTHROW(HServerException, 501);
    return collection;
}

// The new item is empty until the caller fills it, so checks that may refuse a request belong
// before this call.
HObject* NewItem(HCollection* items, HObject* owner)
{
    HPersist* item = CreateObjectByClassName("Object", owner);
    if (!items->AddTail(item))
        HTHROW(HServerException, 502);
    return item;
}

bool IsSelected(const std::vector<uint32_t>& selected, uint32_t id)
{
    return std::find(selected.begin(), selected.end(), id) != selected.end();
}

} // namespace

// Upper and lower case are equal: "text" and "Text" both give 1. Null and unknown names give -1,
// which RequireItemType turns into error 10201.
int GetItemType(const char* typeText)
{
    if (!typeText)
        return -1;
    for (int i = 0; i < static_cast<int>(std::size(kTypeNames)); ++i)
        if (StrICmp(typeText, kTypeNames[i]) == 0)
            return i;
    return -1;
}

int RequireItemType(const char* typeText)
{
    const int type = GetItemType(typeText);
    if (type < 0)
        HTHROW(HServerException, kBadArgument);
    return type;
}

// Numbers pass unchanged; a text must consist of an optional sign, digits and at most one point.
// "-1.5" gives the real -1.5, while "1e5", "1.2.3", "." and "" give an empty value, which
// SetOrRemove turns into removal.
HValue ItemNumberValue(const HValue& value)
{
    if (value.GetTag() == HValue::kInteger || value.GetTag() == HValue::kReal)
        return value;
    const char* text = value.GetText();
    if (!text || !*text)
        return HValue();
    // Steps over one sign character, since the comparison adds 1 or 0.
    const char* p = text + (*text == '+' || *text == '-');
    bool digits = false;
    bool point = false;
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9')
            digits = true;
        else if (*p == '.' && !point)
            point = true;
        else
            return HValue();
    }
    // strtod alone would also take forms such as "1e5" or "0x1F" and ignore text after the number,
    // so it is called only once the loop has accepted all characters.
    return digits ? HValue().SetReal(std::strtod(text, nullptr)) : HValue();
}

void SetItemFromRequest(HObject* item, const HProperties& args, const char* typeText)
{
    // Must stay first: it throws for a bad type, name or date while the item is still unchanged.
    const int type = CheckItemRequest(item, args, typeText);
    if (typeText)
        item->SetProperty("Type", typeText);
    SetFromArgs(item, args, {"Name", "Comment", "Necessary", "Follow", "Separator"});
    switch (type) {
    case kItemString:
        SetFromArgs(item, args, {"Size", "Default"});
        break;
    case kItemBoolean:
        SetFromArgs(item, args, {"Default"});
        break;
    case kItemText:
        SetFromArgs(item, args, {"Cols", "Rows", "Default"});
        break;
    case kItemDate:
        SetFromArgs(item, args, {"Current"});
        // The default date comes from DefaultDate, not from args, and is written only when the
        // item does not use the current date.
        if (ArgumentValue(args, "Current").GetInt() == 0)
            item->SetProperty("Default", DefaultDate());
        break;
    case kItemRadio:
    case kItemSelect:
        // Radio and select items share the list of choices; only a select item also takes a
        // default.
        SetChoices(item, ArgumentValue(args, "Items"));
        if (type == kItemSelect)
            SetFromArgs(item, args, {"Default"});
        break;
    case kItemNumber:
        SetOrRemove(item, "Default", ItemNumberValue(ArgumentValue(args, "Default")));
        SetFromArgs(item, args, {"Unit", "Pos", "Right"});
        break;
    case kItemCalculation:
        SetCalculation(item, args);
        break;
    case kItemRouteSearch:
        SetFromArgs(item, args, {"SearchType", "Unit", "Pos"});
        break;
    // A file item has no settings beyond the common ones.
    default:
        break;
    }
}

uint32_t AddItem(uint32_t formID, const char* typeText, const HProperties& args)
{
    HTarget* form = GetManagedForm(formID);
    HCollection* items = FormItems(form, true);
    // Checked before the item is appended; a new item has no stored type.
    if (!typeText)
        HTHROW(HServerException, kBadArgument);
    // Without this check, a request refused inside SetItemFromRequest would leave an empty item in
    // the form. The form can stand in for the item because typeText is not null here.
    CheckItemRequest(form, args, typeText);
    HObject* item = NewItem(items, form);
    SetItemFromRequest(item, args, typeText);
    RenewForm(form);
    return item->GetID();
}

void ModifyItem(uint32_t formID, uint32_t itemID, const char* typeText, const HProperties& args)
{
    HTarget* form = GetManagedForm(formID);
    HObject* item = FormItems(form, false)->GetByID(itemID);
    if (!item)
        HTHROW(HServerException, 501);
    // A null typeText is allowed here and keeps the stored type.
    SetItemFromRequest(item, args, typeText);
    RenewForm(form);
}

HObject* CopyItems(uint32_t formID, const char* suffix, const HProperties& args)
{
    HTarget* form = GetManagedForm(formID);
    HCollection* items = FormItems(form, false);
    // All sources are found and their types checked before the first copy is made, so an unknown
    // id or type leaves the form without partial copies.
    std::vector<HObject*> sources;
    for (auto position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* argument = HProperties::ItemAt(position);
        // Other arguments and ids that are not integers are passed over. An id given twice is
        // copied twice.
        if (StrICmp(argument->GetName().GetText(), "IID") != 0 || argument->GetValue().GetTag() != HValue::kInteger)
            continue;
        HObject* source = items->GetByID(argument->GetValue().GetDWord());
        if (!source)
            HTHROW(HServerException, 501);
        RequireItemType(source->GetProperty("Type")->GetString());
        sources.push_back(source);
    }
    HObject* first = nullptr;
    const std::string tail = suffix ? suffix : "";
    for (HObject* source : sources) {
        HObject* copy = NewItem(items, form);
        InstantiateItem(copy, source);
        const std::string name = copy->GetProperty("Name")->GetString();
        // The suffix is added only if the name does not contain it yet: with " copy", "Total"
        // becomes "Total copy", and copying that one keeps the name. An empty suffix is found in
        // any name and changes nothing.
        if (name.find(tail) == std::string::npos)
            copy->SetProperty("Name", (name + tail).c_str());
        if (!first)
            first = copy;
    }
    RenewForm(form);
    // Null when the request selected no item.
    return first;
}

void MoveItems(bool up, uint32_t formID, const HProperties& args)
{
    HTarget* form = GetManagedForm(formID);
    HCollection* items = FormItems(form, false);
    const std::vector<uint32_t> selected = ArgumentIDs(args, "IID");
    // The ids are collected first because the moves below change the list that would otherwise be
    // iterated.
    std::vector<uint32_t> order;
    for (HIterator* each = items->GetIterator(); each->HasNext();)
        if (HObject* item = each->GetNext())
            order.push_back(item->GetID());
    // Reversed for moving down, so the front is then the item that has no room to move, and both
    // directions share the code below.
    if (!up)
        std::reverse(order.begin(), order.end());
    // If the item at the edge is selected, nothing moves, which keeps the selected items from
    // closing up on each other.
    if (!order.empty() && !IsSelected(selected, order.front())) {
        // The item nearest the edge goes first. Moving B and C up in A B C D gives B A C D, then B
        // C A D; starting with C would give A C B D and then A B C D again.
        for (uint32_t id : order)
            if (IsSelected(selected, id))
                up ? items->MoveUp(id) : items->MoveDown(id);
    }
    RenewForm(form);
}

void CopyCommonItemSettings(HObject* target, HObject* source)
{
    CopyProperties(target, source, {"Type", "Name", "Comment"});
    // Stored as an integer whatever form the source has it in.
    target->SetProperty("Necessary", HValue().SetInt(source->GetProperty("Necessary")->GetInt()));
    CopyProperties(target, source, {"Follow", "Separator", "Default"});
}

// Copies what the source's type keeps and returns that type. Ids in a calculation are copied
// unchanged, so a copy into another form needs RemapCalculation afterwards.
int InstantiateItem(HObject* target, HObject* source, bool withFormula)
{
    const int type = RequireItemType(source->GetProperty("Type")->GetString());
    CopyCommonItemSettings(target, source);
    switch (type) {
    case kItemString:
        CopyProperties(target, source, {"Size"});
        break;
    case kItemText:
        CopyProperties(target, source, {"Cols", "Rows"});
        break;
    case kItemDate:
        CopyProperties(target, source, {"Current"});
        break;
    case kItemRadio:
    case kItemSelect:
        CopyList(target, source, "Items");
        break;
    case kItemNumber:
        CopyProperties(target, source, {"Size", "Unit", "Pos", "Right"});
        break;
    case kItemRouteSearch:
        target->SetProperty("SearchType", HValue().SetInt(source->GetProperty("SearchType")->GetInt()));
        CopyProperties(target, source, {"Unit", "Pos"});
        break;
    case kItemCalculation:
        CopyProperties(target, source, {"Hidden", "Unit", "Decimal", "Pos", "Right"});
        // Without the formula the display settings are still copied, but "CalcType", operands and
        // terms are left out.
        if (!withFormula)
            break;
        CopyProperties(target, source, {"CalcType"});
        if (!IsOperation(source)) {
            CopyList(target, source, "SumTerms");
            break;
        }
        CopyProperties(target, source, {"Operator"});
        // For each side either the operand or the constant is copied: with Operand1 empty and
        // Operand2 set, the copy gets Number1 and Operand2.
        for (const auto& [operand, number] : {std::pair{"Operand1", "Number1"}, std::pair{"Operand2", "Number2"}})
            CopyProperties(target, source, {source->GetProperty(operand)->IsEmpty() ? number : operand});
        break;
    default:
        break;
    }
    return type;
}

// The first pair with the id wins if an id occurs more than once; 0 means there is no pair.
uint32_t FindMappedItemID(uint32_t oldID, const HItemIdMap& idMap)
{
    for (const auto& [from, to] : idMap)
        if (from == oldID)
            return to;
    return 0;
}

// Replaces the item ids of a calculation by their partners in idMap. It should run once per item,
// since a second run would look up the new ids as if they were old ones.
void RemapCalculation(HObject* item, const HItemIdMap& idMap)
{
    if (!IsOperation(item)) {
        HVector* terms = ValueList(item, "SumTerms");
        // The ids are taken out before the list is emptied, because the same list is filled again.
        const std::vector<uint32_t> old = GetVectorIds(terms);
        terms->RemoveAll();
        // A term without a pair becomes 0 and keeps its place: with the pair (5, 21), the terms 5
        // and 7 become 21 and 0.
        for (uint32_t id : old)
            terms->Add(IdValue(FindMappedItemID(id, idMap)));
        return;
    }
    for (const char* operand : {"Operand1", "Operand2"}) {
        const HValue* value = item->GetProperty(operand);
        // An empty operand must stay empty, because that is what marks the side as using its
        // constant.
        if (!value->IsEmpty())
            item->SetProperty(operand, IdValue(FindMappedItemID(value->GetDWord(), idMap)));
    }
}
