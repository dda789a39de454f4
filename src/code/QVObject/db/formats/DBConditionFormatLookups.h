// The ways to a "Conditions" list of a view's or form view's format entry,
// by database, view or form view and field or record-information kind
// (1 to 5). The GetOrCreate forms make the entry and the list (with the
// database's design right); the Get forms answer an existing list or null.
// Both throw HServerException 501 when the view or form-view list, the view
// or form view, or the field is missing.
#pragma once

#include <cstdint>

class HDBConditionFormats;
class HDBField;
class HDBView;

HDBConditionFormats* GetOrCreateViewFieldFormatConditions(uint32_t did, uint32_t viewID, uint32_t fid);
HDBConditionFormats* GetOrCreateViewInfoFormatConditions(uint32_t did, uint32_t viewID, uint32_t kind);
HDBConditionFormats* GetViewFieldFormatConditions(uint32_t did, uint32_t viewID, uint32_t fid);
HDBConditionFormats* GetViewInfoFormatConditions(uint32_t did, uint32_t viewID, uint32_t kind);

HDBConditionFormats* GetOrCreateFormViewFieldFormatConditions(uint32_t did, uint32_t formViewID, uint32_t fid);
HDBConditionFormats* GetOrCreateFormViewInfoFormatConditions(uint32_t did, uint32_t formViewID, uint32_t kind);
HDBConditionFormats* GetFormViewFieldFormatConditions(uint32_t did, uint32_t formViewID, uint32_t fid);
HDBConditionFormats* GetFormViewInfoFormatConditions(uint32_t did, uint32_t formViewID, uint32_t kind);

// For a view at hand.
HDBConditionFormats* GetOrCreateFieldFormatConditions(HDBView* view, HDBField* field);
HDBConditionFormats* GetOrCreateInfoFormatConditions(HDBView* view, uint32_t kind);
