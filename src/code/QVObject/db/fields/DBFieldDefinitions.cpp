// Field definitions and the record work after each change (see
// DBFieldDefinitions.h).
#include "QVObject/db/fields/DBFieldDefinitions.h"

#include <string>
#include <string_view>

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcRecalc.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "QVObject/db/fields/DBFieldConversion.h"
#include "QVObject/db/fields/DBFieldLists.h"
#include "QVObject/db/fields/DBFieldSettings.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/ScriptNames.h"

namespace {

using Type = HDBFieldDefs::Type;

constexpr int kUnknownType = 13702;
constexpr int kMissingObject = 501;

// GetChildObject is given the class to use for a missing "Fields" collection. The cast gives null
// when the child is no HDBFields, which NewField turns into error 501.
HDBFields* FieldsOf(HObject* inner)
{
    return dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
}

// Gives a reference, so callers need no null test. ModifyField and DeleteField call it again after
// work that goes through the records or indexes, instead of keeping the earlier pointer across it.
HDBField& RequireField(uint32_t did, uint32_t fid)
{
    HDBField* field = FindField(GetDatabaseInner(did, 0), fid);
    if (!field)
        HTHROW(HServerException, kMissingObject);
    return *field;
}

// Asks for presence and not for a value: a parameter holding 0 counts as given here, while NonZero
// below turns it down.
bool Given(const HProperties& parameters, const char* name)
{
    return !ArgumentValue(parameters, name).IsEmpty();
}

bool NonZero(const HProperties& parameters, const char* name)
{
    const HValue& value = ArgumentValue(parameters, name);
    return !value.IsEmpty() && value.GetInt() != 0;
}

// The same test on the stored field, which may lack the property. ModifyField uses it to learn the
// state before the new settings overwrite it.
bool NonZero(HObject& field, const char* name)
{
    const HValue* value = field.GetProperty(name);
    return value && !value->IsEmpty() && value->GetInt() != 0;
}

// Types whose record values RecalculateCalcFields fills. CurTimeCalc is left out on purpose:
// AddField and ModifyField give it a branch of its own that works on the index of its operand.
bool IsCalculated(int32_t type)
{
    return type == Type::kCalc || type == Type::kTimeCalc;
}

// Types with typed-in values that a calculation can read. Calculated fields can be operands too,
// so callers that look for dependents ask IsCalculated as well.
bool IsCalcOperandType(int32_t type)
{
    return type == Type::kNumber || type == Type::kDate || type == Type::kTime || type == Type::kDateTime ||
           type == Type::kTimeSpan;
}

void AddToFormViews(HObject* inner, uint32_t fid)
{
    AddFieldToFormViews(inner, fid, true);
}

// The field and the calculated fields after it that read it, directly or
// through each other.
HDBFieldIDs FieldAndDependents(uint32_t did, uint32_t fid)
{
    // The field's own id goes in first and has to stay there: ModifyField and DeleteField drop it
    // with erase(begin()) when they want the dependents alone.
    HDBFieldIDs ids{fid};
    CollectCalcDependents(GetDatabaseInner(did, 0)->GetObject("Fields"), fid, ids);
    return ids;
}

// Takes the result of GetCurTimeCalcOperandField as it comes, so a null operand means there is
// nothing to do. An operand that has an index already is left as it is.
void RebuildWhenUnindexed(uint32_t did, HDBField* operand)
{
    if (operand && !operand->IsIndexed())
        RebuildFieldIndex(did, operand->GetID());
}

// Compares line by line and in order, so stored options A, B against a request of B, A count as
// changed. It has to run before ApplyFieldSettings, which replaces the stored list with the
// request's lines.
bool OptionsChanged(HDBField& field, const HProperties& parameters)
{
    const std::vector<std::string> lines = SplitOptionLines(GetValueText(ArgumentValue(parameters, "Options")));
    if (!field.GetObject("Options"))
        return !lines.empty();
    const HOptionTexts stored = GetOptionTexts(field);
    // The length test comes first because the loop below indexes the stored list by the positions
    // of the request's lines.
    if (stored.size() != lines.size())
        return true;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != stored[i].GetText())
            return true;
    }
    return false;
}

