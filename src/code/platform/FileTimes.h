// Setting the access and modification times of a file, by descriptor or by
// path, from seconds since 1970 (0 meaning now), as the Windows file-time
// calls were used, and reading the three times Windows keeps. The setters
// return 0, or -1 with errno.
#pragma once

#include <ctime>

int SetDescriptorTimes(int fd, time_t seconds);
int SetPathTimes(const char* path, time_t seconds);

// Seconds since 1970. Linux file systems that keep no birth time give the
// last write in its place (an empty marker file is never written again).
struct FileTimeStamps {
    time_t created;
    time_t accessed;
    time_t written;
    bool isDirectory;
};

// The times of the path itself (a symbolic link is not followed); 0, or -1
// with errno.
int ReadPathTimes(const char* path, FileTimeStamps& times);
