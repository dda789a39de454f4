// HDBQueryCommand: the "Query" area, the saved searches of a database
// ("DID"): whether the user has any to use, the warning when a database
// holds many, and creating, changing, copying, removing and granting them
// from the search form, which the process's form reader reads.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBQueryCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // The query a list page of database "DID" shows: argument 0 ("all",
    // "simple", "history" or an id), else the query of script argument 1,
    // else the user's default, "all" or the first usable query.
    // HQVException 13741 for a query the user may not use, 13742 when none
    // is left; HServerException 501 for a missing list, query or script.
    const HValue* CheckQueryID(HArgs& args);
    // True when the user may edit the queries or may use one; else null.
    const HValue* ExistUsableQuery(HArgs& args);
    // Argument 0: "all", 0 or a query id; true or null.
    const HValue* IsUsableQuery(HArgs& args);
    // Always 20.
    const HValue* GetWarningQueryCount(HArgs& args);
    const HValue* IsExceedQueryCount(HArgs& args);
    // The new query's id from the request's "Name" and the search form.
    const HValue* Add(HArgs& args);
    // Query "QID" from the same parameters.
    const HValue* Modify(HArgs& args);
    const HValue* Copy(HArgs& args);
    const HValue* Delete(HArgs& args);
    // The queries of "QIDs" ("all": the query-editing right) from the
    // access form.
    const HValue* SetAccess(HArgs& args);
    // A stored condition (argument 2) on a field or record time (argument
    // 1) of database argument 0 written back as the search form's request
    // parameters of condition number argument 3; argument 4 of 2 names
    // the second value of a range ("Date2_", "Time2_", ...).
    const HValue* ParseCondition(HArgs& args);
};
