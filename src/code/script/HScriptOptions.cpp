// The "options" statement: HTML option elements for a range of numbers
// (hours, minutes, months, plain numbers with a unit) or for the elements
// of a value vector or a collection, with the current value selected.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"
#include "script/HScriptItem.h"
#include "script/HtmlOutput.h"
#include "script/ScriptNames.h"
#include "script/ScriptOutput.h"

namespace {

// Decides how a number is labelled. kHour and kText write the number and then the unit, kMinute
// does the same with a leading zero below 10, kZeroPadded writes the zero but no unit, and kMonth
// writes a name instead of the number. kHour also makes the blank choice in RunOptions possible.
enum class UnitMode { kNone, kHour, kMinute, kMonth, kZeroPadded, kText };

// Indexed by month number minus one, so month 1 is entry 0.
constexpr const char* kMonthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The null test has to come first because strcmp needs a string. The two Japanese units are
// compared byte for byte, so templates must use the same encoding as this source; the keywords
// "_Month" and "_00" match in either case.
UnitMode ModeOf(const char* unit)
{
    if (!unit)
        return UnitMode::kNone;
    if (std::strcmp(unit, "時") == 0)
        return UnitMode::kHour;
    if (std::strcmp(unit, "分") == 0)
        return UnitMode::kMinute;
    if (StrICmp(unit, "_Month") == 0)
        return UnitMode::kMonth;
    if (StrICmp(unit, "_00") == 0)
        return UnitMode::kZeroPadded;
    return UnitMode::kText;
}

// Without a unit the label is the bare number, which a browser submits when there is no value
// attribute. With a unit the label differs from the number, as in "05分" for 5, so the attribute
// has to carry it.
void WriteOptionStart(bool hasUnit, long value, bool selected)
{
    if (!hasUnit) {
        WriteOutput(selected ? "<option selected>" : "<option>");
        return;
    }
    WriteOutput("<option value=");
    WriteNumber(value);
    WriteOutput(selected ? " selected>" : ">");
}

void WriteLabel(UnitMode mode, const char* unit, long value)
{
    if (mode == UnitMode::kMonth) {
        // A number outside 1 to 12 gets an empty label, though its option element is still written
        // by the caller.
        if (value >= 1 && value <= 12)
            WriteOutput(kMonthAbbreviations[value - 1]);
        return;
    }
    if ((mode == UnitMode::kMinute || mode == UnitMode::kZeroPadded) && value < 10)
        WriteOutput("0");
    WriteNumber(value);
    // In kZeroPadded the unit is the keyword "_00" and not text for the reader, so 5 becomes just
    // "05".
    if (unit && mode != UnitMode::kZeroPadded)
        PutHtmlEscaped(unit, true, false);
}

} // namespace

