// The look of a database: its "Design" (pattern, background image, colour
// and border) and its icon, kept both on the catalogue entry and on the
// inner object. Uploaded images are checked before anything changes and
// are written to "<file folder>/DB/<id>/BackGroundImage" or ".../IconFile"
// only when the request commits. Both need the database's design right
// (DBDesignRight.h).
#pragma once

#include <cstdint>

class HProperties;
class HUploadedFile;
class HValue;

// HQVException 13716 for an upload without an image file name, 14002 for
// one that does not begin like an image, HServerException 10201 for a
// "BackGroundColor" that is not three or six hexadecimal digits; a refused
// request changes nothing. Without an upload, a nonzero "BGDelete" drops
// the background image.
void SetDesign(uint32_t did, const HProperties& parameters, HUploadedFile* backgroundImage);
// The icon's type and option, then an uploaded icon (checked as above) or,
// with deleteIcon, none. A changed icon file drops its thumbnails;
// HToolsException 3 when they stay.
void SetDatabaseIcon(uint32_t did, const HValue& iconType, const HValue& iconOption, HUploadedFile* icon,
                     bool deleteIcon);
