// The cabinet's questions to the program shell, bound once at program
// start: the content types of file names and the thumbnails of a file.
#pragma once

// Binds the content type lookup to the system object's MIME type table and
// the thumbnail removal to the system's removals after the commit.
void InstallCabinetHooks();
