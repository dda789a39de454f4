/*
 * Turns single record values into HTML on the page output. A viewer's Write fetches the value
 * through its getter, sends an empty one to PutEmptyValue and formats the rest for its type.
 * Calculated values are checked for a missing result first, so that an error message appears in
 * place of an empty cell. Text goes through the escaping and line helpers at the top, and
 * addresses must pass IsViewableLinkURL before they become links. Viewers are used for many
 * records in turn, so flags such as plain and text mode carry over from one record to the next.
 */
#include "QVObject/db/viewers/HDBRecordValueViewer.h"

#include <cstring>
#include <string>

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "QVObject/db/viewers/DBDateTimeValueFormats.h"
#include "TXTools/values/HDateFormat.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/HHtmlSanitizer.h"
#include "script/HHtmlViewer.h"
#include "script/HtmlOutput.h"
#include "script/ScriptNames.h"
#include "script/ScriptOutput.h"
#include "script/TextCutting.h"
#include "script/TextWithLinks.h"

namespace {

// A null object and a missing property both read as 0, so an absent setting counts as switched off
// and callers need no null checks.
int32_t IntOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value ? value->GetInt() : 0;
}

// Never null: a missing object, property or text gives "", which can go straight into a string.
const char* TextOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    const char* text = value ? value->GetString() : nullptr;
    return text ? text : "";
}

// Plain text as lines: line breaks as "<br>", addresses as links.
void PutTextLines(const char* text)
{
    PutTextWithLinks(text, nullptr, false, true, false, false);
}

} // namespace

const HValue* HDBRecordValueViewer::SetOption(HArgs&)
{
    return &HValue::GetNullValue();
}

const HValue& HDBEmptyValueGetter::GetValue(HObject*)
{
    return HValue::GetNullValue();
}

void PutEmptyValue()
{
    WriteOutput("<br>");
}

void PutValueText(const HValue& value, bool escapeAmp, bool escapeApos)
{
    const char* text = value.GetString();
    PutHtmlEscaped(text ? text : "", escapeAmp, escapeApos);
}

bool IsViewableLinkURL(const char* url)
{
    // A text without a scheme would pass the link check as a relative
    // link; a stored address must name its scheme.
    return url && std::strchr(url, ':') && IsAllowedLinkURL(url, false);
}

void PutCalcError()
{
    PutTagStart("span");
    PutAttribute("class", "calc-error");
    PutTagEnd();
    WriteOutput("設定を確認してください");
    PutEndTag("span");
}

void HDBStringValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    PutValueText(value, true, false);
}

HDBLinesValueViewer::HDBLinesValueViewer(HDBValueGetter* getter, HObject* entry) : HDBRecordValueViewer(getter)
{
    if (!entry)
        return;
    // The "Cell" child may be missing; IntOf then gives 0, which means no cutting.
    m_chop = IntOf(entry->GetObject("Cell"), "Chop");
    HObject* config = GetGeneralSystem()->GetObject("Config");
    // Needs the entry's switch on and the system's "DisableHtmlMsg" off. A missing "Config" counts
    // as HTML allowed.
    m_richText = IntOf(entry, "EnableRichText") != 0 && IntOf(config, "DisableHtmlMsg") == 0;
}

void HDBLinesValueViewer::Write(HObject* record)
{
    if (m_richText && !m_plain && !m_textMode) {
        const HValue& rich = m_getter->GetPlainText(record);
        const char* html = rich.GetText();
        if (html && *html) {
            // The editor stores sanitized HTML; a value written by an older
            // version or an import is sanitized here all the same.
            HHtmlSanitizer sanitizer;
            // If there is no HTML or the sanitizer gives up, control falls through to the line
            // form below, so unsanitized HTML is not written.
            if (sanitizer.Sanitize(html)) {
                HHtmlViewer viewer;
                viewer.Parse(sanitizer.GetResult(), nullptr);
                return;
            }
        }
    }
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    const char* text = value.GetString();
    // Cuts only real text values. m_richText is the column's setting, so a rich text column is not
    // cut even when plain or text mode brings it here.
    if (m_chop > 0 && value.GetText() && !m_richText) {
        HBasicString<> cut;
        TruncateText(HBasicString<>(text), m_chop, cut, 3);
        return PutTextLines(cut.GetText());
    }
    PutTextLines(text);
}

