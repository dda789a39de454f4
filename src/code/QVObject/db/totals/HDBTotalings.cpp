// Totaling and graph settings (see HDBTotalings.h).
#include "QVObject/db/totals/HDBTotalings.h"

#include <cctype>
#include <cstdio>

#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Stores and checks the settings of database totalings and graphs: which fields group the records,
// which field is totaled, and how the levels are shown. A caller gets a list from an inner object
// or a database id, takes or adds an entry, then fills it with single setters, from a parameter
// struct or by copying another entry. Settings live on the entry as properties and item lists, and
// the number in a per-level property name must stay in step with the item's position in its list.
// Fields are judged by the type found at the end of their lookup chain, before they are stored.
// Setters require the design right first; getters answer null, zero or a default for what is not
// set.
constexpr int kNotFound = 501;
constexpr int kWrongClass = 502;
constexpr int kNameTooLong = 10201;
constexpr int kBadParameter = 10204;
constexpr int kGroupIsValue = 13843;
constexpr int kValueMissing = 13846;
constexpr int kTotalingRefused = 13847;
constexpr int kGraphValueRefused = 13991;
constexpr int kGraphGroupRefused = 13992;
constexpr int kCrossRefused = 13993;
// The number GetTotalingFromName must give for a kind to be handled as a count, which has no value
// field.
constexpr int kCountKind = 4;
// Lookups of lookups are followed this far; a longer chain (or a circle of
// relations) names no field to judge.
constexpr int kMaxLookupDepth = 8;

using Type = HDBFieldDefs::Type;

// An empty value and a null string both become "", so callers can build a std::string or compare
// without a null check.
std::string TextOf(const HValue& value)
{
    const char* text = value.GetTag() == HValue::kEmpty ? "" : value.GetString();
    return text ? text : "";
}

// Names the property that holds one level's option; levels start at 1, so ("Graph", 2) gives
// "Graph2". Setters, getters and the Clear methods must all build the name here to meet the same
// property.
std::string LevelName(const char* base, int32_t level)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", base, static_cast<int>(level));
    return name;
}

// The "H" keeps the cross group's options apart from those of the ordinary levels: ("DateFormat",
// 1) gives "DateFormatH1", not "DateFormat1".
std::string CrossLevelName(const char* base, int32_t level)
{
    char name[64];
    std::snprintf(name, sizeof name, "%sH%d", base, static_cast<int>(level));
    return name;
}

// Sets the property, or removes it for an empty text.
void SetOrRemove(HObject* object, const std::string& name, const char* text)
{
    if (text && *text)
        object->SetProperty(name.c_str(), text);
    else
        object->RemoveProperty(name.c_str());
}

// Stores only whether the flag is set: 5 is written as 1, and 0 removes the property, which the
// getters then read as an unset one.
void SetFlag(HObject* object, const char* name, int32_t flag)
{
    if (flag)
        object->SetProperty(name, 1);
    else
        object->RemoveProperty(name);
}

// For the writers, which need a list to add to or to empty. Readers go through FoundItems instead,
// so that asking for a setting does not change the object.
HVector* ItemsOf(HObject* owner, const char* name)
{
    HVector* items = InterfaceOf<HVector>(GetChildObject(owner, name, IFACE_VECTOR, "Items"));
    if (!items)
        HTHROW(HServerException, kNotFound);
    return items;
}

// The stored list, when there is one; nothing is made.
HVector* FoundItems(HObject* owner, const char* name)
{
    return InterfaceOf<HVector>(owner->GetObject(name));
}

// A missing list, a negative index and an index past the end all give the shared null value, so
// the returned reference can be used without a check.
const HValue& ItemAt(HObject* owner, const char* name, int32_t index)
{
    HVector* items = FoundItems(owner, name);
    const HValue* value = items && index >= 0 && index < items->GetCount() ? items->GetAt(index) : nullptr;
    return value ? *value : HValue::GetNullValue();
}

int32_t ItemCount(HObject* owner, const char* name)
{
    HVector* items = FoundItems(owner, name);
    return items ? items->GetCount() : 0;
}

// A null kind is looked up as the empty name.
bool IsCountKind(const char* kind)
{
    return HDBTotalingDefs::GetTotalingFromName(kind ? kind : "") == kCountKind;
}

// Numeric items are field ids; a text item is either a record property such as "CTime" or not a
// field at all. Field ids given as text must pass TotalingItemOf first, or they are not recognized
// here.
bool IsFieldItem(const HValue& item)
{
    return item.GetTag() == HValue::kInteger || item.GetTag() == HValue::kReal;
}

