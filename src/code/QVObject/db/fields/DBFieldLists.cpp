// Field lists of views and form views, type compatibility (see
// DBFieldLists.h).
#include "QVObject/db/fields/DBFieldLists.h"

#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

using Type = HDBFieldDefs::Type;

// The lists and format maps hold ids as signed integers. Searching and removing compare values, so
// they must build them in the same form.
HValue IDValue(uint32_t fid)
{
    return HValue().SetInt(static_cast<int32_t>(fid));
}

void RemoveFromList(HObject* owner, const char* name, uint32_t fid)
{
    // A view without that list has nothing to lose, so none is made here.
    if (HVector* ids = InterfaceOf<HVector>(owner->GetObject(name)))
        ids->RemoveEqual(IDValue(fid));
}

bool IsOneOf(int32_t type, std::initializer_list<int32_t> types)
{
    for (int32_t listed : types) {
        if (listed == type)
            return true;
    }
    return false;
}

// The sources a String or a Text field takes beside its own type.
constexpr std::initializer_list<int32_t> kShownAsText{
    Type::kString, Type::kNumber, Type::kURL, Type::kRadio, Type::kSelect, Type::kUser, Type::kDate,
    Type::kTime, Type::kDateTime, Type::kImage, Type::kCalc, Type::kNumbering, Type::kTimeSpan,
    Type::kTimeCalc, Type::kCurTimeCalc, Type::kCheckBoxList};

} // namespace

// The Contains test keeps an id from being listed twice, for instance when a field becomes
// required again after a time as optional.
void AddFieldToFormViews(HObject* inner, uint32_t fid, bool flag)
{
    if (!flag || !inner)
        return;
    for (HObject* formView : MembersOf(inner->GetObject("FormViews"))) {
        HVector* ids = InterfaceOf<HVector>(GetChildObject(formView, "FIDs", IFACE_VECTOR, HValues::kClassName));
        if (ids && !ids->Contains(IDValue(fid)))
            ids->Add(IDValue(fid));
    }
}

void RemoveFieldFromViews(HObject* inner, uint32_t fid)
{
    if (!inner)
        return;
    for (HObject* view : MembersOf(inner->GetObject("Views"))) {
        RemoveFromList(view, "FIDs", fid);
        // "Formats" has the field id as its key, so the entry goes by the same value as the list
        // item.
        if (HMap* formats = InterfaceOf<HMap>(view->GetObject("Formats")))
            formats->RemoveKey(IDValue(fid));
    }
}

void RemoveFieldFromFormViews(HObject* inner, uint32_t fid)
{
    if (!inner)
        return;
    for (HObject* formView : MembersOf(inner->GetObject("FormViews"))) {
        RemoveFromList(formView, "FIDs", fid);
        RemoveFromList(formView, "ApposeFIDs", fid);
    }
}

bool IsFieldTypeCompatible(int32_t ownType, int32_t sourceType)
{
    // Comes before the switch so that even a Relation field, which accepts nearly every type,
    // cannot take these three, nor a number outside the type table.
    if (IsOneOf(sourceType, {Type::kAppAddress, Type::kAppFile, Type::kCountButton}) || sourceType < 0 ||
        sourceType >= Type::kTypeCount)
        return false;
    switch (ownType) {
    case Type::kString:
        return IsOneOf(sourceType, kShownAsText);
    // kShownAsText does not contain Text itself, so Text adds it here. A String field therefore
    // takes a Number but not a Text.
    case Type::kText:
        return sourceType == Type::kText || IsOneOf(sourceType, kShownAsText);
    case Type::kNumber:
        return IsOneOf(sourceType, {Type::kString, Type::kNumber, Type::kCalc});
    case Type::kURL:
    case Type::kImage:
        return IsOneOf(sourceType, {Type::kString, Type::kURL, Type::kRadio, Type::kSelect, Type::kImage});
    case Type::kBoolean:
    case Type::kDate:
    case Type::kTime:
    case Type::kDateTime:
    case Type::kTimeSpan:
        // No conversion between these: a Date field takes dates and does not take a DateTime.
        return sourceType == ownType;
    case Type::kRelation:
        return sourceType != Type::kRelation;
    // The remaining types, such as Radio, Select, User and File, take values from no field, not
    // even from one of their own type.
    default:
        return false;
    }
}
