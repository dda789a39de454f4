// Permission bits for a file that replaces another by rename: the
// replacement must look like the file it replaces, or like a file freshly
// created in its place, not like the private temporary file it was written as.
#pragma once

// Gives replacement the permission bits of original, or, when original does
// not exist, those of a newly created file (0666 less the umask). 0, or -1
// with errno.
int KeepFileMode(const char* original, const char* replacement);
