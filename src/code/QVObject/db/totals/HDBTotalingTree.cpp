// Totaling tree (see HDBTotalingTree.h). Every node accumulates the records
// that reach it and hands each on to the child of its group value; the row
// nodes also fill their row of the cross table's grid.
#include "QVObject/db/totals/HDBTotalingTree.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/totals/DBTotalingOperations.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "TXTools/process/HException.h"
#include "objects/model/HArgs.h"
#include "objects/model/HRecord.h"
#include "script/TextEncodings.h"

namespace {

// Thrown for a level outside the range a tree or cross table has, and for a cross table asked for
// where there is none.
constexpr int kBadArgument = 101;
// These numbers are the item types held in the tree. HDBBaseTotalingTreeNode::Accumulate checks a
// type as a range from kTotal to kCount, so a new kind has to lie between them or that check must
// change too.
enum Kind : int32_t { kTotal, kAve, kMax, kMin, kCount };

using Type = HDBFieldDefs::Type;

// Narrower than IsEmpty: an empty text is a value here, so it is not counted as empty and still
// gets a group of its own when items are separated.
bool IsNull(const HValue& value) { return value.GetTag() == HValue::kEmpty; }

// The format must take a precision and then a double, as "%.*f" does. A negative number of
// decimals prints as none, and text beyond the buffer is cut.
std::string Printed(const char* format, double number, int32_t decimals)
{
    char text[512];
    std::snprintf(text, sizeof text, format, decimals < 0 ? 0 : decimals, number);
    return text;
}

HValue TextValue(const std::string& text)
{
    HValue value;
    value.SetString(text.c_str(), static_cast<int>(text.size()));
    return value;
}

// Total months of a date span (years * 10000 + months * 100 + days).
int64_t SpanMonths(int64_t span) { return span / 100 - (span / 10000) * 88; }

// The way back from SpanMonths, without days: 27 months give 2 years and 3 months left over, so 3
// * 100 + 2 * 10000 = 20300.
double SpanFromMonths(double months)
{
    const double years = std::trunc(months / 12);
    return (months - years * 12) * 100 + years * 10000;
}

// A Total or Ave accumulator read back by value kind; n is the divisor of
// an average.
double ReadTotal(double x, int32_t type, int32_t kind, int32_t n)
{
    if (type == kAve) {
        // With nothing to divide by, the average reads as 0 instead of dividing by zero.
        if (n == 0)
            return 0;
        if (kind == 0)
            return x / n;
        // Spans average to whole units, the rest cut off. For kind 2, 27 months over 2 records
        // give 13, read back as 10100; for kind 1, 7 over 2 give 3, read back as 30000.
        const double whole = std::trunc(x / n);
        return kind == 1 ? whole * 10000 : SpanFromMonths(whole);
    }
    // Accumulate stored kind 1 divided by 10000 and kind 2 in months, so both are turned back into
    // the span notation; a plain number passes unchanged.
    return kind == 1 ? x * 10000 : kind == 2 ? SpanFromMonths(x) : x;
}

HValue FormatTotal(double number, int32_t type, int32_t decimals)
{
    // A count is printed as a whole number, whatever decimals the item has.
    if (type == kCount) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(number));
        return TextValue(text);
    }
    // An average shows one decimal more than its item: with 2 decimals set, 10 over 4 reads
    // "2.500", while a total of 10 reads "10.00".
    return TextValue(Printed("%.*f", number, type == kAve ? decimals + 1 : decimals));
}

// A date grouped by year or month; a date and time by year, month or day.
HValue NormalizeKey(const HValue& value, int32_t code)
{
    // Works on a copy, and returns it unchanged for other value types and for codes that ask for
    // no grouping, such as 4.
    HValue key(value);
    if (value.GetTag() == HValue::kDate) {
        HDate date = *value.GetDate();
        // Each period is represented by its first day, so its records meet in one key: 14 May
        // becomes 1 May for code 1 and 1 January for code 0.
        if (code == 0 || code == 1) {
            date.day = 1;
            if (code == 0)
                date.month = 1;
            key.SetDate(date);
        }
    } else if ((value.GetTag() == HValue::kDateTime || value.GetTag() == HValue::kTimeStamp) && code <= 2) {
        HDateTime moment = *value.GetDateTime();
        if (code <= 1)
            moment.date.day = 1;
        if (code == 0)
            moment.date.month = 1;
        // The time is cleared for code 2 as well, otherwise two moments of one day would make two
        // groups.
        moment.time = HTime{0, 0, 0, 0};
        key.SetDateTime(moment);
    }
    return key;
}

const HValue& RecordValue(HObject* record, uint32_t fid)
{
    // A record without the HRecord interface reads as having no value. The result is a reference
    // into the record's values, so it must not outlive them.
    HRecord* values = InterfaceOf<HRecord>(record);
    return values ? *values->GetValue(fid) : HValue::GetNullValue();
}

// The field a lookup field reads in its related database, with that
// database's inner object; null when either is missing.
HDBField* LookedUp(HDBField* lookup, HObject** relatedInner)
{
    // The cast also covers a lookup without a relation, since dynamic_cast of a null pointer gives
    // null.
    auto* relation = dynamic_cast<HDBFieldRelation*>(lookup->GetLookupRelation());
    HObject* related = relation ? relation->GetRelatedInner() : nullptr;
    // Written before the field is looked up, so the caller gets the related inner object, or null,
    // even when no field is returned.
    if (relatedInner)
        *relatedInner = related;
    return related ? FindField(related, lookup->GetProperty("RFID")->GetDWord()) : nullptr;
}

// Declared ahead because FieldValues and RelatedValues call each other; depth is what ends that
// recursion.
std::vector<HValue> FieldValues(HObject* inner, HObject* record, HDBField* field, int depth);

