// A new database from the new-database form: the catalogue entry in the
// chosen folder, its own store, the fields of the form's columns with the
// defaults of their types, the managers, the comment settings and, when the
// form asks for it, the task set-up of the task wizard. A failure after the
// entry was made takes the entry and the new store file away again, so that
// a refused form leaves nothing behind.
#pragma once

#include <cstdint>
#include <functional>

#include "QVObject/db/tasks/DBTaskSettings.h"

class HObject;
class HProperties;

// What builds the fields and records of a database made from an uploaded
// file instead of the form's columns; it gets the new database's id.
using HDBFieldsFromUpload = std::function<void(uint32_t did)>;
// What the task wizard adds from the libraries above the catalogue (graphs,
// notifications), given the task fields it found.
using HDBTaskWizardAdditions = std::function<void(uint32_t did, const HDBTaskFieldIDs& fields)>;

// Reads "ID" (0: the root folder), "Name", "Memo", "MemoHtml", the unit,
// "Cols" with "NoUse<i>", "Type<i>", "Name<i>", "Comment<i>" for i from 1,
// the manager parameters and "TaskWizard". Answers the new database's id.
// HServerException 10204 for a name that is not UTF-8, 501 for no such
// folder, 402 when the store cannot be made; HQVException 13701 when the
// folder holds the name, 13706 for no columns (without an upload), 13702
// for an unknown field type, 13717 for a field name used twice; those of
// NewDatabase (DBLifecycle.h), of SetEditAccess (DBManagerForm.h) and of
// the task wizard (DBTaskWizard.h). Needs a posted form.
uint32_t CreateDatabaseFromForm(const HProperties& parameters, const HDBFieldsFromUpload& fromUpload,
                                const HDBTaskWizardAdditions& taskAdditions);

// The fields of the form's columns on the inner object, in column order.
void CreateFormFields(HObject* inner, const HProperties& parameters);
