// Keeping a growing log file below a size: its contents move to a copy named
// by the time of the move, the file starts empty again, and only the newest
// copies are kept.
#pragma once

#include <cstdint>

class HFile;

// For an open file of at least limit bytes (limit >= 1): copies it to
// base + "_" + local time as 14 digits + extension (the path split at the
// last "." of its name), empties it and deletes the oldest such copies until
// copies - 1 are left. True when nothing had to be done or the rotation was
// made; false for a closed file, a name without ".", or a copy that cannot
// be made (the file is then left as it was).
bool RotateFile(HFile& file, int64_t limit, int copies);
