// The notifications a new task database starts with: its worker is told
// when a task is assigned to him, when one of his tasks changes and when
// it gets a comment.
#pragma once

#include <cstdint>

#include "QVObject/db/tasks/DBTaskSettings.h"

// Appends the three conditions to the database's notification conditions
// and switches notifications on ("Notification"/"Exec").
void AddTaskNotifications(uint32_t did, const HDBTaskFieldIDs& fields);