// Reads a lookup field through its relation. Every way out without a value returns one empty
// value, not an empty list, so a joined group still has a key to file the record under.
std::vector<HValue> RelatedValues(HObject* inner, HObject* record, HDBField* field, int depth)
{
    HObject* relatedInner = nullptr;
    // Only one step is followed: at depth 1 there is no target, so a lookup that leads to another
    // lookup cannot loop between databases.
    HDBField* target = depth == 0 ? LookedUp(field, &relatedInner) : nullptr;
    // The right to read the lookup field does not cover the field behind it, so the target's own
    // right is checked before its value is used.
    if (!target || !IsObjectReadable(target))
        return {HValue()};
    switch (target->GetType()) {
    case Type::kRelation:
    case Type::kAppAddress:
    case Type::kAppFile:
    case Type::kCountButton:
        return {HValue()};
    default:
        break;
    }
    HObject* related = FindRelatedRecords(inner, field->GetLookupRelation(), record);
    if (!InterfaceOf<HRecord>(related))
        return {HValue()};
    // The target belongs to the related database, so it is read with that database's inner object
    // and record, not with the ones passed in.
    return FieldValues(relatedInner, related, target, depth + 1);
}

// Gives the values by which a record is grouped or totaled: one for most types, several for a
// check box list. The list is never empty; a field without a value gives one empty value.
std::vector<HValue> FieldValues(HObject* inner, HObject* record, HDBField* field, int depth)
{
    const HValue& value = RecordValue(record, field->GetID());
    int32_t type = field->GetType();
    // A time calculation is treated as the type of its result, so one that yields a time span is
    // rounded like a time span field.
    if (type == Type::kTimeCalc)
        type = GetTimeCalcResultType(inner, field);
    switch (type) {
    case Type::kAppAddress: {
        HValue name;
        const auto hook = GetDBApplicationValueHooks().companyCardName;
        // The hook serves as a test that the card can be found. The key stays the stored number;
        // the name it fills in is dropped, and a number it does not find counts as no value.
        return {hook && !value.IsEmpty() && hook(value.GetDWord(), name) ? value : HValue()};
    }
    case Type::kAppFile: {
        HValue title;
        const auto hook = GetDBApplicationValueHooks().cabinetFileTitle;
        // As with the company card: the number is kept only if the hook finds the file, and the
        // title is dropped.
        return {hook && !value.IsEmpty() && hook(value.GetDWord(), title) ? value : HValue()};
    }
    case Type::kCurTimeCalc: {
        // Its value is the distance from the request's moment, never stored.
        HDBTimeCalculator* calculator = FindTimeCalculator(field);
        return {calculator ? calculator->CalculateCurrent(field, record) : HValue()};
    }
    case Type::kTimeSpan:
        if (value.IsEmpty())
            return {value};
        // Rounded as the field asks before it becomes a key or is added, so spans that round alike
        // fall into one group.
        return {HValue().SetInt(RoundFieldTimeSpan(value.GetInt(), *field))};
    case Type::kCountButton:
        // No value means zero here, so such a record lands in group 0 and counts in an average's
        // divisor.
        return {value.IsEmpty() ? HValue().SetInt(0) : value};
    case Type::kCheckBoxList: {
        std::vector<HValue> pieces;
        const char* text = value.GetTag() == HValue::kEmpty ? "" : value.GetString();
        for (std::string_view piece : SplitSelectItems(text ? text : ""))
            pieces.push_back(TextValue(std::string(piece)));
        // With no box checked one empty value stands in: joined groups then file the record under
        // the empty key, and separated groups leave it out.
        if (pieces.empty())
            pieces.emplace_back();
        return pieces;
    }
    case Type::kRelation:
        return RelatedValues(inner, record, field, depth);
    default:
        return {value};
    }
}

}  // namespace

// ---- HDBTotalingValues ----

void HDBTotalingValues::Accumulate(int32_t index, const HValue& value, int32_t type, int32_t decimals, int32_t kind)
{
    if (index < 0 || index >= kItems)
        return;
    // Raised even when the value is empty, so GetAt and GetNext also reach an item that has only
    // had empty values so far.
    if (index > m_highest)
        m_highest = index;
    HValue& accumulator = m_values[index];
    const double x = IsNull(accumulator) ? 0 : accumulator.GetDouble();
    switch (type) {
    case kMax:
    case kMin:
        // An empty value neither wins nor loses a comparison; it is only counted. If all are empty
        // the accumulator stays empty and the result has no value.
        if (IsNull(value)) {
            ++m_empty[index];
        } else {
            const double v = value.GetDouble();
            if (IsNull(accumulator) || (type == kMax ? x < v : x > v))
                accumulator.SetReal(v);
        }
        break;
    case kCount:
        // Counts records, with or without a value, so the value is not looked at.
        accumulator.SetReal(x + 1);
        break;
    case kTotal:
    case kAve:
        if (IsNull(value)) {
            ++m_empty[index];
        } else if (kind == 1) {
            // The integer division drops months and days before adding: 20315 adds 2, and
            // ReadTotal later gives 20000 for it.
            accumulator.SetReal(x + static_cast<double>(static_cast<int64_t>(value.GetInt()) / 10000));
        } else if (kind == 2) {
            // Added as months, because the span notation does not carry from months to years:
            // 20315 adds 27, and two of them read back as 54 months, 40600.
            accumulator.SetReal(x + static_cast<double>(SpanMonths(value.GetInt())));
        } else {
            // Each value is rounded to the item's decimals before it is added, so the total agrees
            // with the values as printed: with 2 decimals, 1.006 twice gives 2.02, not 2.01.
            accumulator.SetReal(x + std::strtod(Printed("%.*f", value.GetDouble(), decimals).c_str(), nullptr));
        }
        break;
    default:
        break;
    }
}

