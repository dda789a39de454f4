// Field copies (see DBFieldCopier.h).
#include "QVObject/db/fields/DBFieldCopier.h"

#include <string>
#include <vector>

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcRecalc.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/DBFieldDefinitions.h"
#include "QVObject/db/fields/DBFieldSettings.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/DBStamps.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "objects/store/HSQLiteDatabase.h"
#include "script/ScriptNames.h"

namespace {

using Type = HDBFieldDefs::Type;

// Copies a field of a user database: its settings, access, lookup, index and its place in the
// views that show the original. CopyField first reads what it needs from the source, then runs
// SetUpCopy in a savepoint, so that a refusal halfway leaves no partial field behind. Within it a
// table names the plain properties of each type, and a switch handles calculators, option lists,
// users and the like. Recalculation, index and views follow outside the savepoint, and from there
// on the copy is passed by id and looked up again where its object is needed.
constexpr int kRefused = 101;
constexpr int kMissingObject = 501;
constexpr int kUnknownType = 13702;
constexpr int kInvalidTimeCalc = 13865;
constexpr int kSumNotTimeSpan = 13868;
constexpr const char* kSavepoint = "CopyField";

// What a type's copy takes: properties copied whatever they hold, and
// properties copied only when they hold something.
struct HDBCopiedSettings {
    std::vector<const char*> always;
    std::vector<const char*> whenSet;
};

const HDBCopiedSettings& SettingsOf(int32_t type)
{
    static const HDBCopiedSettings kNone;
    // The row's position is the type's number, so the rows must keep the order of
    // HDBFieldDefs::Type. A type added in the middle without its row here would shift every later
    // type onto its neighbour's settings; one added at the end without a row would silently copy
    // nothing.
    static const HDBCopiedSettings kTable[Type::kTypeCount] = {
        {{"Size", "MaxLength", "Default"}, {}},                                        // String
        {{"Cols", "Rows", "Default", "RichEdit"}, {}},                                 // Text
        {{"Decimal", "Unit", "UnitPos", "Comma", "Minus"}, {"Min", "Max", "Default"}}, // Number
        {{"Size", "MaxLength", "Default", "OtherWindow"}, {}},                         // URL
        {{"Default"}, {}},                                                             // Boolean
        {{}, {"Default", "VerticalDirection"}},                                        // Radio
        {{}, {"Default"}},                                                             // Select
        {{}, {}},                                                                      // User
        {{"Current", "Text", "StartYear", "EndYear", "ViewFormat"}, {}},               // Date
        {{"Second", "Current", "ViewFormat"}, {}},                                     // Time
        {{"Second", "Current", "Text", "StartYear", "EndYear", "ViewFormat"}, {}},     // DateTime
        {{"Ext", "Inline"}, {}},                                                       // File
        {{"Size", "MaxLength", "Default", "Ext"}, {}},                                 // Image
        {{"Decimal", "Unit", "UnitPos", "Comma", "Minus"}, {}},                        // Calc
        {{"ZeroSuppress", "Start"}, {}},                                               // Numbering
        {{"ViewFormat"}, {"Default", "UnitDay", "UnitHour", "UnitMinute", "UnitSecond", "RoundUp"}}, // TimeSpan
        {{}, {}},                                                                      // TimeCalc
        {{}, {}},                                                                      // Relation
        {{}, {}},                                                                      // AppAddress
        {{}, {}},                                                                      // AppFile
        {{"CountButtonType", "CountButtonOn", "CountButtonOff"}, {}},                  // CountButton
        {{}, {}},                                                                      // CurTimeCalc
        {{}, {"Default", "DefaultCheckAll", "VerticalDirection"}},                     // CheckBoxList
    };
    // A number outside the table gets the empty settings instead of reading past its end.
    return type >= 0 && type < Type::kTypeCount ? kTable[type] : kNone;
}

// A missing property reads as the shared null value, which lets callers chain IsEmpty, GetInt or
// GetTag without a null check of their own.
const HValue& Property(HObject* object, const char* name)
{
    const HValue* value = object->GetProperty(name);
    return value ? *value : HValue::GetNullValue();
}

void CopyProperty(HObject* target, HObject* source, const char* name)
{
    target->SetProperty(name, Property(source, name));
}

// An empty source property leaves the target as it is, so whatever the new field already holds
// under that name survives. CopyProperty would overwrite it with the empty value.
void CopyWhenSet(HObject* target, HObject* source, const char* name)
{
    if (!Property(source, name).IsEmpty())
        CopyProperty(target, source, name);
}

// Every entry of the source's item list appended to the target's.
void AppendItems(HObject* target, HObject* source, const char* name)
{
    // The target's list has to be there even when the source has none, otherwise this throws.
    // Entries are added behind those already present, in the source's order, so calling it twice
    // for one list would double them.
    HVector* to = InterfaceOf<HVector>(GetChildObject(target, name, IFACE_VECTOR, HValues::kClassName));
    HVector* from = InterfaceOf<HVector>(source->GetObject(name));
    if (!to)
        HTHROW(HServerException, kMissingObject);
    const int32_t count = from ? from->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i)
        to->Add(*from->GetAt(i));
}

