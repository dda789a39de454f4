// The customize object of a database (see DBCustomize.h).
#include "QVObject/db/catalogue/DBCustomize.h"

#include <vector>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBStamps.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The parts switched on in a new customize object. "Login", "DBList", "Help", "Location" and
// "Count" are not among kCopiedParts, so CopyCustomizeSettings leaves them as they are.
constexpr const char* kShownParts[] = {"Login", "DBList", "Help",   "Memo",     "LibDetail", "Location",
                                       "Count", "Query",  "View",   "Totaling", "LinkList",  "Search",
                                       "Detail", "Print", "FieldLayout"};
constexpr const char* kDefaultMenus[] = {"csv", "replace", "delete", "lookup", "recordcopy", "feed"};
// "xml" is a known entry but not a default one, so it shows only after it has been chosen.
constexpr const char* kKnownMenus[] = {"csv", "replace", "delete", "lookup", "xml", "recordcopy", "feed"};
constexpr const char* kCopiedParts[] = {"Memo",   "LibDetail", "Query",      "View",  "Totaling",   "LinkList",
                                        "Search", "Detail",    "TotalCount", "Print", "FieldLayout"};

void SetDefaults(HObject* customize)
{
    customize->SetProperty("Header", "Icon");
    customize->SetProperty("Footer", "Icon");
    customize->SetProperty("Logo", "Default");
    for (const char* part : kShownParts)
        customize->SetProperty(part, "on");
    customize->SetProperty("bg", "Default");
    customize->SetProperty("HeaderBg", "Default");
    HVector* menus = InterfaceOf<HVector>(GetChildObject(customize, "Menus", IFACE_VECTOR, "Items"));
    for (const char* menu : kDefaultMenus)
        menus->Add(HValue().SetString(menu));
}

// An empty string counts as not given, just like a missing value. A number counts as given, even
// 0.
bool IsEmptyArgument(const HValue& value)
{
    const char* text = value.GetTag() == HValue::kString ? value.GetString() : nullptr;
    return value.IsEmpty() || (value.GetTag() == HValue::kString && (!text || !*text));
}

} // namespace

HObject* GetCustomize(HObject* inner)
{
    auto* target = InterfaceOf<HTarget>(inner);
    // An existing object is returned untouched. The defaults are written only when it is first
    // made, so they never overwrite what a designer has set.
    if (HObject* found = target ? target->GetObject("Customize") : nullptr)
        return found;
    HObject* customize = GetChildObject(inner, "Customize", IFACE_TARGET, "Object");
    SetDefaults(customize);
    return customize;
}

HObject* GetCustomizeByDID(uint32_t did)
{
    return GetCustomize(GetDatabaseInner(did, 0));
}

bool IsKnownMenu(const char* name)
{
    for (const char* menu : kKnownMenus)
        if (name && StrICmp(name, menu) == 0)
            return true;
    return false;
}

void SetCustomizeFromParameters(HObject* customize, const HProperties& parameters)
{
    // The right is checked here and not in CopyCustomizeSettings, because that method also fills a
    // user's draft.
    RequireDesignRightOf(customize);
    CopyCustomizeSettings(customize, parameters);
}

void CopyCustomizeSettings(HObject* customize, const HProperties& parameters)
{
    // Every listed part is written on each call, whether the form sent it or not, so a part left
    // out does not keep its earlier setting.
    for (const char* part : kCopiedParts)
        customize->SetProperty(part, ArgumentValue(parameters, part));
    // The form says what to show and the object stores the opposite: without "inline", "NoInline"
    // becomes "on". "NoSort" works the same way, except that it is removed, not emptied, when
    // sorting is wanted.
    customize->SetProperty("NoInline", IsEmptyArgument(ArgumentValue(parameters, "inline")) ? "on" : "");
    if (IsEmptyArgument(ArgumentValue(parameters, "Sort")))
        customize->SetProperty("NoSort", "on");
    else
        customize->RemoveProperty("NoSort");
    HVector* menus = InterfaceOf<HVector>(GetChildObject(customize, "Menus", IFACE_VECTOR, "Items"));
    menus->RemoveAll();
    // The parameters are walked one by one because "Menus" may occur several times. The list is
    // replaced, keeps the order of the form and drops repeats: csv, feed, csv gives csv, feed.
    // Names are not held against IsKnownMenu, since script ids are allowed too.
    for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        if (StrICmp(item->GetName().GetText(), "Menus") != 0 || IsEmptyArgument(item->GetValue()))
            continue;
        if (!menus->Contains(item->GetValue()))
            menus->Add(item->GetValue());
    }
}

void SetCustomizeMenus(uint32_t did, const HProperties& parameters)
{
    // Checked before GetCustomize, which would otherwise add the object to the database for a user
    // without the right.
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    SetCustomizeFromParameters(GetCustomize(inner), parameters);
    TouchMTime(inner);
}
