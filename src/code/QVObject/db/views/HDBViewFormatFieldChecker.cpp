// The attribute table of the view format dialog, by column type.
#include "QVObject/db/views/HDBViewFormatFieldChecker.h"

#include <initializer_list>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"

namespace {

// Turns a column's type into 0 or 1 flags in the checker's own members, which callers read after
// Check. Check finds the type, from a record-information name or a field id, and CheckType fills
// the flags that depend on the type alone. Check itself sets chop and dateTimeFormat, so CheckType
// called directly leaves those two as they were.
constexpr int kNotFound = 501;
constexpr int kUnknownType = 13702;

using T = HDBFieldDefs;

bool IsOneOf(int32_t type, std::initializer_list<int32_t> types)
{
    for (int32_t t : types)
        if (t == type)
            return true;
    return false;
}

} // namespace

void HDBViewFormatFieldChecker::Check(uint32_t did, const HValue& key)
{
    if (const char* name = key.GetText()) {
        const int32_t kind = HDBConditionFormat::GetRecordInfoItem(name);
        const bool time = kind == 2 || kind == 4;
        // A name of any other kind counts as a string column: kind 3 gives chop 1, wrap 1 and
        // dateTimeFormat 0.
        CheckType(time ? T::kDateTime : kind == 1 ? T::kNumber : T::kString);
        chop = time || kind == 1 ? 0 : 1;
        dateTimeFormat = time ? 1 : 0;
        return;
    }
    HDBField* field = FindField(GetDatabaseInner(did, 0), key.GetDWord());
    if (!field)
        HTHROW(HServerException, kNotFound);
    const int32_t type = field->GetType();
    // Both refusals come before the first flag is written, so after an exception the flags still
    // hold the previous answers.
    if (type < 0)
        HTHROW(HQVException, kUnknownType);
    CheckType(type);
    chop = IsOneOf(type, {T::kString, T::kText, T::kRelation}) ? 1 : 0;
    dateTimeFormat = 0;
}

void HDBViewFormatFieldChecker::CheckType(int32_t type)
{
    // Most lists name the types that lack the attribute; those for thumbnail and richText name the
    // types that have it. A file column thus gets wrap, size and thumbnail 1, but color and
    // underline 0.
    wrap = IsOneOf(type, {T::kNumber, T::kBoolean, T::kDate, T::kTime, T::kDateTime, T::kImage, T::kCalc}) ? 0 : 1;
    size = bold = italic = IsOneOf(type, {T::kBoolean, T::kImage}) ? 0 : 1;
    color = underline = IsOneOf(type, {T::kURL, T::kBoolean, T::kFile, T::kImage}) ? 0 : 1;
    thumbnail = IsOneOf(type, {T::kFile, T::kImage}) ? 1 : 0;
    richText = IsOneOf(type, {T::kText, T::kRelation}) ? 1 : 0;
}
