// The value replacers of a bulk edit (see DBValueReplacer.h).
#include "QVObject/db/records/DBValueReplacer.h"

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcRecalc.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/catalogue/DBConvert.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/editors/DBValueEditorChangeSet.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kDuplicateValue = 13952;

bool ContainsNoCase(const std::string& text, const std::string& pattern)
{
    return FindTextNoCase(text.c_str(), pattern.c_str(), static_cast<int>(text.size()),
                          static_cast<int>(pattern.size())) >= 0;
}

std::vector<std::string> SplitItems(const std::string& value)
{
    const std::vector<std::string_view> pieces = SplitSelectItems(value);
    return {pieces.begin(), pieces.end()};
}

std::string JoinItems(const std::vector<std::string>& items)
{
    std::string joined;
    for (const std::string& item : items) {
        if (!joined.empty())
            joined += ',';
        joined += item;
    }
    return joined;
}

int IndexOf(const std::vector<std::string>& list, const std::string& text)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

HValue MomentValue(const HDate& date) { return HValue().SetDate(date); }
HValue MomentValue(const HTime& time) { return HValue().SetTime(time); }
HValue MomentValue(const HDateTime& dateTime) { return HValue().SetDateTime(dateTime); }

} // namespace

void HDBRecordValueReplacer::Edit(HDBRecordValueEditor& editor, HObject* record)
{
    try {
        editor.EditValue(record, true);
    } catch (const HQVException& refused) {
        // The error page names the field that refused the value.
        if (refused.GetCode() == kDuplicateValue)
            SetDBRequestParameter("DuplicateFieldID", HValue().SetInt(static_cast<int32_t>(m_field->GetID())));
        throw;
    }
}

const HValue& HDBRecordValueReplacer::CurrentValue(HObject* record) const
{
    return RecordValueOf(record, m_field->GetID());
}

bool HDBTextValueReplacer::ReplaceOccurrences(const std::string& current, std::string& result)
{
    const std::string old = GetOldValue();
    if (!ContainsNoCase(current, old))
        return false;
    const std::string replacement = GetNewValue();
    result.clear();
    bool replaced = false;
    size_t from = 0;
    for (size_t at = current.find(old); at != std::string::npos; at = current.find(old, from)) {
        result.append(current, from, at - from).append(replacement);
        from = at + old.size();
        replaced = true;
    }
    result.append(current, from, std::string::npos);
    return replaced;
}

bool HDBStringValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    HDBField* field = GetField();
    std::string text = GetNewValue();
    if (replaceType == 0) {
        const std::string current = ValueText(CurrentValue(record));
        if (current.empty())
            return false;
        // A rich text is edited in its own form only.
        if (field->GetType() == HDBFieldDefs::kText && IsSwitchOn(field->GetProperty("RichEdit")) &&
            !ValueText(GetHiddenValue(record, field->GetID())).empty())
            return false;
        if (!ReplaceOccurrences(current, text))
            return false;
    }
    HDBReplaceStringValueEditor editor(field, text);
    Edit(editor, record);
    return true;
}

bool HDBImageValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    std::string text = GetNewValue();
    if (replaceType == 0) {
        const std::string current = ValueText(CurrentValue(record));
        if (current.empty() || !ReplaceOccurrences(current, text))
            return false;
    }
    HDBReplaceImageValueEditor editor(GetField(), text);
    Edit(editor, record);
    return true;
}

bool HDBURLValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    HDBField* field = GetField();
    const bool alias = IsSwitchOn(field->GetProperty("Alias"));
    std::string linkText = alias ? ValueText(GetHiddenValue(record, field->GetID())) : std::string();
    std::string url = GetNewValue();
    if (replaceType == 0) {
        const std::string current = ValueText(CurrentValue(record));
        const bool urlChanged = !current.empty() && ReplaceOccurrences(current, url);
        if (!urlChanged)
            url = current;
        std::string replacedText;
        const bool textChanged = alias && !linkText.empty() && ReplaceOccurrences(linkText, replacedText);
        if (!urlChanged && !textChanged)
            return false;
        if (textChanged)
            linkText = replacedText;
    }
    HDBReplaceURLValueEditor editor(field, url, linkText);
    Edit(editor, record);
    return true;
}

bool HDBSelectValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    if (replaceType == 0) {
        const std::string current = ValueText(CurrentValue(record));
        if (current.empty() || StrICmp(current.c_str(), GetOldValue().c_str()) != 0)
            return false;
    }
    HDBReplaceSelectValueEditor editor(GetField(), GetNewValue());
    Edit(editor, record);
    return true;
}

bool HDBUserValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    if (replaceType == 0) {
        const std::string current = ValueText(CurrentValue(record));
        if (current.empty() || StrICmp(current.c_str(), GetOldValue().c_str()) != 0)
            return false;
    }
    HDBReplaceUserValueEditor editor(GetField(), GetNewValue());
    Edit(editor, record);
    return true;
}

HDBCheckBoxListValueReplacer::HDBCheckBoxListValueReplacer(HDBField* field) : HDBTextValueReplacer(field)
{
    HVector* options = InterfaceOf<HVector>(field->GetObject("Options"));
    const int32_t count = options ? options->GetCount() : 0;
    for (int32_t index = 0; index < count; ++index)
        m_options.push_back(ValueText(*options->GetAt(index)));
}

void HDBCheckBoxListValueReplacer::InsertItem(std::vector<std::string>& items, const std::string& text,
                                              const std::vector<std::string>& options)
{
    const int position = IndexOf(options, text);
    if (position < 0 || items.empty()) {
        items.push_back(text);
        return;
    }
    for (auto at = items.begin(); at != items.end(); ++at) {
        const int itemPosition = IndexOf(options, *at);
        if (itemPosition < 0 || itemPosition > position) {
            items.insert(at, text);
            return;
        }
    }
    items.push_back(text);
}

