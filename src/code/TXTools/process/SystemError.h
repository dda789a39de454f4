// Names and file causes of system errors, for exception messages and for the
// file classes that throw HFileException after a failed system call.
// The system error is errno; its values map onto the fixed cause numbers.
#pragma once

#include <cstddef>

// The HFileException cause for an errno value (genericException when no
// closer cause fits).
int GetFileCauseOfError(int error);
// The cause for the calling thread's last system error.
int GetLastErrorFileCause();
// "none", "fileNotFound", ... for a cause number; "unknown" for any other.
const char* GetFileExceptionCauseName(int cause);
// "EACCES", ... for an errno value; "" for 0, "UNKNOWN" for a value not listed.
const char* LookupErrorName(int error);
// The system's text for the last system error, at most size - 1 bytes and a zero.
void FormatLastErrorMessage(char* buffer, size_t size);