const HValue& HDBTotalingValues::GetAccumulator(int32_t index) const
{
    return index < 0 || index >= kItems ? HValue::GetNullValue() : m_values[index];
}

int32_t HDBTotalingValues::GetEmptyCount(int32_t index) const
{
    return index < 0 || index >= kItems ? 0 : m_empty[index];
}

void* HDBTotalingValues::GetInterface(int kind)
{
    if (kind == IFACE_VECTOR)
        return static_cast<HVector*>(this);
    return kind == 0 ? this : nullptr;
}

const HValue* HDBTotalingValues::GetAt(int32_t index)
{
    // The vector ends at the highest item used so far, not at the capacity of the array.
    return index < 0 || index > m_highest ? &HValue::GetNullValue() : &m_values[index];
}

HVectorIterator* HDBTotalingValues::GetIterator()
{
    // The object is its own iterator with a single position, so a second loop over it restarts the
    // first one.
    m_position = -1;
    return this;
}

const HValue* HDBTotalingValues::GetNext()
{
    // The end is shown by the null value, which an item without a result gives too; a caller that
    // must tell them apart needs the item count.
    if (m_position >= m_highest)
        return &HValue::GetNullValue();
    return &m_values[++m_position];
}

// ---- HDBBaseTotalingTreeNode ----

HDBBaseTotalingTreeNode::~HDBBaseTotalingTreeNode() = default;

// The one order of keys, used both to find a child and to sort by key. It returns exactly -1, 0 or
// 1, and 0 means the same group.
int HDBBaseTotalingTreeNode::CompareKey(const HValue& a, const HValue& b)
{
    if (a.IsEmpty() && b.IsEmpty())
        return 0;
    // Whole and real numbers compare by size, so 2 and 2.0 are one group whatever type the records
    // gave.
    auto isNumber = [](const HValue& v) { return v.GetTag() == HValue::kInteger || v.GetTag() == HValue::kReal; };
    if (isNumber(a) && isNumber(b)) {
        const double x = a.GetDouble();
        const double y = b.GetDouble();
        return (x > y) - (x < y);
    }
    // An empty text and no value are one key; both sort first.
    if (a.IsEmpty())
        return -1;
    if (b.IsEmpty())
        return 1;
    const int order = a.Compare(b);
    return (order > 0) - (order < 0);
}

// Adds one record to this node's items. The items' types, decimals and kinds come through virtual
// calls, so the root, the nodes and the cross table share this code.
void HDBBaseTotalingTreeNode::Accumulate(const std::vector<HValue>& items)
{
    for (size_t i = 0; i < items.size() && i < HDBTotalingValues::kItems; ++i) {
        const auto index = static_cast<int32_t>(i);
        const int32_t type = GetItemTotalingType(index);
        // An item never set has type -1 and is passed over; its place in the list still counts, so
        // later items keep their index.
        if (type < kTotal || type > kCount)
            continue;
        // Decimals and kind matter only to sums. A maximum or minimum keeps the value as it came,
        // and a count ignores it.
        if (type == kTotal || type == kAve)
            m_values.Accumulate(index, items[i], type, GetItemDecimal(index), GetItemValueKind(index));
        else
            m_values.Accumulate(index, items[i], type, 0, 0);
    }
    // Counted once per record, not per item. An average divides by this less the item's empty
    // values.
    ++m_records;
}

void HDBBaseTotalingTreeNode::PassToChildren(HObject* inner, HObject* record, const std::vector<HValue>& items,
                                             HDBTotalingHTreeNode*& column)
{
    const HValue& group = GetSubFieldID();
    // No group field for the next level ends the descent; this is what stops the recursion at the
    // last level set.
    if (group.IsEmpty())
        return;
    std::vector<HValue> values = GetRecordGroupValues(inner, record, group);
    // A record with several values goes to a child for each, so the children's totals may add up
    // to more than this node's. A record with no value reaches no child, though it is counted
    // here.
    if (IsSubSeparateItems()) {
        for (const HValue& value : values)
            if (!IsNull(value))
                FindOrAddChild(inner, record, value)->AddRecord(inner, record, items, column);
        return;
    }
    const HValue key = JoinGroupValues(values);
    FindOrAddChild(inner, record, key)->AddRecord(inner, record, items, column);
}

void HDBBaseTotalingTreeNode::AddRecord(HObject* inner, HObject* record, const std::vector<HValue>& items,
                                        HDBTotalingHTreeNode*& column)
{
    Accumulate(items);
    PassToChildren(inner, record, items, column);
}

// Binary search over children kept in ascending key order, adding the missing one at its place. It
// relies on that order, so records must all be added before the tree is sorted any other way.
HDBTotalingTreeNode* HDBBaseTotalingTreeNode::FindOrAddChild(HObject* inner, HObject* record, const HValue& value)
{
    // The period's key must be made before the search, or dates of one month would be compared day
    // by day and never meet.
    const HValue key = NormalizeKey(value, GetSubDateFormat());
    int32_t low = 0;
    if (!m_children.empty()) {
        int32_t high = static_cast<int32_t>(m_children.size()) - 1;
        while (low < high) {
            const int32_t middle = (low + high) / 2;
            const int order = CompareKey(m_children[middle]->GetKey(), key);
            if (order == 0)
                return m_children[middle].get();
            if (order < 0)
                low = middle + 1;
            else
                high = middle;
        }
        // The loop ends with one child not yet compared. With keys 10, 20, 30 and a new 25, low
        // ends at 2; 30 is greater, so 25 goes in at 2. A new 35 moves low on to 3, the end.
        const int order = CompareKey(m_children[low]->GetKey(), key);
        if (order == 0)
            return m_children[low].get();
        if (order < 0)
            ++low;
    }
    // Checked only when a child is to be added, so a full node still takes records of the groups
    // it has. It comes before CreateChildNode, which may already add a row or column to the grid.
    if (static_cast<int32_t>(m_children.size()) >= m_childLimit)
        throw GetChildLimitError();
    auto child = CreateChildNode(inner, record, key);
    // The list owns the child through a pointer, so the returned address stays valid when later
    // insertions move the entries.
    return m_children.insert(m_children.begin() + low, std::move(child))->get();
}