HObject* SystemList(const char* name)
{
    HGeneralSystem* system = GetGeneralSystem();
    return system ? system->GetObject(name) : nullptr;
}

} // namespace

HDBField* NewField(HObject* inner, int32_t type, bool necessary)
{
    HDBFields* fields = FieldsOf(inner);
    auto* persist = InterfaceOf<HPersist>(inner);
    if (!fields || !persist || !persist->GetStore())
        HTHROW(HServerException, kMissingObject);
    // The object comes from the store that holds the database, not from plain new, and goes to the
    // end of "Fields" at once. Both a failed creation and an AddTail result other than 1 end in
    // error 501.
    auto* field = dynamic_cast<HDBField*>(persist->GetStore()->CreateObject(HDBField::kClassName));
    if (!field || fields->AddTail(field) != 1)
        HTHROW(HServerException, kMissingObject);
    const char* name = HDBFieldDefs::GetTypeName(type);
    if (!name)
        HTHROW(HQVException, kUnknownType);
    field->SetProperty("Type", name);
    if (necessary)
        AddToFormViews(inner, field->GetID());
    return field;
}

HDBField* NewFieldByDID(uint32_t did, int32_t type, bool necessary)
{
    return NewField(GetDatabaseInner(did, 0), type, necessary);
}

// Right, type, field, settings, then record work, in that order. The work on records comes last
// because it reads the definition that ApplyFieldSettings has just stored.
uint32_t AddField(uint32_t did, const HProperties& parameters)
{
    RequireDatabaseDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    TouchMTime(inner);
    // An unknown type name gives a negative number and is refused here, before NewField appends
    // anything to "Fields".
    const int32_t type = HDBFieldDefs::GetTypeFromName(GetValueText(ArgumentValue(parameters, "Type")));
    if (type < 0)
        HTHROW(HQVException, kUnknownType);
    HDBField* field = NewField(inner, type, Given(parameters, "Necessary"));
    field->SetProperty("Type", HDBFieldDefs::GetTypeName(type));
    ApplyFieldSettings(did, FieldsOf(inner), field, type, parameters);
    const uint32_t fid = field->GetID();
    const bool sort = ArgumentValue(parameters, "Sort").GetInt() != 0;
    // The values of a calculated field are worked out for the existing records before the sort
    // state is set, so that sorting has values to work with.
    if (IsCalculated(type)) {
        RecalculateCalcFields(did, {fid});
        SetSortOfFields(did, {fid}, sort);
    } else if (type == Type::kNumbering && Given(parameters, "SetExist")) {
        // With "SetExist" the records that exist already get numbers too, and the index update
        // follows so that it sees them. Without it a Numbering field takes the general branch at
        // the end.
        RenumberRecords(did, fid, true);
        UpdateIndexOnFieldChange(did, fid, sort, Type::kNumbering);
    } else if (type == Type::kCurTimeCalc) {
        // A CurTimeCalc field gets no index work of its own here; the field its calculator reads
        // is given an index instead, unless it has one.
        RebuildWhenUnindexed(did, GetCurTimeCalcOperandField(did, &RequireField(did, fid)));
    } else {
        UpdateIndexOnFieldChange(did, fid, sort, type);
    }
    // A field that refuses duplicates gets its index even when it is not sorted. Numbering counts
    // as such without a parameter, since ApplyFieldSettings sets "NotDuplicateInternal" on it.
    if (!sort && (NonZero(parameters, "NotDuplicate") || type == Type::kNumbering))
        RebuildFieldIndex(did, fid);
    return fid;
}

