// The calling thread's last system error: errno, and its message text.
// Stands in for the Windows last-error services, so the foundation asks one
// place whether a system error is pending and what the system calls it.
#pragma once

#include <cstddef>

// The last system error code (errno); 0 when none is pending.
int GetLastSystemError();

// The system's message text for code, cut to size - 1 bytes and zero-ended.
// Leaves errno unchanged.
void FormatSystemErrorText(int code, char* buffer, size_t size);
