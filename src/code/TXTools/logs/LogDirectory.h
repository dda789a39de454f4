// Making the folders a log file needs before it is opened.
#pragma once

// Capacity of a log path buffer, terminator included.
constexpr int kLogPathSize = 260;

// Copies path into buffer (size bytes). False for a null or empty path and for
// one whose length reaches size.
bool ConvertLogPath(const char* path, char* buffer, int size);

// Creates every missing folder on the way to the file named by path (the
// file itself is not touched). False when the path does not fit a log path
// buffer or a folder cannot be created.
bool CreateLogDirectory(const char* path);
