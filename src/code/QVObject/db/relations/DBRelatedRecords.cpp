// Related records of a field relation and lookup copies (see
// DBRelatedRecords.h).
#include "QVObject/db/relations/DBRelatedRecords.h"

#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBConvert.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

using Type = HDBFieldDefs::Type;

constexpr int kMissingObject = 501;

bool Flag(HObject& field, const char* name)
{
    const HValue* value = field.GetProperty(name);
    return value && !value->IsEmpty() && value->GetInt() != 0;
}

bool HasText(HObject& field, const char* name)
{
    const HValue* value = field.GetProperty(name);
    return value && !value->IsEmpty();
}

// The first readable record the index lists under the key. Empty keys do
// not sort in one place for every kind of key, so they are looked for
// over the whole index.
HObject* FromIndex(HDBIndexMap& index, const HValue& key, const HDBRecordRights& rights)
{
    HBTreeFlagsScope<HDBIndexItem> flags(&index);
    index.SetReverse(0);
    const bool empty = key.IsEmpty();
    index.SetEmptyKeyStarts(empty ? 1 : 0);
    HValue wanted = key;
    index.NormalizeKey(wanted);
    if (!index.Seek(empty ? HValue::GetNullValue() : key, 0))
        return nullptr;
    while (index.HasNextEntry()) {
        HDBIndexItem* item = index.GetRoot()->Next(nullptr);
        if (empty) {
            HValue held;
            item->GetKeyValue(held);
            if (!held.IsEmpty())
                continue;
        } else if (index.CompareKey(item, wanted) != 0) {
            return nullptr;
        }
        HObject* record = item->GetObject(index.GetStore());
        if (record && rights.Allows(record))
            return record;
    }
    return nullptr;
}

HObject* FromRecords(HObject* records, HDBField& relatedKeyField, const HValue& key, HDBField& keyField,
                     const HDBRecordRights& rights)
{
    HMap* map = InterfaceOf<HMap>(records);
    if (!map)
        return nullptr;
    records->SetProperty("Reverse", HValue().SetInt(0));
    records->SetProperty("CanIterate", HValue().SetInt(1));
    const uint32_t fid = relatedKeyField.GetID();
    for (HIterator* walk = map->Iterate(); walk && walk->HasNext();) {
        HObject* record = walk->GetNext();
        auto* values = InterfaceOf<HRecord>(record);
        if (!values)
            continue;
        const HValue* held = values->GetValue(fid);
        if (CompareFieldValues(key, keyField, held ? *held : HValue::GetNullValue(), relatedKeyField, false) == 0 &&
            rights.Allows(record))
            return record;
    }
    return nullptr;
}

class HDBRelationLookups : public HDBLookupRelations {
public:
    bool IsAvailable(HObject* relation) override
    {
        auto* stored = dynamic_cast<HDBFieldRelation*>(relation);
        return stored && stored->IsAvailable();
    }
    HObject* FindRelatedRecord(HObject* inner, HObject* relation, HObject* record) override
    {
        return FindRelatedRecords(inner, relation, record);
    }
};

} // namespace

HObject* FindRelatedRecords(HObject* inner, HObject* relation, HObject* record)
{
    auto* stored = dynamic_cast<HDBFieldRelation*>(relation);
    HObject* relatedInner = stored ? stored->GetRelatedInner() : nullptr;
    auto* own = InterfaceOf<HPersist>(inner);
    auto* related = InterfaceOf<HPersist>(relatedInner);
    if (!record || !own || !related || own->GetStore() == related->GetStore())
        return nullptr;
    HDBField* keyField = FindField(inner, relation->GetProperty("FID")->GetDWord());
    HDBField* relatedKeyField = FindField(relatedInner, relation->GetProperty("RFID")->GetDWord());
    auto* values = InterfaceOf<HRecord>(record);
    if (!keyField || !relatedKeyField || !values)
        return nullptr;
    const HValue* key = values->GetValue(keyField->GetID());
    return FindRelatedRecordsByValue(relation->GetProperty("RDID")->GetDWord(), relatedInner, *relatedKeyField,
                                     key ? *key : HValue::GetNullValue(), *keyField);
}

HObject* FindRelatedRecordsByValue(uint32_t relatedDID, HObject* relatedInner, HDBField& relatedKeyField,
                                   const HValue& key, HDBField& keyField)
{
    const HDBRecordRights rights(relatedDID, HDBBaseAccess::kRead);
    if (!rights.AllowsDatabase())
        return nullptr;
    if (IsIndexedField(&relatedKeyField)) {
        auto* index = dynamic_cast<HDBIndexMap*>(relatedKeyField.GetObject("Index"));
        if (!index)
            HTHROW(HServerException, kMissingObject);
        return FromIndex(*index, key, rights);
    }
    return FromRecords(relatedInner->GetObject("Records"), relatedKeyField, key, keyField, rights);
}

void CopyLookupValue(HObject* destination, HDBField& destinationField, HObject* source, HDBField& sourceField)
{
    auto* target = InterfaceOf<HRecord>(destination);
    auto* from = InterfaceOf<HRecord>(source);
    if (!target)
        return;
    const uint32_t fid = destinationField.GetID();
    const HValue* held = from ? from->GetValue(sourceField.GetID()) : nullptr;
    const HValue value = held ? *held : HValue();
    const bool richText = destinationField.GetType() == Type::kText && Flag(destinationField, "RichEdit");
    if (richText)
        RemoveHiddenValue(destination, fid);
    if (value.IsEmpty() && sourceField.GetType() != Type::kCurTimeCalc) {
        target->RemoveValue(fid);
        if (destinationField.GetType() == Type::kURL && HasText(sourceField, "Alias"))
            RemoveHiddenValue(destination, fid);
        return;
    }
    HDBValueConverter* converter = GetDBValueConverterFactory().Create(&sourceField, &destinationField);
    const HValue& converted = converter->Convert(value);
    if (converted.IsEmpty())
        target->RemoveValue(fid);
    else
        target->SetValue(fid, converted);
    const uint32_t sourceID = sourceField.GetID();
    if (richText && sourceField.GetType() == Type::kText && Flag(sourceField, "RichEdit") && source)
        SetHiddenValue(destination, fid, GetHiddenValue(source, sourceID));
    if (destinationField.GetType() == Type::kURL && sourceField.GetType() == Type::kURL &&
        HasText(sourceField, "Alias"))
        SetHiddenValue(destination, fid, source ? GetHiddenValue(source, sourceID) : HValue::GetNullValue());
}

void BindLookupRelations()
{
    static HDBRelationLookups lookups;
    SetDBLookupRelations(&lookups);
}
