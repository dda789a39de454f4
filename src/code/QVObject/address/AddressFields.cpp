// Field settings and custom items (see AddressFields.h). Every change is
// checked first (rights, type, name, menu), so that a refused or invalid
// request leaves the settings as they were.
#include "QVObject/address/AddressFields.h"

#include <string>
#include <vector>

#include "QVObject/address/AddressFiles.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/common/TextLines.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Settings changes and card values take two separate paths here. A settings change checks the
// rights and input, then writes the definition or settings object and, for companies and persons,
// stamps "ItemsVersion" in the same call. For card values, a source function delivers the value of
// each non-file field by its id, and a full pass of checks comes before the pass that writes. A
// definition's "Type" decides the branch: "File" fields are left out of the value passes, and
// "Select" fields carry a menu.
constexpr int kBadArgument = 10201;
constexpr int kBadValue = 10204;
constexpr int kNotFound = 501;

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

bool IsType(HObject* definition, const char* type)
{
    return StrICmp(definition->GetProperty("Type")->GetString(), type) == 0;
}

bool IsSet(HObject* object, const char* name)
{
    return object && !object->GetProperty(name)->IsEmpty();
}

// Off is the null value rather than a stored false, because IsSet only tests whether the property
// is empty.
const HValue& Flag(bool on)
{
    return on ? GetTrueValue() : HValue::GetNullValue();
}

// The user list is the system's, so its items are the administrator's.
void RequireSettingsRight(bool userList)
{
    if (userList)
        RequireAddressAdmin();
    else
        RequireAddressManager();
    RequireFormPost();
}

void StampItemsVersion(int type)
{
    if (type == 0 || type == 1)
        GetAddressItemOwner(type)->SetProperty("ItemsVersion",
                                               HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
}

// The checked parts of a definition change: the name and the choices.
std::vector<std::string> CheckDefinition(const char* name, bool select, const char* menu)
{
    CheckUTF8Input(OrEmpty(name));
    // Only a "Select" field needs choices; for another type the menu text is ignored and an empty
    // list is returned.
    if (!select)
        return {};
    // Empty lines are dropped before the count, so a menu of line breaks alone is refused like a
    // missing one.
    std::vector<std::string> choices = SplitNonEmptyLines(OrEmpty(menu));
    if (choices.empty())
        HTHROW(HServerException, kBadValue);
    return choices;
}

void ApplyDefinition(HObject* definition, const char* name, bool necessary, const std::vector<std::string>& choices)
{
    definition->SetProperty("Name", HValue().SetString(OrEmpty(name)));
    if (IsAddressSelectItem(definition)) {
        auto* menu = InterfaceOf<HVector>(GetChildObject(definition, "Menu", IFACE_VECTOR, "Items"));
        // The menu is replaced whole; without this a later change would append its choices to the
        // earlier ones.
        menu->RemoveAll();
        for (const std::string& choice : choices)
            menu->Add(HValue().SetString(choice.c_str(), static_cast<int>(choice.size())));
    }
    if (!IsAddressFileItem(definition))
        definition->SetProperty("Necessary", Flag(necessary));
}

// Every holder of values of the type: its value record, the owner of its
// "Files" and where those lie.
struct ValueHolder {
    HRecord* values;
    HObject* filesOwner;
};

// For types 0 and 1 the card is both value record and file owner. For type 2 the values lie in the
// user's "Items" while the files belong to the user itself; a user without such a record is
// skipped.
template <class Visit>
void ForEachHolder(int type, Visit visit)
{
    HObject* set = type == 0 ? GetAddressCompanyCards()
                 : type == 1 ? GetAddressPersonCards()
                             : GetGeneralSystem()->GetObject("Users");
    auto* holders = InterfaceOf<HCollection>(set);
    if (!holders)
        return;
    for (HIterator* it = holders->GetIterator(); it->HasNext();) {
        HObject* holder = it->GetNext();
        HObject* values = type == 2 ? holder->GetObject("Items") : holder;
        if (auto* record = dynamic_cast<HRecord*>(values))
            visit(ValueHolder{record, holder});
    }
}

// Each non-file custom field of the type, in list order; nothing is made.
template <class Visit>
void ForEachValueItem(int type, Visit visit)
{
    HCollection* items = FindAddressItems(type);
    for (HIterator* it = items ? items->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* definition = it->GetNext();
        if (definition && !IsAddressFileItem(definition))
            visit(definition);
    }
}

}  // namespace

HCollection* FindAddressItems(int type)
{
    HTarget* owner = GetAddressItemOwner(type);
    return owner ? InterfaceOf<HCollection>(owner->GetObject("Items")) : nullptr;
}

bool IsAddressFileItem(HObject* definition)
{
    return IsType(definition, "File");
}

bool IsAddressSelectItem(HObject* definition)
{
    return IsType(definition, "Select");
}

bool IsAddressFieldOn(HObject* settingsOwner, const char* name)
{
    return !IsSet(settingsOwner ? settingsOwner->GetObject(name) : nullptr, "Disable");
}

