// The value editors whose value is not typed: calculated fields, numbering
// fields, links to other applications and count buttons (see
// DBTypedEditor.h).
#include "QVObject/db/editors/DBTypedEditor.h"

#include <utility>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/records/DBNumbering.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// These editors fill a field from something other than typed text: a calculator's result, a number
// given out on assignment, the id of a linked object, or the size of a list of users. Results go
// into the record through StoreValue, except that AssignNumberingValue handles the numbering
// itself. The link editor depends on the checks set with SetDBApplicationLinks. The numbering and
// count button editors change state beside the value, so they remember it first and restore it in
// PutBackValue, but just for the record they remembered it for.
constexpr int kMissingInput = 10204;
constexpr int kBadApplicationLink = 13729;
constexpr int kNoCalculator = 13863;

// One set of checks for the whole process, built on first use, so it exists however early
// SetDBApplicationLinks is called.
HDBApplicationLinks& ApplicationLinks()
{
    static HDBApplicationLinks links;
    return links;
}

} // namespace

// The submitted input plays no part. The old value has to be kept before ReplaceValue, as the
// record may no longer hold it afterwards.
bool HDBRecordCalcValueEditor::EditValue(HObject* record, bool)
{
    RequireRight(record, HDBBaseAccess::kWrite);
    KeepOldValue(record);
    return ReplaceValue(record);
}

void HDBRecordNumberCalcValueEditor::Calculate(HObject* record)
{
    HDBCalculator* calculator = FindCalculator(GetField());
    if (!calculator)
        HTHROW(HQVException, kNoCalculator);
    HObject* inner = calculator->GetInner();
    // The calculator's inner object may be null; the calculation then gets a null "Fields" object
    // instead of failing here.
    StoreValue(record, calculator->Calculate(record, GetField()->GetID(), inner ? inner->GetObject("Fields") : nullptr));
}

void HDBRecordTimeCalcValueEditor::Calculate(HObject* record)
{
    HDBTimeCalculator* calculator = FindTimeCalculator(GetField());
    if (!calculator)
        HTHROW(HQVException, kNoCalculator);
    // Nothing is stored for a current time field. The calculator is looked up first, so a missing
    // one is an error for this type too.
    if (GetField()->GetType() == HDBFieldDefs::kCurTimeCalc)
        return;
    StoreValue(record, calculator->Calculate(calculator->GetInner(), record, GetField()->GetID()));
}

// An edit never gives out a new number: the right is checked, the old value is kept and the stored
// number stays as it is.
bool HDBRecordNumberingValueEditor::EditValue(HObject* record, bool)
{
    RequireRight(record, HDBBaseAccess::kWrite);
    KeepOldValue(record);
    return false;
}

void HDBRecordNumberingValueEditor::Assign(HObject* record)
{
    // Both snapshots must come before AssignNumberingValue. NextNumber is copied by value, so if
    // it was 8 here, PutBackValue sets it to 8 again whatever the assignment made of it.
    m_hidden.Keep(record, GetField()->GetID());
    m_nextBefore = *GetField()->GetProperty("NextNumber");
    AssignNumberingValue(record, GetField(), true);
}

void HDBRecordNumberingValueEditor::PutBackValue(HObject* record, const HValue& before)
{
    HDBRecordValueEditor::PutBackValue(record, before);
    // For a record that Assign did not keep, only the value goes back; the field's NextNumber is
    // left alone.
    if (!m_hidden.IsKeptFor(record))
        return;
    // The number goes back too, so that a refused record leaves no gap.
    if (m_nextBefore.IsEmpty())
        GetField()->RemoveProperty("NextNumber");
    else
        GetField()->SetProperty("NextNumber", m_nextBefore);
    m_hidden.PutBack(record);
}

// The whole set is replaced, not merged: a check left empty in the new set is gone even if it was
// set before.
void SetDBApplicationLinks(HDBApplicationLinks links)
{
    ApplicationLinks() = std::move(links);
}

// Id 0 names nothing, and neither does any id whose check is not set. Types other than kAppAddress
// are judged by isCabinetFile.
bool HDBRecordApplicationValueEditor::NamesSomething(uint32_t id)
{
    const HDBApplicationLinks& links = ApplicationLinks();
    if (id == 0)
        return false;
    if (GetField()->GetType() == HDBFieldDefs::kAppAddress)
        return links.isCompanyCard && links.isCompanyCard(id);
    return links.isCabinetFile && links.isCabinetFile(id);
}

