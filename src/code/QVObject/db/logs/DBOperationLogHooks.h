// What the operation log takes from above the database layer, bound by the
// program: the text of a field value as the notification mails show it,
// for the record-title column. Unbound, the value's plain text is used.
#pragma once

#include <string>

class HDBField;
class HObject;

struct HDBOperationLogHooks {
    std::string (*recordValueText)(HObject* inner, HObject* record, HDBField* field) = nullptr;
};

HDBOperationLogHooks& GetDBOperationLogHooks();

// The record editor's, the bulk edit's and the re-lookup's log lines go to
// the operation log's writers.
void BindOperationLogHooks();
