// The log files shared by the channels of one process: five slots, each an
// open file (or standard stream) with the path it was opened by and a count of
// the channel openings that hold it. Files are appended to by many processes
// at once, so every line is one write at the end of the file.
#pragma once

#include <cstddef>

constexpr int kLogFileSlots = 5;

// The slot of path, opened now or shared with an earlier opening (its count
// rises by one). "stdout" and "stderr" stand for the standard streams; any
// other path gets its folders first. -1 for a null or empty path, folders that
// cannot be made (reported on standard error), a file that cannot be opened,
// or when all slots are in use.
int OpenLogFile(const char* path);

// Drops one reference: 1 while references remain, 0 when the slot was closed
// now or was not in use, -1 for an index outside the table.
int CloseLogFile(int slot);

// The slot opened with exactly this path (byte comparison), -1 when none.
int FindLogFile(const char* path);

// Closes every slot whatever its count (CloseAllLogFiles also detaches the
// channels, see LogChannels.h).
void CloseLogFileSlots();

// Writes the bytes at the end of the slot's file in one piece and flushes them
// to disk. False when the slot is not open or the write fails.
bool WriteLogFile(int slot, const char* data, size_t length);
