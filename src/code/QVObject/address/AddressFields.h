// The settings of the standard card fields (switched off, required, the
// company number) and the custom fields ("items") of companies, persons and
// the user list, with the two rules by which every address operation writes
// a standard field or a custom value. Settings changes are the address
// managers' (the user list's the administrator's), in a form post, and are
// checked whole before anything changes.
#pragma once

#include <cstdint>
#include <functional>

class HCollection;
class HObject;
class HProperties;
class HRecord;
class HValue;

// The type's "Items" (see AddressStore.h), null when it has none; nothing is
// made.
HCollection* FindAddressItems(int type);
// The definition is of the type "File" or "Select" (ASCII case ignored).
bool IsAddressFileItem(HObject* definition);
bool IsAddressSelectItem(HObject* definition);
// The owner's settings object of that field does not switch it off.
bool IsAddressFieldOn(HObject* settingsOwner, const char* name);

// The field rule: nothing when the owner's settings object of the name is
// switched off; HServerException 10204 for an empty or blank value of a
// required field; else the card's property becomes the value (a blank value
// as it is, an empty one removes it).
void SetAddressField(HObject* card, const char* name, const HValue& value, HObject* settingsOwner);
// The item rule: 10204 for an empty (not a blank) value of a required
// definition; else the card's value of the definition's id, an empty value
// removing it.
void SetAddressItemValue(HRecord* card, HObject* definition, const HValue& value);
// Where the values of custom fields come from: the request or another card.
using HAddressItemSource = std::function<HValue(uint32_t itemID)>;
// The item rule for every non-file custom field of the type (0, 1) in list
// order, each value from the source. Checking alone lets a caller refuse
// (10204) before it writes anything; setting checks every value first too.
// The request's argument named by the id in decimal; the card's value.
HAddressItemSource AddressItemArguments(const HProperties& arguments);
HAddressItemSource AddressItemValuesOf(HRecord* card);
void CheckAddressItemValues(int type, const HAddressItemSource& valueOf);
void SetAddressItemValues(HRecord* card, int type, const HAddressItemSource& valueOf);

// type: 0 companies, 1 persons, 2 the user list (10201 for another). The
// name must be UTF-8 and a "Select" menu (one choice per non-empty line)
// hold a choice (10204). "ItemsVersion" of the company or person settings
// is stamped with the request time. The new definition's id.
uint32_t AddAddressItem(int type, const char* name, const char* typeText, bool necessary, const char* menu);
// The definition by id (HServerException 501); its name, "Necessary" and,
// for "Select", the choices. 1.
int ModifyAddressItem(int type, uint32_t itemID, const char* name, bool necessary, const char* menu);
// Removes the definition; for "File" also every holder's file entry and
// stored file of it (the values stay). An unknown id does nothing.
void RemoveAddressItem(int type, uint32_t itemID);
// type 0 or 1 (10201; 10201 for a blank name too): the field's "Disable"
// and "Necessary"; for "Sign" "Manual" (set when serial is 0) and "Order".
// 1.
int SetAddressFieldSettings(int type, const char* name, bool disable, bool necessary, int serial, int order);