bool HDBCheckBoxListValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    std::string text = GetNewValue();
    if (replaceType == 0) {
        const std::string current = ValueText(CurrentValue(record));
        if (current.empty())
            return false;
        std::vector<std::string> items = SplitItems(current);
        const int found = IndexOf(items, GetOldValue());
        if (found < 0)
            return false;
        items.erase(items.begin() + found);
        if (!text.empty() && IndexOf(items, text) < 0)
            InsertItem(items, text, m_options);
        text = JoinItems(items);
    }
    HDBReplaceCheckBoxListValueEditor editor(GetField(), text);
    Edit(editor, record);
    return true;
}

bool HDBBooleanValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    if (replaceType == 0)
        return false;
    HDBReplaceBooleanValueEditor editor(GetField(), GetNewValue());
    Edit(editor, record);
    return true;
}

void RecalculateDependentFields(HDBField* field, HObject* record, bool timeCalculators)
{
    HObject* inner = GetDatabaseInnerOf(record);
    HObject* fields = inner ? inner->GetObject("Fields") : nullptr;
    HRecord* values = InterfaceOf<HRecord>(record);
    if (!fields || !values)
        return;
    HDBFieldIDs ids{field->GetID()};
    CollectCalcDependents(fields, field->GetID(), ids);
    for (size_t i = 1; i < ids.size(); ++i) {
        HDBField* dependent = FindField(inner, ids[i]);
        if (!dependent)
            continue;
        HValue result;
        if (timeCalculators) {
            HDBTimeCalculator* calculator = FindTimeCalculator(dependent);
            if (!calculator)
                continue;
            result = calculator->Calculate(inner, record, ids[i]);
        } else {
            HDBCalculator* calculator = FindCalculator(dependent);
            if (!calculator)
                continue;
            result = calculator->Calculate(record, ids[i], fields);
        }
        const HValue old(*values->GetValue(ids[i]));
        values->SetValue(ids[i], result);
        if (IsIndexedField(dependent))
            UpdateFieldIndex(inner, dependent, record, old, false);
        GetRecordChangeSet().AddChange(ids[i], old);
    }
}

bool HDBNumberValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    if (replaceType == 0) {
        const HValue& current = CurrentValue(record);
        if (current.IsEmpty() || current.GetDouble() != GetOldValue())
            return false;
    }
    HDBReplaceNumberValueEditor editor(GetField(), GetNewValue());
    Edit(editor, record);
    RecalculateDependentFields(GetField(), record, false);
    return true;
}

void HDBDateTimeBaseReplacer::RecalculateDependents(HObject* record)
{
    RecalculateDependentFields(GetField(), record, true);
}

bool HDBDateTimeBaseReplacer::EditWith(HDBRecordValueEditor& editor, HObject* record, bool edit)
{
    if (!edit)
        return false;
    Edit(editor, record);
    RecalculateDependents(record);
    return true;
}

bool HDBDateValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    bool edit = replaceType != 0;
    if (!edit) {
        const HDate* current = CurrentValue(record).GetDate();
        edit = current && current->IsValid() && current->Compare(GetOldValue()) == 0;
    }
    if (!edit)
        return false;
    HDBReplaceDateValueEditor editor(GetField(), MomentValue(GetNewValue()));
    return EditWith(editor, record, true);
}

bool HDBTimeValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    bool edit = replaceType != 0;
    if (!edit) {
        const HTime* current = CurrentValue(record).GetTime();
        edit = current && current->IsValid() &&
               GetDBDateTimeComparator().CompareTime(*current, GetOldValue(), true) == 0;
    }
    if (!edit)
        return false;
    HDBReplaceTimeValueEditor editor(GetField(), MomentValue(GetNewValue()));
    return EditWith(editor, record, true);
}

bool HDBDateTimeValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    bool edit = replaceType != 0;
    if (!edit) {
        const HDateTime* current = CurrentValue(record).GetDateTime();
        edit = current && current->IsDateValid() &&
               GetDBDateTimeComparator().CompareDateTime(*current, GetOldValue(), true) == 0;
    }
    if (!edit)
        return false;
    HDBReplaceDateTimeValueEditor editor(GetField(), MomentValue(GetNewValue()));
    return EditWith(editor, record, true);
}

HDBTimeSpanParts SplitTimeSpan(int32_t seconds, HObject& field)
{
    const HTimeSpanUnits units = GetTimeSpanUnits(field);
    const bool counted[4] = {units.day, units.hour, units.minute, units.second};
    const int32_t unitSeconds[4] = {86400, 3600, 60, 1};
    HDBTimeSpanParts split;
    int32_t rest = seconds;
    for (int i = 0; i < 4; ++i) {
        if (!counted[i])
            continue;
        split.parts[i] = std::to_string(rest / unitSeconds[i]);
        rest %= unitSeconds[i];
    }
    return split;
}

bool HDBTimeSpanValueReplacer::Replace(HObject* record, int32_t replaceType)
{
    bool edit = replaceType != 0;
    if (!edit) {
        const HValue& current = CurrentValue(record);
        edit = !current.IsEmpty() && current.GetInt() == GetOldValue();
    }
    if (!edit)
        return false;
    HDBReplaceTimeSpanValueEditor editor(GetField(), SplitTimeSpan(GetNewValue(), *GetField()));
    return EditWith(editor, record, true);
}
