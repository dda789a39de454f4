// Free space of the file system that holds a path, as the calling process
// may use it (blocks reserved for the superuser are not counted).
#pragma once

#include <cstdint>

// False when the file system cannot be asked (missing path, no permission).
bool GetAvailableDiskBytes(const char* path, uint64_t& bytes);