// Works in three stages: settle the type and convert the values, note what the old settings were
// and store the new ones, then bring calculations, numbers and indexes into line. The middle stage
// overwrites properties, so whatever the last stage needs to know about the old field is read
// before ApplyFieldSettings.
void ModifyField(uint32_t did, uint32_t fid, const HProperties& parameters)
{
    RequireDatabaseDesignRight(did);
    TouchMTime(GetDatabaseInner(did, 0));
    HDBField* field = &RequireField(did, fid);
    // A stored type that is not in the table is treated as String, so the rest of the method can
    // count on an old type of 0 or more.
    int32_t oldType = field->GetType();
    if (oldType < 0)
        oldType = Type::kString;
    // Here -1 stands for "the type stays"; every later test of newType >= 0 relies on it.
    int32_t newType = -1;
    int32_t timeCalcResult = -1;
    const HValue& typeName = ArgumentValue(parameters, "Type");
    // A type the field may not change to is passed over without an error, and the remaining
    // settings are then applied under the old type.
    if (!typeName.IsEmpty() && field->CanChangeTypeTo(typeName)) {
        newType = HDBFieldDefs::GetTypeFromName(GetValueText(typeName));
        // Naming the present type is no change. For a time calculation the kind of its result is
        // read now, while the field still has its old type and calculator, because the conversion
        // needs it to know what the values are.
        if (newType == oldType)
            newType = -1;
        else if (oldType == Type::kTimeCalc)
            timeCalcResult = GetTimeCalcResultType(GetDatabaseInner(did, 0), field);
    }
    HDBFieldIDs changed;
    const bool converted = NeedsValueConversion(oldType, newType);
    if (converted) {
        // Sets "Type" inside the conversion, so that a refusal leaves it.
        ConvertFieldValues(did, fid, oldType, newType, timeCalcResult);
        field = &RequireField(did, fid);
        changed.push_back(fid);
    } else if (newType >= 0) {
        // No value has to be rewritten for this pair of types, so changing the type's name is
        // enough.
        field->SetProperty("Type", HDBFieldDefs::GetTypeName(newType));
    }
    const int32_t type = newType >= 0 ? newType : oldType;
    HObject* inner = GetDatabaseInner(did, 0);
    // Joins the form views when the field turns from optional to required. The old "Necessary"
    // must be read here, as ApplyFieldSettings replaces it below.
    if (field->GetProperty("Necessary")->IsEmpty() && Given(parameters, "Necessary"))
        AddToFormViews(inner, fid);
    // Either flag counts: "NotDuplicate" is the user's choice, "NotDuplicateInternal" the one set
    // on Numbering fields. Both may be rewritten by the settings below, hence the early copy.
    const bool refusedBefore = NonZero(*field, "NotDuplicate") || NonZero(*field, "NotDuplicateInternal");
    const bool checkWanted = NonZero(parameters, "NotDuplicate") || oldType == Type::kNumbering;
    const bool optionsChanged =
        oldType == Type::kCheckBoxList && type == Type::kCheckBoxList && OptionsChanged(*field, parameters);
    ApplyFieldSettings(did, FieldsOf(inner), field, type, parameters);
    const bool sort = ArgumentValue(parameters, "Sort").GetInt() != 0;
    // The conversion moved the index entries with the values, so the index
    // is in step already and needs no rebuild for the change of type.
    const int32_t indexedType = converted ? type : oldType;
    // Entered when the field is or was calculated, or when a change of type touches a possible
    // operand. Number to String gets here, as calculations may read the field; a new "Unit" on a
    // Number field that keeps its type does not.
    if (IsCalculated(oldType) || IsCalculated(type) ||
        (newType >= 0 && (IsCalcOperandType(oldType) || IsCalcOperandType(type)))) {
        changed = FieldAndDependents(did, fid);
        // A field with typed-in values has nothing to recalculate, so its own id leaves the front
        // of the list and the dependents remain.
        if (!IsCalculated(type))
            changed.erase(changed.begin());
        if (!changed.empty())
            RecalculateCalcFields(did, changed);
        if (IsCalculated(type)) {
            SetSortOfFields(did, changed, sort);
        } else {
            // The dependents keep their own sort state and are refreshed, while the edited field
            // goes by the request's "Sort".
            RefreshSortOfFields(did, changed);
            UpdateIndexOnFieldChange(did, fid, sort, indexedType);
        }
    } else if (oldType == Type::kNumbering && Given(parameters, "SetExist")) {
        // "SetExist" is asked first and wins if "ResetExist" is sent as well. In both cases the
        // index is updated after the numbers have changed.
        RenumberRecords(did, fid, true);
        UpdateIndexOnFieldChange(did, fid, sort, Type::kNumbering);
    } else if (oldType == Type::kNumbering && Given(parameters, "ResetExist")) {
        RenumberRecords(did, fid, false);
        UpdateIndexOnFieldChange(did, fid, sort, Type::kNumbering);
    } else if (oldType == Type::kCurTimeCalc) {
        RebuildWhenUnindexed(did, GetCurTimeCalcOperandField(did, &RequireField(did, fid)));
    } else if (oldType == Type::kCheckBoxList && optionsChanged) {
        // The stored values are brought into line with the new options first, so that the index is
        // updated from the reformatted values.
        ReformatFieldValues(did, fid);
        UpdateIndexOnFieldChange(did, fid, sort, Type::kCheckBoxList);
    } else {
        UpdateIndexOnFieldChange(did, fid, sort, indexedType);
    }
    if (checkWanted) {
        // As at the end of AddField, for a field that begins to refuse duplicates without being
        // sorted. One that refused them before is passed over.
        if (!sort && !refusedBefore)
            RebuildFieldIndex(did, fid);
        if (NeedsDuplicateCheck(oldType, newType, refusedBefore))
            RequireField(did, fid).FindDuplicateValues(0);
    }
    // Composite indexes combine several fields, so they are rebuilt last, when the changed values
    // are final.
    if (!changed.empty())
        RebuildCompositeIndexesOfFields(did, changed);
}

