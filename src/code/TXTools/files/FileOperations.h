// File operations by UTF-8 path: existence, copy, removal, move (each with a
// retrying form), times, and the copy of an open file. Copies replace their
// target in one step (a temporary file in the target's folder, synced, then
// renamed), so no reader ever sees a half-written target.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class HFile;
class HFileException;

// Reads the whole of a small file (settings, notices) into bytes. False when
// it cannot be opened or read; links are followed like any open.
bool ReadFileBytes(const char* path, std::string& bytes);
// Up to count bytes from the start of a file: fewer when it is shorter,
// none when it cannot be opened or read.
std::string ReadFileStart(const char* path, size_t count);

// The path exists and is not a directory.
bool FileExists(const char* path);
// Copies contents and permission bits; nonzero on success. With failIfExists
// an existing target fails and stays untouched.
int CopyFile(const char* from, const char* to, bool failIfExists);
// Copies the whole contents of an open file to path in 4096-byte chunks and
// restores the source's position. 0 when the source is closed, when
// keepExisting and the target exists, or when the target cannot be created
// or put in place; 1 after copying. Read and write failures throw.
int SaveFileCopy(HFile& from, const char* to, bool keepExisting);
bool DeleteFile(const char* path);
// Up to tries attempts (at least one), waiting wait milliseconds between them.
bool DeleteFileRetry(const char* path, int tries, int wait);
// Renames from to to. An existing target is replaced, or with keepTarget the
// move fails.
bool MoveFile(const char* from, const char* to, bool keepTarget);
bool MoveFileRetry(const char* from, const char* to, bool keepTarget, int tries, int wait);
// HFile::Open, tried again while another open holds the file (a sharing or
// lock violation) for up to seconds (one try for 0 or less): every 10 ms
// for an exclusive open, else every 100 ms. The last failure's cause goes to
// error (when given).
bool OpenFileWithTimeout(HFile& file, const char* path, uint32_t flags, HFileException* error, int seconds);
// Access and modification time of the named file (seconds since 1970, 0 = now).
bool SetFileModifiedTime(const char* path, time_t time);