HValue HDBBaseTotalingTreeNode::GetItemValue(int32_t index)
{
    const HValue& accumulator = m_values.GetAccumulator(index);
    // No value is kept apart from a total of 0; it shows as blank and sorts as the smallest.
    if (IsNull(accumulator))
        return HValue();
    const int32_t type = GetItemTotalingType(index);
    const double x = accumulator.GetDouble();
    // Three records with values 4, 5 and none give an average of 9 / (3 - 1) = 4.5: empty values
    // do not pull it down.
    if (type == kTotal || type == kAve)
        return HValue().SetReal(
            ReadTotal(x, type, GetItemValueKind(index), m_records - m_values.GetEmptyCount(index)));
    return HValue().SetReal(x);
}

HValue HDBBaseTotalingTreeNode::GetTotalingValueStr(int32_t index)
{
    const HValue value = GetItemValue(index);
    if (IsNull(value))
        return value;
    return FormatTotal(value.GetDouble(), GetItemTotalingType(index), GetItemDecimal(index));
}

// The result is kept from the first call on, so ask for it only after the last record has been
// added.
double HDBBaseTotalingTreeNode::GetMaxChildValue()
{
    if (m_maxChildValid)
        return m_maxChild;
    m_maxChildValid = true;
    m_maxChild = 0;
    if (m_children.empty())
        return m_maxChild;
    if (m_order == kByValue) {
        // When sorted by value the largest child is at an end: in front when descending, at the
        // back when ascending.
        const auto& child = m_direction ? m_children.front() : m_children.back();
        m_maxChild = child->GetItemValue(0).GetDouble();
        return m_maxChild;
    }
    // The first child sets the maximum outright; starting from 0 would hide that all children are
    // negative, such as -5 and -2, whose maximum is -2.
    bool first = true;
    for (const auto& child : m_children) {
        const double value = child->GetItemValue(0).GetDouble();
        if (first || value > m_maxChild)
            m_maxChild = value;
        first = false;
    }
    return m_maxChild;
}

namespace {

// +1 when b has no value, -1 when a has none: empty values are the smallest.
int CompareValue(HDBTotalingTreeNode& a, HDBTotalingTreeNode& b)
{
    const HValue y = b.GetItemValue(0);
    if (y.IsEmpty())
        return 1;
    const HValue x = a.GetItemValue(0);
    if (x.IsEmpty())
        return -1;
    const double difference = x.GetDouble() - y.GetDouble();
    // The difference of two equal infinities is not a number, and neither comparison below would
    // hold for it.
    if (std::isnan(difference))
        return -1;
    return (difference > 0) - (difference < 0);
}

}  // namespace

bool HDBBaseTotalingTreeNode::Before(const HDBTotalingTreeNode& child, const HDBTotalingTreeNode& pivot, Order order,
                                     bool direction)
{
    // The getters are not declared const, but the comparison only reads the nodes.
    auto& a = const_cast<HDBTotalingTreeNode&>(child);
    auto& p = const_cast<HDBTotalingTreeNode&>(pivot);
    // Direction has opposite senses: true puts the larger value first here, but the smaller key
    // first below. SortByValue and SortByKey name their argument accordingly.
    if (order == kByValue)
        return direction ? CompareValue(p, a) < 0 : CompareValue(p, a) > 0;
    const int byKey = CompareKey(a.GetKey(), p.GetKey());
    return direction ? byKey < 0 : byKey > 0;
}

// The quicksort takes any comparison, also one that is no strict order (two
// empty values each claim to be greater), without leaving the range.
void HDBBaseTotalingTreeNode::QuickSort(int32_t start, int32_t end, Order order, bool direction)
{
    // The middle child is the pivot, so a range already in order splits evenly. Children that
    // belong before it gather in start + 1 to j, then it moves to j and is left out of both
    // halves, which is why each pass shrinks the range. Children that compare equal may change
    // places.
    while (start < end) {
        const int32_t middle = (start + end) / 2;
        std::swap(m_children[start], m_children[middle]);
        int32_t j = start;
        for (int32_t i = start + 1; i <= end; ++i)
            if (Before(*m_children[i], *m_children[start], order, direction))
                std::swap(m_children[++j], m_children[i]);
        std::swap(m_children[start], m_children[j]);
        QuickSort(start, j - 1, order, direction);
        // The right part is handled by the loop instead of a second call, which saves stack depth.
        start = j + 1;
    }
}

