// A new file that takes the place of a name in a directory in one step: the
// data is written to a temporary file beside it, synced, and renamed over the
// name only when complete. A file or symbolic link of that name is replaced,
// never followed; a file never committed leaves nothing behind.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~ReplacingFile();

    // Takes over directoryFd (closed when this file goes) and creates the
    // temporary file in it for name, a single part. 0, or -1 with errno (the
    // descriptor is closed then too).
    int Create(int directoryFd, const char* name);
    // Writes all bytes; 0, or -1 with errno.
    int Write(const void* data, size_t size);
    // Sets the modification time (seconds since 1970), leaving the access
    // time; 0, or -1 with errno.
    int SetModifiedTime(time_t seconds);
    // Syncs, closes and renames the file over its name; 0, or -1 with errno
    // and the temporary file removed.
    int Commit();

private:
    void Discard();

    int m_directoryFd = -1;
    int m_fd = -1;
    std::string m_name;
    std::string m_tempName;
};
