// HTML output helpers (see HtmlOutput.h). Escaped texts are built whole and
// written at once; markup goes straight to the page output.
#include "script/HtmlOutput.h"

#include <cstring>

#include "objects/model/HProperties.h"
#include "script/HScriptHost.h"
#include "script/OutputCharsets.h"
#include "script/ScriptOutput.h"
#include "script/TextEscapes.h"

namespace {

// Turns values into page output, as embedded texts, markup pieces and form selects. SetEmbedModes
// replaces one process-wide mode, and PutEmbeddedText picks the writer by it. The HTML, CSV and
// file writers first pass their text through the pre-output charset, while the JSON writer only
// escapes. Markup writers keep no record of open tags, so callers must call them in document order
// and close what they open. The date and time selects are put together from the same option
// writers.
enum class EmbedMode { kHtml, kCsv, kFile, kJson };
EmbedMode g_embedMode = EmbedMode::kHtml;

int LengthOf(const char* text, int length)
{
    // Null counts as empty even when a length is passed; any negative length means
    // zero-terminated.
    if (text == nullptr)
        return 0;
    return length < 0 ? static_cast<int>(std::strlen(text)) : length;
}

void WriteString(const HBasicString<>& text)
{
    WriteOutput(text.GetText(), text.GetLength());
}

bool IsGiven(const char* text)
{
    return text != nullptr && *text != 0;
}

// An option with an empty value: "--" (or "----" for years) and the unit.
void PutEmptyChoice(const char* unit, bool year)
{
    // With unit "月" this gives "--月" and an empty value. The option has no end tag, which HTML
    // allows.
    WriteOutput("<option value=\"\">--");
    WriteOutput(year ? "--" : "");
    WriteOutput(unit);
    WriteOutput("\n");
}

void PutYearOption(long year, bool selected, const char* label)
{
    WriteOutput("<option value=");
    WriteNumber(year);
    WriteOutput(selected ? " selected>" : ">");
    // A label replaces only the visible text: year 1995 with label "----" shows "----年" but still
    // submits 1995.
    if (label != nullptr)
        WriteOutput(label);
    else
        WriteNumber(year);
    WriteOutput("年\n");
}

// One select of numbers from..to with its optional empty choice.
void PutNumberSelect(const char* name, const char* part, const char* onChange, bool withEmpty,
                     const char* unit, long from, long to, long current, bool zeroPad, long step)
{
    PutSelectStart(name, part, onChange);
    if (withEmpty)
        PutEmptyChoice(unit, false);
    PutNumberOptions(from, to, current, unit, false, zeroPad, step);
    WriteOutput("</select>");
}

// Writes the text without its CRs; each line feed goes to lineFeed instead
// (null: written) and '"' is doubled when doubleQuotes.
void PutRuns(const char* text, int length, bool doubleQuotes, void (*lineFeed)())
{
    // Unchanged characters gather in a run that starts at runStart and is written only when
    // something has to be cut or doubled.
    int runStart = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '"' && doubleQuotes) {
            // For a"b the first run is a" and the next one "b, which together give a""b with no
            // separate write for the extra quote.
            WriteOutput(text + runStart, i + 1 - runStart);
            runStart = i;  // the quote starts the next run too
        } else if (c == '\r' || (c == '\n' && lineFeed != nullptr)) {
            // The run ends before the dropped character. In a CR LF pair the CR vanishes and only
            // the LF calls lineFeed, so the pair makes one break.
            WriteOutput(text + runStart, i - runStart);
            runStart = i + 1;
            if (c == '\n')
                lineFeed();
        }
    }
    // Writes what follows the last cut, or the whole text when nothing was cut.
    WriteOutput(text + runStart, length - runStart);
}

// The length of text (-1: zero-terminated); text is pointed at what the
// pre-output charset leaves of it (kept in holder) when that charset lacks
// some of its characters, else nothing is copied.
int ThroughPreOutputCharset(const char*& text, int length, HBasicString<>& holder)
{
    length = LengthOf(text, length);
    // The converter is tested first, so no copy of the text is made when none is set. Afterwards
    // text may point into holder, which must therefore outlive its use.
    if (GetPreOutputSlot().GetConverter() && ApplyPreOutputCharset(HBasicString<>(text, length), holder)) {
        text = holder.GetText();
        length = holder.GetLength();
    }
    return length;
}

void PutCsvLineBreak()
{
    // The host may decline the raw line break; the character reference then stands in for it.
    if (!GetScriptHost().PutRawLineBreak())
        WriteOutput("&#010;");
}

}  // namespace

void SetEmbedModes(bool csv, bool file, bool json)
{
    g_embedMode = csv ? EmbedMode::kCsv : file ? EmbedMode::kFile : json ? EmbedMode::kJson : EmbedMode::kHtml;
}