// The field a lookup field reads in its related database, with that
// database's inner object; 501 when the relation is missing (or, with
// available, not usable by the logged-in user now).
HDBField* RelatedFieldOf(HDBField* lookup, HObject*& relatedInner, bool available)
{
    auto* relation = dynamic_cast<HDBFieldRelation*>(lookup->GetLookupRelation());
    if (!relation || (available && !relation->IsAvailable()))
        HTHROW(HServerException, kNotFound);
    relatedInner = relation->GetRelatedInner();
    if (!relatedInner)
        HTHROW(HServerException, kNotFound);
    // Without available, a missing related field is passed on as null and the caller decides what
    // it means; with available it is a 501 like a missing relation.
    HDBField* related = FindField(relatedInner, lookup->GetProperty("RFID")->GetDWord());
    if (available && !related)
        HTHROW(HServerException, kNotFound);
    return related;
}

// The field behind a group or value field: lookups followed to the field
// they read. Null for a field that does not exist.
HDBField* JudgedField(HObject*& inner, HDBField* field, bool available)
{
    // Each pass moves both field and inner one database further, since a field id has meaning only
    // within its own database. Eight lookups are followed at depths 0 to 7; if the field reached
    // then is still a lookup, depth 8 raises 501, which also ends a circle of relations.
    for (int depth = 0; field && field->GetType() == Type::kRelation; ++depth) {
        if (depth == kMaxLookupDepth)
            HTHROW(HServerException, kNotFound);
        field = RelatedFieldOf(field, inner, available);
    }
    return field;
}

// Null means there is no field type to judge: a record property, an item that is not numeric, or a
// field that does not exist. The group checks built on this accept such items. The inner pointer
// is a local copy, so following lookups does not move the caller to another database.
HDBField* GroupField(HObject* inner, const HValue& item, bool available)
{
    if (IsTotalingPropertyItem(item))
        return nullptr;
    const HValue field = TotalingItemOf(item);
    if (!IsFieldItem(field))
        return nullptr;
    return JudgedField(inner, FindField(inner, field.GetDWord()), available);
}

// The inner object must be the one the field belongs to, which after a lookup is the related
// database's and not the one the caller started from.
bool IsSpanResult(HObject* inner, HDBField* field, bool dateSpanToo)
{
    const int32_t kind = GetTimeCalcResultType(inner, field);
    return kind == kTimeSpanKind || (dateSpanToo && kind == kDateSpanKind);
}

// A value field must yield something that can be totaled, so types outside the list are refused
// with the code the caller passes, which tells totalings from graphs. A missing field has its own
// code, whether it is the given field or the one at the end of a lookup chain.
void CheckValueField(HObject* inner, uint32_t fid, bool available, int refusal)
{
    HDBField* field = FindField(inner, fid);
    if (!field)
        HTHROW(HQVException, kValueMissing);
    // Updates the local inner along with the field, so the span checks below ask the database that
    // holds the calculation.
    field = JudgedField(inner, field, available);
    if (!field)
        HTHROW(HQVException, kValueMissing);
    switch (field->GetType()) {
    case Type::kNumber:
    case Type::kCalc:
    case Type::kTimeSpan:
    case Type::kCountButton:
        return;
    // A calculated time counts as a value only when its result is a time span; for the
    // kCurTimeCalc type a date span is accepted as well.
    case Type::kTimeCalc:
        if (IsSpanResult(inner, field, false))
            return;
        break;
    case Type::kCurTimeCalc:
        if (IsSpanResult(inner, field, true))
            return;
        break;
    default:
        break;
    }
    HTHROW(HQVException, refusal);
}

// UTF-16 code units of a UTF-8 text: four-byte sequences take two.
int32_t UTF16Length(const char* text)
{
    int32_t length = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        // Continuation bytes (10xxxxxx) are skipped and lead bytes counted. "a", "é" and an emoji
        // take 1, 2 and 4 bytes in UTF-8 and give 1 + 1 + 2 = 4 units.
        if ((*c & 0xC0) != 0x80)
            length += *c >= 0xF0 ? 2 : 1;
    }
    return length;
}

constexpr const char* kGraphTypes[] = {"bar", "column", "pie", "line", "pivot", "table", "area"};
// The empty name is a valid entry, so an empty stack type is recognized while a null one is not.
constexpr const char* kStackTypes[] = {"", "normal", "percent"};

// Compares without regard to case and returns the table's own spelling, so later code can compare
// exactly. The pointer refers to a static table and needs no freeing; null stands for a null or
// unknown text.
template <size_t N>
const char* CanonicalName(const char* const (&names)[N], const char* text)
{
    if (!text)
        return nullptr;
    for (const char* name : names) {
        if (StrICmp(name, text) == 0)
            return name;
    }
    return nullptr;
}