void HDBRecordApplicationValueEditor::ReadInput(HObject* record)
{
    const HValue input = GetInput();
    const std::string text = ValueText(input);
    // Text has to be a whole number, so "abc" is refused here while "12" goes on. Empty text
    // passes and is judged as a missing input below.
    if (!text.empty() && input.GetTag() != HValue::kInteger &&
        !IsIntegerText(text.c_str(), static_cast<int>(text.size())))
        HTHROW(HQVException, kBadApplicationLink);
    const uint32_t id = ValueID(input);
    // A well-formed id that names nothing is treated like no input: the field is emptied, or the
    // input refused if the field is necessary.
    if (!NamesSomething(id)) {
        if (GetField()->IsNecessary())
            HTHROW(HServerException, kMissingInput);
        StoreValue(record, HValue());
        return;
    }
    StoreValue(record, HValue().SetInt(static_cast<int32_t>(id)));
}

// A source link that names nothing is not copied, and the record's own value is left untouched.
void HDBRecordApplicationValueEditor::CopyValueFrom(HObject* record, HObject* source)
{
    if (NamesSomething(ValueID(ValueOf(source))))
        HDBRecordValueEditor::CopyValueFrom(record, source);
}

namespace {

// The list's name within the record, such as "CountButtonUsers_12" for field 12, which keeps
// several count buttons of one record apart.
std::string CountButtonUsersName(uint32_t fieldID)
{
    return "CountButtonUsers_" + std::to_string(fieldID);
}

} // namespace

HVector* GetCountButtonUsers(HObject* record, uint32_t fieldID)
{
    return InterfaceOf<HVector>(
        GetChildObject(record, CountButtonUsersName(fieldID).c_str(), IFACE_VECTOR, "Items"));
}

void RemoveCountButtonUsers(HObject* record, uint32_t fieldID)
{
    record->RemoveObject(CountButtonUsersName(fieldID).c_str());
}

void HDBRecordCountButtonValueEditor::ReadInput(HObject* record)
{
    // Asked before GetCountButtonUsers, after which a list is expected to exist. PutBackValue
    // needs to know whether there was one before.
    m_hadUsers = record->GetObject(CountButtonUsersName(GetField()->GetID()).c_str()) != nullptr;
    HVector* users = GetCountButtonUsers(record, GetField()->GetID());
    if (!users)
        HTHROW(HServerException, 501);
    // From here on PutBackValue restores the list for this record, so the copy is taken before the
    // list changes.
    m_toggled = record;
    m_usersBefore.clear();
    for (int32_t i = 0; i < users->GetCount(); ++i)
        m_usersBefore.push_back(*users->GetAt(i));
    // A guest has no id to count.
    const uint32_t user = LoginUserID();
    const std::string input = GetInput();
    // With users 5 and 7 listed, "on" from 9 makes the count 3, "on" from 7 leaves it at 2 and
    // "off" from 7 makes it 1. Other input changes nobody's entry.
    if (user != 0 && StrICmp(input.c_str(), "on") == 0 && !VectorHoldsId(users, user)) {
        users->Add(IdValue(user));
    } else if (user != 0 && StrICmp(input.c_str(), "off") == 0) {
        // Walked from the end, so that a removal does not shift entries still to be looked at;
        // repeated entries of the user go as well.
        for (int32_t i = users->GetCount() - 1; i >= 0; --i) {
            if (ValueID(*users->GetAt(i)) == user)
                users->RemoveAt(i);
        }
    }
    // The value is always counted anew from the list, even when the input changed nothing, so the
    // two agree.
    StoreValue(record, HValue().SetInt(users->GetCount()));
}

// A copy starts with an empty value: the source's users have not pressed the button of the new
// record.
void HDBRecordCountButtonValueEditor::ReadInputForCopy(HObject* record, HObject*)
{
    StoreValue(record, HValue());
}

void HDBRecordCountButtonValueEditor::CopyValueFrom(HObject* record, HObject*)
{
    StoreValue(record, HValue());
}

void HDBRecordCountButtonValueEditor::PutBackValue(HObject* record, const HValue& before)
{
    HDBRecordValueEditor::PutBackValue(record, before);
    if (record != m_toggled)
        return;
    // Forgotten at once, so a second call for the same record does not rewrite the list.
    m_toggled = nullptr;
    // A list that was absent before is removed rather than left empty, so that m_hadUsers comes
    // out right the next time.
    if (!m_hadUsers) {
        RemoveCountButtonUsers(record, GetField()->GetID());
        return;
    }
    HVector* users = GetCountButtonUsers(record, GetField()->GetID());
    users->RemoveAll();
    for (const HValue& user : m_usersBefore)
        users->Add(user);
}
