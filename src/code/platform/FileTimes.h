// Setting the access and modification times of a file, by descriptor or by
// path, from seconds since 1970 (0 meaning now), as the Windows file-time
// calls were used. Both return 0, or -1 with errno.
#pragma once

#include <ctime>

int SetDescriptorTimes(int fd, time_t seconds);
int SetPathTimes(const char* path, time_t seconds);
