// The cabinet's questions to the program shell, bound once at program
// start: the content types of file names and the thumbnails of a file.
#pragma once

// Binds the content type lookup to the system object's MIME type table,
// the thumbnail removal to the system's removals after the commit, and the
// read rule of the "Cabinet" file area to the cabinet's rights.
void InstallCabinetHooks();
