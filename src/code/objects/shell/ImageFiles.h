// Pictures told by their contents: the signatures of JPEG, PNG and GIF
// files, the checks an upload passes before it becomes a picture, and the
// Exif orientation a camera wrote into a JPEG photo. Files come from
// uploads, so every length and offset read from them is distrusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class HUploadedFile;

enum class HImageType { kNone, kJpeg, kPng, kGif };

// The bytes a signature needs at most.
constexpr size_t kImageSignatureBytes = 8;

// The type whose signature the bytes begin with ("GIF8" in any letter case);
// kNone when they have none.
HImageType GetImageType(std::string_view firstBytes);
// The type whose signature the file begins with; kNone when it has none or
// cannot be read.
HImageType GetImageFileType(const char* path);
// "jpeg", "png" or "gif"; empty for kNone.
const char* GetImageTypeName(HImageType type);
bool IsImageFile(const char* path);
// An upload may become a picture only with an image name (IsImageFileName)
// and an image signature; else HQVException 14002.
void CheckImageFileName(const char* name);
void CheckImageFileContent(const HUploadedFile& upload);
// The orientation (1 to 8) of the Exif data in the first APP1 segment of a
// JPEG file; 0 when there is none or the file is not one.
int GetJpegExifOrientation(const char* path);
// GetJpegExifOrientation of the stored file named by the parts fileName, a
// and b (each number only when not 0) below the file folder; 0 for parts
// that would lead out of it.
int GetFileExifOrientation(const char* fileName, uint32_t a, uint32_t b);
