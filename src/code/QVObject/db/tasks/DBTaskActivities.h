// The activity log of a database's tasks: one object per event on a record
// (a comment written, a task handed from one worker or status to another)
// in "TaskRoot"'s "Activities" ("TreeSet" by object id), each with "CTime",
// the writer ("UID", "Creator"), "Type" ("Task" or "Comment") and, for
// "Task", "PrevUser", "PrevStatus", "CurrUser" and "CurrStatus". The record
// lists its activities in "ActivitiesSubset" (and the "Task" ones also in
// "TaskActivitiesSubset"), maps by activity id whose members answer
// "ActivityRecord"; a comment's activity is its "Activity".
#pragma once

#include <cstdint>
#include <string>

class HObject;

// Nothing without tasks; HServerException 501 for no such record. The
// comment id links the activity to that comment of the record when it has
// one. Only "Task" activities keep the workers and statuses.
void AddTaskActivity(uint32_t did, int32_t number, const char* type, uint32_t commentID, const std::string& prevUser,
                     const std::string& prevStatus, const std::string& currUser, const std::string& currStatus);
// Removes the activity from the log (and so from its record's lists);
// nothing for one the log does not hold.
void RemoveTaskActivity(HObject* inner, HObject* activity);
// The whole log; nothing without tasks.
void RemoveTaskActivities(HObject* inner);
// Every activity of the record, when it goes.
void RemoveRecordActivities(HObject* inner, HObject* record);