void CopyThumbnail(HObject* copy, HObject* source)
{
    HObject* thumbnail = source->GetObject("Thumbnail");
    if (!thumbnail)
        return;
    // Only the two measures are carried over; any other property of the source's thumbnail object
    // stays behind.
    HObject* made = GetChildObject(copy, "Thumbnail", IFACE_TARGET, "Object");
    CopyProperty(made, thumbnail, "Width");
    CopyProperty(made, thumbnail, "Height");
}

// A source without a calculator is passed over without an error, but one whose CalcType is neither
// "Operation" nor "Sum" is refused, which undoes the whole copy through the savepoint in
// CopyField.
void CopyCalculator(HDBField* copy, HDBField* source)
{
    HDBCalculator* from = FindCalculator(source);
    if (!from)
        return;
    HDBCalculator* to = GetOrCreateCalculator(copy);
    CopyProperty(to, from, "RoundDown");
    CopyProperty(to, from, "CalcType");
    if (IsCalcType(*from, "Operation")) {
        // Each side of the operation is either an operand or a plain number. If Operand1 is set
        // and Operand2 is empty, the copy gets Operand1 and Number2; the unused Number1 and the
        // empty Operand2 are not written.
        for (const auto& [operand, number] : {std::pair{"Operand1", "Number1"}, std::pair{"Operand2", "Number2"}})
            CopyProperty(to, from, Property(from, operand).IsEmpty() ? number : operand);
        CopyProperty(to, from, "Operator");
    } else if (IsCalcType(*from, "Sum")) {
        AppendItems(to, from, "SumFields");
    } else {
        HTHROW(HServerException, kRefused);
    }
}

