// Unpacking the archives of the online template catalogue into a work
// folder. The archives come from outside, so every entry name is checked
// before anything is written: an archive with one entry that could land
// outside its folder ("..", an absolute or drive-letter name, a backslash,
// a name that is not printable text) or that is a symbolic link is refused
// as a whole, and nothing of it is extracted.
#pragma once

// Whether every entry of the zip archive may be extracted; false too when
// the archive cannot be read.
bool AreTemplateArchiveEntriesSafe(const char* archive);
// Checks the archive, then extracts it into folder (made when missing;
// writes confined to it). False when refused or not extracted whole.
bool ExtractTemplateArchive(const char* archive, const char* folder);