void PutEmbeddedText(const char* text, int length)
{
    // The length is handed on as it came, so -1 works here too.
    switch (g_embedMode) {
    case EmbedMode::kCsv:
        return PutCsvText(text, length);
    case EmbedMode::kFile:
        return PutFileText(text, length);
    case EmbedMode::kJson:
        return PutJsonText(text, length);
    case EmbedMode::kHtml:
        return PutHtmlEscaped(text, true, false, length);
    }
}

void PutHtmlEscaped(const char* text, bool escapeAmp, bool escapeApos, int length)
{
    HBasicString<> converted;
    length = ThroughPreOutputCharset(text, length, converted);
    const unsigned flags = (escapeAmp ? kEscapeAmp : 0) | (escapeApos ? kEscapeApos : 0);
    char part[kHtmlEscapePart];
    // Each pass fills the fixed buffer with the next escaped part and moves position on, so a text
    // of any length needs no escaped copy of itself.
    for (int position = 0; position < length;)
        WriteOutput(part, EscapeHtmlTextPart(text, length, position, flags, part));
}

void PutCsvText(const char* text, int length)
{
    HBasicString<> converted;
    length = ThroughPreOutputCharset(text, length, converted);
    PutRuns(text, length, true, PutCsvLineBreak);
}

void PutFileText(const char* text, int length)
{
    HBasicString<> converted;
    length = ThroughPreOutputCharset(text, length, converted);
    PutRuns(text, length, false, nullptr);
}

void PutJsonText(const char* text, int length)
{
    HBasicString<> escaped;
    // The -1 is resolved before the call, so the escaper gets a real length.
    EscapeJsonText(text, LengthOf(text, length), escaped);
    WriteString(escaped);
}

void PutTagStart(const char* name)
{
    WriteOutput("<");
    WriteOutput(name);
}

void PutTagEnd()
{
    WriteOutput(">");
}

void PutEndTag(const char* name)
{
    WriteOutput("</");
    WriteOutput(name);
    WriteOutput(">");
}

void PutAttributeName(const char* name)
{
    // Brings its own leading space and leaves the quote open; the caller writes the value and the
    // closing quote.
    WriteOutput(" ");
    WriteOutput(name);
    WriteOutput("=\"");
}

void PutAttribute(const char* name, const char* value)
{
    PutAttributeName(name);
    // Apostrophes can stay as they are because the value stands between double quotes.
    PutHtmlEscaped(value, true, false);
    WriteOutput("\"");
}

void PutValueAttribute(const char* value)
{
    PutAttribute("value", value);
}

void PutValueNumber(long n)
{
    PutAttributeName("value");
    WriteNumber(n);
    WriteOutput("\"");
}

void PutNumberAttribute(const char* name, long n)
{
    if (n <= 0)
        return;
    PutAttributeName(name);
    WriteNumber(n);
    WriteOutput("\"");
}

void PutChecked(bool flag)
{
    if (flag)
        WriteOutput(" checked");
}

void PutLong(long n)
{
    WriteNumber(n);
}

void PutInputStart(int type)
{
    static const char* const kTypes[] = {"text", "checkbox", "radio", "image", "file", "button"};
    WriteOutput("<input type=");
    // The range test guards the table: a type outside 1 to 5 becomes "text". The tag stays open
    // for further attributes and PutTagEnd.
    WriteOutput(type >= kInputCheckbox && type <= kInputButton ? kTypes[type] : kTypes[kInputText]);
}

void PutInputStartNamed(int type, const char* name)
{
    PutInputStart(type);
    PutAttribute("name", name);
}

void PutInputStartNumbered(int type, long n)
{
    PutInputStart(type);
    // PutNumberAttribute skips numbers below 1, so such an input gets no name at all.
    PutNumberAttribute("name", n);
}

void PutOption(const char* value, const char* label, bool selected)
{
    PutOptionWithAttributes(value, label, selected, nullptr, nullptr, nullptr, nullptr);
}

void PutOptionWithAttributes(const char* value, const char* label, bool selected,
                             const char* name1, const char* value1, const char* name2,
                             const char* value2)
{
    WriteOutput("<option");
    // Without a label the browser submits the option's text, so the value is written once, as that
    // text, below.
    if (label != nullptr)
        PutValueAttribute(value);
    if (selected)
        WriteOutput(" selected");
    if (name1 != nullptr && value1 != nullptr)
        PutAttribute(name1, value1);
    if (name2 != nullptr && value2 != nullptr)
        PutAttribute(name2, value2);
    WriteOutput(">");
    PutHtmlEscaped(label != nullptr ? label : value, true, false);
    WriteOutput("</option>\n");
}

