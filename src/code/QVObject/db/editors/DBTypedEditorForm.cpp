// Typed value editors of the record form (see DBTypedEditorForm.h).
#include "QVObject/db/editors/DBTypedEditorForm.h"

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/records/DBRecordFormInput.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/values/DBValueParse.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/process/HException.h"
#include "objects/model/HProperties.h"
#include "script/HHtmlSanitizer.h"
#include "script/HtmlToText.h"
#include "script/ScriptNames.h"

namespace {

// The form editors turn submitted parameters into the input that their base editors ask for.
// HDBFormFieldInput builds the parameter names from the field id. The string and check box list
// editors read their input once, in the constructor, while the others read it when asked. Dates
// and times share ReadDateTimeFormInput, which uses page values found by LookupValue when no text
// parameter was sent. Time spans are read first and then compared with the span the form showed.
constexpr int kBadDate = 10401;
constexpr int kBadTime = 10404;
constexpr int kBadDateTime = 10415;

// For field 12, the prefix "EditMode" gives "EditMode12" and the suffix "_Day" gives "12_Day".
std::string Name(HDBField* field, const char* suffix, const char* prefix)
{
    return prefix + std::to_string(field->GetID()) + suffix;
}

// Whether the page value of the field's part is empty.
bool IsPartEmpty(HDBField* field, const char* part)
{
    return ValueText(LookupValue(Name(field, part, "").c_str())).empty();
}

} // namespace

HDBFormFieldInput::HDBFormFieldInput(HDBField* field, const HProperties& parameters)
    : m_field(field), m_parameters(parameters)
{
}

const HValue& HDBFormFieldInput::Value(const char* suffix, const char* prefix) const
{
    return ArgumentValue(m_parameters, Name(m_field, suffix, prefix).c_str());
}

std::string HDBFormFieldInput::Text(const char* suffix, const char* prefix) const
{
    return ValueText(Value(suffix, prefix));
}

// Tells a parameter that was sent empty from one that was not sent, which Text cannot do.
bool HDBFormFieldInput::Has(const char* suffix, const char* prefix) const
{
    return m_parameters.Find(Name(m_field, suffix, prefix).c_str()) != nullptr;
}

HDBVantoRecordStringValueEditor::HDBVantoRecordStringValueEditor(HDBField* field, const HProperties& parameters)
    : HDBRecordStringValueEditor(field)
{
    const HDBFormFieldInput input(field, parameters);
    // Set before the input is read, so the editor still reports rich mode when the sanitiser fails
    // and both texts stay empty.
    m_richEdit = IsSwitchOn(&input.Value("", "EditMode"));
    if (!m_richEdit) {
        m_text = input.Text();
        return;
    }
    // Only the sanitiser's own markup is kept; HTML it cannot read leaves
    // both texts empty.
    HHtmlSanitizer sanitizer;
    if (!sanitizer.Sanitize(input.Text().c_str()))
        return;
    HBasicString<> plain;
    // The plain text is taken from the sanitised markup, not from the raw input, so both texts
    // describe the same content.
    HtmlToText(sanitizer.GetResult(), plain);
    m_rich = sanitizer.GetResult().GetText();
    m_text = plain.GetText() ? plain.GetText() : "";
}

HDBVantoRecordCheckBoxListValueEditor::HDBVantoRecordCheckBoxListValueEditor(HDBField* field,
                                                                             const HProperties& parameters)
    : HDBRecordStringValueEditor(field), m_joined(JoinCheckBoxListInput(field, parameters))
{
}

// The result is an integer value whatever type the parameter itself has.
HValue HDBVantoRecordBooleanValueEditor::GetInput()
{
    return HValue().SetInt(IntegerOf(m_input.Value()));
}

