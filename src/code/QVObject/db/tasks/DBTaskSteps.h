// The task step of a record: what is kept before an edit, what is logged
// and decided after an add or an edit (the activity, whether the new worker
// is told, the handling user's list of the last 100 records he handled in
// "TaskRoot"'s "Users"), and the "Handle" operation that moves a task on.
#pragma once

#include <cstdint>
#include <string>

class HObject;
class HProperties;
class HUploadedFile;
class HValue;

// The record's worker and status (and deadline) as texts, when the
// database has tasks; the values stay empty otherwise.
void ReadTaskValues(HObject* inner, HObject* record, HValue& worker, HValue& status, HValue* deadline = nullptr);
// Old values of the empty tag count as not given. True when the new worker
// is to be told: he changed, is a worker found by id, and the status is a
// working one. HServerException 501 for no such record.
bool UpdateTaskAfterEdit(uint32_t did, int32_t number, int handled, uint32_t commentID, const HValue& oldWorker,
                         const HValue& oldStatus);
bool UpdateTaskAfterAdd(uint32_t did, int32_t number, uint32_t commentID);
// Writes the form's comment (text, draft files "File", the upload,
// mentions "TUID") and edits the fields the record's current status lets
// the form change, through the record form's editor and its checks.
// Nothing without tasks; HServerException 501 for no such record.
void ProceedTask(uint32_t did, int32_t number, const std::string& comment, const HProperties& parameters,
                 HUploadedFile* upload = nullptr);

// Binds the task steps of the record editor and of the bulk edit.
void BindTaskHooks();
