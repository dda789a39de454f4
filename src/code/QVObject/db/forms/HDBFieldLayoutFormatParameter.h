// The answers of the form-view cell-format form, one operation per setting,
// and what the form view stores of them.
#pragma once

#include <cstdint>

#include "QVObject/db/forms/HDBFormView.h"

class HDBFieldLayoutFormatParameter {
public:
    virtual ~HDBFieldLayoutFormatParameter() = default;
    virtual const char* GetFieldNameAlign() = 0;
    virtual const char* GetFieldNameVAlign() = 0;
    virtual bool GetFieldNameNoWrap() = 0;
    virtual int32_t GetFieldNameSize() = 0;
    virtual const char* GetFieldNameColor() = 0;
    virtual const char* GetFieldNameBgColor() = 0;
    virtual const char* GetBgColor() = 0;
    virtual const char* GetAlign() = 0;
    virtual const char* GetVAlign() = 0;
    virtual bool GetNoWrap() = 0;
    virtual int32_t GetSize() = 0;
    virtual const char* GetColor() = 0;
    virtual int32_t GetBold() = 0;
    virtual int32_t GetItalic() = 0;
    virtual int32_t GetUnderline() = 0;
    // Non-zero: the thumbnail settings are stored.
    virtual int32_t GetFormatThumbnail() = 0;
    virtual int32_t GetThumbnail() = 0;
    virtual int32_t GetThumbWidth() = 0;
    virtual int32_t GetThumbHeight() = 0;
    // Non-zero: the date-time type is stored.
    virtual int32_t GetFormatType() = 0;
    virtual const char* GetDateTimeType() = 0;
    virtual const char* GetCommentVAlign() = 0;
    virtual int32_t GetCommentSize() = 0;
    virtual const char* GetCommentColor() = 0;
};

// The settings the form view stores: an empty text removes its property.
HDBFormatParameters ReadFieldLayoutFormat(HDBFieldLayoutFormatParameter& parameter);