// Unlike CopyCalculator, this checks the source's calculation again before the copy is accepted,
// so a calculation that no longer holds, for instance because a summed field is gone, is refused
// and not duplicated.
void CopyTimeCalculator(uint32_t did, HDBField* copy, HDBField* source)
{
    HDBTimeCalculator* from = FindTimeCalculator(source);
    if (!from)
        return;
    HDBTimeCalculator* to = GetOrCreateTimeCalculator(copy);
    CopyProperty(to, from, "CalcType");
    HObject* inner = GetDatabaseInner(did, 0);
    if (IsCalcType(*from, "Operation")) {
        for (const char* name : {"Operand1", "Operand2", "Operator"})
            CopyProperty(to, from, name);
        const int32_t op = HDBOperatorDefs::GetOperatorFromName(GetValueText(Property(from, "Operator")));
        if (!IsTimeCalcOperationValid(did, Property(from, "Operand1"), Property(from, "Operand2"), op))
            HTHROW(HQVException, kInvalidTimeCalc);
        // An operand held as a string goes with a constant, which has to come along for the copy
        // to calculate the same. With a string in Operand2 and another kind of value in Operand1,
        // only Const2 is copied.
        for (const auto& [operand, constant] : {std::pair{"Operand1", "Const1"}, std::pair{"Operand2", "Const2"}}) {
            if (Property(from, operand).GetTag() == HValue::kString)
                CopyProperty(to, from, constant);
        }
    } else if (IsCalcType(*from, "Sum")) {
        HVector* summed = InterfaceOf<HVector>(from->GetObject("SumFields"));
        const int32_t count = summed ? summed->GetCount() : 0;
        // Every summed field must still exist and yield a time span, either as a TimeSpan field or
        // as a TimeCalc field whose result is one. The list is copied only after all of them have
        // passed; a missing list counts as empty and passes.
        for (int32_t i = 0; i < count; ++i) {
            HDBField* part = FindField(inner, summed->GetAt(i)->GetDWord());
            if (!part)
                HTHROW(HServerException, kMissingObject);
            const bool span = part->GetType() == Type::kTimeSpan ||
                              (part->GetType() == Type::kTimeCalc && GetTimeCalcResultType(inner, part) == kTimeSpanKind);
            if (!span)
                HTHROW(HQVException, kSumNotTimeSpan);
        }
        AppendItems(to, from, "SumFields");
    } else {
        HTHROW(HServerException, kRefused);
    }
    CopyProperty(copy, source, "ViewFormat");
    // The result kind decides which display settings mean something: seconds for times, unit names
    // and rounding for spans. It is taken from the source, whose calculator is the one just
    // copied. A plain date needs nothing beyond ViewFormat.
    switch (GetTimeCalcResultType(inner, source)) {
    case kTimeKind:
    case kDateTimeKind:
        CopyProperty(copy, source, "Second");
        break;
    case kTimeSpanKind:
        for (const char* name : {"UnitDay", "UnitHour", "UnitMinute", "UnitSecond", "RoundUp"})
            CopyWhenSet(copy, source, name);
        break;
    case kDateSpanKind:
        for (const char* name : {"UnitYear", "UnitMonth", "RoundUp"})
            CopyWhenSet(copy, source, name);
        break;
    default:
        break;
    }
}

// The user list and a default taken from it are copied only while IsUpToDate holds for the source.
// The default "login", in any case of letters, is copied regardless. The copy is stamped at the
// end in every case, after its list has been filled.
void CopyUsers(HDBField* copy, HDBField* source)
{
    const bool current = IsUpToDate(source);
    if (current)
        AppendItems(copy, source, "UIDs");
    if (current || StrICmp(GetValueText(Property(source, "Default")), "login") == 0)
        CopyProperty(copy, source, "Default");
    TouchMTime(copy);
}

void CopyTypeProperties(uint32_t did, int32_t type, HDBField* copy, HDBField* source)
{
    // The table's properties go first because the switch below builds on them: the URL case, for
    // example, tests the "Default" that has just been copied.
    const HDBCopiedSettings& settings = SettingsOf(type);
    for (const char* name : settings.always)
        CopyProperty(copy, source, name);
    for (const char* name : settings.whenSet)
        CopyWhenSet(copy, source, name);
    switch (type) {
    case Type::kURL:
        // A default link that fails the check is dropped from the copy alone; the source keeps its
        // own, and the copying goes on without an error.
        if (!PassesLinkCheckOrEmpty(GetValueText(Property(copy, "Default"))))
            copy->RemoveProperty("Default");
        // DefaultAlias goes along only when Alias is set, even if the source holds a DefaultAlias
        // by itself.
        if (!Property(source, "Alias").IsEmpty()) {
            CopyProperty(copy, source, "Alias");
            CopyProperty(copy, source, "DefaultAlias");
        }
        break;
    case Type::kRadio:
    case Type::kSelect:
    case Type::kCheckBoxList:
        AppendItems(copy, source, "Options");
        break;
    case Type::kUser:
        CopyUsers(copy, source);
        break;
    case Type::kFile:
    case Type::kImage:
        CopyThumbnail(copy, source);
        break;
    case Type::kCalc:
        CopyCalculator(copy, source);
        break;
    case Type::kNumbering:
        // The affixes are put together with the number as texts.
        for (const char* name : {"Prefix", "Suffix"})
            copy->SetProperty(name, HValue().SetString(GetValueText(Property(source, name))));
        // The copy counts from the source's start value and not from where the source has got to:
        // with Start 1 and a source already at 58, the copy's next number is 1.
        copy->SetProperty("NextNumber", Property(source, "Start"));
        break;
    case Type::kTimeCalc:
    case Type::kCurTimeCalc:
        CopyTimeCalculator(did, copy, source);
        break;
    default:
        break;
    }
}

