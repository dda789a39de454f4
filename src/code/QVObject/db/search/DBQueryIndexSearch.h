// The fast search of a one-condition query: the records come from the
// field's value index (or the user's own copy of it in the creator index)
// instead of a walk over every record. The index is chosen by the right
// asked for (1 read, 2 write, 8 delete, 15 all); with none to use the
// answer is the empty list. Every answer is the walked search's: an exact
// key lookup is taken only where the walked test cannot find more (an
// "EQ" on a String text without ASCII letters), every hit is
// tested by the walked condition, and any other item walks the chosen
// index's records with that condition.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"

class HDBField;
class HDBSearchResultCollection;
class HMap;
class HObject;

// The query's first item of "Conditions" on its field; HServerException
// 501 without "Conditions", an item or a field of the item's "FID".
HDBSearchResultCollection* SearchByIndexedQuery(HObject* inner, HObject* query, const HValue& sortKey, int order,
                                                uint32_t right);
// 501 for a field id the database does not have.
HDBSearchResultCollection* SearchFieldIndexByID(HObject* inner, uint32_t fid, const char* text,
                                                const HValue& sortKey, int order, uint32_t right);
// The records whose value of the field equals the text.
HDBSearchResultCollection* SearchFieldIndex(HObject* inner, HDBField* field, const char* text, const HValue& sortKey,
                                            int order, uint32_t right);

// The index the logged-in user may search for the right; null for none.
HMap* GetSearchIndex(HObject* inner, HDBField* field, uint32_t right);
// The text as the key the field's index keeps its values under.
HValue GetSearchKey(HObject* inner, HDBField* field, const char* text);
