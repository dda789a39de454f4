// The declaration writers shared by every database style sheet.
#include "QVObject/db/styles/HDBCSSViewer.h"

#include <cstdio>
#include <iterator>

#include <strings.h>

#include "QVObject/db/styles/DBCSSValues.h"
#include "objects/model/HObject.h"
#include "script/ScriptOutput.h"

namespace {

// The property brings its own colon. The value goes out unescaped, so callers first put it through
// IsCSSColor or IsCSSKeyword.
void PutDeclaration(const char* property, const char* value)
{
    WriteOutput(property);
    WriteOutput(value);
    WriteOutput(";");
}

// Both texts are complete declarations. The off state is written too, so that a rule can cancel
// what an earlier one switched on.
void PutFlag(int32_t on, const char* whenOn, const char* whenOff)
{
    WriteOutput(on ? whenOn : whenOff);
}

} // namespace

void HDBCSSViewer::PutBgColor(const char* color)
{
    if (IsCSSColor(color))
        PutDeclaration("background-color:", color);
}

void HDBCSSViewer::PutAlign(const char* align)
{
    if (IsCSSKeyword(align))
        PutDeclaration("text-align:", align);
}

void HDBCSSViewer::PutVAlign(const char* align)
{
    if (IsCSSKeyword(align))
        PutDeclaration("vertical-align:", align);
}

void HDBCSSViewer::PutNoWrap()
{
    WriteOutput("white-space:nowrap;");
}

void HDBCSSViewer::PutFontSize(int32_t size)
{
    // Stays at 100 for code 0 and for codes outside the switch, so a missing size setting, read as
    // 0, means normal size.
    const char* percent = "100";
    switch (size) {
    case 1: percent = "120"; break;
    case 2: percent = "150"; break;
    case 3: percent = "200"; break;
    case -1: percent = m_browser.ns4OrLater ? "90" : "80"; break;
    case -2: percent = m_browser.ns4OrLater ? "80" : "60"; break;
    default: break;
    }
    WriteOutput("font-size:");
    WriteOutput(percent);
    WriteOutput("%;");
}

void HDBCSSViewer::PutFontSizePt(int32_t points)
{
    // The longest result, with an 11-character negative number, is 24 characters and fits.
    char text[40];
    std::snprintf(text, sizeof text, "font-size:%ldpt;", static_cast<long>(points));
    WriteOutput(text);
}

void HDBCSSViewer::PutColor(const char* color)
{
    if (IsCSSColor(color))
        PutDeclaration("color:", color);
}

void HDBCSSViewer::PutBold(int32_t on)
{
    PutFlag(on, "font-weight:bold;", "font-weight:normal;");
}

void HDBCSSViewer::PutItalic(int32_t on)
{
    PutFlag(on, "font-style:italic;", "font-style:normal;");
}

void HDBCSSViewer::PutUnderline(int32_t on)
{
    PutFlag(on, "text-decoration:underline;", "text-decoration:none;");
}

// ns4OrLater is tested first, so the mac flag counts only when that is set; in that case a blank
// stands in for the declaration and no font is chosen.
void HDBCSSViewer::PutMonospaceFont()
{
    if (!m_browser.ns4OrLater)
        WriteOutput("font-family:'MS Gothic', monospace, serif;"
                    "_font-family:'MS Gothic', 'courier new', monospace;"
                    "line-height:1.2;");
    else if (m_browser.mac)
        WriteOutput(" ");
    else
        WriteOutput("font-family:'MS Gothic',monospace;");
}

// The closing blank makes a descendant selector: prefix "list" before ".record-value-5" limits the
// rule to cells inside an element of class "list".
void HDBCSSViewer::PutSelectorPrefix(const char* prefix)
{
    if (!IsCSSClassName(prefix))
        return;
    WriteOutput(".");
    WriteOutput(prefix);
    WriteOutput(" ");
}

bool HDBCSSViewer::BeginRule(const char* prefix, char sigil, const char* name)
{
    // Tested before anything is written, so a rejected name leaves no half-finished selector in
    // the sheet.
    if (!name || !*name)
        return false;
    PutSelectorPrefix(prefix);
    // WriteOutput is given a zero-terminated text here, so the single character is wrapped in one.
    const char text[] = {sigil, '\0'};
    WriteOutput(text);
    WriteOutput(name);
    WriteOutput("{");
    return true;
}

// To be called only after a rule was opened; after a BeginRule that returned false it would leave
// a stray brace.
void HDBCSSViewer::EndRule()
{
    WriteOutput("}\n");
}

// With a null holder the readers give "" and 0, so at most the fallback alignment is written. With
// fallback "left", a stored "center" is kept, while an empty or malformed one becomes "left".
void HDBCSSViewer::PutLayout(HObject* holder, const char* fallbackAlign)
{
    const char* align = Text(holder, "Align");
    PutAlign(fallbackAlign ? AlignOr(align, fallbackAlign) : align);
    PutVAlign(Text(holder, "VAlign"));
    if (Int(holder, "NoWrap"))
        PutNoWrap();
}

// The palette is applied before the colour check, so a text that is no colour passes through the
// lookup unchanged and is then dropped by PutBgColor.
void HDBCSSViewer::PutPaletteBgColor(const char* color, int32_t palette)
{
    PutBgColor(palette == 1 ? GetPrintPaletteColor(color) : color);
}

HObject* HDBCSSViewer::Child(HObject* entry, const char* name)
{
    return entry ? entry->GetObject(name) : nullptr;
}

// Never returns null, so the result can go straight to the checks and writers, which treat "" as
// not set.
const char* HDBCSSViewer::Text(HObject* entry, const char* name)
{
    const HValue* value = entry ? entry->GetProperty(name) : nullptr;
    const char* text = value ? value->GetText() : nullptr;
    return text ? text : "";
}

int32_t HDBCSSViewer::Int(HObject* entry, const char* name)
{
    const HValue* value = entry ? entry->GetProperty(name) : nullptr;
    return value ? value->GetInt() : 0;
}

// Tells a stored 0 from a missing number, which Int cannot: both read as 0 there, but only the
// stored one is true here.
bool HDBCSSViewer::Has(HObject* entry, const char* name)
{
    const HValue* value = entry ? entry->GetProperty(name) : nullptr;
    return value && value->GetTag() != HValue::kEmpty;
}

// The fallback is returned unchecked.
const char* HDBCSSViewer::ColorOr(const char* color, const char* fallback)
{
    return IsCSSColor(color) ? color : fallback;
}

const char* HDBCSSViewer::AlignOr(const char* align, const char* fallback)
{
    return IsCSSKeyword(align) ? align : fallback;
}

// With the stored "#CCCCCC" the third row matches and "#969696" comes back.
const char* GetPrintPaletteColor(const char* color)
{
    static const char* const kPalette[][2] = {
        {"#ffffff", "#ffffff"}, {"#f0f0f0", "#c0c0c0"}, {"#cccccc", "#969696"}, {"#ccccff", "#ccccff"},
        {"#ccffcc", "#ccffcc"}, {"#ffcccc", "#ff99cc"}, {"#ccffff", "#ccffff"}, {"#ffccff", "#cc99ff"},
        {"#ffffcc", "#ffffcc"}};
    // Must come before the loop, as strcasecmp may not be given null.
    if (!color)
        return color;
    // The whole text is compared, ignoring case but not spelling: "#ccc" or a colour name matches
    // no row and comes back as it is.
    for (const auto& row : kPalette)
        if (strcasecmp(row[0], color) == 0)
            return row[1];
    return color;
}