// Sorts this node's children and then every level below in the same way. Nodes keep their grid
// index when they move, so the cross table's cells need no change.
void HDBBaseTotalingTreeNode::Sort(Order order, bool direction, HObject* inner)
{
    // Skips children already in the order asked for, but the levels below are still visited.
    if (!m_children.empty() && (order != m_order || direction != m_direction)) {
        if (order == kByOptions) {
            std::vector<std::string> list;
            HDBField* field = nullptr;
            const HValue& group = GetSubFieldID();
            // A group named by text is a record property, not a field, and has no options.
            if (group.GetTag() == HValue::kInteger)
                field = FindField(inner, group.GetDWord());
            // For any other field the list stays empty, and the whole range falls to the sort by
            // key below.
            if (field && field->GetType() == Type::kSelect)
                for (const auto& option : GetOptionTexts(*field))
                    list.emplace_back(option.GetText());
            int32_t front = 0;
            int32_t back = static_cast<int32_t>(m_children.size()) - 1;
            // Each option pulls its child to the edge of the unplaced range front to back. Options
            // A, B, C over children B, C, X, A give A, B, C, X when ascending. When descending
            // they fill from the back, giving X, C, B, A.
            for (const std::string& entry : list) {
                for (int32_t i = front; i <= back; ++i) {
                    const HValue& key = m_children[i]->GetKey();
                    const char* text = IsNull(key) ? "" : key.GetString();
                    // Case is ignored, and the first match ends the search, so a second child
                    // differing only in case stays with the unplaced ones.
                    if (strcasecmp(text ? text : "", entry.c_str()) == 0) {
                        std::swap(m_children[i], m_children[direction ? front++ : back--]);
                        break;
                    }
                }
            }
            // What matches no option, such as a removed one, is sorted by key among itself, after
            // the options when ascending and before them when descending.
            QuickSort(front, back, kByKey, direction);
        } else {
            QuickSort(0, static_cast<int32_t>(m_children.size()) - 1, order, direction);
        }
        m_order = order;
        m_direction = direction;
    }
    for (auto& child : m_children)
        child->Sort(order, direction, inner);
}

// Keys and values are compared without looking up a field, so no inner object is needed; only the
// sort by options uses one.
void HDBBaseTotalingTreeNode::SortByKey(bool ascending) { Sort(kByKey, ascending, nullptr); }
void HDBBaseTotalingTreeNode::SortByValue(bool descending) { Sort(kByValue, descending, nullptr); }
void HDBBaseTotalingTreeNode::SortByOptions(HObject* inner, bool ascending) { Sort(kByOptions, ascending, inner); }

void* HDBBaseTotalingTreeNode::GetInterface(int kind)
{
    if (kind == IFACE_COLLECTION)
        return static_cast<HCollection*>(this);
    return kind == 0 ? this : nullptr;
}

HObject* HDBBaseTotalingTreeNode::GetHead() { return m_children.empty() ? nullptr : m_children.front().get(); }
HObject* HDBBaseTotalingTreeNode::GetTail() { return m_children.empty() ? nullptr : m_children.back().get(); }

HIterator* HDBBaseTotalingTreeNode::GetIterator()
{
    // The position lives in the node, so two loops over the same node's children disturb each
    // other; loops over different nodes do not.
    m_position = 0;
    return this;
}

HObject* HDBBaseTotalingTreeNode::GetNext()
{
    // Running past the last child throws instead of returning null, so a caller has to stop by the
    // number of children.
    if (m_position >= GetChildCount())
        HTHROW(HToolsException, 1);
    return m_children[m_position++].get();
}

// Computed answers share m_result, so a pointer returned here holds only until the next property
// or method call on this node. An unknown name gives the null value.
const HValue* HDBBaseTotalingTreeNode::GetProperty(const char* name)
{
    if (!name)
        return &HValue::GetNullValue();
    if (strcasecmp(name, "FID") == 0)
        m_result.SetInt(static_cast<int32_t>(GetFieldID()));
    else if (strcasecmp(name, "Type") == 0)
        m_result.SetInt(GetTotalingType());
    else if (strcasecmp(name, "Value") == 0)
        m_result = GetTotalingValueStr(0);
    else if (strcasecmp(name, "MaxChildValue") == 0)
        m_result.SetReal(GetMaxChildValue());
    else
        return &HValue::GetNullValue();
    return &m_result;
}

HObject* HDBBaseTotalingTreeNode::GetObject(const char* name)
{
    return name && strcasecmp(name, "Values") == 0 ? &m_values : nullptr;
}

const HValue* HDBBaseTotalingTreeNode::Call(const char* method, HArgs& args)
{
    // The method needs the item's index as its argument; without one the call answers with the
    // null value.
    if (method && strcasecmp(method, "GetTotalingValueStr") == 0 && args.GetCount() > 0) {
        m_result = GetTotalingValueStr(args.GetAt(0)->GetInt());
        return &m_result;
    }
    return &HValue::GetNullValue();
}

// ---- HDBTotalingTreeNode ----

HDBTotalingTreeNode::HDBTotalingTreeNode(HDBTotalingTree* tree, int32_t level, const HValue& key, int32_t gridIndex,
                                         int32_t childLimit)
    : HDBBaseTotalingTreeNode(childLimit), m_tree(tree), m_level(level), m_key(key), m_gridIndex(gridIndex)
{
}

// Fills this node's row of the cross table with item 0, then totals the record and passes it down.
// Every level's node has its own row, so subgroups are crossed too.
void HDBTotalingTreeNode::AddRecord(HObject* inner, HObject* record, const std::vector<HValue>& items,
                                    HDBTotalingHTreeNode*& column)
{
    if (HDBTotalingCrossTable* cross = m_tree->GetCrossTable()) {
        const HValue& first = items.empty() ? HValue::GetNullValue() : items[0];
        // With separated items a record belongs to several columns, while column holds just one
        // node, so each value's column is looked up again here.
        if (cross->IsSubSeparateItems()) {
            const HValue& group = cross->GetSubFieldID();
            if (!group.IsEmpty())
                for (const HValue& value : GetRecordGroupValues(inner, record, group))
                    if (!IsNull(value))
                        cross->AddToCell(cross->FindOrAddChild(inner, record, value)->GetGridIndex(), m_gridIndex,
                                         first);
        } else if (column) {
            cross->AddToCell(column->GetGridIndex(), m_gridIndex, first);
        }
    }
    HDBBaseTotalingTreeNode::AddRecord(inner, record, items, column);
}

