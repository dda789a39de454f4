// Value getters (see DBValueGetter.h) and their outside services.
#include "QVObject/db/values/DBValueGetter.h"

#include <iterator>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/strings/StringTable.h"
#include "objects/model/HObject.h"

namespace {

// Finds a field's value through two helpers that the field getter's constructor picks by field
// type: one answers the record to read, the other the field. A field getter's GetValue and
// GetPlainText resolve both first and give the shared null value when either is missing. Lookup
// fields depend on the relations object held in this pointer, so it must be bound before their
// getters are constructed. Answers are references, so a value made during a read is kept in the
// getter itself. Record information takes a shorter path, from a code to a property name on the
// record.
HDBLookupRelations* s_lookupRelations = nullptr;

// The relation a lookup field reads through, when it may be used now.
HObject* UsableLookupRelation(HDBField* field)
{
    HObject* relation = field->GetLookupRelation();
    HDBLookupRelations* relations = GetDBLookupRelations();
    return relation && relations && relations->IsAvailable(relation) ? relation : nullptr;
}

int32_t PropertyInt(HObject* object, const char* name)
{
    // An absent property reads as 0, so a flag that was never set counts as off.
    const HValue* value = object->GetProperty(name);
    return value ? value->GetInt() : 0;
}

} // namespace

void SetDBLookupRelations(HDBLookupRelations* relations)
{
    s_lookupRelations = relations;
}

HDBLookupRelations* GetDBLookupRelations()
{
    return s_lookupRelations;
}

HDBApplicationValueHooks& GetDBApplicationValueHooks()
{
    static HDBApplicationValueHooks hooks;
    return hooks;
}

HObject* HDBFieldValueGetter::RelationRecordGetter::GetRecord(HObject* record)
{
    // The binding is fetched at each call, not kept, so unbinding the relations makes existing
    // lookup getters answer null instead of using an old pointer.
    HDBLookupRelations* relations = GetDBLookupRelations();
    return relations && record ? relations->FindRelatedRecord(m_inner, m_relation, record) : nullptr;
}

HDBField* HDBFieldValueGetter::RelationFieldGetter::GetField()
{
    const auto did = static_cast<uint32_t>(PropertyInt(m_relation, "RDID"));
    // Tested before GetDatabaseInner, so a related database that is gone gives a null field here.
    if (!FindDatabase(did))
        return nullptr;
    return FindField(GetDatabaseInner(did, 1), static_cast<uint32_t>(PropertyInt(m_field, "RFID")));
}

HDBFieldValueGetter::HDBFieldValueGetter(HDBField* field)
{
    // Both helpers are set or neither is. Usability of the relation is asked only here, so a
    // getter built while it was unusable stays without helpers even if the relation becomes usable
    // later.
    if (field->GetType() != HDBFieldDefs::kRelation) {
        m_recordGetter = std::make_unique<RecordGetter>();
        m_fieldGetter = std::make_unique<FieldGetter>(field);
    } else if (HObject* relation = UsableLookupRelation(field)) {
        m_recordGetter = std::make_unique<RelationRecordGetter>(GetDatabaseInnerOf(field), relation);
        m_fieldGetter = std::make_unique<RelationFieldGetter>(field, relation);
    }
}

HObject* HDBFieldValueGetter::GetRecord(HObject* record)
{
    return m_recordGetter ? m_recordGetter->GetRecord(record) : nullptr;
}

HDBField* HDBFieldValueGetter::GetField()
{
    return m_fieldGetter ? m_fieldGetter->GetField() : nullptr;
}

const HValue& HDBFieldValueGetter::GetValue(HObject* record)
{
    HObject* read = GetRecord(record);
    HDBField* field = GetField();
    if (!read || !field)
        return HValue::GetNullValue();
    const HValue& stored = RecordValueOf(read, field->GetID());
    // The type tested is that of the resolved field, so a lookup onto a CurTimeCalc field is
    // computed too, from the related record. A stored value wins over computing.
    if (field->GetType() != HDBFieldDefs::kCurTimeCalc || !stored.IsEmpty())
        return stored;
    HDBTimeCalculator* calculator = FindTimeCalculator(field);
    if (!calculator)
        return HValue::GetNullValue();
    // Kept in a member because a reference is returned; the next computed read overwrites it.
    m_computed = calculator->CalculateCurrent(field, read);
    return m_computed;
}

const HValue& HDBFieldValueGetter::GetPlainText(HObject* record)
{
    HObject* read = GetRecord(record);
    HDBField* field = GetField();
    if (!read || !field || field->GetType() != HDBFieldDefs::kText)
        return HValue::GetNullValue();
    // The hidden value of a field also serves as a Numbering field's number and a URL's link text,
    // so it is taken as plain text only for a text field with "RichEdit" set.
    const HValue* richEdit = field->GetProperty("RichEdit");
    if (!richEdit || richEdit->IsEmpty())
        return HValue::GetNullValue();
    const HValue& plain = GetHiddenValue(read, field->GetID());
    return plain.IsEmpty() ? HValue::GetNullValue() : plain;
}

