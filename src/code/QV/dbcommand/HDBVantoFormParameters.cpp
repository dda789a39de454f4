/*
 * Answers the questions of the layout-format and default-setting interfaces straight from the
 * current request. Each getter reads its parameter again on every call, so the answers follow the
 * request and not the moment the reader was made. Texts are the exception in storage only: they
 * pass through one helper that keeps a string for each parameter name, so that the returned
 * pointers stay usable after the call.
 */
#include "QV/dbcommand/HDBVantoFormParameters.h"

#include "QV/command/HCommandBase.h"

const char* HDBVantoFieldLayoutFormatParameter::Text(const char* name)
{
    // Each name has its own entry, so reading "Align" does not disturb the pointer returned for
    // "VAlign". A second read of the same name overwrites the entry and may invalidate the earlier
    // pointer.
    std::string& kept = m_texts[name];
    kept = RequestParameterText(name);
    return kept.c_str();
}

const char* HDBVantoFieldLayoutFormatParameter::GetFieldNameAlign()
{
    return Text("FieldNameAlign");
}

const char* HDBVantoFieldLayoutFormatParameter::GetFieldNameVAlign()
{
    return Text("FieldNameVAlign");
}

bool HDBVantoFieldLayoutFormatParameter::GetFieldNameNoWrap()
{
    // The form states the opposite of what is asked: "FieldNameWrap" says that text wraps, so an
    // empty value means no wrapping.
    return RequestParameter("FieldNameWrap").IsEmpty();
}

int32_t HDBVantoFieldLayoutFormatParameter::GetFieldNameSize()
{
    return RequestParameterInt("FieldNameSize");
}

const char* HDBVantoFieldLayoutFormatParameter::GetFieldNameColor()
{
    return Text("FieldNameColor");
}

const char* HDBVantoFieldLayoutFormatParameter::GetFieldNameBgColor()
{
    return Text("FieldNameBgColor");
}

const char* HDBVantoFieldLayoutFormatParameter::GetBgColor()
{
    return Text("BgColor");
}

const char* HDBVantoFieldLayoutFormatParameter::GetAlign()
{
    return Text("Align");
}

const char* HDBVantoFieldLayoutFormatParameter::GetVAlign()
{
    return Text("VAlign");
}

bool HDBVantoFieldLayoutFormatParameter::GetNoWrap()
{
    // Inverted in the same way as the field name's setting, this time from "Wrap".
    return RequestParameter("Wrap").IsEmpty();
}

int32_t HDBVantoFieldLayoutFormatParameter::GetSize()
{
    return RequestParameterInt("Size");
}

const char* HDBVantoFieldLayoutFormatParameter::GetColor()
{
    return Text("Color");
}

int32_t HDBVantoFieldLayoutFormatParameter::GetBold()
{
    // The number is passed on whole, not reduced to true or false as the condition-format reader
    // does with its "Bold", so the caller can tell more than two settings apart.
    return RequestParameterInt("Bold");
}

int32_t HDBVantoFieldLayoutFormatParameter::GetItalic()
{
    return RequestParameterInt("Italic");
}

int32_t HDBVantoFieldLayoutFormatParameter::GetUnderline()
{
    return RequestParameterInt("Underline");
}

int32_t HDBVantoFieldLayoutFormatParameter::GetFormatThumbnail()
{
    return RequestParameterInt("FormatThumbnail");
}

int32_t HDBVantoFieldLayoutFormatParameter::GetThumbnail()
{
    return RequestParameterInt("Thumbnail");
}

int32_t HDBVantoFieldLayoutFormatParameter::GetThumbWidth()
{
    // The size goes out as read, without a range check, so limits are up to the code that uses it.
    return RequestParameterInt("ThumbWidth");
}

int32_t HDBVantoFieldLayoutFormatParameter::GetThumbHeight()
{
    return RequestParameterInt("ThumbHeight");
}

int32_t HDBVantoFieldLayoutFormatParameter::GetFormatType()
{
    return RequestParameterInt("FormatType");
}

const char* HDBVantoFieldLayoutFormatParameter::GetDateTimeType()
{
    return Text("DateTimeType");
}

const char* HDBVantoFieldLayoutFormatParameter::GetCommentVAlign()
{
    return Text("CommentVAlign");
}

int32_t HDBVantoFieldLayoutFormatParameter::GetCommentSize()
{
    return RequestParameterInt("CommentSize");
}

const char* HDBVantoFieldLayoutFormatParameter::GetCommentColor()
{
    return Text("CommentColor");
}

const HValue& HDBVantoDefaultCGIParameter::GetSID()
{
    // Returned as the request's own value, with no conversion, so the caller has to look at its
    // type.
    return RequestParameter("SID");
}

int32_t HDBVantoDefaultCGIParameter::GetRev()
{
    return RequestParameterInt("Rev");
}

uint32_t HDBVantoDefaultCGIParameter::GetVID()
{
    return RequestParameterID("VID");
}

uint32_t HDBVantoDefaultCGIParameter::GetFVID()
{
    return RequestParameterID("FVID");
}

uint32_t HDBVantoDefaultCGIParameter::GetQID()
{
    return RequestParameterID("QID");
}

const HValue& HDBVantoDefaultCGIParameter::GetTID()
{
    // Unlike the view and query ids above, this one is not converted to an id, so a caller can
    // still see a value that is empty or not a number.
    return RequestParameter("TID");
}

const HValue& HDBVantoDefaultCGIParameter::GetFirstTab()
{
    return RequestParameter("FirstTab");
}
