// The form-view cell-format form and the defaults form read from the
// request: an absent parameter reads as 0 or the empty text.
#pragma once

#include <map>
#include <string>

#include "QVObject/db/forms/HDBFieldLayoutFormatParameter.h"
#include "QVObject/db/links/HDBDefaultCGIParameter.h"

class HDBVantoFieldLayoutFormatParameter : public HDBFieldLayoutFormatParameter {
public:
    const char* GetFieldNameAlign() override;
    const char* GetFieldNameVAlign() override;
    // An unticked wrap box sends nothing: no wrapping.
    bool GetFieldNameNoWrap() override;
    int32_t GetFieldNameSize() override;
    const char* GetFieldNameColor() override;
    const char* GetFieldNameBgColor() override;
    const char* GetBgColor() override;
    const char* GetAlign() override;
    const char* GetVAlign() override;
    bool GetNoWrap() override;
    int32_t GetSize() override;
    const char* GetColor() override;
    int32_t GetBold() override;
    int32_t GetItalic() override;
    int32_t GetUnderline() override;
    int32_t GetFormatThumbnail() override;
    int32_t GetThumbnail() override;
    int32_t GetThumbWidth() override;
    int32_t GetThumbHeight() override;
    int32_t GetFormatType() override;
    const char* GetDateTimeType() override;
    const char* GetCommentVAlign() override;
    int32_t GetCommentSize() override;
    const char* GetCommentColor() override;

private:
    // The request's text of the parameter, kept while the reader lives.
    const char* Text(const char* name);
    std::map<std::string, std::string> m_texts;
};

class HDBVantoDefaultCGIParameter : public HDBDefaultCGIParameter {
public:
    const HValue& GetSID() override;
    int32_t GetRev() override;
    uint32_t GetVID() override;
    uint32_t GetFVID() override;
    uint32_t GetQID() override;
    const HValue& GetTID() override;
    const HValue& GetFirstTab() override;
};
