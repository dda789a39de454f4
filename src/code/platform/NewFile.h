// Creating a file only when nothing exists at its path, in one step, so that
// two processes creating the same file cannot both believe they made it.
#pragma once

// Creates an empty file (permissions 0666 less the umask) and closes it
// again; 0 on success, else the errno (EEXIST when something is there).
int CreateNewEmptyFile(const char* path);
