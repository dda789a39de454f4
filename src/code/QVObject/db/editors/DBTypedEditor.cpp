// The value editors of the text, number, flag, date and time-span types
// (see DBTypedEditor.h).
#include "QVObject/db/editors/DBTypedEditor.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBRecordFormInput.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/values/DBValueParse.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Turns form input, a field's default or a source record into the value stored on a record, with
// one editor class per kind of field. Subclasses supply the raw input through virtual getters; the
// ReadInput methods check it, throw a numbered exception on refusal and otherwise call StoreValue,
// where an empty HValue means no value. Text editors may also write a hidden value under the same
// field id, so the old one must be kept before the first write for PutBackValue to restore both.
// Image and URL editors make their own check, then continue in the string editor.
constexpr int kMissingInput = 10204;
constexpr int kBadLink = 13707;
constexpr int kBadNumber = 13715;

// Takes the request's time instead of reading the clock, so Date and Time defaults filled during
// one request agree.
HDateTime RequestMoment()
{
    HDateTime now = HDateTime::None();
    now.SetTimeT(GetGeneralSystem()->GetRequestTime());
    return now;
}

// Gives null for id 0, for a missing collection and for an unknown id, which ContainsID catches
// before GetByID is asked.
HObject* FindSystemUser(uint32_t id)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return id != 0 && users && users->ContainsID(id) ? users->GetByID(id) : nullptr;
}

// The user or one of his groups is listed in the vector.
bool ListsUserOrGroup(HObject* listed, HObject* user)
{
    if (VectorHoldsId(listed, user->GetID()))
        return true;
    auto* target = InterfaceOf<HTarget>(user);
    auto* groups = target ? InterfaceOf<HCollection>(target->GetRelation("Groups")) : nullptr;
    // Without groups the iterator starts as null and the loop ends at once, leaving the answer
    // false.
    for (HIterator* walk = groups ? groups->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* group = walk->GetNext();
        if (group && VectorHoldsId(listed, group->GetID()))
            return true;
    }
    return false;
}

// Goes by the tag, not the content: a limit or default held as the text "5" is not numeric and is
// ignored by the number editor.
bool IsNumeric(const HValue* value)
{
    return value->GetTag() == HValue::kReal || value->GetTag() == HValue::kInteger;
}

} // namespace

// Holds one value at a time, so a second call replaces the first; calling it after a write would
// keep the new value instead of the old.
void HDBHiddenValueKeeper::Keep(HObject* record, uint32_t fieldID)
{
    m_record = record;
    m_fieldID = fieldID;
    m_value = GetHiddenValue(record, fieldID);
}

void HDBHiddenValueKeeper::PutBack(HObject* record)
{
    if (!IsKeptFor(record))
        return;
    StoreHiddenValue(record, m_fieldID, m_value);
    // Forgetting the record makes a second put-back do nothing.
    m_record = nullptr;
}

void HDBRecordStringValueEditor::KeepHiddenValue(HObject* record)
{
    m_hidden.Keep(record, GetField()->GetID());
}

void HDBRecordStringValueEditor::PutBackValue(HObject* record, const HValue& before)
{
    // The base restores the visible value and the keeper the hidden one; the keeper does nothing
    // if no hidden value was kept for this record.
    HDBRecordValueEditor::PutBackValue(record, before);
    m_hidden.PutBack(record);
}

void HDBRecordStringValueEditor::ReadInput(HObject* record)
{
    KeepHiddenValue(record);
    const std::string text = GetInputText();
    if (text.empty() && GetField()->IsNecessary())
        HTHROW(HServerException, kMissingInput);
    std::string rich;
    if (GetField()->GetType() == HDBFieldDefs::kText && IsRichEditMode())
        rich = GetRichText();
    // Written even when the rich text is empty, so that a text saved in plain mode does not keep
    // the rich version of an earlier one.
    StoreHiddenValue(record, GetField()->GetID(), TextValue(rich));
    StoreValue(record, HValue().SetString(text.c_str(), static_cast<int>(text.size())));
}