// Gathers what depends on the field while it is still there, removes it from every list that names
// it, and recalculates the dependents at the end.
void DeleteField(uint32_t did, uint32_t fid)
{
    RequireDatabaseDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    TouchMTime(inner);
    HDBField* field = &RequireField(did, fid);
    // The field stays and the caller gets no error.
    if (field->GetRelation("TaskRoot"))
        return;
    const int32_t type = field->GetType();
    HDBFieldIDs dependents;
    // Collected before the removal because the search runs through "Fields". The field's own id is
    // dropped, as it will have no values to calculate.
    if (IsCalcOperandType(type) || IsCalculated(type)) {
        dependents = FieldAndDependents(did, fid);
        dependents.erase(dependents.begin());
    }
    // The creator copies and the composite indexes go while the field's
    // definition can still be found.
    RemoveCreatorSubIndex(did, fid);
    // Looked up afresh after the index work. Once Remove has run the pointer is not used again:
    // what follows goes by the id and the type saved above.
    inner = GetDatabaseInner(did, 0);
    field = &RequireField(did, fid);
    FieldsOf(inner)->Remove(field);
    RemoveFieldFromViews(inner, fid);
    RemoveFieldFromFormViews(inner, fid);
    // The folder of the field's files is queued for removal, not deleted here. Its path is the
    // database's record files path, a slash and the field id, so field 107 gives a path ending in
    // "/107".
    if (type == Type::kFile) {
        HBasicString<> path;
        GetDatabaseRecordFilesPath(path, did);
        path += "/";
        path += std::to_string(fid).c_str();
        GetPendingDatabaseRemovals().folders.push_back(path);
    }
    // Runs after the removal, so the dependents are worked out without the field. The list is
    // empty when the type can be no operand.
    RecalculateCalcFields(did, dependents);
}

// Numbering is tested whatever came before. Otherwise a field that refused duplicates already is
// known to hold none, except from String to Number: the texts "1" and "01" differ, but become the
// same number.
bool NeedsDuplicateCheck(int32_t oldType, int32_t newType, bool refusedBefore)
{
    if (newType == Type::kNumbering)
        return true;
    if (newType < 0 || newType == oldType)
        return !refusedBefore;
    return !refusedBefore || (oldType == Type::kString && newType == Type::kNumber);
}

// Digits are read up to the first other character, so "F12" gives 12, and "F" followed by a letter
// gives 0.
uint32_t ParseFieldRef(const char* text)
{
    if (!text || text[0] != 'F' || text[1] == '\0')
        return 0;
    // The 64-bit sum cannot wrap, because it is compared with the 32-bit limit after each digit.
    // "F4294967295" is the largest that passes; "F4294967296" gives 0.
    uint64_t number = 0;
    for (const char* at = text + 1; *at >= '0' && *at <= '9'; ++at) {
        number = number * 10 + static_cast<uint64_t>(*at - '0');
        if (number > UINT32_MAX)
            return 0;
    }
    return static_cast<uint32_t>(number);
}

