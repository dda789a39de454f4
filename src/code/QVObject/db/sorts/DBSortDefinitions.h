// Sort definitions of a user database: named orders of its records by
// several parts (a field id, or a record property name such as "MTime"),
// each ascending or descending. They are the members of the inner object's
// "Sorts" list and, through the relation "CompositeIndexes", the composite
// indexes the index upkeep keeps in step with every record change. An add
// or edit reads "Name", "Count" and the parts "FID1", "Rev1", "FID2" ...
// from the request's arguments. Adding, editing and deleting need the
// database's design right (DBDesignRight.h).
#pragma once

#include <cstdint>

class HObject;
class HProperties;

// The new definition's id, its index built over every record.
uint32_t AddSort(uint32_t did, const HProperties& arguments);
// HServerException 501 for a definition not in "Sorts".
void EditSort(uint32_t did, uint32_t definitionID, const HProperties& arguments);
// Name (10204 when not UTF-8, the code 13970 when another definition has
// it), parts (HQVException 13971 for a part offered twice) and a rebuilt
// index. A part whose argument is empty ends the list.
void SetSortDefinition(uint32_t did, HObject* definition, const HProperties& arguments, bool editing);
void DeleteSort(uint32_t did, uint32_t definitionID);
// 1 when every field part names a field of the database (text parts do
// not count), and for the readable forms one the logged-in user may read;
// HServerException 501 for a definition not in "Sorts".
int AreSortFieldsPresent(uint32_t did, uint32_t definitionID);
int AreSortFieldsReadable(HObject* inner, uint32_t definitionID);
int AreSortFieldsReadableByDID(uint32_t did, uint32_t definitionID);