// Nodes hold no settings of their own: this and the getters below ask the tree, which must
// therefore outlive its nodes.
uint32_t HDBTotalingTreeNode::GetItemFieldID(int32_t index) { return m_tree->GetItemFieldID(index); }
uint32_t HDBTotalingTreeNode::GetFieldID() { return m_tree->GetFieldID(); }
int32_t HDBTotalingTreeNode::GetItemTotalingType(int32_t index) { return m_tree->GetItemTotalingType(index); }
int32_t HDBTotalingTreeNode::GetTotalingType() { return m_tree->GetTotalingType(); }
int32_t HDBTotalingTreeNode::GetItemCount() { return m_tree->GetItemCount(); }
int32_t HDBTotalingTreeNode::GetItemValueKind(int32_t index) { return m_tree->GetItemValueKind(index); }
int32_t HDBTotalingTreeNode::GetValueKind() { return m_tree->GetValueKind(); }
// A node at level 1 groups its children by the settings of level 2. Past the last level the tree
// returns no field, and PassToChildren stops.
const HValue& HDBTotalingTreeNode::GetSubFieldID() { return m_tree->GetLevelFieldID(m_level + 1); }
int32_t HDBTotalingTreeNode::GetSubDateFormat() { return m_tree->GetLevelDateFormat(m_level + 1); }
int32_t HDBTotalingTreeNode::IsSubSeparateItems() { return m_tree->GetLevelSeparateItems(m_level + 1); }
HDBTotalingCrossTable* HDBTotalingTreeNode::GetCrossTable() { return m_tree->GetCrossTable(); }
int32_t HDBTotalingTreeNode::GetItemDecimal(int32_t index) { return m_tree->GetItemDecimal(index); }
int32_t HDBTotalingTreeNode::GetDecimal() { return m_tree->GetDecimal(); }
int32_t HDBTotalingTreeNode::HasCrossTable() { return m_tree->HasCrossTable(); }

std::unique_ptr<HDBTotalingTreeNode> HDBTotalingTreeNode::CreateChildNode(HObject*, HObject*, const HValue& key)
{
    // The row is added with the node, and its number stays with it for good. Without a cross table
    // the index is 0 and means nothing.
    HDBTotalingCrossTable* cross = m_tree->GetCrossTable();
    return std::make_unique<HDBTotalingTreeNode>(m_tree, m_level + 1, key, cross ? cross->NewRow() : 0);
}

const HValue* HDBTotalingTreeNode::GetProperty(const char* name)
{
    if (name && strcasecmp(name, "FieldValue") == 0)
        return &m_key;
    if (name && strcasecmp(name, "FieldValueEnc") == 0) {
        const char* text = IsNull(m_key) ? "" : m_key.GetString();
        HBasicString<> encoded(text ? text : "");
        UrlEncode(encoded);
        m_result.SetString(encoded);
        return &m_result;
    }
    if (name && strcasecmp(name, "CrossTabIndex") == 0) {
        m_result.SetInt(m_gridIndex);
        return &m_result;
    }
    return HDBBaseTotalingTreeNode::GetProperty(name);
}

void HDBTotalingHTreeNode::AddRecord(HObject* inner, HObject* record, const std::vector<HValue>& items,
                                     HDBTotalingHTreeNode*& column)
{
    // A cross table has a single level of columns, so a deeper node is refused.
    if (m_level != 1)
        HTHROW(HServerException, kBadArgument);
    // Leaves this column for the row nodes that take the same record next. The base method is then
    // called directly, because the class between would fill cells, which is the row nodes' work.
    column = this;
    HDBBaseTotalingTreeNode::AddRecord(inner, record, items, column);
}

// ---- HDBTotalingCrossTable ----

uint32_t HDBTotalingCrossTable::GetFieldID() { return m_tree->GetFieldID(); }
int32_t HDBTotalingCrossTable::GetTotalingType() { return m_tree->GetTotalingType(); }
int32_t HDBTotalingCrossTable::GetItemCount() { return m_tree->GetItemCount(); }
int32_t HDBTotalingCrossTable::GetValueKind() { return m_tree->GetValueKind(); }
int32_t HDBTotalingCrossTable::GetDecimal() { return m_tree->GetDecimal(); }
int32_t HDBTotalingCrossTable::HasCrossTable() { return m_tree->HasCrossTable(); }

// Called by FindOrAddChild for a new column value; the grid is widened at once, so the column's
// cells exist before AddToCell needs them.
std::unique_ptr<HDBTotalingTreeNode> HDBTotalingCrossTable::CreateChildNode(HObject*, HObject*, const HValue& key)
{
    return std::make_unique<HDBTotalingHTreeNode>(m_tree, key, NewColumn());
}

void HDBTotalingCrossTable::SetSubFieldID(int32_t level, const HValue& fid)
{
    // Columns have one level only, so any other level is an error here and in the two setters
    // below.
    if (level != 1)
        HTHROW(HServerException, kBadArgument);
    m_fid = fid;
}

void HDBTotalingCrossTable::SetSubDateFormat(int32_t level, int32_t code)
{
    if (level != 1)
        HTHROW(HServerException, kBadArgument);
    m_dateFormat = code;
}

void HDBTotalingCrossTable::SetSubSeparateItems(int32_t level, int32_t flag)
{
    if (level != 1)
        HTHROW(HServerException, kBadArgument);
    m_separate = flag;
}

