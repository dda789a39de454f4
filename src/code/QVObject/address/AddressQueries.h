// Saved searches of the address book: named lists of conditions, kept in
// the "Queries" of a book or of the shared book, offered to every user or
// to listed users only. The book's managers (and the administrator) keep
// them; the address collection runs one when it is set as its "SearchExpr".
#pragma once

#include <cstdint>

class HObject;
class HProperties;

// A new saved search of the book (0: the shared book) from the arguments
// "IID<d>", "Expr<d>" and "Text<d>" for d below count, and "Member" for a
// limited one; its id. HServerException 10102 for a guest, HQVException
// 15103 for a user who manages neither the book nor the system.
uint32_t AddAddressQuery(uint32_t bookID, const char* name, int32_t orFlag, int32_t count, bool limited,
                         const HProperties& arguments);
// Replaces the search's name, conditions and users; the same rights, and
// HServerException 501 for an id the book's "Queries" does not hold.
void ModifyAddressQuery(uint32_t bookID, uint32_t queryID, const char* name, int32_t orFlag, int32_t count,
                        bool limited, const HProperties& arguments);
// Removes the search (deleting it); whether it was there. The same rights,
// in a form post (HQVException 14011 otherwise).
bool DeleteAddressQuery(uint32_t bookID, uint32_t queryID);

// HServerException 10204 for a blank name; then "Name", the conditions, and
// "Limited" with the "Users" from every "Member" argument (each once), or
// no "Limited" and no users.
void SetQueryFromArgs(HObject* query, const char* name, int32_t orFlag, int32_t count, bool limited,
                      const HProperties& arguments);
// "OR" and the "Conditions" list anew. A condition's "Text" is kept as
// given for an operator outside 1-10, as a text for 1 and 2 and for 3-6 on
// fields other than "CTime" and "MTime"; as a number for 7-10, and on those
// two fields for 3-6 as a time stamp (date and time) or a date. A value
// that is none of what its operator needs is HQVException 15104; the
// conditions are all checked before the query changes.
void SetQueryConditions(HObject* query, int32_t orFlag, int32_t count, const HProperties& arguments);