// Only bars, columns and areas can be stacked; an unknown or null type cannot.
bool IsStackable(const char* type)
{
    const char* canonical = CanonicalName(kGraphTypes, type);
    return canonical && (std::string(canonical) == "bar" || std::string(canonical) == "column" ||
                         std::string(canonical) == "area");
}

// Follows lookups with the availability check on, so a lookup whose relation the user cannot use
// raises 501 here instead of answering false.
bool IsCheckBoxListGroup(HObject* inner, const HValue& item)
{
    HDBField* field = GroupField(inner, item, true);
    return field && field->GetType() == Type::kCheckBoxList;
}

} // namespace

// Items that group by a property of the record itself rather than by a field. They are matched
// without regard to case and are exempt from the field type checks.
bool IsTotalingPropertyItem(const HValue& item)
{
    const char* text = item.GetText();
    if (!text)
        return false;
    for (const char* name : {"Creator", "Modifier", "CTime", "MTime"}) {
        if (StrICmp(text, name) == 0)
            return true;
    }
    return false;
}

// Brings a field id given as text into the numeric form the checks and comparisons expect: "12"
// becomes the integer 12. Texts with any other character, such as "CTime", "-1" or "12a", come
// back unchanged, and so do empty texts and numbers above 4294967295.
HValue TotalingItemOf(const HValue& given)
{
    const char* text = given.GetText();
    if (!text || !*text)
        return given;
    uint64_t value = 0;
    const char* c = text;
    // The range test inside the loop stops it at the first value beyond 32 bits, so a long row of
    // digits cannot overflow the 64-bit sum. The digits left over, or the value itself, then fail
    // the test below.
    for (; *c && std::isdigit(static_cast<unsigned char>(*c)) && value <= UINT32_MAX; ++c)
        value = value * 10 + static_cast<uint64_t>(*c - '0');
    if (*c || value > UINT32_MAX)
        return given;
    // Ids in the upper half of the range become negative integers with the same 32 bits:
    // 4294967295 is stored as -1. Read them back with GetDWord, not GetInt.
    return HValue().SetInt(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

// Refuses field types a totaling cannot group by. Lookups are followed without asking whether the
// relation is usable now, so a lookup can be judged even when the user cannot use it at the
// moment.
void CheckTotalingGroupField(HObject* inner, const HValue& field)
{
    HDBField* judged = GroupField(inner, field, false);
    if (!judged)
        return;
    switch (judged->GetType()) {
    case Type::kText:
    case Type::kFile:
    case Type::kNumbering:
    case Type::kCheckBoxList:
        HTHROW(HQVException, kTotalingRefused);
    default:
        return;
    }
}

// Differs from the totaling check in two ways: check box lists are allowed, because graphs have a
// setting for separating their items, and a lookup's relation must be usable by the user now.
void CheckGraphGroupField(HObject* inner, const HValue& field)
{
    HDBField* judged = GroupField(inner, field, true);
    if (!judged)
        return;
    switch (judged->GetType()) {
    case Type::kText:
    case Type::kFile:
    case Type::kNumbering:
        HTHROW(HQVException, kGraphGroupRefused);
    default:
        return;
    }
}

void CheckTotalingValueField(HObject* inner, uint32_t fid)
{
    CheckValueField(inner, fid, false, kTotalingRefused);
}

void CheckGraphValueField(HObject* inner, uint32_t fid)
{
    CheckValueField(inner, fid, true, kGraphValueRefused);
}

// HDBTotaling ---------------------------------------------------------------

std::string HDBTotaling::GetName()
{
    return TextOf(*HTarget::GetProperty("Name"));
}

std::string HDBTotaling::GetType()
{
    return TextOf(*HTarget::GetProperty("Type"));
}

uint32_t HDBTotaling::GetFID()
{
    return HTarget::GetProperty("FID")->GetDWord();
}

// An unset or empty SID reads as "r". CopyTo reads the raw property instead, so this default is
// not written into a copy.
std::string HDBTotaling::GetSID()
{
    const std::string sid = TextOf(*HTarget::GetProperty("SID"));
    return sid.empty() ? "r" : sid;
}

int32_t HDBTotaling::GetCrossTable()
{
    return HTarget::GetProperty("CrossTable")->GetInt();
}

int32_t HDBTotaling::GetOrder()
{
    return HTarget::GetProperty("Order")->GetInt();
}

// Levels count from 1 and list positions from 0, so level 1 reads the first item.
const HValue& HDBTotaling::GetSubFID(int32_t level)
{
    if (level < 1 || level > kMaxLevels)
        return HValue::GetNullValue();
    return ItemAt(this, "SubFIDs", level - 1);
}

int32_t HDBTotaling::GetGraph(int32_t level)
{
    if (level < 1 || level > kMaxLevels)
        return 0;
    return HTarget::GetProperty(LevelName("Graph", level).c_str())->GetInt();
}

const HValue& HDBTotaling::GetDateFormat(int32_t level)
{
    if (level < 1 || level > kMaxLevels)
        return HValue::GetNullValue();
    return *HTarget::GetProperty(LevelName("DateFormat", level).c_str());
}

const HValue& HDBTotaling::GetIsSeparateItems(int32_t level)
{
    if (level < 1 || level > kMaxLevels)
        return HValue::GetNullValue();
    return *HTarget::GetProperty(LevelName("IsSeparamteItems", level).c_str());
}

// A cross table has a single cross group, so any level but 1 is null.
const HValue& HDBTotaling::GetHSubFID(int32_t level)
{
    return level == 1 ? ItemAt(this, "HSubFIDs", 0) : HValue::GetNullValue();
}

const HValue& HDBTotaling::GetDateFormatH(int32_t level)
{
    return level == 1 ? *HTarget::GetProperty(CrossLevelName("DateFormat", 1).c_str()) : HValue::GetNullValue();
}

const HValue& HDBTotaling::GetIsSeparateItemsH(int32_t level)
{
    return level == 1 ? *HTarget::GetProperty(CrossLevelName("IsSeparamteItems", 1).c_str())
                      : HValue::GetNullValue();
}

void HDBTotaling::SetName(const char* name, bool check)
{
    RequireDesignRightOf(this);
    const char* text = name ? name : "";
    if (check)
        CheckUTF8Input(text);
    SetProperty("Name", text);
}

void HDBTotaling::SetType(const char* kind)
{
    RequireDesignRightOf(this);
    SetProperty("Type", kind ? kind : "");
}

// The kind is passed in and not read from the Type property, so the two can be set in either
// order. For a count the given fid is ignored unchecked and a previously stored one is removed;
// otherwise the field must pass the value check before it is stored.
void HDBTotaling::SetFID(HObject* inner, uint32_t fid, const char* kind)
{
    RequireDesignRightOf(this);
    if (IsCountKind(kind)) {
        RemoveProperty("FID");
        return;
    }
    CheckTotalingValueField(inner, fid);
    SetProperty("FID", fid);
}

bool HDBTotaling::IsCount()
{
    return IsCountKind(HTarget::GetProperty("Type")->GetText());
}

// Besides the type check, a field may not be both group and value: with a sum over field 12,
// grouping by 12 raises 13843. This reads the stored Type and FID, so both must be set before
// groups are added.
void HDBTotaling::CheckGroup(HObject* inner, const HValue& field)
{
    CheckTotalingGroupField(inner, field);
    if (!IsCount() && IsFieldItem(field) && field.GetDWord() == GetFID())
        HTHROW(HQVException, kGroupIsValue);
}

void HDBTotaling::AddSubFID(HObject* inner, const HValue& field, int32_t graph, const char* dateFormat)
{
    RequireDesignRightOf(this);
    const HValue item = TotalingItemOf(field);
    // Runs before the limit is looked at, so a refused field raises its error even when the list
    // is already full.
    CheckGroup(inner, item);
    HVector* items = ItemsOf(this, "SubFIDs");
    // Groups beyond the limit are ignored without an error.
    if (items->GetCount() >= kMaxLevels)
        return;
    items->Add(item);
    // The new count is the level just added, which ties its options to the item. Empty options
    // remove the property, so a value left from an earlier list does not show up again.
    const int32_t level = items->GetCount();
    SetFlag(this, LevelName("Graph", level).c_str(), graph);
    SetOrRemove(this, LevelName("DateFormat", level), dateFormat);
}

void HDBTotaling::SetHSubFID(HObject* inner, const HValue& field, const char* dateFormat)
{
    RequireDesignRightOf(this);
    const HValue item = TotalingItemOf(field);
    CheckGroup(inner, item);
    HVector* items = ItemsOf(this, "HSubFIDs");
    // Only the first cross group is kept; call ClearHSubFIDs before setting another.
    if (items->GetCount() >= 1)
        return;
    items->Add(item);
    SetOrRemove(this, CrossLevelName("DateFormat", 1), dateFormat);
}

void HDBTotaling::ClearSubFIDs()
{
    RequireDesignRightOf(this);
    ItemsOf(this, "SubFIDs")->RemoveAll();
    // Options of all levels go, not just those in use, so a shorter list built afterwards leaves
    // none behind at the higher levels.
    for (int32_t level = 1; level <= kMaxLevels; ++level) {
        RemoveProperty(LevelName("Graph", level).c_str());
        RemoveProperty(LevelName("DateFormat", level).c_str());
    }
}

void HDBTotaling::ClearHSubFIDs()
{
    RequireDesignRightOf(this);
    ItemsOf(this, "HSubFIDs")->RemoveAll();
    RemoveProperty(CrossLevelName("DateFormat", 1).c_str());
}

void HDBTotaling::SetCrossTable(int32_t flag)
{
    RequireDesignRightOf(this);
    SetFlag(this, "CrossTable", flag);
}

void HDBTotaling::SetSIDAndOrder(const char* sid, int32_t order)
{
    RequireDesignRightOf(this);
    SetProperty("SID", sid ? sid : "");
    SetFlag(this, "Order", order);
}

// Applies the whole form in an order the checks depend on: type and value field come before the
// groups, because CheckGroup compares against them. Settings are written step by step, so an
// exception from a later step leaves the earlier ones in place on this object.
void HDBTotaling::SetFromParameters(HObject* inner, const HDBTotalingParameters& parameters, bool check)
{
    RequireDesignRightOf(this);
    SetName(parameters.name.c_str(), check);
    SetType(parameters.type.c_str());
    SetFID(inner, parameters.fid, parameters.type.c_str());
    ClearSubFIDs();
    // Empty entries are skipped and the rest move up. If subFIDs[0] is empty and subFIDs[1] is 7,
    // field 7 becomes level 1, with graphs[1] stored as "Graph1" and dateFormats[1] as
    // "DateFormat1".
    for (int32_t i = 0; i < kMaxLevels; ++i) {
        if (!parameters.subFIDs[i].IsEmpty())
            AddSubFID(inner, parameters.subFIDs[i], parameters.graphs[i], parameters.dateFormats[i].c_str());
    }
    ClearHSubFIDs();
    SetCrossTable(parameters.crossTable);
    if (!parameters.hSubFID.IsEmpty())
        SetHSubFID(inner, parameters.hSubFID, parameters.hDateFormat.c_str());
    SetSIDAndOrder(parameters.sid.c_str(), parameters.order);
}

// Goes through the target's setters, so the fields are checked again against the given inner
// object. The target must be a different object, as its lists are emptied before this one's are
// read. Only the target's design right is required here.
void HDBTotaling::CopyTo(HObject* inner, HDBTotaling& target, bool copyName)
{
    RequireDesignRightOf(&target);
    if (copyName)
        target.SetName(GetName().c_str(), true);
    const std::string kind = GetType();
    target.SetType(kind.c_str());
    target.SetFID(inner, GetFID(), kind.c_str());
    target.ClearSubFIDs();
    for (int32_t level = 1; level <= kMaxLevels; ++level) {
        const HValue item = GetSubFID(level);
        if (!item.IsEmpty())
            target.AddSubFID(inner, item, GetGraph(level), TextOf(GetDateFormat(level)).c_str());
    }
    target.ClearHSubFIDs();
    target.SetCrossTable(GetCrossTable());
    const HValue cross = GetHSubFID(1);
    if (!cross.IsEmpty())
        target.SetHSubFID(inner, cross, TextOf(GetDateFormatH(1)).c_str());
    // Passes on the raw SID so that an unset one arrives empty rather than as "r".
    target.SetSIDAndOrder(TextOf(*HTarget::GetProperty("SID")).c_str(), GetOrder());
}

// The entry is made with this list as its parent and then appended; an object of the wrong class
// and a failed append both raise 502.
HDBTotaling* HDBTotalings::NewTotaling()
{
    RequireDesignRightOf(this);
    auto* totaling = dynamic_cast<HDBTotaling*>(CreateObjectByClassName(HDBTotaling::kClassName, this));
    if (!totaling || !AddTail(totaling))
        HTHROW(HServerException, kWrongClass);
    return totaling;
}

// Id 0 is never looked up, and an entry of another class answers null like a missing one.
HDBTotaling* HDBTotalings::GetTotaling(uint32_t id)
{
    return id != 0 ? dynamic_cast<HDBTotaling*>(GetByID(id)) : nullptr;
}

// HDBGraph ------------------------------------------------------------------

std::string HDBGraph::GetName()
{
    return TextOf(*HTarget::GetProperty("Name"));
}

std::string HDBGraph::GetSID()
{
    const std::string sid = TextOf(*HTarget::GetProperty("SID"));
    return sid.empty() ? "r" : sid;
}

int32_t HDBGraph::GetOrder()
{
    return HTarget::GetProperty("Order")->GetInt();
}

// Answers the table's spelling whatever case was stored, or null when the stored type is unset or
// unknown.
const char* HDBGraph::GetType()
{
    return CanonicalName(kGraphTypes, HTarget::GetProperty("Type")->GetText());
}

const char* HDBGraph::GetStackType()
{
    return CanonicalName(kStackTypes, HTarget::GetProperty("StackType")->GetText());
}

const HValue& HDBGraph::GetCFID()
{
    return *HTarget::GetProperty("CFID");
}

const HValue& HDBGraph::GetDateFormatCFID()
{
    return *HTarget::GetProperty("DateFormatCFID");
}

const HValue& HDBGraph::GetIsSeparateItemsCFID()
{
    return *HTarget::GetProperty("IsSeparateItemsCFID");
}

int32_t HDBGraph::GetGroupFIDCount()
{
    return ItemCount(this, "GroupFIDs");
}

const HValue& HDBGraph::GetGroupFID(int32_t index)
{
    return index >= 0 && index < kMaxLevels ? ItemAt(this, "GroupFIDs", index) : HValue::GetNullValue();
}

// The index counts from 0 but the property names from 1: index 0 reads "DateFormat1".
const HValue& HDBGraph::GetDateFormat(int32_t index)
{
    if (index < 0 || index >= kMaxLevels)
        return HValue::GetNullValue();
    return *HTarget::GetProperty(LevelName("DateFormat", index + 1).c_str());
}

const HValue& HDBGraph::GetIsSeparateItems(int32_t index)
{
    if (index < 0 || index >= kMaxLevels)
        return HValue::GetNullValue();
    return *HTarget::GetProperty(LevelName("IsSeparateItems", index + 1).c_str());
}

// The type list gives the number of totalings; the field list runs beside it, with the same index
// for the same totaling.
int32_t HDBGraph::GetTotalingTypeCount()
{
    return ItemCount(this, "TotalingTypes");
}

// 0 stands for a count as well as for an index outside the list, so look at the type to tell them
// apart.
uint32_t HDBGraph::GetTotalingFID(int32_t index)
{
    return index >= 0 && index < kMaxItems ? ItemAt(this, "TotalingFIDs", index).GetDWord() : 0;
}

const char* HDBGraph::GetTotalingType(int32_t index)
{
    if (index < 0 || index >= kMaxItems)
        return nullptr;
    return ItemAt(this, "TotalingTypes", index).GetText();
}

bool HDBGraph::IsPivot()
{
    const char* type = HTarget::GetProperty("Type")->GetText();
    return type && StrICmp(type, "pivot") == 0;
}

bool HDBGraph::IsTable()
{
    const char* type = HTarget::GetProperty("Type")->GetText();
    return type && StrICmp(type, "table") == 0;
}

void HDBGraph::SetName(const char* name, bool check)
{
    RequireDesignRightOf(this);
    if (!name)
        HTHROW(HServerException, kBadParameter);
    // The limit is in UTF-16 units, not bytes, so a name of 10 two-byte characters counts as 10
    // and not as 20.
    if (UTF16Length(name) > kMaxNameLength)
        HTHROW(HServerException, kNameTooLong);
    if (check)
        CheckUTF8Input(name);
    SetProperty("Name", name);
}

void HDBGraph::SetType(const char* name)
{
    RequireDesignRightOf(this);
    const char* canonical = CanonicalName(kGraphTypes, name);
    if (!canonical)
        HTHROW(HServerException, kBadParameter);
    // Stored in the spelling given: "PIE" stays "PIE", and GetType turns it into "pie" on reading.
    SetProperty("Type", name);
}

// Takes the graph type as an argument instead of reading the stored one, so a caller must pass the
// type it has just set. A stack type is kept only for stackable graphs and only in the exact table
// spelling: "normal" is stored, "Normal" removes the property.
void HDBGraph::SetStackType(const char* type, const char* stackType)
{
    RequireDesignRightOf(this);
    const char* stack = CanonicalName(kStackTypes, stackType);
    if (IsStackable(type) && stack && std::string(stack) == (stackType ? stackType : ""))
        SetProperty("StackType", HValue().SetString(stack));
    else
        RemoveProperty("StackType");
}

void HDBGraph::AddGroupFID(HObject* inner, const HValue& field, const char* dateFormat, const HValue& separate)
{
    RequireDesignRightOf(this);
    const HValue item = TotalingItemOf(field);
    CheckGraphGroupField(inner, item);
    HVector* items = ItemsOf(this, "GroupFIDs");
    if (items->GetCount() >= kMaxLevels)
        return;
    items->Add(item);
    const int32_t level = items->GetCount();
    // The level comes from the count after the item was added, so format and item stay paired.
    SetOrRemove(this, LevelName("DateFormat", level), dateFormat);
    // The setting is written just for fields that end at a check box list, as it says how their
    // items are shown.
    if (IsCheckBoxListGroup(inner, item))
        SetProperty(LevelName("IsSeparateItems", level).c_str(), separate);
}

// Adds one entry to each of two parallel lists. The value field is checked before either list is
// touched, so a refused field leaves both unchanged; a count needs no field and skips the check.
void HDBGraph::AddTotaling(HObject* inner, uint32_t fid, const char* kind)
{
    RequireDesignRightOf(this);
    const bool count = IsCountKind(kind);
    if (!count)
        CheckGraphValueField(inner, fid);
    HVector* types = ItemsOf(this, "TotalingTypes");
    if (types->GetCount() >= kMaxItems)
        return;
    types->Add(HValue().SetString(kind ? kind : ""));
    HVector* fields = ItemsOf(this, "TotalingFIDs");
    if (fields->GetCount() >= kMaxItems)
        return;
    // A count still gets an entry, 0, or the fields of later totalings would slip to the wrong
    // index.
    fields->Add(HValue().SetInt(count ? 0 : static_cast<int32_t>(fid)));
}

// Uses the same check as the ordinary groups but reports a refused type as 13993 instead of 13992,
// so the user learns that the cross field is the one at fault. Other errors, such as a missing
// relation, pass through unchanged.
void HDBGraph::SetCFID(HObject* inner, const HValue& field)
{
    RequireDesignRightOf(this);
    const HValue item = TotalingItemOf(field);
    try {
        CheckGraphGroupField(inner, item);
    } catch (const HQVException& error) {
        if (error.GetCode() == kGraphGroupRefused)
            HTHROW(HQVException, kCrossRefused);
        throw;
    }
    SetProperty("CFID", item);
}

void HDBGraph::ClearGroupFIDs()
{
    RequireDesignRightOf(this);
    ItemsOf(this, "GroupFIDs")->RemoveAll();
    for (int32_t level = 1; level <= kMaxLevels; ++level) {
        RemoveProperty(LevelName("DateFormat", level).c_str());
        RemoveProperty(LevelName("IsSeparateItems", level).c_str());
    }
}

// Both lists must be emptied together, since an index pairs a type with its field.
void HDBGraph::ClearTotalings()
{
    RequireDesignRightOf(this);
    ItemsOf(this, "TotalingFIDs")->RemoveAll();
    ItemsOf(this, "TotalingTypes")->RemoveAll();
}

void HDBGraph::SetDateFormatCFID(const HValue& value)
{
    RequireDesignRightOf(this);
    SetProperty("DateFormatCFID", value);
}

void HDBGraph::SetIsSeparateItemsCFID(const HValue& value)
{
    RequireDesignRightOf(this);
    SetProperty("IsSeparateItemsCFID", value);
}

void HDBGraph::SetSIDAndOrder(const char* sid, int32_t order)
{
    RequireDesignRightOf(this);
    SetProperty("SID", sid ? sid : "");
    SetFlag(this, "Order", order);
}

// Type comes before the stack type, which depends on it, and the old lists are cleared before new
// entries are added, as adding stops silently at the limit. An exception from a later step leaves
// the settings already written in place.
void HDBGraph::SetFromParameters(HObject* inner, const HDBGraphParameters& parameters, bool check)
{
    RequireDesignRightOf(this);
    // An absent name or type is passed on as null, which the setters refuse with 10204.
    SetName(parameters.name ? parameters.name->c_str() : nullptr, check);
    const char* type = parameters.type ? parameters.type->c_str() : nullptr;
    SetType(type);
    SetStackType(type, parameters.stackType.c_str());
    ClearGroupFIDs();
    for (const HDBGraphGroup& group : parameters.groups)
        AddGroupFID(inner, group.fid, group.dateFormat.c_str(), group.separate);
    if (parameters.items.empty())
        HTHROW(HServerException, kBadParameter);
    ClearTotalings();
    // Cannot be null here, because SetType has already thrown for an unknown type; moving this
    // above that call would build a string from a null pointer.
    const std::string canonical = CanonicalName(kGraphTypes, type);
    // These graphs show one totaling: given three items, only the first is stored and the others
    // are not even checked.
    const bool firstOnly = canonical == "pie" || canonical == "pivot";
    for (const HDBGraphItem& item : parameters.items) {
        AddTotaling(inner, item.fid, item.type.c_str());
        if (firstOnly)
            break;
    }
    // A pivot needs a cross field and is refused without one. Other types drop the cross settings,
    // so nothing remains from a time when the graph was a pivot.
    if (canonical == "pivot") {
        if (parameters.cfid.IsEmpty())
            HTHROW(HServerException, kBadParameter);
        SetCFID(inner, parameters.cfid);
        SetDateFormatCFID(HValue().SetString(parameters.dateFormatCFID.c_str()));
        // Whether the parameter holds any text decides, not what the text says.
        if (IsCheckBoxListGroup(inner, TotalingItemOf(parameters.cfid)))
            SetIsSeparateItemsCFID(HValue().SetInt(parameters.isSeparateItemsCFID.empty() ? 0 : 1));
    } else {
        RemoveProperty("CFID");
        RemoveProperty("DateFormatCFID");
        RemoveProperty("IsSeparateItemsCFID");
    }
    SetSIDAndOrder(parameters.sid.c_str(), parameters.order);
}

// As with totalings, the target must be another object, and its setters check the fields again for
// the current user. An unset or unknown type in this graph raises 10204 from SetType.
void HDBGraph::CopyTo(HObject* inner, HDBGraph& target, bool copyName)
{
    RequireDesignRightOf(&target);
    if (copyName)
        target.SetName(GetName().c_str(), true);
    const std::string type = TextOf(*HTarget::GetProperty("Type"));
    target.SetType(type.c_str());
    target.SetStackType(type.c_str(), TextOf(*HTarget::GetProperty("StackType")).c_str());
    target.ClearGroupFIDs();
    // The flag for separate items is handed over for each group, but AddGroupFID keeps it only for
    // check box lists.
    for (int32_t index = 0; index < GetGroupFIDCount() && index < kMaxLevels; ++index)
        target.AddGroupFID(inner, GetGroupFID(index), TextOf(GetDateFormat(index)).c_str(), GetIsSeparateItems(index));
    target.ClearTotalings();
    // A count arrives with field id 0, which AddTotaling does not check because the kind is a
    // count.
    for (int32_t index = 0; index < GetTotalingTypeCount() && index < kMaxItems; ++index)
        target.AddTotaling(inner, GetTotalingFID(index), GetTotalingType(index));
    if (!GetCFID().IsEmpty())
        target.SetCFID(inner, GetCFID());
    else
        target.RemoveProperty("CFID");
    target.SetDateFormatCFID(GetDateFormatCFID());
    target.SetIsSeparateItemsCFID(GetIsSeparateItemsCFID());
    target.SetSIDAndOrder(TextOf(*HTarget::GetProperty("SID")).c_str(), GetOrder());
}

HDBGraph* HDBGraphs::NewGraph()
{
    RequireDesignRightOf(this);
    auto* graph = dynamic_cast<HDBGraph*>(CreateObjectByClassName(HDBGraph::kClassName, this));
    if (!graph || !AddTail(graph))
        HTHROW(HServerException, kWrongClass);
    return graph;
}

HDBGraph* HDBGraphs::GetGraph(uint32_t id)
{
    return id != 0 ? dynamic_cast<HDBGraph*>(GetByID(id)) : nullptr;
}

// The lists ------------------------------------------------------------------

namespace {

// Only making a missing list needs the design right, so users without it can still reach a list
// that exists. The check has to come before GetChildObject. A child of another class under that
// name raises 501.
template <class List>
List* GetOrCreateList(HObject* inner, const char* name)
{
    if (!inner->GetObject(name))
        RequireDesignRightOf(inner);
    auto* list = dynamic_cast<List*>(GetChildObject(inner, name, IFACE_COLLECTION, List::kClassName));
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

} // namespace

HDBTotalings* GetOrCreateTotalings(HObject* inner)
{
    return GetOrCreateList<HDBTotalings>(inner, "Totalings");
}

HDBTotalings* GetOrCreateTotalingsByDID(uint32_t did)
{
    return GetOrCreateTotalings(GetDatabaseInner(did, 0));
}

HDBGraphs* GetOrCreateGraphs(HObject* inner)
{
    return GetOrCreateList<HDBGraphs>(inner, "Graphs");
}

HDBGraphs* GetGraphsByDID(uint32_t did)
{
    return GetOrCreateGraphs(GetDatabaseInner(did, 0));
}

// Unlike GetOrCreateTotalings, this asks for no design right, so it suits callers that only read.
HDBTotalings* FindTotalings(HObject* inner)
{
    return FindChildOfClass<HDBTotalings>(inner, "Totalings");
}

HDBTotalings* FindTotalingsByDID(uint32_t did)
{
    return FindTotalings(GetDatabaseInner(did, 1));
}

// The reading counterpart of GetOrCreateGraphs, likewise without a design right check.
HDBGraphs* FindGraphs(HObject* inner)
{
    return FindChildOfClass<HDBGraphs>(inner, "Graphs");
}

HDBGraphs* FindGraphsByDID(uint32_t did)
{
    return FindGraphs(GetDatabaseInner(did, 1));
}
