// Cell classes (see DBCellClasses.h).
#include "QVObject/db/buttons/DBCellClasses.h"

#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/views/HDBView.h"

// Looks up field, views, view and record in a chain where a missing link makes all later ones
// null, then checks the rights and writes the class of the first matching format, or the plain
// field class, into the output.
void GetCellClassName(uint32_t did, int32_t number, uint32_t fieldID, uint32_t viewID, HBasicString<>& out)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HDBField* field = FindField(inner, fieldID);
    HDBViews* views = field ? FindViews(inner) : nullptr;
    HDBView* view = views ? views->GetView(viewID) : nullptr;
    HDBRecord* record = view ? FindRecordByNumber(inner, number) : nullptr;
    // A record that was found proves that field and view were found too, so its test must stay
    // first, before either is dereferenced.
    if (!record || !field->IsReadable() || view->IsDenied(false)
        || !HDBRecordRights(did, HDBBaseAccess::kRead).Allows(record))
        return;
    const unsigned long fid = field->GetID();
    HDBConditionFormat* matched = nullptr;
    EveryCollectionMember(view->GetFieldFormatConditions(field), [&](HObject* member) {
        auto* format = dynamic_cast<HDBConditionFormat*>(member);
        // The callback returns nothing and so cannot end the walk; testing matched first keeps the
        // earliest format and spares later ones the Match call. Field 12 with format 3 gives
        // "record-value-12-3".
        if (!matched && format && format->Match(record))
            matched = format;
    });
    if (matched)
        out.Format("record-value-%lu-%lu", fid, static_cast<unsigned long>(matched->GetID()));
    else
        out.Format("record-value-%lu", fid);
}