void PutSelectStart(const char* name, const char* part, const char* onChange)
{
    WriteOutput("<select name=\"");
    // Name "start" and part "Year" give the field name "start.Year".
    WriteOutput(name);
    WriteOutput(".");
    WriteOutput(part);
    WriteOutput("\"");
    if (IsGiven(onChange)) {
        WriteOutput(" onChange=\"");
        WriteOutput(onChange);
        WriteOutput("\"");
    }
    WriteOutput(">\n");
}

void PutNumberOptions(long from, long to, long current, const char* unit, bool emptyBefore8,
                      bool zeroPad, long step)
{
    if (step < 1)
        step = 1;  // a step of 0 or below would never end
    for (long n = from; n <= to; n += step) {
        // The extra choice appears only if the steps land on 8: from 0 by 2 they do, from 0 by 5
        // they do not.
        if (n == 8 && emptyBefore8) {
            WriteOutput(current < from || current > to ? "<option value=\"\" selected>--"
                                                       : "<option value=\"\">--");
            WriteOutput(unit);
            WriteOutput("\n");
        }
        WriteOutput("<option value=");
        WriteNumber(n);
        // A current value between two steps selects nothing: 20 is not among 0, 15, 30 and 45.
        WriteOutput(n == current ? " selected>" : ">");
        // Padding touches only the visible text; 5 shows as "05" but its value stays 5.
        if (zeroPad && n < 10)
            WriteOutput("0");
        WriteNumber(n);
        WriteOutput(unit);
        WriteOutput("\n");
    }
}

void PutDateSelect(const char* name, HDate date, bool withEmpty, int firstYear, int lastYear,
                   const char* onChange, bool addThisYear)
{
    // A first year after the last one leaves out the year select; month and day are still written.
    if (firstYear <= lastYear) {
        PutSelectStart(name, "Year", onChange);
        const int year = date.year;
        const int thisYear = GetScriptHost().GetToday().year;
        bool thisYearSelected = false;
        // A year outside the range would be lost from the list, so it gets its own row. If it is
        // this year, the row added further down is marked selected. Otherwise it is written first
        // and unmarked, and the browser shows the first option when none is selected.
        if (year != HDate::kNoYear && (year < firstYear || year > lastYear)) {
            if (addThisYear && year == thisYear) {
                thisYearSelected = true;
            } else {
                PutYearOption(year, false, nullptr);
                if (!withEmpty)
                    PutYearOption(year, false, "----");
            }
        }
        if (withEmpty)
            PutEmptyChoice("年", true);
        // This year gets a separate row only outside the range, since the number list already
        // holds it otherwise. With 2000 to 2010, this year 2024 and date year 1995, the rows run
        // 1995, then any empty choice, 2024, and 2000 to 2010.
        if (addThisYear && (thisYear < firstYear || thisYear > lastYear))
            PutYearOption(thisYear, thisYearSelected, nullptr);
        PutNumberOptions(firstYear, lastYear, year, "年", false, false, 1);
        WriteOutput("</select>");
    }
    // A month or day outside its range matches no option, so the first row shows, which is the
    // empty choice when withEmpty is set.
    PutNumberSelect(name, "Month", onChange, withEmpty, "月", 1, 12, date.month, false, 1);
    PutNumberSelect(name, "Day", onChange, withEmpty, "日", 1, 31, date.day, false, 1);
}

void PutTimeSelect(const char* name, HTime time, bool withEmpty, bool to23, int minuteStep,
                   const char* onChange, bool withSeconds)
{
    PutSelectStart(name, "Hour", onChange);
    if (withEmpty)
        PutEmptyChoice("時", false);
    // withEmpty also asks for a second empty choice before 8; that one is selected when the hour
    // lies outside the range.
    PutNumberOptions(0, to23 ? 23 : 24, time.hour, "時", withEmpty, false, 1);
    // Blank entries keep the list as long with or without the empty choices.
    const int blanks = (withEmpty ? 3 : 4) - (to23 ? 0 : 1);
    // Hour 24 adds a row and takes one blank away: without empty choices there are 24 + 4 or 25 +
    // 3 rows, 28 both times.
    for (int i = 0; i < blanks; ++i)
        WriteOutput("<option>\n");
    WriteOutput("</select>");
    // Steps below 2 mean every minute; a step of 15 offers 00, 15, 30 and 45.
    PutNumberSelect(name, "Minute", onChange, withEmpty, "分", 0, 59, time.minute, true,
                    minuteStep < 2 ? 1 : minuteStep);
    if (withSeconds)
        PutNumberSelect(name, "Second", onChange, withEmpty, "秒", 0, 59, time.second, true, 1);
}

int GetLoadLightbox()
{
    // Looked up anew on each call, so the answer follows the current request.
    HProperty* parameter = GetScriptHost().GetRequestParameters().Find("LoadLightbox");
    return parameter != nullptr ? parameter->GetValue().GetInt() : 0;
}
