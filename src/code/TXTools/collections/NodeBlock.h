// Memory for the nodes and bucket tables of the lists and hash maps.
// They come from the small-block pool like every other small block; a failure
// is reported with the collections' own source position so that a log line
// shows which container ran out, not just that the pool did.
#pragma once

#include <cstddef>

// A pool block of at least size bytes; throws HBadAllocException.
void* AllocNodeBlock(size_t size);
// Returns a block from AllocNodeBlock to the pool; null is ignored.
void FreeNodeBlock(void* block);
