// The saved queries of a database as the search form changes them: who may
// edit them, and adding, changing, copying, removing and granting them.
// Query editing is the database's own "AllAccess" "Query" setting: missing,
// it lets every reader of the database edit; present, it must grant the
// user all four rights; the database's administrators may always.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HDBSearchConditionParameter;
class HProperties;

// Whether the logged-in user may edit the database's queries.
bool IsQueryEditAllowedByDID(uint32_t did);
// HServerException 10102 for a guest, 10103 for a user who may not.
void RequireQueryEditRight(uint32_t did);

// Each needs the query edit right. The name must be well-formed UTF-8
// (HServerException 10204) and no other query's (HQVException 13740); the
// groups come from the form. Answers the new query's id.
uint32_t AddQuery(uint32_t did, const char* name, HDBSearchConditionParameter& form);
// 501 for a missing list or query.
void ModifyQuery(uint32_t did, uint32_t queryID, const char* name, HDBSearchConditionParameter& form);
// A new query with a unique name made from the source's, and its
// conditions and settings; answers its id. 501 as above.
uint32_t CopyQuery(uint32_t did, uint32_t queryID);
// 501 for a missing list; an id the list lacks removes nothing.
void DeleteQuery(uint32_t did, uint32_t queryID);
// The access setting of each target, "all" (ASCII case ignored) for the
// query-editing setting, else a query id (501 for a missing list or
// query), replaced from the access form's parameters.
void SetQueryAccess(uint32_t did, const std::vector<std::string>& targets, const HProperties& form);

// Whether the query rights leave "All" short of level 15 while the database
// holds more than 19 queries.
bool IsQueryCountExceeded(uint32_t did);
