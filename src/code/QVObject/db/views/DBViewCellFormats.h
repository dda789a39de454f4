// The cell format entries of a view: an entry (a "Formats" value or a
// "Format" + name child) holds its settings in the children "Cell", "Font",
// "Style", "FieldName" and "Thumbnail" and in its own "EnableRichText",
// "Type" and "Inline", with the cell's condition formats in "Conditions".
// A setting equal to its default is not stored, and a child left with no
// setting goes, so that an entry holds only what differs.
#pragma once

#include <cstdint>

class HObject;
class HTarget;

// The child "Format" + name, made as "Object" when missing.
HTarget* GetNamedFormat(HObject* view, const char* name);
// The child "Format" + name, or null.
HTarget* FindNamedFormat(HObject* view, const char* name);

// One setting on the entry (child and childName null) or on its child
// (given, or found and made as "Object" by childName): a nonempty text or a
// number other than defaultValue is stored and sets changed; an empty text
// or the default removes a stored value without making anything.
void SetOrRemoveChildProperty(HObject* entry, HObject* child, const char* childName, const char* name,
                              const char* text, bool& changed);
void SetOrRemoveChildIntProperty(HObject* entry, HObject* child, const char* childName, const char* name,
                                 int32_t value, bool& changed, int32_t defaultValue);

// Each of these three removes its child when none of its settings is stored.
void SetCellFormat(HObject* entry, int32_t width, const char* bgColor, const char* align, const char* vAlign,
                   int32_t noWrap, int32_t chop);
void SetViewFont(HObject* entry, int32_t size, const char* color);
void SetViewStyle(HObject* entry, int32_t bold, int32_t italic, int32_t underline);
// "BgColor", "Size", "Color" are stored as given; "NoWrap" set or removed.
void SetFieldNameFormat(HObject* entry, const char* bgColor, int32_t size, const char* color, int32_t noWrap);
// "Width" and "Height" as decimal texts when at least 1, else removed.
void SetThumbnailFormat(HObject* entry, int32_t thumbnail, int32_t width, int32_t height);

// The whole source entry into the target; the source's condition formats
// are appended to the target's "Conditions" as copies, in order.
void CopyCellFormat(HObject* target, HObject* source);
