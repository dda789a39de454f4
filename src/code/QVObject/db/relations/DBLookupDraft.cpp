// The entry form's lookup (see DBLookupDraft.h).
#include "QVObject/db/relations/DBLookupDraft.h"

#include <string>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/DBRecordFormInput.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueParse.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

using Type = HDBFieldDefs::Type;

// Refills a record entry form after a lookup and builds the search that lists related records for
// a key. A relation is resolved to its pair of key fields, the form's key input is read as a typed
// value, and that value, or a record number, leads to at most one related record. The draft is
// then filled field by field, from the related record where the relation governs the field and
// from the request parameters otherwise. The search half turns a stored key into text and saves it
// as a one-condition draft.
constexpr int kMissingObject = 501;
// Numbers on the form carry at most this many decimals.
constexpr int kInputDecimals = 10;

std::string Name(uint32_t fid, const char* suffix = "")
{
    // For field 7, no suffix gives "7" and "_Alias" gives "7_Alias", the names under which the
    // request carries the field's parts.
    return std::to_string(fid) + suffix;
}

HDBFieldRelation& RequireRelation(uint32_t did, uint32_t relationID)
{
    HDBFieldRelation* relation = FindFieldRelation(GetDatabaseInner(did, 1), relationID);
    if (!relation)
        HTHROW(HServerException, kMissingObject);
    return *relation;
}

// The related key field and the own key field of the relation, both null
// when either is missing.
struct HLookupKeys {
    HObject* relatedInner = nullptr;
    HDBField* relatedKey = nullptr;
    HDBField* key = nullptr;
};

HLookupKeys KeysOf(uint32_t did, HDBFieldRelation& relation)
{
    HLookupKeys keys;
    keys.relatedInner = relation.GetRelatedInner();
    keys.key = FindField(GetDatabaseInner(did, 1), relation.GetProperty("FID")->GetDWord());
    keys.relatedKey =
        keys.relatedInner ? FindField(keys.relatedInner, relation.GetProperty("RFID")->GetDWord()) : nullptr;
    // Both keys or none: a half-found pair is reset as a whole, so callers need to test only one
    // pointer before using the other two.
    if (!keys.key || !keys.relatedKey)
        keys = HLookupKeys();
    return keys;
}

HObject* FindByKeyInput(HDBFieldRelation& relation, const HLookupKeys& keys, const HProperties& parameters)
{
    // Without a key pair there is nothing to compare, so the lookup ends as if no related record
    // matched.
    if (!keys.key)
        return nullptr;
    return FindRelatedRecordsByValue(relation.GetProperty("RDID")->GetDWord(), keys.relatedInner, *keys.relatedKey,
                                     ReadLookupKeyValue(*keys.key, parameters), *keys.key);
}

bool IsLookupField(HDBFieldRelation& relation, HDBField& field)
{
    HObject* list = relation.GetRelation("LookupFields");
    auto* members = InterfaceOf<HCollection>(list);
    // A relation that has no "LookupFields" collection simply has no lookup fields.
    return members && members->ContainsID(field.GetID());
}

// The named list of the draft record, emptied, holding the ids.
void SetDraftList(HObject* record, const std::string& name, const std::vector<uint32_t>& ids)
{
    HVector* list = InterfaceOf<HVector>(GetChildObject(record, name.c_str(), IFACE_VECTOR, "Items"));
    if (!list)
        return;
    // Emptied before filling, so sending the form again replaces the earlier IDs instead of adding
    // to them.
    list->RemoveAll();
    for (uint32_t id : ids)
        list->Add(HValue().SetInt(static_cast<int32_t>(id)));
}

// A field's value as the form sent it.
void SetFromForm(HObject* record, HDBField& field, const HProperties& parameters)
{
    const uint32_t fid = field.GetID();
    auto* values = InterfaceOf<HRecord>(record);
    switch (field.GetType()) {
    case Type::kDate:
    case Type::kTime:
    case Type::kDateTime: {
        const HValue value = ReadDateKeyValue(fid, field.GetType(), parameters);
        // No usable input removes the draft's value, so a value left from an earlier fill cannot
        // survive a cleared field.
        if (value.IsEmpty())
            values->RemoveValue(fid);
        else
            values->SetValue(fid, value);
        break;
    }
    case Type::kURL:
        SetValueWithAliasFromRequest(record, fid, parameters, false);
        break;
    case Type::kTimeSpan: {
        const HValue value = ReadTimeSpanKeyValue(&field, parameters);
        if (value.IsEmpty())
            values->RemoveValue(fid);
        else
            values->SetValue(fid, value);
        break;
    }
    case Type::kCheckBoxList:
        SetCheckBoxListValueFromRequest(record, &field, parameters);
        break;
    case Type::kFile:
        // File fields keep two ID lists in the draft rather than a value. For field 7, "File7"
        // fills "FileIDs_7" and "7_DELETE_" fills "Delete_7".
        SetDraftList(record, "FileIDs_" + Name(fid), ArgumentIDs(parameters, ("File" + Name(fid)).c_str()));
        SetDraftList(record, "Delete_" + Name(fid), ArgumentIDs(parameters, Name(fid, "_DELETE_").c_str()));
        break;
    default:
        SetValueFromRequest(record, fid, parameters, false);
        break;
    }
}

