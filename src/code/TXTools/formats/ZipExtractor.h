// Unpacking uploaded ZIP archives into a directory (minizip reads them).
// Entry names are outside input: absolute names, drive-letter names and
// names with a ".." part are refused, and every write is confined to the
// target without following links. A file appears under its name only after
// its data and CRC checked out; extraction stops at the first entry that
// fails, leaving the entries before it in place.
#pragma once

// Extracts the archive into directory, whose last level is created when
// missing; a relative archive path is taken from inside the directory. 1 when
// every entry was extracted; 0 when the directory cannot be made or opened,
// the archive cannot be opened, or an entry was refused or failed.
int UnzipToDirectory(const char* archive, const char* directory);

// Extracts the archive into the current directory, with the same results.
// withoutPaths puts every file directly there under the last part of its
// name and skips the directory entries.
int ExtractZipArchive(const char* archive, bool withoutPaths);
