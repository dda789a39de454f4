// Thumbnails of stored images: the sizes pages may ask for, and the maker
// that scales an image into a PNG file through the thumbnail module.
#pragma once

// "<width>x<height>" is one of the nine thumbnail sizes.
bool IsThumbnailSize(long width, long height);
// Writes the scaled source image to target (see the module's entry for the
// canvas); nothing when enable is false. HServerException 101 when the
// source is no known image or the thumbnail was not written. The file
// appears whole or not at all, so a failed attempt leaves nothing that a
// later request would send.
void MakeThumbnail(const char* source, const char* target, bool enable, bool keepSize, int width, int height);
