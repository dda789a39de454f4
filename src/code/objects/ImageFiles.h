// Pictures told by their contents: the signatures of JPEG, PNG and GIF
// files, and the Exif orientation a camera wrote into a JPEG photo. Files
// come from uploads, so every length and offset read from them is distrusted.
#pragma once

#include <cstdint>

enum class HImageType { kNone, kJpeg, kPng, kGif };

// The type whose signature the file begins with ("GIF8" in any letter case);
// kNone when it has none or cannot be read.
HImageType GetImageFileType(const char* path);
// "jpeg", "png" or "gif"; empty for kNone.
const char* GetImageTypeName(HImageType type);
bool IsImageFile(const char* path);
// The orientation (1 to 8) of the Exif data in the first APP1 segment of a
// JPEG file; 0 when there is none or the file is not one.
int GetJpegExifOrientation(const char* path);
// GetJpegExifOrientation of the stored file named by the parts fileName, a
// and b (each number only when not 0) below the file folder; 0 for parts
// that would lead out of it.
int GetFileExifOrientation(const char* fileName, uint32_t a, uint32_t b);