int32_t HDBTotalingCrossTable::NewRow()
{
    // A new row gets a cell for each column known so far; together with NewColumn this keeps the
    // grid rectangular, as CellAt expects.
    m_grid.emplace_back(static_cast<size_t>(m_columns));
    return static_cast<int32_t>(m_grid.size()) - 1;
}

int32_t HDBTotalingCrossTable::NewColumn()
{
    // Rows made earlier get an empty cell for the new column. The old number of columns is the new
    // one's index: with 3 columns, it returns 3 and leaves 4.
    for (auto& row : m_grid)
        row.emplace_back();
    return m_columns++;
}

HDBTotalingCrossTable::Cell& HDBTotalingCrossTable::CellAt(int32_t column, int32_t row)
{
    // Indexes may come from a script through Call, so both are checked before the grid is touched.
    if (row < 0 || row >= static_cast<int32_t>(m_grid.size()) || column < 0 || column >= m_columns)
        HTHROW(HToolsException, 1);
    return m_grid[row][column];
}

// Adds one record's first item to a cell by the same rules as the nodes. Other items are not
// crossed.
void HDBTotalingCrossTable::AddToCell(int32_t column, int32_t row, const HValue& value)
{
    Cell& cell = CellAt(column, row);
    const int32_t type = m_tree->GetItemTotalingType(0);
    const double x = IsNull(cell.accumulator) ? 0 : cell.accumulator.GetDouble();
    switch (type) {
    case kMax:
    case kMin:
        if (IsNull(value)) {
            ++cell.empty;
        } else {
            const double v = value.GetDouble();
            if (cell.records == 0 || IsNull(cell.accumulator) || (type == kMax ? v > x : v < x))
                cell.accumulator.SetReal(v);
        }
        break;
    case kCount:
        cell.accumulator.SetReal(x + 1);
        break;
    case kTotal:
    case kAve:
        if (IsNull(value)) {
            ++cell.empty;
        } else {
            // The same rounding and span arithmetic as the nodes' totals.
            HDBTotalingValues one;
            // A throwaway accumulator converts the one value. It uses kTotal for averages as well,
            // since the division comes only when the cell is read. A span of 20315 of kind 2 thus
            // adds 27 months.
            one.Accumulate(0, value, kTotal, m_tree->GetItemDecimal(0), m_tree->GetItemValueKind(0));
            cell.accumulator.SetReal(x + one.GetAccumulator(0).GetDouble());
        }
        break;
    default:
        break;
    }
    // Counts empty values too; GetCellValueStr takes them off again for an average.
    ++cell.records;
}

HValue HDBTotalingCrossTable::GetCellValueStr(int32_t column, int32_t row)
{
    Cell& cell = CellAt(column, row);
    // A cell no value has reached gives no value instead of "0", so a gap in the table can be told
    // from a total of zero.
    if (IsNull(cell.accumulator))
        return HValue();
    const int32_t type = m_tree->GetItemTotalingType(0);
    double x = cell.accumulator.GetDouble();
    if (type == kTotal || type == kAve)
        x = ReadTotal(x, type, m_tree->GetItemValueKind(0), cell.records - cell.empty);
    return FormatTotal(x, type, m_tree->GetItemDecimal(0));
}

int32_t HDBTotalingCrossTable::GetCellCount(int32_t column, int32_t row) { return CellAt(column, row).records; }

const HValue* HDBTotalingCrossTable::Call(const char* method, HArgs& args)
{
    if (!method)
        return &HValue::GetNullValue();
    if (strcasecmp(method, "GetSubFieldID") == 0) {
        if (args.GetAt(0)->GetInt() != 1)
            return &HValue::GetNullValue();
        return &m_fid;
    }
    if (strcasecmp(method, "GetSubDateFormat") == 0) {
        // Code 4 stands for no grouping by date, and is reported as no value.
        if (args.GetAt(0)->GetInt() != 1 || m_dateFormat == 4)
            return &HValue::GetNullValue();
        m_result.SetInt(m_dateFormat);
        return &m_result;
    }
    if (strcasecmp(method, "GetValue") == 0) {
        // The column comes first and the row second, here and in GetCount.
        m_result = GetCellValueStr(args.GetAt(0)->GetInt(), args.GetAt(1)->GetInt());
        return &m_result;
    }
    if (strcasecmp(method, "GetCount") == 0) {
        m_result.SetInt(GetCellCount(args.GetAt(0)->GetInt(), args.GetAt(1)->GetInt()));
        return &m_result;
    }
    return HDBBaseTotalingTreeNode::Call(method, args);
}

// ---- HDBTotalingTree ----

HDBTotalingTree::HDBTotalingTree(uint32_t fid, int32_t type, bool crossTable) : HDBBaseTotalingTreeNode(1000)
{
    // Marks the items as unset, so that Accumulate passes over those SetItem never fills.
    for (int32_t& each : m_types)
        each = -1;
    m_fids[0] = fid;
    m_types[0] = type;
    if (crossTable)
        m_crossTable = std::make_unique<HDBTotalingCrossTable>(this);
}

uint32_t HDBTotalingTree::GetItemFieldID(int32_t index)
{
    // A wrong item index is answered quietly, here with 0 and for type and kind with -1, while a
    // wrong level in the setters throws.
    return index < 0 || index >= HDBTotalingValues::kItems ? 0 : m_fids[index];
}

int32_t HDBTotalingTree::GetItemTotalingType(int32_t index)
{
    return index < 0 || index >= HDBTotalingValues::kItems ? -1 : m_types[index];
}

int32_t HDBTotalingTree::GetItemValueKind(int32_t index)
{
    return index < 0 || index >= HDBTotalingValues::kItems ? -1 : m_kinds[index];
}