HValue ReadDateTimeFormInput(const HDBFormFieldInput& input, int type)
{
    HDBField* field = input.Field();
    // The text parameter wins by being present, even if it is empty; the separate parts are then
    // not looked at.
    if (input.Has("", "Text")) {
        HValue value;
        ParseDateTimeValue(input.Text("", "Text").c_str(), type, value, true);
        return value;
    }
    // The seconds part may be left out unless the field's "Second" switch is on.
    const bool seconds = IsSwitchOn(field->GetProperty("Second"));
    struct Part {
        const char* name;
        bool needed;
    };
    std::vector<Part> parts;
    int code = kBadDate;
    if (type != HDBFieldDefs::kTime)
        parts = {{".Year", true}, {".Month", true}, {".Day", true}};
    if (type != HDBFieldDefs::kDate) {
        // A date-time has both groups, six parts in all, and its own error code; a time has only
        // these three.
        parts.insert(parts.end(), {{".Hour", true}, {".Minute", true}, {".Second", seconds}});
        code = type == HDBFieldDefs::kTime ? kBadTime : kBadDateTime;
    }
    bool anyGiven = false;
    bool neededMissing = false;
    for (const Part& part : parts) {
        const bool empty = IsPartEmpty(field, part.name);
        // A part that is not needed still counts as given: seconds alone, with hour and minute
        // empty, are refused rather than read as no value.
        anyGiven = anyGiven || !empty;
        neededMissing = neededMissing || (empty && part.needed);
    }
    if (!anyGiven)
        return HValue();
    // For a date-time with "Second" off, year to minute without seconds is accepted, while a year
    // alone throws kBadDateTime.
    if (neededMissing)
        HTHROW(HServerException, code);
    // The parts serve only to check that the input is complete; the value itself is the page value
    // named by the bare field id.
    return LookupValue(std::to_string(field->GetID()).c_str());
}

HValue HDBVantoRecordDateValueEditor::GetInputValue() { return ReadDateTimeFormInput(m_input, HDBFieldDefs::kDate); }

HValue HDBVantoRecordDateTimeValueEditor::GetInputValue()
{
    return ReadDateTimeFormInput(m_input, HDBFieldDefs::kDateTime);
}

HValue HDBVantoRecordTimeValueEditor::GetInputValue() { return ReadDateTimeFormInput(m_input, HDBFieldDefs::kTime); }

std::vector<uint32_t> HDBVantoRecordFileValueEditor::GetDraftFileIDs()
{
    return ArgumentIDs(m_input.Parameters(), Name(m_input.Field(), "", "File").c_str());
}

// For field 12 and item 5 the parameter is "12_Delete_5", and any text that is not empty marks the
// item.
bool HDBVantoRecordFileValueEditor::IsMarkedForDeletion(uint32_t itemID)
{
    return !m_input.Text(("_Delete_" + std::to_string(itemID)).c_str()).empty();
}

// This parameter carries no field id, so one setting holds for every file field of the form.
bool HDBVantoRecordFileValueEditor::IsBatchEntry()
{
    return ArgumentValue(m_input.Parameters(), "BatchEntry").GetInt() != 0;
}

void HDBVantoRecordTimeSpanValueEditor::ReadInputForEdit(HObject* record)
{
    // The stored span is copied before ReadKeeping, because ReadInput overwrites the record's
    // value.
    ReadKeeping(record, HValue(ValueOf(record)));
}

// The comparison is with the source's span, not the new record's own. With "NotReuse" set there is
// no shown span to keep, so the input is taken as read.
void HDBVantoRecordTimeSpanValueEditor::ReadInputForCopy(HObject* record, HObject* source)
{
    // The copy's form shows the source's value unless the field is not
    // reused.
    if (!GetField()->GetProperty("NotReuse")->IsEmpty())
        ReadInput(record);
    else
        ReadKeeping(record, HValue(ValueOf(source)));
}

void HDBVantoRecordTimeSpanValueEditor::ReadKeeping(HObject* record, const HValue& shown)
{
    ReadInput(record);
    // ReadInput has to run first, since ValueOf(record) is now the span just entered. If the form
    // showed 1:30 of a stored 1:30:45 and 1:30 comes back, the 45 seconds are kept.
    StoreValue(record, KeepShownTimeSpan(GetField(), ValueOf(record), shown));
}