HDBField* GetCurTimeCalcOperandField(uint32_t did, HDBField* field)
{
    if (!field || field->GetType() != Type::kCurTimeCalc)
        return nullptr;
    HObject* calculator = FindTimeCalculator(field);
    if (!calculator)
        return nullptr;
    // ApplyTimeCalcSettings stores the text "current" on one side and the chosen item on the
    // other. Text is skipped by the tag test, so the side holding a field id is found whichever it
    // is.
    for (const char* name : {"Operand1", "Operand2"}) {
        const HValue& operand = *calculator->GetProperty(name);
        if (operand.GetTag() == HValue::kInteger)
            return FindField(GetDatabaseInner(did, 1), operand.GetDWord());
    }
    return nullptr;
}

void RemoveInvalidURLDefaults(HObject* inner)
{
    for (HObject* member : MembersOf(inner ? inner->GetObject("Fields") : nullptr)) {
        auto* field = dynamic_cast<HDBField*>(member);
        if (!field || field->GetType() != Type::kURL)
            continue;
        // An empty default is left alone, as there is no link to judge.
        const HValue* value = field->GetProperty("Default");
        if (value && !value->IsEmpty() && !IsAllowedLinkURL(GetValueText(*value), true))
            field->RemoveProperty("Default");
    }
}

void ClearUserFieldLists(HObject* inner)
{
    for (HObject* member : MembersOf(inner ? inner->GetObject("Fields") : nullptr)) {
        auto* field = dynamic_cast<HDBField*>(member);
        // Other types keep a "UIDs" list should they have one. For a User field the list object
        // stays in place and loses its items.
        HVector* ids = field && field->GetType() == Type::kUser ? InterfaceOf<HVector>(field->GetObject("UIDs"))
                                                                 : nullptr;
        if (ids)
            ids->RemoveAll();
    }
}

void CheckDuplicatesOfFields(uint32_t did, const std::vector<uint32_t>& fids)
{
    // A missing field ends the loop with error 501, after the fields ahead of it have been tested.
    for (uint32_t fid : fids)
        RequireField(did, fid).FindDuplicateValues(1);
}

bool IsUserInUserField(HObject* field, HObject* user)
{
    HVector* ids = field && user ? InterfaceOf<HVector>(field->GetObject("UIDs")) : nullptr;
    if (!ids)
        return false;
    // The user's own id and those of the user's groups go into one list, so a single pass over
    // "UIDs" answers both questions. User 5 in groups 9 and 12 is found in a field that lists 12.
    std::vector<uint32_t> wanted{user->GetID()};
    auto* target = InterfaceOf<HTarget>(user);
    for (HObject* group : MembersOf(target ? target->GetRelation("Groups") : nullptr))
        wanted.push_back(group->GetID());
    const int32_t count = ids->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (ContainsID(wanted, ids->GetAt(i)->GetDWord()))
            return true;
    }
    return false;
}

bool IsUserNameInUserField(HObject* field, const char* name)
{
    HVector* ids = field && name ? InterfaceOf<HVector>(field->GetObject("UIDs")) : nullptr;
    auto* users = InterfaceOf<HCollection>(SystemList("Users"));
    // Without a "Users" collection no id can be turned into a name. A missing "Groups" collection
    // is tolerated, and the groups are then skipped below.
    if (!ids || !users)
        return false;
    auto* groups = InterfaceOf<HCollection>(SystemList("Groups"));
    const auto named = [name](HObject* user) {
        return user && StrICmp(GetValueText(*user->GetProperty("Name")), name) == 0;
    };
    const int32_t count = ids->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t id = ids->GetAt(i)->GetDWord();
        // The list mixes user and group ids, so each id is tried as a user and then as a group. An
        // id of neither kind, such as that of a deleted user, is passed over.
        if (users->ContainsID(id) && named(users->GetByID(id)))
            return true;
        if (groups && groups->ContainsID(id)) {
            auto* group = InterfaceOf<HTarget>(groups->GetByID(id));
            for (HObject* member : MembersOf(group ? group->GetRelation("Users") : nullptr)) {
                if (named(member))
                    return true;
            }
        }
    }
    return false;
}

bool IsUpToDate(HObject* object)
{
    return object && IsChangedSinceConnect(object->GetProperty("MTime"));
}
