// JpegBuffer: a view of a JPEG image held in memory, for reading the Exif
// orientation of image attachments without decoding the image.
#pragma once

#include <cstdint>

struct JpegBuffer {
    uint32_t length;
    const unsigned char* data;  // not owned

    // The Exif orientation (1-8), or 0 when the image has none or is not a
    // JPEG; never reads outside the view.
    int GetOrientation() const;
};
