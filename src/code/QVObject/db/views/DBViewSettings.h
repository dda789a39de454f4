// The view operations of the database design pages: views made, copied,
// renamed and deleted, their column lists, the all-fields list's setting,
// which fields can group a category view, and the way from a column to its
// format entry. Every operation that changes something checks the
// database's design right first, so a refused request changes nothing, and
// stamps the database's "MTime".
#pragma once

#include <cstdint>

class HDBView;
class HObject;
class HTarget;
class HValue;

// View id 0 is the database's default "VID"; HServerException 501 when
// there is none, no view list or no such view.
HDBView* RequireView(HObject* inner, uint32_t viewID);

// A new view of the name with "ViewIcon" 1, the list made when missing; its
// id. HServerException 10204 for a name that is not UTF-8, HQVException
// 13750 for a name another view has.
uint32_t AddView(uint32_t did, const char* name);
// A copy of the view under a unique name (" - 1" ...); its id, 0 for view
// id 0. HServerException 101 when the member is no view.
uint32_t CopyView(uint32_t did, uint32_t viewID);
// The database's "VID" goes with its view.
void DeleteView(uint32_t did, uint32_t viewID);
// The same checks as AddView, the view itself left out of the comparison.
void SetViewName(uint32_t did, uint32_t viewID, const char* name);
// A number is a field id of "FIDs", a text a record-information name of
// "RIs"; added once, an empty value does nothing.
void AddViewField(uint32_t did, uint32_t viewID, const HValue& column);
void RemoveViewField(uint32_t did, uint32_t viewID, const HValue& column);
void MoveViewFieldToBottom(uint32_t did, uint32_t viewID, uint32_t fid);
// "InlineEdit" of the database's "AllView", made when missing.
void SetAllView(uint32_t did, int32_t inlineEdit);

// False when no field has the id.
bool IsEnableCategoryField(uint32_t did, uint32_t fid);
bool ExistEnableCategoryField(uint32_t did);

// A number names a field's entry, a text a record-information item's, each
// made when missing; HServerException 101 for any other value.
HTarget* GetFormatOwner(HDBView* view, const HValue& column);