// The number of tokens tells the two forms apart. More than five is a range, "options CURRENT in
// START to END" with optional unit, step and top; otherwise it is a list, either "options CURRENT
// in $list" or "options $list ALL". A line that fits neither form writes nothing.
void HScriptLine::RunOptions() const
{
    const HScriptTokens& t = m_tokens;
    if (t.GetCount() > 5) {
        if (!t.IsWord(2, "in") || !t.IsWord(4, "to"))
            return;
        HValue current = GetTokenValue(t[1].GetText());
        // Only an integer can be the current value of a range. With anything else no number is
        // marked, and the word "top" has no effect.
        bool hasSelection = current.GetTag() == HValue::kInteger;
        long selection = current.GetInt();
        long start = GetTokenValue(t[3].GetText()).GetInt();
        long end = GetTokenValue(t[5].GetText()).GetInt();
        const char* unit = nullptr;
        long step = 1;
        bool top = false;
        bool unitSeen = false, stepSeen = false;
        // Looks at tokens 6 to 9 for the option words, in any order and each taken once. A word
        // that has a value moves the index on by one, so the value is not read as a word itself.
        for (int32_t i = 6; i <= 9 && i < t.GetCount(); ++i) {
            if (!unitSeen && t.IsWord(i, "unit") && i + 1 < t.GetCount()) {
                unit = t[++i].GetText();
                unitSeen = true;
            } else if (!stepSeen && t.IsWord(i, "step") && i + 1 < t.GetCount()) {
                step = GetTokenValue(t[++i].GetText()).GetInt();
                stepSeen = true;
            } else if (!top && hasSelection && t.IsWord(i, "top")) {
                top = true;
            }
        }
        // A step of zero or less would keep the loop below from ever reaching the end, so
        // everything under 2 counts as 1.
        if (step < 2)
            step = 1;
        UnitMode mode = ModeOf(unit);
        // A range of hours that starts at -1 asks for a blank choice. The start then moves to 0,
        // so that -1 itself is not offered as an hour.
        bool blankHour = mode == UnitMode::kHour && start == -1;
        if (blankHour)
            start = 0;
        // Puts the current value in front of the range, followed by a "--" separator that carries
        // the same value, so picking the separator changes nothing. The end tags are left out,
        // which HTML permits for option.
        if (top) {
            if (unit) {
                WriteOutput("<option value=");
                WriteNumber(selection);
                WriteOutput(">");
                WriteNumber(selection);
                PutHtmlEscaped(unit, true, false);
            } else {
                WriteOutput("<option>");
                WriteNumber(selection);
            }
            WriteOutput("\n<option value=");
            WriteNumber(selection);
            WriteOutput(">--\n");
        }
        // The counter is 64 bits wide so that stepping past an end close to the 32-bit maximum
        // does not wrap around. A start above the end writes no options.
        for (int64_t f = start; f <= end; f += step) {
            // The blank choice goes in just before hour 8, and is preselected when there is no
            // current value.
            if (blankHour && f == 8) {
                WriteOutput(hasSelection ? "<option value=\"\">--" : "<option value=\"\" selected>--");
                WriteOutput("時</option>");
            }
            long value = static_cast<long>(f);
            // With "top" the value already stands first, so its second appearance within the range
            // is not marked.
            WriteOptionStart(unit != nullptr, value, hasSelection && !top && value == selection);
            WriteLabel(mode, unit, value);
            WriteOutput("</option>");
        }
        return;
    }
    HObject* list = nullptr;
    HValue selectionValue;
    bool all = false;
    // A token at index 3 means the form with a current value. Shorter lines rely on an index past
    // the last token reading as an empty one.
    bool hasSelection = !t[3].IsEmpty();
    if (hasSelection) {
        if (!t.IsWord(2, "in"))
            return;
        selectionValue = GetTokenValue(t[1].GetText());
        list = FindObject(t[3].GetText() + 1);
    } else {
        if (!t.IsName(1))
            return;
        list = FindObject(t[1].GetText() + 1);
        // In this form a nonzero integer after the list marks every entry as selected; there is no
        // current value to compare.
        all = GetTokenValue(t[2].GetText()).GetInt() != 0;
    }
    HBasicString<> selection(GetValueText(selectionValue));
    if (HVector* vector = InterfaceOf<HVector>(list)) {
        for (int32_t i = 0; i < vector->GetCount(); ++i) {
            HValue element = *vector->GetAt(i);
            const char* text = GetValueText(element);
            // Vector entries are matched by their exact text. The test of hasSelection keeps an
            // empty entry from matching the empty selection of the other form.
            WriteOutput(all || (hasSelection && selection.Compare(text) == 0) ? "<option selected>" : "<option>");
            PutHtmlEscaped(text, true, false);
            WriteOutput("</option>");
        }
        return;
    }
    HCollection* collection = InterfaceOf<HCollection>(list);
    if (!collection)
        return;
    // Collection elements are matched by ID, so the selection is read as a decimal number; text
    // without leading digits gives 0.
    long selectedId = std::strtol(selection.GetText(), nullptr, 10);
    HIterator* iterator = collection->GetIterator();
    while (iterator && iterator->HasNext()) {
        HObject* element = iterator->GetNext();
        // A null element still produces an option, with value 0 and an empty label.
        long id = element ? static_cast<long>(element->GetID()) : 0;
        // Passing true forces the value attribute, because the label is the element's name while
        // the form has to submit its ID.
        WriteOptionStart(true, id, all || id == selectedId);
        if (element)
            PutHtmlEscaped(GetValueText(*element->GetProperty("Name")), true, false);
        WriteOutput("</option>");
    }
}