bool IsValueEmpty(HDBFieldValueGetter& getter, HObject* record)
{
    return getter.GetRecord(record) && getter.GetValue(record).IsEmpty();
}

const HValue& GetNumberingValue(HDBNumberingValueGetter& getter, HObject* record)
{
    HObject* read = getter.GetRecord(record);
    HDBField* field = getter.GetField();
    return read && field ? GetHiddenValue(read, field->GetID()) : HValue::GetNullValue();
}

int GetCurTimeCalcValue(uint32_t did, int32_t recordNumber, uint32_t fid, HValue& out)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HDBField* field = FindField(inner, fid);
    if (!field)
        return 0;
    HDBFieldValueGetter getter(field);
    HDBField* read = getter.GetField();
    // Checked on the field the getter resolves, not on the one named by fid, which may be a lookup
    // field.
    if (!read || read->GetType() != HDBFieldDefs::kCurTimeCalc)
        return 0;
    // Assigned to out because a computed value lives in the local getter and ends with it. A null
    // record still answers 1, with the null value.
    out = getter.GetValue(FindRecordByNumber(inner, recordNumber));
    return 1;
}

int HDBURLValueGetter::ReadFlagOnce(int& flag, bool& read, const char* name)
{
    // A separate bool marks the read, since 0 is a valid flag value. A missing field is remembered
    // as 0 as well.
    if (!read) {
        HDBField* field = GetField();
        flag = field ? PropertyInt(field, name) : 0;
        read = true;
    }
    return flag;
}

int HDBURLValueGetter::HasAlias()
{
    return ReadFlagOnce(m_alias, m_aliasRead, "Alias");
}

int HDBURLValueGetter::IsOtherWindow()
{
    return ReadFlagOnce(m_otherWindow, m_otherWindowRead, "OtherWindow");
}

const char* HDBURLValueGetter::GetAlias(HObject* record)
{
    if (!HasAlias())
        return nullptr;
    HObject* read = GetRecord(record);
    HDBField* field = GetField();
    if (!read || !field)
        return nullptr;
    const HValue& alias = GetHiddenValue(read, field->GetID());
    return alias.GetTag() == HValue::kEmpty ? nullptr : alias.GetString();
}

const HValue& HDBApplicationValueGetter::GetValue(HObject* record)
{
    HObject* read = GetRecord(record);
    HDBField* field = GetField();
    if (!read || !field)
        return HValue::GetNullValue();
    const uint32_t id = RecordValueOf(read, field->GetID()).GetDWord();
    const HDBApplicationValueHooks& hooks = GetDBApplicationValueHooks();
    bool found = false;
    // Cleared first so that the name found for an earlier record cannot remain in the member.
    m_name = HValue();
    if (field->GetType() == HDBFieldDefs::kAppAddress && hooks.companyCardName)
        found = hooks.companyCardName(id, m_name);
    else if (field->GetType() == HDBFieldDefs::kAppFile && hooks.cabinetFileTitle)
        found = hooks.cabinetFileTitle(id, m_name);
    return found ? m_name : HValue::GetNullValue();
}

const HValue& HDBRecordInfoGetter::GetValue(HObject* record)
{
    // The order must follow the Code enum, which indexes this table from kNumber: code 4
    // (kModifyTime) takes entry 3, "MTime".
    static const char* const kProperties[] = {"RNumber", "CTime", "Creater", "MTime", "Modifier",
                                              "LatestCommentTime"};
    if (!record || m_code < kNumber || m_code > kLatestCommentTime)
        return HValue::GetNullValue();
    const HValue* value = record->GetProperty(kProperties[m_code - kNumber]);
    return value ? *value : HValue::GetNullValue();
}

const HValue& HDBRecordInfoGetter::GetPlainText(HObject*)
{
    return HValue::GetNullValue();
}

int32_t HDBRecordInfo::GetCode(const char* name)
{
    // These are the names callers use, not always the property names: "LRCTime" gives code 6,
    // which GetValue reads from "LatestCommentTime". The 0 for an unknown name lies below kNumber,
    // so a getter made with it answers the null value.
    static const StringTableEntry kNames[] = {
        {"RNumber", HDBRecordInfoGetter::kNumber, 0},     {"CTime", HDBRecordInfoGetter::kCreateTime, 0},
        {"Creater", HDBRecordInfoGetter::kCreator, 0},    {"MTime", HDBRecordInfoGetter::kModifyTime, 0},
        {"Modifier", HDBRecordInfoGetter::kModifier, 0},  {"Creator", HDBRecordInfoGetter::kCreator, 0},
        {"LRCTime", HDBRecordInfoGetter::kLatestCommentTime, 0},
    };
    return name ? LookupStringTable(kNames, name, 0, static_cast<int>(std::size(kNames))) : 0;
}

HDBRecordInfo& GetDBRecordInfo()
{
    static HDBRecordInfo info;
    return info;
}
