// The installation's error log, "errorlog.txt" in the user folder: one
// time-stamped line per error, kept below 10 MiB by rotation into at most
// nine older copies. Processes write it one at a time; a process that finds
// it held drops its line rather than wait.
#pragma once

// Appends "[yyyy/mm/dd hh:mm:ss] text" and a CR LF. False when the user
// folder is not set, the text is empty, or the file cannot be opened or
// written.
bool WriteErrorLog(const char* text);