// The operator that finds a related key of the type.
const char* LookupOperator(int32_t type)
{
    // A type without a case of its own is searched as text with "CO", so a new type that needs an
    // exact match must be added here.
    switch (type) {
    case Type::kNumber:
    case Type::kDate:
    case Type::kTime:
    case Type::kDateTime:
    case Type::kNumbering:
    case Type::kTimeSpan:
        return "EQ";
    case Type::kCheckBoxList:
        return "CA";
    default:
        return "CO";
    }
}

// A numbering key's text without the related key field's prefix and
// suffix; empty when the text does not carry them.
std::string WithoutAffixes(std::string text, HDBField& relatedKey)
{
    const HBasicString<> prefix(relatedKey.GetProperty("Prefix")->GetString());
    const HBasicString<> suffix(relatedKey.GetProperty("Suffix")->GetString());
    const std::string head = prefix.GetText() ? prefix.GetText() : "";
    const std::string tail = suffix.GetText() ? suffix.GetText() : "";
    if (!head.empty())
        text = text.rfind(head, 0) == 0 ? text.substr(head.size()) : std::string();
    if (!tail.empty()) {
        // The suffix is tested on what the prefix left, so the two cannot share characters: with
        // "AB" and "BC", the text "ABC" leaves "C" and ends up empty. The size test also keeps the
        // subtraction from wrapping round.
        const bool ends = text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
        text = ends ? text.substr(0, text.size() - tail.size()) : std::string();
    }
    return text;
}

} // namespace

void SaveRelatedKeySearchDraft(const char* key, int32_t fuzzy, HDBField& relatedKey, const std::string& text)
{
    HDBSearchDraft draft;
    draft.SetFuzzy(1, fuzzy);
    // The condition names the field by its ID written as text, and the operator follows the
    // related key's type, not that of the own key.
    draft.AddCondition(1, HValue().SetString(std::to_string(relatedKey.GetID()).c_str()),
                       HValue().SetString(text.c_str()), LookupOperator(relatedKey.GetType()));
    draft.Save(key);
}

std::string RelatedKeySearchText(HDBField& key, const HValue& value, HDBField& relatedKey)
{
    // Declared outside the switch because the formatted text is written into it, and it has to
    // last until result takes its copy.
    HBasicString<> out;
    const char* text = nullptr;
    switch (key.GetType()) {
    case Type::kDate:
        // The tag is checked before the typed getter is used, so a value of another kind, or none,
        // gives empty text.
        text = value.GetTag() == HValue::kDate ? FormatDateValue(*value.GetDate(), out).GetText() : "";
        break;
    case Type::kTime:
        text = value.GetTag() == HValue::kTime ? FormatFieldTime(*value.GetTime(), out, key).GetText() : "";
        break;
    case Type::kDateTime:
        text = value.GetTag() == HValue::kDateTime ? FormatFieldDateTime(*value.GetDateTime(), out, key).GetText()
                                                   : "";
        break;
    case Type::kTimeSpan:
        // Emptiness is tested rather than the number, so a span of zero is still formatted and
        // only a missing one gives empty text.
        text = value.IsEmpty() ? ""
                               : FormatTimeSpanValue(value.GetInt(), out, HTimeSpanUnits{true, true, true, true})
                                     .GetText();
        break;
    default:
        text = value.GetString();
        break;
    }
    std::string result = text ? text : "";
    if (relatedKey.GetType() == Type::kNumbering)
        result = WithoutAffixes(result, relatedKey);
    return result;
}