void HDBLinesValueViewer::WriteText(HObject* record)
{
    // Set before Write, which tests it to pass over the rich text branch. The cut to m_chop still
    // applies.
    m_textMode = true;
    Write(record);
}

HDBNumberValueViewer::HDBNumberValueViewer(HDBValueGetter* getter, HDBNumberValueFormat& format)
    : HDBRecordValueViewer(getter), m_chain(format)
{
}

void HDBNumberValueViewer::Write(HObject* record)
{
    WriteNumber(m_getter->GetValue(record));
}

void HDBNumberValueViewer::WriteEmpty()
{
    PutEmptyValue();
}

void HDBNumberValueViewer::WriteNumber(const HValue& value)
{
    // Tested first because GetDouble on an empty value could not be told from a real 0. WriteEmpty
    // is virtual, so a subclass can choose another empty form.
    if (value.IsEmpty())
        return WriteEmpty();
    m_chain.Write(value.GetDouble());
}

// The one getter is kept twice: the base holds it as a plain value getter, m_calculate under the
// type that IsValueEmpty needs.
HDBCalculateValueViewer::HDBCalculateValueViewer(HDBFieldValueGetter* getter, HDBNumberValueFormat& format)
    : HDBNumberValueViewer(getter, format), m_calculate(getter)
{
}

void HDBCalculateValueViewer::Write(HObject* record)
{
    // The error test comes before the value is fetched; in the other order a failed calculation
    // would show as an ordinary empty cell. A value that passes here but is still empty ends as
    // "<br>" in WriteNumber.
    if (IsValueEmpty(*m_calculate, record))
        return WriteCalcError();
    WriteNumber(m_getter->GetValue(record));
}

HDBURLValueViewer::HDBURLValueViewer(HDBURLValueGetter* getter) : HDBRecordValueViewer(getter), m_url(getter) {}

void HDBURLValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    // A copy, so the address stays valid whatever GetAlias does with the getter's values.
    const std::string url = value.GetString();
    const char* alias = m_url->HasAlias() ? m_url->GetAlias(record) : nullptr;
    // An alias that is null or "" falls back to the address, so a link always has something to
    // click.
    const std::string shown = alias && *alias ? alias : url;
    // An address of another scheme ("javascript:", "data:") is shown as
    // text, never as a link.
    const bool link = IsViewableLinkURL(url.c_str());
    if (link) {
        PutTagStart("a");
        PutAttribute("href", url.c_str());
        if (m_url->IsOtherWindow())
            PutAttribute("target", "_blank");
        PutTagEnd();
    }
    // Here "&" is left as it stands and "'" is escaped, the reverse of PutValueText's use in the
    // string viewer.
    PutHtmlEscaped(shown.c_str(), false, true, static_cast<int>(shown.size()));
    if (link)
        PutEndTag("a");
}

bool HDBBooleanValueViewer::IsChecked(const HValue& value)
{
    return !value.IsEmpty() && value.GetInt() != 0;
}

void HDBBooleanValueViewer::Write(HObject* record)
{
    if (!IsChecked(m_getter->GetValue(record)))
        return PutEmptyValue();
    // Held in a local because path points into it until source is built. Without a text the image
    // address becomes "/check16.png".
    const HValue folder = LookupValue("IMG_PATH");
    const char* path = folder.GetString();
    const std::string source = std::string(path ? path : "") + "/check16.png";
    PutTagStart("img");
    PutAttribute("src", source.c_str());
    PutAttribute("alt", "チェック");
    WriteOutput(" /");
    PutTagEnd();
}

// Unlike Write, this tells an unchecked box from no output: it writes "0", and the break follows
// in both cases.
void HDBBooleanValueViewer::WriteText(HObject* record)
{
    WriteOutput(IsChecked(m_getter->GetValue(record)) ? "1" : "0");
    PutEmptyValue();
}

void HDBDateValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    // Without a format object the printer gets a null format; the time and date-time viewers do
    // the same. GetDate is dereferenced, so the empty test above must stay.
    HDateFormat::PrintDate(*value.GetDate(), m_format ? m_format->GetFormat() : nullptr);
}

void HDBTimeValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    HDateFormat::PrintTime(*value.GetTime(), m_format ? m_format->GetFormat() : nullptr, m_seconds);
}

void HDBDateTimeValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    HDateFormat::PrintDateTime(*value.GetDateTime(), m_format ? m_format->GetFormat() : nullptr, m_seconds);
}

HDBTimeSpanValueViewer::HDBTimeSpanValueViewer(HDBValueGetter* getter, HObject& settings)
    : HDBRecordValueViewer(getter), m_units(GetTimeSpanUnits(settings)), m_format(TextOf(&settings, "ViewFormat"))
{
}

void HDBTimeSpanValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    HBasicString<> text;
    // The value is a count of seconds: one day and two hours is 86400 + 7200 = 93600.
    FormatTimeSpanDisplay(value.GetInt(), text, m_format.GetText(), m_units);
    WriteOutput(text.GetText(), text.GetLength());
}

HDBDateSpanValueViewer::HDBDateSpanValueViewer(HDBValueGetter* getter, HObject& settings)
    : HDBRecordValueViewer(getter),
      m_years(IntOf(&settings, "UnitYear") != 0),
      m_months(IntOf(&settings, "UnitMonth") != 0),
      m_roundUp(IntOf(&settings, "RoundUp") != 0),
      m_format(TextOf(&settings, "ViewFormat"))
{
}

void HDBDateSpanValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    HBasicString<> text;
    // The value is a packed number, not a count of days: 2 years and 3 months is 2 * 10000 + 3 *
    // 100 = 20300. It must not be added to or compared as a length of time.
    FormatDateSpanDisplay(value.GetInt(), text, m_format.GetText(), m_roundUp, m_years, m_months);
    WriteOutput(text.GetText(), text.GetLength());
}

HDBTimeCalcValueViewer::HDBTimeCalcValueViewer(HDBFieldValueGetter* getter, HDBRecordValueViewer* inner)
    : HDBRecordValueViewer(getter), m_inner(inner), m_calculate(getter)
{
}

void HDBTimeCalcValueViewer::Write(HObject* record)
{
    // Three outcomes in this order: the error for a missing result, "<br>" when there is no inner
    // viewer, else the inner viewer, which fetches the value through its own getter.
    if (IsValueEmpty(*m_calculate, record))
        return WriteCalcError();
    if (!m_inner)
        return PutEmptyValue();
    m_inner->Write(record);
}

void HDBCalendarKeyValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    // Indexed by GetDayOfWeek, with 0 for Sunday. Reordering the table would mislabel the days.
    static const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    const HDate date = *value.GetDate();
    PutLong(date.month);
    WriteOutput("月 ");
    PutLong(date.day);
    WriteOutput("日 (");
    // A weekday outside 0 to 6 leaves the brackets empty instead of reading past the table. Month
    // 2, day 5 and weekday 1 give "2月 5日 (月)".
    const int weekday = date.GetDayOfWeek();
    if (weekday >= 0 && weekday < 7)
        WriteOutput(kWeekdays[weekday]);
    WriteOutput(")");
}

void HDBCheckBoxListValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    // The one-line form keeps the commas and makes no links; the vertical form goes through
    // PutTextLines, which does turn addresses into links.
    if (IntOf(m_settings, "VerticalDirection") == 0)
        return PutValueText(value, true, false);
    std::string lines;
    // Each comma becomes a line break: "A,B" turns into "A\r\nB" and shows as two lines. Commas
    // are not escaped, so an item that contains one is split too.
    for (const char* at = value.GetString(); at && *at; ++at) {
        if (*at == ',')
            lines += "\r\n";
        else
            lines += *at;
    }
    PutTextLines(lines.c_str());
}
