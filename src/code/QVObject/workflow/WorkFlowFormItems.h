// The items of a workflow form, the input fields of its requests: their
// ten types and the settings each keeps, set from the definition page's
// request parameters, copied, moved, and duplicated into new items by the
// definition copy. Every operation on a form needs its manager (or the
// administrator) and renews the form's marks; ids are of the form's
// "Items", a missing one HServerException 501.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class HObject;
class HProperties;
class HValue;

// The type numbers of the item type names.
enum WorkFlowItemType : int {
    kItemString,
    kItemText,
    kItemDate,
    kItemBoolean,
    kItemRadio,
    kItemSelect,
    kItemFile,
    kItemNumber,
    kItemCalculation,
    kItemRouteSearch,
};

// 0 "String" ... 9 "RouteSearch" (ASCII case ignored), -1 for another text.
int GetItemType(const char* typeText);
// The same; HServerException 10201 for a text naming no type.
int RequireItemType(const char* typeText);
// A number as items keep it: an integer or a real stays, a text that is a
// decimal number (optional sign, digits, one point) becomes a real;
// anything else gives the empty value.
HValue ItemNumberValue(const HValue& value);

// A new item of the type at the end of the form's "Items", set from the
// parameters; its id. Nothing is appended when the parameters are refused.
uint32_t AddItem(uint32_t formID, const char* typeText, const HProperties& args);
// The item set again from the parameters (an empty type text: 10201).
void ModifyItem(uint32_t formID, uint32_t itemID, const char* typeText, const HProperties& args);
// Writes the item's settings from the parameters: 10201 for a type text
// (given, or for null the stored "Type") naming no type, 10204 for an empty
// "Name", 10401 for a "Date" item without "Current" whose composed
// "Default" is no valid date. Checked before anything is written.
void SetItemFromRequest(HObject* item, const HProperties& args, const char* typeText);
// Copies of the items named by the "IID" parameters at the end of the
// form, each name followed by the suffix unless it holds it already; the
// first copy, or null.
HObject* CopyItems(uint32_t formID, const char* suffix, const HProperties& args);
// The items named by "IID" one place up or down; nothing moves when the
// first (up) or last (down) item is among them.
void MoveItems(bool up, uint32_t formID, const HProperties& args);
// The definition copy: the source's settings into the new target (no
// value); the type number, 10201 for a source of no type. A calculation's
// references still name the source's items; without formula a calculation
// takes only its display settings (a request item computes from the form).
int InstantiateItem(HObject* target, HObject* source, bool withFormula = true);
// The settings every type keeps: "Type", "Name", "Comment", "Necessary"
// (as an integer), "Follow", "Separator" and "Default".
void CopyCommonItemSettings(HObject* target, HObject* source);

// Pairs of (source item id, new item id) of one copy of a form.
using HItemIdMap = std::vector<std::pair<uint32_t, uint32_t>>;
// The new id paired first with the old one, or 0.
uint32_t FindMappedItemID(uint32_t oldID, const HItemIdMap& idMap);
// A calculation item's references ("SumTerms", or "Operand1" and
// "Operand2" of an operation) rewritten through the map, 0 where it has
// none; the constants stay.
void RemapCalculation(HObject* item, const HItemIdMap& idMap);
