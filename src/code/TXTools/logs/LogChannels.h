// The log channels 0 ("Warn: "), 1 ("Error: "), 2 (writes nothing), 100
// ("Log: ", off until switched on) and 200 ("QVFail: "): plain-text trouble
// logs appended to by many processes. Any other channel number is refused
// (-1 or false). Nothing here throws; failures show only in the results.
#pragma once

#include <cstdint>

// On the first call only: arranges for the files to be closed at process
// exit. (The records start in their default modes; every operation that could
// change one runs this first.)
void InitLogChannels();

// Puts the channel into file mode and sets its path ("stdout" and "stderr"
// name the standard streams); true when both succeed. The file is opened by
// the first line written.
bool SetLogChannelPath(uint32_t channel, const char* path);
// Returns the previous state (false for an unknown channel).
bool SetLogChannelEnabled(uint32_t channel, bool on);
// Channels 0, 1 and 2 only; true unless the mode was refused.
bool SetLogChannelMode(uint32_t channel, int mode);
// -1 for an unknown channel.
int GetLogChannelMode(uint32_t channel);
bool IsLogChannelEnabled(uint32_t channel);

// Writes one printf-style line to the channel: 0 when written, -1 otherwise.
// The two integers are reserved (callers pass 0).
int WriteLog(uint32_t channel, int, int, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Like WriteLog, followed by " [errno name/errno/system error] error text";
// channels 0, 1, 2 and 100 only.
int WriteLogErrno(uint32_t channel, int, int, const char* format, ...) __attribute__((format(printf, 4, 5)));

// Closes every log file whatever its count; the channels keep their paths
// and open their files again on their next line. Runs at process exit.
void CloseAllLogFiles();

// The start-up configuration of the program: with userDir (the user folder
// setting, may be null) channel 200 writes "quaden.log" in that folder, or
// standard error under CGI, and channels 1, 0 and 100 write "debug.log" there;
// without it both files are relative to the working directory. Channel 200 is
// switched on unless the process is a CGI request without userDir.
void ConfigureLogChannels(const char* userDir, bool isCgi);