void HDBRecordStringValueEditor::DefaultValue(HObject* record)
{
    StoreValue(record, HValue().SetString(PropertyText(GetField(), "Default").c_str()));
}

void HDBRecordImageValueEditor::ReadInput(HObject* record)
{
    const std::string name = GetInputText();
    // An empty name skips the extension check and is left to the string editor, which refuses it
    // only for a required field.
    if (!name.empty())
        GetField()->CheckFileExtension(name.c_str());
    HDBRecordStringValueEditor::ReadInput(record);
}

bool HDBRecordURLValueEditor::HasAlias()
{
    return IsSwitchOn(GetField()->GetProperty("Alias"));
}

void HDBRecordURLValueEditor::ReadInput(HObject* record)
{
    // Checked before the string editor runs, since that one already writes the value and the
    // hidden value.
    if (!IsAllowedLinkURL(GetInputText().c_str(), true))
        HTHROW(HQVException, kBadLink);
    HDBRecordStringValueEditor::ReadInput(record);
    // Replaces the empty hidden value the string editor has just stored. That call also kept the
    // previous alias; keeping again here would save the blank in its place.
    StoreHiddenValue(record, GetField()->GetID(), TextValue(GetAliasInput()));
}

void HDBRecordURLValueEditor::CopyValueFrom(HObject* record, HObject* source)
{
    KeepHiddenValue(record);
    HDBRecordStringValueEditor::CopyValueFrom(record, source);
    const HValue& alias = GetHiddenValue(source, GetField()->GetID());
    // Stores a copy, so the source record keeps its own alias.
    if (HasAlias() && !alias.IsEmpty())
        SetHiddenValue(record, GetField()->GetID(), HValue(alias));
}

void HDBRecordURLValueEditor::DefaultValue(HObject* record)
{
    KeepHiddenValue(record);
    HDBRecordStringValueEditor::DefaultValue(record);
    if (HasAlias())
        StoreHiddenValue(record, GetField()->GetID(), TextValue(PropertyText(GetField(), "DefaultAlias")));
}

void HDBRecordURLValueEditor::KeepOldValue(HObject* record)
{
    HDBRecordStringValueEditor::KeepOldValue(record);
    // Must run before the edit, as IsChanged compares the record's later alias with this text.
    m_oldAlias = HasAlias() ? ValueText(GetHiddenValue(record, GetField()->GetID())) : std::string();
}

bool HDBRecordURLValueEditor::IsChanged(HObject* record)
{
    if (HDBRecordStringValueEditor::IsChanged(record))
        return true;
    // A change from "News" to "news" alone is no change; with aliases off only the link itself
    // counts.
    return HasAlias() &&
           StrICmp(ValueText(GetHiddenValue(record, GetField()->GetID())).c_str(), m_oldAlias.c_str()) != 0;
}

void HDBRecordUserValueEditor::DefaultValue(HObject* record)
{
    HDBField* field = GetField();
    if (!IsChangedSinceConnect(field->GetProperty("MTime")))
        return;
    const HValue* given = field->GetProperty("Default");
    HObject* user = nullptr;
    // The word is matched in any case. When nobody is logged in, or the user is not listed, user
    // stays null and nothing is stored; the word is not then tried as an id.
    if (given->GetTag() == HValue::kString && StrICmp(given->GetString(), "login") == 0) {
        HGeneralSystem* system = GetGeneralSystem();
        HObject* login = system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
        if (login && ListsUserOrGroup(field->GetObject("UIDs"), login))
            user = login;
    } else {
        user = FindSystemUser(ValueID(*given));
    }
    if (user)
        StoreValue(record, HValue().SetString(PropertyText(user, "Name").c_str()));
}