int32_t HDBTotalingTree::GetItemDecimal(int32_t index)
{
    return index < 0 || index >= HDBTotalingValues::kItems ? 0 : m_decimals[index];
}

void HDBTotalingTree::SetItem(int32_t index, uint32_t fid, int32_t type)
{
    if (index < 0 || index >= HDBTotalingValues::kItems)
        return;
    m_fids[index] = fid;
    m_types[index] = type;
}

void HDBTotalingTree::SetItemDecimal(int32_t index, int32_t decimals)
{
    if (index >= 0 && index < HDBTotalingValues::kItems)
        m_decimals[index] = decimals;
}

void HDBTotalingTree::SetItemValueKind(int32_t index, int32_t kind)
{
    if (index >= 0 && index < HDBTotalingValues::kItems)
        m_kinds[index] = kind;
}

void HDBTotalingTree::SetSubFieldID(int32_t level, const HValue& fid)
{
    // Levels count from 1, the root's children being level 1, so level n is kept at n - 1.
    if (level < 1 || level > kLevels)
        HTHROW(HServerException, kBadArgument);
    m_levelFIDs[level - 1] = fid;
}

void HDBTotalingTree::SetSubDateFormat(int32_t level, int32_t code)
{
    if (level < 1 || level > kLevels)
        HTHROW(HServerException, kBadArgument);
    m_levelFormats[level - 1] = code;
}

void HDBTotalingTree::SetSubSeparateItems(int32_t level, int32_t flag)
{
    if (level < 1 || level > kLevels)
        HTHROW(HServerException, kBadArgument);
    m_levelSeparate[level - 1] = flag;
}

const HValue& HDBTotalingTree::GetLevelFieldID(int32_t level) const
{
    // Nodes at the last level ask for one level more; the null value they get ends the grouping.
    return level < 1 || level > kLevels ? HValue::GetNullValue() : m_levelFIDs[level - 1];
}

int32_t HDBTotalingTree::GetLevelDateFormat(int32_t level) const
{
    return level < 1 || level > kLevels ? 4 : m_levelFormats[level - 1];
}

int32_t HDBTotalingTree::GetLevelSeparateItems(int32_t level) const
{
    return level < 1 || level > kLevels ? 1 : m_levelSeparate[level - 1];
}

std::unique_ptr<HDBTotalingTreeNode> HDBTotalingTree::CreateChildNode(HObject*, HObject*, const HValue& key)
{
    // Rows start at level 1: the root has no row in the grid and fills no cell.
    return std::make_unique<HDBTotalingTreeNode>(this, 1, key, m_crossTable ? m_crossTable->NewRow() : 0);
}

const HValue* HDBTotalingTree::Call(const char* method, HArgs& args)
{
    if (!method)
        return &HValue::GetNullValue();
    const int32_t level = args.GetAt(0)->GetInt();
    if (strcasecmp(method, "GetSubFieldID") == 0)
        return &GetLevelFieldID(level);
    if (strcasecmp(method, "GetSubDateFormat") == 0) {
        if (level < 1 || level > kLevels || m_levelFormats[level - 1] == 4)
            return &HValue::GetNullValue();
        m_result.SetInt(m_levelFormats[level - 1]);
        return &m_result;
    }
    if (strcasecmp(method, "GetCrossTable") == 0) {
        if (!m_crossTable)
            HTHROW(HServerException, kBadArgument);
        m_result.SetObject(m_crossTable.get());
        return &m_result;
    }
    return HDBBaseTotalingTreeNode::Call(method, args);
}

HDBTotalingTree* CreateTotalingTree(uint32_t fid, int32_t type, bool crossTable)
{
    // Ownership passes to RecordRequestObject, so the caller must not delete the tree it gets
    // back.
    return RecordRequestObject(std::make_unique<HDBTotalingTree>(fid, type, crossTable));
}

std::vector<HValue> GetRecordGroupValues(HObject* inner, HObject* record, const HValue& fid)
{
    // A group is named either by text, for one of four record properties, or by a field's number.
    // A text not in the table gives one empty value.
    if (fid.GetTag() == HValue::kString) {
        const char* name = fid.GetText();
        // The id is what settings use and the property is what the record answers to. The spelling
        // "Creater" is the record's own name for it and must stay.
        static constexpr struct {
            const char* id;
            const char* property;
        } kProperties[] = {{"Creator", "Creater"}, {"Modifier", "Modifier"}, {"CTime", "CTime"}, {"MTime", "MTime"}};
        for (const auto& each : kProperties)
            if (strcasecmp(name, each.id) == 0)
                return {*record->GetProperty(each.property)};
        return {HValue()};
    }
    return GetRecordFieldValues(inner, record, fid.GetDWord());
}

std::vector<HValue> GetRecordFieldValues(HObject* inner, HObject* record, uint32_t fid)
{
    // Without an inner object or such a field the record still gives one empty value, so the
    // callers' lists are never empty.
    HDBField* field = inner ? FindField(inner, fid) : nullptr;
    if (!field)
        return {HValue()};
    return FieldValues(inner, record, field, 0);
}

HValue JoinGroupValues(const std::vector<HValue>& values)
{
    // A single value keeps its type, so dates and numbers are compared as such and NormalizeKey
    // can still group dates.
    if (values.size() == 1)
        return values[0];
    // Several values become one text key in the order given: "Red" and "Blue" make "Red,Blue",
    // which is another group than "Blue,Red". An empty list gives an empty text.
    std::string joined;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            joined += ',';
        const char* text = IsNull(values[i]) ? "" : values[i].GetString();
        joined += text ? text : "";
    }
    return TextValue(joined);
}
