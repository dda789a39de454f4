// A lock that serialises the processes changing one folder's contents: an
// exclusive flock on the folder itself, waited for. flock, unlike fcntl
// locks, belongs to the open file description and survives the closing of
// other descriptors to the same folder.
#pragma once

// Opens the folder and waits for the exclusive lock; the descriptor that
// holds it, or -1 with errno.
int LockFolderExclusive(const char* path);
// The same for a file, made (mode 0600) when missing; the descriptor is
// open for reading and writing.
int LockFileExclusive(const char* path);
// Releases the lock and closes the descriptor; -1 does nothing.
void UnlockFolder(int descriptor);
