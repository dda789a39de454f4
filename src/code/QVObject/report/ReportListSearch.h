// What both report lists search beyond plain properties: words and
// conditions over a report's company, member and comment entries, company
// entries judged only through cards the acting user may read, and the
// condition list read from a query object.
#pragma once

#include <vector>

#include "QVObject/common/HSearchCondition.h"

class HObject;
class HSearch;

enum class ReportListMatch { kHit, kNoHit, kProperty };

// A free word against "Company", "Member" or "Comment": kHit when it occurs
// (ASCII case ignored) in an entry's "Name" ("Contents" for comments),
// kNoHit when the report lacks the list, else kProperty (try the report's
// property of that name; any other name too). With checkBooks, "Company"
// looks only at entries whose card exists and answers kNoHit at once for a
// card in an address book the acting user may not read.
ReportListMatch MatchReportListWord(HObject* report, const char* name, const char* word, bool checkBooks);
// The same as a search's MatchProperty: kProperty goes on to the plain
// property test of the search.
int MatchReportProperty(HSearch& search, HObject* report, const char* name, const char* word, bool checkBooks);

// The condition holds for the report (an item condition on its record
// value; "Company", "Member" and "Comment" over their entries).
bool JudgeReportCondition(const HSearchCondition& condition, HObject* report);

// The conditions of the query's "Conditions" with a non-zero "Expr" in
// order; an integer "IID" must name an item of the report form. any is
// set when the query's "OR" is non-zero.
std::vector<HSearchCondition> ReadReportConditions(HObject* query, bool& any);
