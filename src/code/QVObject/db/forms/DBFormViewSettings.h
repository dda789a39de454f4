// The form-view operations of the database design pages: form views made,
// copied, renamed and deleted, the fields, dividers and record-information
// items they show, which fields share a row, and the row arithmetic of a
// layout. Every operation that changes something checks the database's
// design right first and everything else it refuses on before it writes,
// so a refused request changes nothing; it stamps the database's "MTime".
#pragma once

#include <cstdint>
#include <vector>

class HDBFormView;
class HObject;
class HValue;

// HServerException 501 when the database has no form-view list or no form
// view of the id.
HDBFormView* RequireFormView(HObject* inner, uint32_t formViewID);

// A new form view showing the five record-information items and every
// required field, in field order; its id. HServerException 10204 for a name
// that is not UTF-8, 13850 (a bare code) for a name another form view has.
uint32_t CreateFormView(uint32_t did, const char* name);
// A copy under a unique name (" - 1" ...); its id, 0 for id 0.
uint32_t CopyFormView(uint32_t did, uint32_t formViewID);
// The database's "FVID" goes with its form view.
void DeleteFormView(uint32_t did, uint32_t formViewID);
// Id 0 does nothing; an unchanged name is left alone. 10204, 13850 as above.
void SetFormViewName(uint32_t did, uint32_t formViewID, const char* name);
// Id 0 does nothing. Each new non-zero id is appended; under a row layout
// its name cell is set not to wrap, and an id of no field is then
// HServerException 501.
void AddFormViewField(uint32_t did, uint32_t formViewID, const std::vector<uint32_t>& fids);
// HQVException 13851 for a required field; ids of no field are ignored.
void RemoveFormViewField(uint32_t did, uint32_t formViewID, const std::vector<uint32_t>& fids);
void MoveFormViewFieldsToBottom(uint32_t did, uint32_t formViewID, const std::vector<uint32_t>& fids);
// The shown items anew from the page's list: a number is a field or an
// existing divider, the text "d" a new divider; dividers left out are
// deleted. HQVException 13851 when a required field would be left out.
void SetFormViewFields(uint32_t did, uint32_t formViewID, const std::vector<HValue>& items);
// Switches the record-information items of the names ("RNumber", "CTime",
// "Creator", "MTime", "Modifier"; ASCII case ignored) on or off.
void ModifyFormViewInfoFields(uint32_t did, uint32_t formViewID, const std::vector<const char*>& names);
void RemoveFormViewInfoFields(uint32_t did, uint32_t formViewID, const std::vector<const char*>& names);
// The fields that stand to the right of the item before them; an id that
// is first, follows a divider, is a divider or is not shown is dropped.
void SetFormViewApposeFields(uint32_t did, uint32_t formViewID, const std::vector<uint32_t>& ids);

// The ids a page of the form view shows, in order: id 0 is the database's
// "FVID", and without one every field; fields only when readable unless
// all, dividers of the form view's own "Dividers".
// HServerException 501 for a missing form view.
std::vector<uint32_t> GetShownFormViewItems(HObject* inner, uint32_t formViewID, bool all);
// Every field of the database in field order, only the readable ones
// unless all.
std::vector<uint32_t> GetShownFieldIDs(HObject* inner, bool all);
// Whether the field ends its row; HServerException 501 when it is not shown.
bool IsRightmostFormViewField(uint32_t did, uint32_t fid, uint32_t formViewID, bool all);
// The widest row in cells, two a shown item.
int32_t GetFormViewMaxCellSize(uint32_t did, uint32_t formViewID);
