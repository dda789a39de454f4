// The detailed report search: the condition list of the user's search
// draft, the saved queries the report managers keep in "Report"/"Queries"
// (offered to everybody or to listed users only), and the creator query
// that lists one user's reports. The date list judges the conditions.
#pragma once

#include <cstdint>

class HObject;
class HProperties;

// The logged-in user's search object: "Search" of the request's draft
// object when the arguments carry "SSID", else of the personal report
// object (made). HServerException 10102 for a guest, 501 without a draft
// object.
HObject* GetSearchObject(const HProperties& arguments);
// SetConditions on the search object.
void SetSearchCondition(int32_t orFlag, int32_t count, const HProperties& arguments);
// "OR" and "Conditions" from "IID<i>", "Expr<i>" and "Text<i>"; "Text" is
// a date for "SetDate", a time stamp or a date for "CTime" and "MTime"
// under the operators 3-6, a number under 7-10 (HQVException 16705 for a
// value that is none). count reads only up to the last "IID<i>" present;
// above 1000 it is HServerException 10201. Nothing changes on a refusal.
void SetConditions(HObject* object, int32_t orFlag, int32_t count, const HProperties& arguments);
// The one creator query, its only condition now "UID" equal to the user.
HObject* GetCreatorQuery(uint32_t userID);

// A new saved query (creator and modifier the logged-in user) filled by
// SetQuery; its id. HQVException 16701 for anyone but a report manager
// (HServerException 10102 for a guest); nothing is made on a refusal.
uint32_t AddQuery(const char* name, int32_t orFlag, int32_t count, bool limited, const HProperties& arguments);
// The same rights; HServerException 501 for an id not in "Queries".
void ModifyQuery(uint32_t queryID, const char* name, int32_t orFlag, int32_t count, bool limited,
                 const HProperties& arguments);
// Removes the query; an unknown id does nothing. The same rights.
void DeleteQuery(uint32_t queryID);
// HServerException 10204 for a blank name; "Name", SetConditions, and with
// limited "Limited" and the "Users" of every "Member" argument (each once),
// else no "Limited" and no users.
void SetQuery(HObject* query, const char* name, int32_t orFlag, int32_t count, bool limited,
              const HProperties& arguments);

// A limited query that does not list the logged-in user.
bool IsQueryWithheld(HObject* query);