HValue ReadLookupKeyValue(HDBField& keyField, const HProperties& parameters)
{
    const uint32_t fid = keyField.GetID();
    switch (keyField.GetType()) {
    case Type::kNumber: {
        double number = 0;
        // Input that is no number yields an empty value, which the search then treats as an empty
        // key, not as zero.
        if (!GetValueAsDouble(ArgumentValue(parameters, Name(fid).c_str()), kInputDecimals, number))
            return HValue();
        // Rounded like the field's own numbers, since the result is compared for equality with
        // stored keys.
        return HValue().SetReal(RoundFieldNumber(number, keyField));
    }
    case Type::kDate:
    case Type::kTime:
    case Type::kDateTime:
        return ReadDateKeyValue(fid, keyField.GetType(), parameters);
    case Type::kTimeSpan:
        return ReadTimeSpanKeyValue(&keyField, parameters);
    case Type::kCheckBoxList:
        return ReadCheckBoxListKeyValue(&keyField, parameters);
    default: {
        const char* text = ArgumentValue(parameters, Name(fid).c_str()).GetString();
        return HValue().SetString(text ? text : "");
    }
    }
}

HObject* FindSubmittedRelatedRecord(uint32_t did, uint32_t relationID, const HProperties& parameters)
{
    // Throws for an unknown relation, whereas a relation with a missing key field just returns
    // null.
    HDBFieldRelation& relation = RequireRelation(did, relationID);
    return FindByKeyInput(relation, KeysOf(did, relation), parameters);
}

void FillLookupDraftRecord(uint32_t did, HObject* draftRecord, const HDBLookupDraftSource& source,
                           const HProperties& parameters)
{
    // Relation 0 must not reach RequireRelation, which would throw. The null pointer then sends
    // all fields down the form branch.
    HDBFieldRelation* relation = source.relationID ? &RequireRelation(did, source.relationID) : nullptr;
    HLookupKeys keys;
    HObject* related = nullptr;
    bool keyLooksUp = false;
    if (relation) {
        keys = KeysOf(did, *relation);
        keyLooksUp = relation->GetProperty("SearchLookup")->GetInt() != 0;
        // A number decides alone: if record 42 is asked for and is missing or unreadable, related
        // stays null and the form's key is not tried instead. The key search needs no check of its
        // own here, because it tests readability itself.
        if (source.sourceNumber > 0 && keys.relatedInner) {
            // A record named by number is copied from only when readable.
            related = FindRecordByNumber(keys.relatedInner, source.sourceNumber);
            if (related && !HDBRecordRights(relation->GetProperty("RDID")->GetDWord(), HDBBaseAccess::kRead)
                                .Allows(related))
                related = nullptr;
        } else {
            related = FindByKeyInput(*relation, keys, parameters);
        }
    }
    const uint32_t lookedUpField = ArgumentValue(parameters, "apfid").GetDWord();
    auto* values = InterfaceOf<HRecord>(draftRecord);
    HObject* inner = GetDatabaseInner(did, 0);
    GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields");
    for (HDBField* field : GetDatabaseFields(inner)) {
        const uint32_t fid = field->GetID();
        // The key field takes the related key's value only when the relation's "SearchLookup" is
        // set. Otherwise it keeps what the form sent, unless it is also listed as a lookup field.
        const bool isKey = keys.key && fid == keys.key->GetID();
        if (relation && ((isKey && keyLooksUp) || IsLookupField(*relation, *field))) {
            HDBField* from = nullptr;
            // The key field pairs with the related key, while a lookup field names its source in
            // its own "RFID".
            if (related)
                from = isKey ? keys.relatedKey : FindField(keys.relatedInner, field->GetProperty("RFID")->GetDWord());
            if (from && IsObjectReadable(from)) {
                CopyLookupValue(draftRecord, *field, related, *from);
                // A URL field whose "Alias" is 0 takes its alias from the form, even though the
                // address was just copied from the related record.
                if (field->GetType() == Type::kURL && field->GetProperty("Alias")->GetInt() == 0)
                    SetHiddenValue(draftRecord, fid, ArgumentValue(parameters, Name(fid, "_Alias").c_str()));
                continue;
            }
            if (!related) {
                // With no related record the old copy must go, or the draft would show values of a
                // record that no longer matches. Text and URL fields then take the form's input,
                // so typed text is kept.
                values->RemoveValue(fid);
                if (field->GetType() == Type::kText || field->GetType() == Type::kURL)
                    SetFromForm(draftRecord, *field, parameters);
                continue;
            }
            // A related field the user may not read leaves the form's value.
        }
        // Reached only by fields the lookup did not settle, so a copied value wins over "aprlid".
        if (lookedUpField != 0 && fid == lookedUpField) {
            values->SetValue(fid, ArgumentValue(parameters, "aprlid"));
            continue;
        }
        SetFromForm(draftRecord, *field, parameters);
    }
}
