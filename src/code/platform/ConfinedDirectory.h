// A directory into which outside input (an uploaded archive) is unpacked.
// Paths below it are walked part by part with O_NOFOLLOW and ".." parts are
// refused, so neither a crafted name nor a symbolic link already in the tree
// can lead a write outside it. "/" and "\" both separate parts; empty and
// "." parts stay where they are.
#pragma once

class ReplacingFile;

class ConfinedDirectory {
public:
    ConfinedDirectory() = default;
    ConfinedDirectory(const ConfinedDirectory&) = delete;
    ConfinedDirectory& operator=(const ConfinedDirectory&) = delete;
    ~ConfinedDirectory();

    // Opens the directory at path; links within path itself are followed (the
    // caller chose it). 0, or -1 with errno.
    int Open(const char* path);
    // Creates the directory at the relative path; its parent must exist. 0
    // when a real directory (not a link) is there afterwards; -1 with errno:
    // ENOENT when the parent is missing, ELOOP or ENOTDIR for a link or file
    // in the way, EEXIST for a file or link at the path itself.
    int MakeDirectory(const char* path);
    // Starts file for the relative path (see ReplacingFile), first creating
    // the missing directories on the way when createParents is set. 0, or -1
    // with errno as for MakeDirectory.
    int CreateFile(const char* path, bool createParents, ReplacingFile& file);

private:
    int m_fd = -1;
};
