// Copies put in place in one step, in place of the Windows file copy and
// move: the copy is a ReplacingFile, so readers see the old or the new file,
// never a half-written one. Both return 0, or -1 with errno.
#pragma once

// Copies the contents and permission bits of from to to. With failIfExists an
// existing target fails with EEXIST and stays untouched.
int CopyFileReplacing(const char* from, const char* to, bool failIfExists);

// rename(2) that fails with EEXIST instead of replacing an existing target.
int RenameNoReplace(const char* from, const char* to);