bool IsOneOf(int32_t type, std::initializer_list<int32_t> types)
{
    for (int32_t listed : types) {
        if (listed == type)
            return true;
    }
    return false;
}

// The first two lists name the types that do not get the flag, the third names those that do. A
// new type therefore gets "Necessary" and "NotReuse" unless it is added here, but "NotDuplicate"
// only once it is listed.
void CopyCommonFlags(int32_t type, HDBField* copy, HDBField* source)
{
    if (!IsOneOf(type, {Type::kBoolean, Type::kCalc, Type::kNumbering, Type::kTimeCalc, Type::kRelation,
                        Type::kCurTimeCalc}))
        CopyProperty(copy, source, "Necessary");
    if (!IsOneOf(type, {Type::kCalc, Type::kNumbering, Type::kTimeCalc, Type::kRelation, Type::kCountButton,
                        Type::kCurTimeCalc}))
        CopyProperty(copy, source, "NotReuse");
    if (IsOneOf(type, {Type::kString, Type::kNumber, Type::kURL, Type::kUser, Type::kDate, Type::kDateTime,
                       Type::kImage}))
        CopyProperty(copy, source, "NotDuplicate");
    // Set for numbering whatever the source holds; CopyField likewise treats a numbering field as
    // unique without looking at a flag.
    if (type == Type::kNumbering)
        copy->SetProperty("NotDuplicateInternal", HValue().SetInt(1));
}

// The field's own access setting, entry for entry.
void CopyFieldAccess(HDBField* copy, HDBField* source)
{
    HDBAccess* from = FindAccess(source);
    // A source without its own access setting leaves the copy without one too, so no empty setting
    // is made.
    if (!from)
        return;
    HDBAccess* to = GetOrCreateAccessChild(copy, "Access");
    // Grants are kept in two places: these four as named properties, the rest as numbered values
    // of the record, which the loop below carries over with their numbers unchanged.
    for (const char* grant : {"All", "User", "Guest", "Creator"})
        to->SetProperty(grant, Property(from, grant));
    for (auto at = from->GetValueList().GetHeadPosition(); at; at = at->pNext) {
        const auto* item = HRecord::ValueList::ItemAt(at);
        to->SetValue(item->GetNumber(), item->GetValue());
    }
}

HDBField& RequireField(uint32_t did, uint32_t fid)
{
    HDBField* field = FindField(GetDatabaseInner(did, 0), fid);
    if (!field)
        HTHROW(HServerException, kMissingObject);
    return *field;
}

// Steps that can refuse: the new field with every setting, its rights and
// its lookup. Its id.
uint32_t SetUpCopy(uint32_t did, uint32_t fid, int32_t type)
{
    // The order matters: the type's settings come before the lookup, and all of it happens in the
    // caller's savepoint, so any throw from here on also takes back the field that NewField made.
    HObject* inner = GetDatabaseInner(did, 0);
    HDBField* source = &RequireField(did, fid);
    HDBField* copy = NewField(inner, type, Property(source, "Necessary").GetInt() != 0);
    HBasicString<> name;
    // The name is made unique among the database's fields, since the copy joins the same list as
    // its source.
    MakeUniqueName(source, inner->GetObject("Fields"), name);
    copy->SetProperty("Name", name);
    copy->SetProperty("Comment", Property(source, "Comment"));
    CopyTypeProperties(did, type, copy, source);
    CopyCommonFlags(type, copy, source);
    CopyFieldAccess(copy, source);
    HObject* relation = source->GetLookupRelation();
    // A relation field is nothing without its relation and is refused. For other types a missing
    // relation only means that there is no lookup to copy.
    if (type == Type::kRelation && !relation)
        HTHROW(HServerException, kMissingObject);
    const uint32_t relatedFID = Property(source, "RFID").GetDWord();
    // A relation field is linked even when RFID is 0; any other type is linked only when it names
    // a related field.
    if (relation && (type == Type::kRelation || relatedFID != 0)) {
        const uint32_t copyID = copy->GetID();
        SetFieldLookupByID(did, copyID, relation->GetID(), relatedFID);
    }
    return copy->GetID();
}

