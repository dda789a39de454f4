/*
 * Turns the answers of the cell-format form into the plain settings that HDBFormView::SetFormat
 * stores, making empty texts absent and asking for the thumbnail and date-time answers only when
 * the form says they apply.
 */
#include "QVObject/db/forms/HDBFieldLayoutFormatParameter.h"

namespace {

// Null and "" both come back as an absent text, for which SetText removes the property rather than
// storing an empty one.
HDBFormatParameters::Text TextOf(const char* text)
{
    if (!text || !text[0])
        return std::nullopt;
    return std::string(text);
}

}  // namespace

HDBFormatParameters ReadFieldLayoutFormat(HDBFieldLayoutFormatParameter& parameter)
{
    HDBFormatParameters out;
    out.nameAlign = TextOf(parameter.GetFieldNameAlign());
    out.nameVAlign = TextOf(parameter.GetFieldNameVAlign());
    out.nameNoWrap = parameter.GetFieldNameNoWrap();
    out.nameSize = parameter.GetFieldNameSize();
    out.nameColor = TextOf(parameter.GetFieldNameColor());
    out.nameBgColor = TextOf(parameter.GetFieldNameBgColor());
    out.bgColor = TextOf(parameter.GetBgColor());
    out.align = TextOf(parameter.GetAlign());
    out.vAlign = TextOf(parameter.GetVAlign());
    out.noWrap = parameter.GetNoWrap();
    out.size = parameter.GetSize();
    out.color = TextOf(parameter.GetColor());
    out.bold = parameter.GetBold() != 0;
    out.italic = parameter.GetItalic() != 0;
    out.underline = parameter.GetUnderline() != 0;
    out.hasImage = parameter.GetFormatThumbnail() != 0;
    // When this is off, the three members keep their defaults and SetFormat skips them, so a
    // stored Thumbnail, Width and Height stay as they were.
    if (out.hasImage) {
        out.thumbnail = parameter.GetThumbnail() != 0;
        out.width = parameter.GetThumbWidth();
        out.height = parameter.GetThumbHeight();
    }
    out.hasDateTimeType = parameter.GetFormatType() != 0;
    if (out.hasDateTimeType)
        out.dateTimeType = TextOf(parameter.GetDateTimeType());
    out.commentVAlign = TextOf(parameter.GetCommentVAlign());
    out.commentSize = parameter.GetCommentSize();
    out.commentColor = TextOf(parameter.GetCommentColor());
    return out;
}
