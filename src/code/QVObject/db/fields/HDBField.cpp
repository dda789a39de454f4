// Field definitions (see HDBField.h).
#include "QVObject/db/fields/HDBField.h"


#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/editors/DBValueEditorIndex.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/fields/HDBFieldUniqueness.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kMissingObject = 501;
constexpr int kWrongClass = 502;
constexpr int kExtensionRefused = 13716;
constexpr int kDuplicateValues = 13951;
constexpr int kDuplicateValue = 13952;
constexpr int kDuplicateNumbers = 13954;

using Type = HDBFieldDefs::Type;

// The types a field of each type may become, in table order.
struct ChangeableRow {
    Type types[4];
    int32_t count;
};
constexpr ChangeableRow kChangeable[HDBFieldDefs::kTypeCount] = {
    {{Type::kString, Type::kText, Type::kNumber}, 3},                   // String
    {{Type::kText}, 1},                                                 // Text
    {{Type::kString, Type::kText, Type::kNumber}, 3},                   // Number
    {{Type::kString, Type::kText, Type::kURL, Type::kImage}, 4},        // URL
    {{Type::kBoolean}, 1},                                              // Boolean
    {{Type::kString, Type::kText, Type::kRadio, Type::kSelect}, 4},     // Radio
    {{Type::kString, Type::kText, Type::kRadio, Type::kSelect}, 4},     // Select
    {{Type::kString, Type::kText, Type::kUser}, 3},                     // User
    {{Type::kString, Type::kText, Type::kDate}, 3},                     // Date
    {{Type::kString, Type::kText, Type::kTime}, 3},                     // Time
    {{Type::kString, Type::kText, Type::kDateTime}, 3},                 // DateTime
    {{Type::kFile}, 1},                                                 // File
    {{Type::kString, Type::kText, Type::kURL, Type::kImage}, 4},        // Image
    {{Type::kString, Type::kText, Type::kNumber, Type::kCalc}, 4},      // Calc
    {{Type::kString, Type::kText, Type::kNumbering}, 3},                // Numbering
    {{Type::kString, Type::kText, Type::kTimeSpan}, 3},                 // TimeSpan
    {{Type::kString, Type::kText, Type::kTimeCalc}, 3},                 // TimeCalc
    {{Type::kRelation}, 1},                                             // Relation
    {{}, 0},                                                            // AppAddress
    {{}, 0},                                                            // AppFile
    {{}, 0},                                                            // CountButton
    {{Type::kCurTimeCalc}, 1},                                          // CurTimeCalc
    {{Type::kString, Type::kText, Type::kCheckBoxList}, 3},             // CheckBoxList
};

// Whether the extension is one of the ";"-separated entries (ASCII case
// ignored); a list without entries lets every name through.
bool IsListedExtension(const char* list, const char* extension, bool& listed)
{
    listed = false;
    const HBasicString<> entries(list ? list : "");
    int32_t start = 0;
    while (start < entries.GetLength()) {
        int32_t end = entries.FindChar(';', start);
        if (end < 0)
            end = entries.GetLength();
        if (end > start) {
            listed = true;
            const HBasicString<> entry = entries.Mid(start, end - start);
            if (extension && StrICmp(entry.GetText(), extension) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}

uint32_t UserID(HObject* user) { return user ? user->GetID() : 0; }

} // namespace

const HValue* HDBField::GetProperty(const char* name)
{
    if (StrICmp(name, "EnableRead") == 0)
        return GetSharedIntegerValue(IsReadable());
    if (StrICmp(name, "EnableWrite") == 0)
        return GetSharedIntegerValue(IsWritable());
    return HTarget::GetProperty(name);
}

void HDBField::SetProperty(const char* name, const char* text)
{
    SetProperty(name, HValue().SetString(text));
}

void HDBField::SetProperty(const char* name, const char* text, int32_t length)
{
    SetProperty(name, HValue().SetString(text, length));
}

void HDBField::SetProperty(const char* name, const HBasicString<>& text)
{
    SetProperty(name, HValue().SetString(text));
}

int HDBField::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "Type") != 0)
        return HTarget::SetProperty(name, value);
    if (value.Compare(*HTarget::GetProperty("Type")) == 0)
        return 0;
    const int stored = HTarget::SetProperty(name, value);
    m_type = HDBFieldDefs::GetTypeFromName(value.GetText());
    RebuildChangeableTypes();
    return stored;
}

HObject* HDBField::GetObject(const char* name)
{
    if (StrICmp(name, "ChangableTypes") == 0) {
        RebuildChangeableTypes();
        return &m_changeableTypes;
    }
    return HTarget::GetObject(name);
}

int32_t HDBField::GetType()
{
    if (m_type == -1)
        m_type = HDBFieldDefs::GetTypeFromName(HTarget::GetProperty("Type")->GetText());
    return m_type;
}

int HDBField::IsNecessary()
{
    return HTarget::GetProperty("Necessary")->GetInt();
}