// The copy goes to the end of each list that holds the source, not next to it: with the fields 3,
// 7 and 9, copying 7 as 12 gives 3, 7, 9, 12. Views that do not list the source stay unchanged.
void AddToViewsShowing(HObject* inner, const char* listName, uint32_t source, uint32_t copy)
{
    for (HObject* view : MembersOf(inner->GetObject(listName))) {
        HVector* ids = InterfaceOf<HVector>(view->GetObject("FIDs"));
        if (ids && ids->Contains(HValue().SetInt(static_cast<int32_t>(source))))
            ids->Add(HValue().SetInt(static_cast<int32_t>(copy)));
    }
}

// A form view in a row layout shows the copy's name cell unwrapped, as it
// shows every field's once the layout was chosen.
void AddToFormViewsShowing(uint32_t did, HObject* inner, uint32_t source, uint32_t copy)
{
    for (HObject* member : MembersOf(inner->GetObject("FormViews"))) {
        HVector* ids = InterfaceOf<HVector>(member->GetObject("FIDs"));
        // Form views that do not show the source are left out, and so is their name format.
        if (!ids || !ids->Contains(HValue().SetInt(static_cast<int32_t>(source))))
            continue;
        ids->Add(HValue().SetInt(static_cast<int32_t>(copy)));
        auto* view = dynamic_cast<HDBFormView*>(member);
        if (view && view->GetProperty("Layout")->GetInt() != 0)
            HDBFormView::GetFieldNameFormat(view->GetOrCreateFieldFormat(&RequireField(did, copy)))
                ->SetProperty("NoWrap", GetTrueValue());
    }
}

} // namespace

bool PassesLinkCheckOrEmpty(const char* url)
{
    // No link at all passes, so a URL field without a default is not treated as one with a
    // forbidden default.
    return !url || !*url || IsAllowedLinkURL(url, true);
}

// The design right is checked before anything is read or written. A missing field or an unknown
// type name is also refused before the first change, so the database's time stamp moves only for a
// copy that is really attempted.
uint32_t CopyField(uint32_t did, uint32_t fid)
{
    RequireDatabaseDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBField* source = FindField(inner, fid);
    if (!source)
        HTHROW(HServerException, kMissingObject);
    const int32_t type = HDBFieldDefs::GetTypeFromName(GetValueText(Property(source, "Type")));
    if (type < 0)
        HTHROW(HQVException, kUnknownType);
    // These flags are read now because the source pointer is not used again once the copying
    // starts; the steps after the savepoint work from these values and the ids.
    const bool required = Property(source, "Necessary").GetInt() != 0;
    const bool sort = Property(source, "Sort").GetInt() != 0;
    const bool unique = Property(source, "NotDuplicate").GetInt() != 0 || type == Type::kNumbering;
    TouchMTime(inner);
    auto* store = dynamic_cast<HSQLiteDatabase*>(InterfaceOf<HPersist>(inner)->GetStore());
    uint32_t copy = 0;
    // Only the id leaves the savepoint. It stays 0 if SetUpCopy throws, but then the exception
    // also leaves CopyField and no caller sees it.
    RunInStoreSavepoint(store, kSavepoint, [&] { copy = SetUpCopy(did, fid, type); });
    // The values of these two types are calculated, so they are computed for the copy first and
    // sorting is set afterwards, when there are values to sort.
    if (type == Type::kCalc || type == Type::kTimeCalc) {
        RecalculateCalcFields(did, {copy});
        SetSortOfFields(did, {copy}, sort);
    } else {
        UpdateIndexOnFieldChange(did, copy, sort, type);
    }
    // A copy that is unique but not sorted still gets its index built here; a sorted one has been
    // dealt with by the branch above.
    if (!sort && unique) {
        RebuildFieldIndex(did, copy);
        // Called for its check alone: it throws if the copy can no longer be found after the
        // rebuild.
        RequireField(did, copy);
    }
    // Fetched anew, as the pointer taken at the start is not relied on after the recalculation and
    // index work.
    inner = GetDatabaseInner(did, 0);
    AddToViewsShowing(inner, "Views", fid, copy);
    // Form views are extended here only for a source that is not required. For a required one,
    // NewField was already told so in SetUpCopy.
    if (!required)
        AddToFormViewsShowing(did, inner, fid, copy);
    return copy;
}
