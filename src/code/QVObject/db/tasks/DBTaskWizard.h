// The task wizard of the new-database form: it turns the fields just made
// from the form's columns into a task database (the roles of the fields
// named by the form's "Fix<i>" columns, the workers, the statuses and their
// flow from the working statuses to the done one, and the indexes the task
// lists read, and the saved query of one's own records). The graphs and
// notifications of a new task database live with the totals and the
// notifications (DBTaskGraphs.h, DBTaskNotifications.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/db/tasks/DBTaskSettings.h"

class HProperties;

// The resource text of the key under "CustomApp"; the key itself where the
// installation's resources have none, so that nothing made is left
// without a name.
std::string CustomAppText(const char* key);

// The non-empty lines of a text split at LF, a CR before the LF dropped.
std::vector<std::string> TaskStatusLines(const std::string& text);

// Reads "Cols", "Fix<i>" ("Subject", "Status", "Worker", "Starting" or
// "Deadline") with "Name<i>", every "UID", "StatusWorking" and "StatusDone".
// The errors of SetupTasks, SetTaskStatuses and SetDefaultStatus
// (DBTaskSettings.h). Answers the task fields found.
HDBTaskFieldIDs RunTaskWizard(uint32_t did, const HProperties& parameters);