void HDBRecordNumberValueEditor::ReadInput(HObject* record)
{
    const HValue input = GetInput();
    // Emptiness is judged on the text, so an input of "0" is a number and not a missing value.
    if (ValueText(input).empty()) {
        if (GetField()->IsNecessary())
            HTHROW(HServerException, kMissingInput);
        StoreValue(record, HValue());
        return;
    }
    double number = 0;
    if (!GetValueAsDouble(input, GetField()->GetProperty("Decimal")->GetInt(), number))
        HTHROW(HQVException, kBadNumber);
    const HValue* least = GetField()->GetProperty("Min");
    const HValue* most = GetField()->GetProperty("Max");
    // Both limits are inclusive: with Min 1 and Max 10, 1 and 10 pass while 0.5 and 10.5 are
    // refused. A limit that is not numeric does not apply, but a Min of 0 does.
    if ((IsNumeric(least) && least->GetDouble() > number) || (IsNumeric(most) && most->GetDouble() < number))
        HTHROW(HQVException, kBadNumber);
    StoreValue(record, HValue().SetReal(number));
}

void HDBRecordNumberValueEditor::DefaultValue(HObject* record)
{
    const HValue* given = GetField()->GetProperty("Default");
    // An integer default is stored as a real, the same form ReadInput gives a typed number.
    if (IsNumeric(given))
        StoreValue(record, HValue().SetReal(given->GetDouble()));
}

void HDBRecordBooleanValueEditor::ReadInput(HObject* record)
{
    // An input of 2 or -1 is stored as 1 too, so stored flags compare equal whatever number the
    // form sent.
    StoreValue(record, GetInput().GetInt() != 0 ? HValue().SetInt(1) : HValue());
}

void HDBRecordBooleanValueEditor::DefaultValue(HObject* record)
{
    StoreValue(record, IsSwitchOn(GetField()->GetProperty("Default")) ? HValue().SetInt(1) : HValue());
}

void HDBRecordDateTimeBaseValueEditor::ReadInput(HObject* record)
{
    const HValue value = GetInputValue();
    // Empty input never reaches CheckValue. An invalid value leaves by the exception CheckValue
    // throws, before anything is stored.
    if (value.IsEmpty() || CheckValue(value) == 1) {
        if (GetField()->IsNecessary())
            HTHROW(HServerException, kMissingInput);
        StoreValue(record, HValue());
        return;
    }
    StoreValue(record, value);
}

void HDBRecordDateTimeBaseValueEditor::DefaultValue(HObject* record)
{
    // With the switch off nothing is stored, and the record's value stays as it was.
    if (IsSwitchOn(GetField()->GetProperty("Current")))
        StoreValue(record, CurrentValue(RequestMoment()));
}

int HDBRecordDateValueEditor::CheckValue(const HValue& value) { return CheckDateValue(value); }
HValue HDBRecordDateValueEditor::CurrentValue(const HDateTime& now) { return HValue().SetDate(now.date); }

int HDBRecordDateTimeValueEditor::CheckValue(const HValue& value) { return CheckDateTimeValue(value); }
HValue HDBRecordDateTimeValueEditor::CurrentValue(const HDateTime& now) { return HValue().SetDateTime(now); }

int HDBRecordTimeValueEditor::CheckValue(const HValue& value) { return CheckTimeValue(value); }
HValue HDBRecordTimeValueEditor::CurrentValue(const HDateTime& now) { return HValue().SetTime(now.time); }

void HDBRecordTimeSpanValueEditor::ReadInput(HObject* record)
{
    // The order days, hours, minutes, seconds is fixed, because TimeSpanFromParts gets the texts
    // by position only.
    const std::string parts[4] = {GetDays(), GetHours(), GetMinutes(), GetSeconds()};
    StoreValue(record, TimeSpanFromParts(GetField(), parts, GetField()->IsNecessary() != 0));
}

void HDBRecordTimeSpanValueEditor::DefaultValue(HObject* record)
{
    const HValue* given = GetField()->GetProperty("Default");
    // Only an integer default is taken; a text or real one stores nothing.
    if (given->GetTag() == HValue::kInteger)
        StoreValue(record, *given);
}
