// The type a style sheet gives a field's value cell.
#include "QVObject/db/styles/DBCSSFieldType.h"

#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/values/DBValueGetter.h"

namespace {

// Any type other than the two time calculations passes through unchanged, so callers can hand in
// whatever field they have.
int32_t ResolveTimeCalc(HDBField* field)
{
    const int32_t type = field->GetType();
    if (type == HDBFieldDefs::kTimeCalc || type == HDBFieldDefs::kCurTimeCalc)
        return GetTimeCalcResultTypeOf(field);
    return type;
}

} // namespace

int32_t GetStyledFieldType(HDBField* field)
{
    if (!field)
        return -1;
    if (field->GetType() != HDBFieldDefs::kRelation)
        return ResolveTimeCalc(field);
    // The lookup is followed one step only: if the field shown is itself a relation, its type
    // comes back as kRelation.
    HDBFieldValueGetter getter(field);
    HDBField* shown = getter.GetField();
    // A getter that answers the relation field itself counts as finding nothing, the same as null.
    return shown && shown != field ? ResolveTimeCalc(shown) : -1;
}

// A time calculation's own type is not listed, so it counts as unwrapped only once
// GetStyledFieldType has turned it into its result type; -1 gives false.
bool IsUnwrappedFieldType(int32_t type)
{
    switch (type) {
    case HDBFieldDefs::kNumber:
    case HDBFieldDefs::kDate:
    case HDBFieldDefs::kTime:
    case HDBFieldDefs::kDateTime:
    case HDBFieldDefs::kImage:
    case HDBFieldDefs::kCalc: return true;
    default: return false;
    }
}
