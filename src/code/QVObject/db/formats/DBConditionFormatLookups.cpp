// Locating condition-format lists (see DBConditionFormatLookups.h).
#include "QVObject/db/formats/DBConditionFormatLookups.h"

#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"

namespace {

constexpr int kNotFound = 501;

HObject* Inner(uint32_t did)
{
    return GetDatabaseInner(did, 0);
}

HDBView* RequireView(HObject* inner, uint32_t viewID)
{
    HDBViews* views = FindViews(inner);
    HDBView* view = views ? views->GetView(viewID) : nullptr;
    if (!view)
        HTHROW(HServerException, kNotFound);
    return view;
}

HDBField* RequireField(HObject* inner, uint32_t fid)
{
    HDBField* field = FindField(inner, fid);
    if (!field)
        HTHROW(HServerException, kNotFound);
    return field;
}

HDBConditionFormats* ConditionsOf(HObject* entry)
{
    return FindChildOfClass<HDBConditionFormats>(entry, "Conditions");
}

} // namespace

HDBConditionFormats* GetOrCreateFieldFormatConditions(HDBView* view, HDBField* field)
{
    RequireDesignRightOf(view);
    return GetOrCreateListChild<HDBConditionFormats>(view->GetFieldFormat(field), "Conditions");
}

HDBConditionFormats* GetOrCreateInfoFormatConditions(HDBView* view, uint32_t kind)
{
    RequireDesignRightOf(view);
    return GetOrCreateListChild<HDBConditionFormats>(view->GetOrCreateInfoFormat(kind), "Conditions");
}

HDBConditionFormats* GetOrCreateViewFieldFormatConditions(uint32_t did, uint32_t viewID, uint32_t fid)
{
    HObject* inner = Inner(did);
    HDBView* view = RequireView(inner, viewID);
    return GetOrCreateFieldFormatConditions(view, RequireField(inner, fid));
}

HDBConditionFormats* GetOrCreateViewInfoFormatConditions(uint32_t did, uint32_t viewID, uint32_t kind)
{
    return GetOrCreateInfoFormatConditions(RequireView(Inner(did), viewID), kind);
}

HDBConditionFormats* GetViewFieldFormatConditions(uint32_t did, uint32_t viewID, uint32_t fid)
{
    HObject* inner = Inner(did);
    HDBView* view = RequireView(inner, viewID);
    return ConditionsOf(view->FindFieldFormat(RequireField(inner, fid)));
}

HDBConditionFormats* GetViewInfoFormatConditions(uint32_t did, uint32_t viewID, uint32_t kind)
{
    return ConditionsOf(RequireView(Inner(did), viewID)->GetInfoFormat(kind));
}

HDBConditionFormats* GetOrCreateFormViewFieldFormatConditions(uint32_t did, uint32_t formViewID, uint32_t fid)
{
    HObject* inner = Inner(did);
    HDBFormView* formView = RequireFormView(inner, formViewID);
    return formView->GetOrCreateFieldFormatConditions(RequireField(inner, fid));
}

HDBConditionFormats* GetOrCreateFormViewInfoFormatConditions(uint32_t did, uint32_t formViewID, uint32_t kind)
{
    return RequireFormView(Inner(did), formViewID)->GetOrCreateInfoFormatConditions(kind);
}

HDBConditionFormats* GetFormViewFieldFormatConditions(uint32_t did, uint32_t formViewID, uint32_t fid)
{
    HObject* inner = Inner(did);
    HDBFormView* formView = RequireFormView(inner, formViewID);
    return formView->GetFieldFormatConditions(RequireField(inner, fid));
}

HDBConditionFormats* GetFormViewInfoFormatConditions(uint32_t did, uint32_t formViewID, uint32_t kind)
{
    return RequireFormView(Inner(did), formViewID)->GetInfoFormatConditions(kind);
}
