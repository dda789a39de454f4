// Lookups that command objects make on parameter lists: every value of one
// name as ids or texts, ids sent as parameter names, and the search of an id
// in an id array.
#pragma once

#include <cstdint>

class HCGIArgs;
class HDWordArray;
class HStringList;

// "Password" or "Retype", ASCII case ignored: values kept as sent texts.
bool IsPasswordArgName(const char* name);
// Appends, in list order, every integer value of the items of that name.
void GetArgumentIDs(const char* name, const HCGIArgs& list, HDWordArray& ids);
// Appends the text form of every item of that name; with stringsOnly only
// text values count.
void GetArgumentStrings(const char* name, const HCGIArgs& list, HStringList& strings, bool stringsOnly);
// Appends the number of every item whose name is all ASCII digits and whose
// value is not empty.
void GetNumericArgIDs(const HCGIArgs& list, HDWordArray& ids);
// The index of the first equal element, or -1.
int32_t FindDWord(const HDWordArray& array, uint32_t value);
int32_t FindInt(const int32_t* array, int32_t count, int32_t value);