int HDBField::IsUnique()
{
    return HTarget::GetProperty("NotDuplicate")->GetInt() != 0 ||
           HTarget::GetProperty("NotDuplicateInternal")->GetInt() != 0;
}

int32_t HDBField::IsIndexed()
{
    if (GetType() == HDBFieldDefs::kCurTimeCalc)
        return 0;
    const int32_t sort = HTarget::GetProperty("Sort")->GetInt();
    return sort != 0 ? sort : HTarget::GetProperty("ValidIndex")->GetInt();
}

int HDBField::IsReadable(HObject* user)
{
    HDBAccess* access = FindAccess(this);
    return access && access->IsDenied(HDBBaseAccess::kRead, UserID(user)) ? 0 : 1;
}

int HDBField::IsWritable(HObject* user)
{
    HDBAccess* access = FindAccess(this);
    return access && access->IsDenied(HDBBaseAccess::kWrite, UserID(user)) ? 0 : 1;
}

HObject* HDBField::GetLookupRelation()
{
    return GetRelation("LookupRelation");
}

int HDBField::CanChangeTypeTo(const HValue& typeName)
{
    RebuildChangeableTypes();
    return m_changeableTypes.Contains(typeName);
}

void HDBField::RebuildChangeableTypes()
{
    m_changeableTypes.RemoveAll();
    const int32_t type = GetType();
    if (static_cast<uint32_t>(type) >= HDBFieldDefs::kTypeCount)
        return;
    const ChangeableRow& row = kChangeable[type];
    for (int32_t i = 0; i < row.count; ++i)
        m_changeableTypes.Add(HValue().SetString(HDBFieldDefs::GetTypeName(row.types[i])));
}

void HDBField::CheckFileExtension(const char* fileName)
{
    const HBasicString<> name(fileName ? fileName : "");
    const int32_t dot = name.ReverseFindChar('.');
    const HBasicString<> extension = dot >= 0 ? name.Mid(dot + 1) : HBasicString<>();
    bool listed = false;
    const bool allowed = IsListedExtension(HTarget::GetProperty("Ext")->GetText(),
                                           extension.GetLength() > 0 ? extension.GetText() : nullptr, listed);
    if (listed && !allowed)
        HTHROW(HQVException, kExtensionRefused);
}

const HValue* HDBField::ValueOf(HObject* record)
{
    HRecord* values = InterfaceOf<HRecord>(record);
    return values ? values->GetValue(GetID()) : &HValue::GetNullValue();
}

void HDBField::AddIndexEntry(HObject* record)
{
    GetValueIndexUpkeep().AddEntry(*this, record);
}

void HDBField::UpdateIndexEntry(HObject* record, const HValue& oldValue)
{
    GetValueIndexUpkeep().MoveEntry(*this, record, oldValue);
}

void HDBField::RemoveIndexEntry(HObject* record)
{
    HMap* index = InterfaceOf<HMap>(HTarget::GetObject("Index"));
    if (index && record)
        index->Remove(*ValueOf(record), record->GetID());
}

HDBUniqueValueIndex* HDBField::RequireUniqueIndex()
{
    HObject* child = HTarget::GetObject("Index");
    if (!child)
        HTHROW(HServerException, kMissingObject);
    auto* index = dynamic_cast<HDBUniqueValueIndex*>(child);
    if (!index)
        HTHROW(HServerException, kWrongClass);
    child->SetProperty("CanIterate", HValue().SetInt(1));
    return index;
}

void HDBField::CheckDuplicate(HObject* record)
{
    if (!IsUnique())
        return;
    const HValue value(*ValueOf(record));
    if (value.IsEmpty())
        return;
    if (RequireUniqueIndex()->HoldsValueTwice(value))
        RefuseDuplicateValue();
}

void HDBField::CheckDuplicateBeforeIndexing(HObject* record)
{
    if (!IsUnique() || !record)
        return;
    const HValue value(*ValueOf(record));
    if (!value.IsEmpty() && RequireUniqueIndex()->HoldsValueForOther(value, record->GetID()))
        RefuseDuplicateValue();
}

void HDBField::RefuseDuplicateValue()
{
    SetDBRequestParameter("DuplicateField", *HTarget::GetProperty("Name"));
    HTHROW(HQVException, kDuplicateValue);
}

void HDBField::FindDuplicateValues(int detail)
{
    if (!IsUnique())
        return;
    if (!RequireUniqueIndex()->HasRepeatedKey())
        return;
    if (!detail)
        HTHROW(HQVException, GetType() == HDBFieldDefs::kNumbering ? kDuplicateNumbers : kDuplicateValues);
    SetDBRequestParameter("DuplicateField", *HTarget::GetProperty("Name"));
    SetDBRequestParameter("DuplicateFieldID", HValue().SetInt(static_cast<int32_t>(GetID())));
    HTHROW(HQVException, kDuplicateValue);
}
