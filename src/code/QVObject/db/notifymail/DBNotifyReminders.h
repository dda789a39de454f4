// The daily reminders of a database: once a day (from 04:00 local time)
// each up-to-date reminder setting queues a reminder entry for every record
// whose date field (or creation or change time) falls on the day the
// setting points at, for the setting's targets who may read that record.
// Every due record is reminded, however many: the queue is written out in
// slices of 500 so that a large run does not hold them all. A mark file per
// database ("remind/db/<id>" in the data folder, 4 bytes: the last run's
// time) keeps a second run of the same day from repeating it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The mark file of a database, "<data folder>/remind/db/<id>", or for id 0
// the installation's own "<data folder>/remind/qv"; the folder remind/db
// is made when missing (HServerException 101 when it cannot be).
std::string RemindFolderPath(uint32_t did);
// False when the mark file cannot be opened or the reminder list went away
// during the run (the mark is then not written, so the next run repeats).
bool RunAppReminders(uint32_t did);
// The start of the reminder day that holds the moment: 04:00 local time
// of that day, or of the day before in the hours 0 to 3.
time_t ReminderDayStart(time_t now);
// Whether a reminder setting's "FID" can be reminded on: "CTime" (its
// creation-time index built when missing) and "MTime" are, a field only
// when it is a Date or DateTime field, its value index then built when it
// has none; any other text is not.
bool CheckRemindField(uint32_t did, const char* fid);
