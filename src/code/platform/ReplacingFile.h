// A new file that takes the place of a name in a directory in one step: the
// data is written to a temporary file beside it, synced, and renamed over the
// name only when complete, so readers see the old file or the new one, never
// a half-written one. A file or symbolic link of that name is replaced, never
// followed; a file never committed leaves nothing behind. Every file the
// system replaces (copies, ini files, unpacked archives) goes through here.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <sys/types.h>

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
    // The same for the last part of path in the folder before it (the
    // current folder for a bare name); EISDIR for a path ending in "/".
    int Create(const char* path);
    // Writes all bytes; 0, or -1 with errno.
    int Write(const void* data, size_t size);
    // Sets the modification time (seconds since 1970), leaving the access
    // time; 0, or -1 with errno.
    int SetModifiedTime(time_t seconds);
    // The file starts with the permission bits of a newly created file (0666
    // less the umask). SetMode gives it mode's bits; KeepTargetMode those of
    // the file now at the name (links followed), leaving them when there is
    // none. 0, or -1 with errno.
    int SetMode(mode_t mode);
    int KeepTargetMode();
    // Syncs, closes and renames the file over its name; with keepExisting an
    // existing name fails with EEXIST instead and is left alone. 0, or -1
    // with errno and the temporary file removed.
    int Commit(bool keepExisting = false);

private:
    void Discard();

    int m_directoryFd = -1;
    int m_fd = -1;
    std::string m_name;
    std::string m_tempName;
};
