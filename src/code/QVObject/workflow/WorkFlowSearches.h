// The searches and lists of the users' request boxes and the helpers the
// workflow pages call beside them: the search over a box of the logged-in
// user, taking requests out of his boxes, the paging of the managers' list
// of every request, the status texts and the date range check. Both box
// searches read request fields by the same rules, kept here.
#pragma once

#include <cstdint>
#include <string>

class HObject;
class HSearch;
class HSearchCondition;
class HTarget;
class HValue;

// The search over the logged-in user's box of that name (ASCII case
// ignored): a map search for "Sent" and "Recept", a list search for
// "Handle" and "Verify", both reset to their first state and listing only
// requests he may read. Null for another name or a box he does not have.
// HServerException 10102 for a guest.
HObject* GetSearch(const char* boxName);
// Takes the request out of the logged-in user's "Recept" box (fromRecept)
// or "Sent" box; nothing when it is not there. 10102 for a guest.
void WorkRemove(uint32_t requestID, bool fromRecept);
// Takes each request out of the logged-in user's "Verify" box.
void WorkFinish(const uint32_t* requestIDs, int32_t count);

// The paging of the managers' list of every sent request, counted over the
// requests with a "Status" that the logged-in user may read (a negative pos
// counts as 0). prevStart and nextStart are -1 when there is no such page.
// False when there are no requests at all (rows positive). HWorkFlowException
// 16308 for a user who is no workflow manager, 10102 for a guest.
bool GetListIndex(int32_t pos, int32_t rows, int32_t& prevStart, int32_t& nextStart);
// The logged-in user's personal "WorkFlow" object and its "ListSearch"
// (both "Object", made when missing), where the pages keep a search's
// settings.
HTarget* EnsurePersonalListSearch();
// HServerException 10402 when from is set and no date, 10403 when to is
// set and no date, 10411 when both are set and from is after to.
void CheckDateRange(const char* from, const char* to);
// Negative, 0 or positive, ASCII case ignored.
int CompareTextNoCase(const char* a, const char* b);
// The display text of the request's "Status" ("進行中", "完了", "却下",
// "決裁", "取消"); empty for any other status.
void GetStatusText(HObject* work, std::string& text);

// The request field rules of both box searches. "Date" reads the
// request's "TimeStamp", other names the property.
const HValue* ReadWorkField(HObject* work, const char* name);
// A search word against a field: "Status" when its display text equals
// the word, "Items" when the "Value" of a "String", "Text" or "Select"
// item contains it; other fields by the search's own property match.
int MatchWorkWord(HSearch& search, HObject* work, const char* name, const char* word);
// A condition on "Items" holds when it holds for the "Value" of any
// "String", "Text" or "Select" item; on another field for its value.
bool JudgeWorkCondition(HObject* work, const HSearchCondition& condition);
