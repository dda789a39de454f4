// The graphs a new task database starts with: tasks counted by status and
// by worker as stacked bars, and workers against statuses as a pivot table.
#pragma once

#include <cstdint>

// Appends the three graphs to the database's "Graphs"; the errors of the
// graph setters (HDBTotalings.h) for fields that cannot group.
void AddTaskGraphs(uint32_t did, uint32_t statusFID, uint32_t workerFID);
