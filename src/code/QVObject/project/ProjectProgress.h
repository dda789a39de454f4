// A task's progress as its members record it (actual start, finish and the
// late flag) and the rows of a project's Gantt chart shown for one member
// and one kind of task.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"

class HObject;

namespace HProjectLogic {

// The current user is assigned to the task, may change the project and the
// project is not finished. Makes nothing; false for a guest.
bool CanModifyTaskState(uint32_t pid, uint32_t taskID);

// With today's date, once CanModifyTaskState passed: HServerException 10102
// for a guest, HQVException 16206 for anybody else without it.
void StartTask(uint32_t pid, uint32_t taskID);
void FinishTask(uint32_t pid, uint32_t taskID);
void SetTaskStatus(uint32_t pid, uint32_t taskID, bool late);

// The dated forms for an import that checked its own right: a none date
// does nothing; a date that is invalid or after today, or a finish before
// the start, is HServerException 10401; a missing task 501; a finish
// without a start HQVException 16203. The task's users get a mark.
void StartTaskOn(uint32_t pid, uint32_t taskID, const HDate& date);
void FinishTaskOn(uint32_t pid, uint32_t taskID, const HDate& date);

// The kinds of task a Gantt chart shows; other values show all.
enum class HGanttFilter : int32_t { kAll = 0, kLate = 1, kUnfinished = 2, kFinished = 3 };

// Sets "Enable", "Child" and "Next" on the loaded rows below the object for
// the tasks of userID (0: everybody) of that kind, and answers whether the
// object itself stays shown.
bool LimitPath(HObject* object, uint32_t userID, int32_t mode);

} // namespace HProjectLogic
