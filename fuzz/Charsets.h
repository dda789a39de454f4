// The charsets the fuzz targets convert from and to: the Japanese ones the
// program maps to its own ICU tables, and the others mail and uploads bring.
#pragma once

#include <cstddef>

inline constexpr const char* kFuzzCharsets[] = {
    "UTF-8", "Shift_JIS", "EUC-JP", "ISO-2022-JP", "GB2312", "GBK", "Big5",
    "EUC-KR", "ISO-8859-1", "windows-1252", "KOI8-R", "UTF-16", "UTF-16LE", "UTF-16BE",
};
inline constexpr size_t kFuzzCharsetCount = sizeof(kFuzzCharsets) / sizeof(kFuzzCharsets[0]);