void SetAddressField(HObject* card, const char* name, const HValue& value, HObject* settingsOwner)
{
    HObject* settings = settingsOwner ? settingsOwner->GetObject(name) : nullptr;
    // Tested before "Necessary", so a field both switched off and required is passed over, not
    // refused, and the card keeps its old value.
    if (IsSet(settings, "Disable"))
        return;
    if (IsSet(settings, "Necessary") && IsBlank(value.GetString()))
        HTHROW(HServerException, kBadValue);
    card->SetProperty(name, value);
}

void SetAddressItemValue(HRecord* card, HObject* definition, const HValue& value)
{
    const uint32_t id = definition->GetID();
    if (value.IsEmpty()) {
        if (IsSet(definition, "Necessary"))
            HTHROW(HServerException, kBadValue);
        card->RemoveValue(id);
        return;
    }
    card->SetValue(id, value);
}

// The source holds a reference to the arguments, not a copy, so they must outlive it. Item 12
// reads the argument named "12".
HAddressItemSource AddressItemArguments(const HProperties& arguments)
{
    return [&arguments](uint32_t itemID) { return ArgumentValue(arguments, std::to_string(itemID).c_str()); };
}

// Keeps only the card's pointer and copies the value out at each call, so the card must outlive
// the source.
HAddressItemSource AddressItemValuesOf(HRecord* card)
{
    return [card](uint32_t itemID) { return *card->GetValue(itemID); };
}

void CheckAddressItemValues(int type, const HAddressItemSource& valueOf)
{
    ForEachValueItem(type, [&](HObject* definition) {
        if (IsSet(definition, "Necessary") && valueOf(definition->GetID()).IsEmpty())
            HTHROW(HServerException, kBadValue);
    });
}

void SetAddressItemValues(HRecord* card, int type, const HAddressItemSource& valueOf)
{
    // With required fields 5 and 9 and only 9 empty, this throws before 5 is written. The test
    // inside SetAddressItemValue alone would come after 5 had changed.
    CheckAddressItemValues(type, valueOf);
    ForEachValueItem(type, [&](HObject* definition) {
        SetAddressItemValue(card, definition, valueOf(definition->GetID()));
    });
}

uint32_t AddAddressItem(int type, const char* name, const char* typeText, bool necessary, const char* menu)
{
    RequireSettingsRight(type == 2);
    GetAddressItemOwner(type);
    const bool select = StrICmp(OrEmpty(typeText), "Select") == 0;
    const std::vector<std::string> choices = CheckDefinition(name, select, menu);
    HObject* list = GetAddressItemList(type);
    HPersist* definition = CreateObjectByClassName("Object", list);
    if (!InterfaceOf<HCollection>(list)->AddTail(definition))
        HTHROW(HServerException, 502);
    // Must precede ApplyDefinition, which reads "Type" back to decide whether to build the menu
    // and write "Necessary".
    definition->SetProperty("Type", HValue().SetString(OrEmpty(typeText)));
    ApplyDefinition(definition, name, necessary, choices);
    StampItemsVersion(type);
    return definition->GetID();
}

// The type of an existing field cannot be changed here. The stored type decides whether the menu
// is read, so a menu passed for another type has no effect.
int ModifyAddressItem(int type, uint32_t itemID, const char* name, bool necessary, const char* menu)
{
    RequireSettingsRight(type == 2);
    HCollection* items = FindAddressItems(type);
    HObject* definition = items ? items->GetByID(itemID) : nullptr;
    if (!definition)
        HTHROW(HServerException, kNotFound);
    const std::vector<std::string> choices = CheckDefinition(name, IsAddressSelectItem(definition), menu);
    ApplyDefinition(definition, name, necessary, choices);
    StampItemsVersion(type);
    return 1;
}

void RemoveAddressItem(int type, uint32_t itemID)
{
    RequireSettingsRight(type == 2);
    HCollection* items = FindAddressItems(type);
    HObject* definition = items ? items->GetByID(itemID) : nullptr;
    if (!definition)
        return;
    // The holders are visited while the definition still exists. Each holder's value under the
    // item id names its file entry; 0, or an id its "Files" lacks, removes nothing.
    if (IsAddressFileItem(definition)) {
        const HAddressFileArea area = type == 2 ? UserListFileArea() : AddressCardFileArea();
        ForEachHolder(type, [&](const ValueHolder& holder) {
            RemoveAddressFileEntry(holder.filesOwner, holder.values->GetValue(itemID)->GetDWord(), area);
        });
    }
    StampItemsVersion(type);
    items->RemoveByID(itemID);
}

int SetAddressFieldSettings(int type, const char* name, bool disable, bool necessary, int serial, int order)
{
    RequireSettingsRight(false);
    // Type 2 is refused too, which is why the managers' right is asked for above without looking
    // at the type.
    if ((type != 0 && type != 1) || IsBlank(name))
        HTHROW(HServerException, kBadArgument);
    StampItemsVersion(type);
    HObject* settings = GetChildObject(GetAddressItemOwner(type), name, IFACE_TARGET, "Object");
    settings->SetProperty("Disable", Flag(disable));
    settings->SetProperty("Necessary", Flag(necessary));
    // For a field other than "Sign", serial and order are ignored. A serial of 0 sets "Manual",
    // any other value empties it.
    if (StrICmp(name, "Sign") == 0) {
        settings->SetProperty("Manual", Flag(serial == 0));
        settings->SetProperty("Order", HValue().SetInt(order));
    }
    return 1;
}
