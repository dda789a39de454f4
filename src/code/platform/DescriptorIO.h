// Whole writes and quiet closes on raw descriptors: the two loops every
// writer of files and logs needs, so that an interrupted or partial write(2)
// is finished in one place.
#pragma once

#include <cstddef>

// Writes all size bytes, going on after partial writes and EINTR. 0, or -1
// with errno (EIO when the system wrote nothing without saying why).
int WriteAll(int fd, const void* data, size_t size);

// Closes fd, leaving errno as it was (for clean-up after a failure).
void CloseKeepingError(int fd);
