// The entry point of the thumbnail module, which the program loads only for
// a request that makes a thumbnail: the image library's shared libraries
// would otherwise be loaded by every CGI start.
#pragma once

#include <cstddef>

#define QV_THUMBNAIL_MODULE "qv-thumbnail.so"
#define QV_THUMBNAIL_ENTRY "qv_make_thumbnail"

extern "C" {
// Scales the source image, read as the named format ("jpeg", "png" or "gif";
// never guessed from the contents), to fit width x height (larger images
// shrink, smaller ones keep their size) and writes it to target as PNG: on a
// transparent canvas of the scaled size at the left middle (keepSize), or
// of exactly width x height with the image centred. 0 on success, else
// non-zero with a message in error.
int qv_make_thumbnail(const char* source, const char* format, const char* target, int keepSize, int width,
                      int height, char* error, size_t errorSize);
using QvMakeThumbnail = decltype(&qv_make_thumbnail);
}
