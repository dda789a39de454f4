// Calendar record-id arrays (see HDBCalendarRecordIDArray.h).
#include "QVObject/db/views/HDBCalendarRecordIDArray.h"

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "QVObject/db/values/DBValueGetterFactory.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptObjectSupport.h"

namespace {

using Defs = HDBFieldDefs;

constexpr int kNotFound = 501;
constexpr int kNoMemory = 2;
constexpr int32_t kPageRecords = 1000;

// Where the dates come from: a record-information time or a field.
struct DateSource {
    int32_t info = 0;   // 2 creation time, 4 modification time
    uint32_t fid = 0;
    std::string sort;   // "c", "m" or the field id
    HValue startKey;
};

// The source of the view's "DateFID" for the logged-in user; false when the
// view shows nothing (an unreadable or unusable field, another text).
bool ReadDateSource(HObject* inner, HDBView& view, const HDate& firstDay, DateSource& source)
{
    const HValue* dateFID = view.GetDateFID();
    HDateTime midnight{firstDay, HTime{0, 0, 0, 0}};
    if (dateFID->IsEmpty() || dateFID->GetTag() == HValue::kString) {
        const char* name = dateFID->IsEmpty() ? "CTime" : dateFID->GetText();
        if (StrICmp(name, "CTime") == 0) {
            source.info = HDBRecordInfoGetter::kCreateTime;
            source.sort = "c";
        } else if (StrICmp(name, "MTime") == 0) {
            source.info = HDBRecordInfoGetter::kModifyTime;
            source.sort = "m";
        } else {
            return false;
        }
        source.startKey.SetTimeStamp(midnight.GetTimeT());
        return true;
    }
    HDBField* field = FindField(inner, dateFID->GetDWord());
    if (!field || !field->IsReadable())
        return false;
    int32_t type = field->GetType();
    if (type == Defs::kTimeCalc)
        type = GetTimeCalcResultType(inner, field);
    if (type == Defs::kDate)
        source.startKey.SetDate(firstDay);
    else if (type == Defs::kDateTime)
        source.startKey.SetDateTime(midnight);
    else
        return false;
    source.fid = field->GetID();
    source.sort = std::to_string(source.fid);
    return true;
}

// The query of the database found again by id after its store was closed;
// any other object is the caller's and stays as it is.
struct QueryRef {
    HObject* object = nullptr;
    uint32_t storedID = 0;

    HObject* Find(uint32_t did)
    {
        if (storedID == 0)
            return object;
        HDBQueries* queries = FindQueries(GetDatabaseInner(did, 0));
        object = queries ? queries->GetQuery(storedID) : nullptr;
        return object;
    }
};

QueryRef QueryRefOf(uint32_t did, HObject* query)
{
    auto* stored = dynamic_cast<HDBQuery*>(query);
    return {query, stored && GetDatabaseIDOf(stored) == did ? stored->GetID() : 0};
}

// Where a walk starts: a record (number and object id), or with none the
// start of the sort, the seek key sought when it is set.
struct CalendarHead {
    int32_t number = 0;
    uint32_t id = 0;
    const HValue* seekKey = nullptr;
};

uint32_t SortDefinitionID(const std::string& sort)
{
    return static_cast<uint32_t>(std::strtoul(sort.c_str(), nullptr, 10));
}

HVector* ListOf(HObject* definition, const char* name)
{
    return definition ? InterfaceOf<HVector>(definition->GetObject(name)) : nullptr;
}

// The records of the sort from the head on, page by page, each with its
// date value, until visit answers false or no page follows. After each page
// the store is committed and closed, so nothing loaded is kept across
// pages but what is found again by id.
void WalkCalendarRecords(uint32_t did, const std::string& sort, bool composite, CalendarHead head, QueryRef& query,
                         const DateSource& source, const std::function<bool(HObject*, const HValue&)>& visit)
{
    HDBValueGetterFactory& factory = GetDBValueGetterFactory();
    for (bool more = true; more;) {
        HObject* inner = GetDatabaseInner(did, 0);
        HObject* filter = query.Find(did);
        if (query.storedID != 0 && !filter)
            return;
        // A composite key has no value of its own to start from: the row set
        // is told the head record and the definition's parts instead.
        HObject* rowSet = MakeRecordRowSet(did, sort.c_str(), true, composite ? 0 : head.number, head.id, filter,
                                           nullptr, kListRead, false, false);
        if (!rowSet)
            return;
        rowSet->SetProperty("Rows", HValue().SetInt(kPageRecords));
        // The row set stays with its map: a head id of an earlier walk would
        // otherwise place this one.
        if (composite) {
            HObject* headRecord = head.number != 0 ? FindRecordByNumber(inner, head.number) : nullptr;
            rowSet->SetProperty("Seek", HValue().SetInt(headRecord ? 1 : 0));
            if (headRecord)
                rowSet->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(head.id)));
            else
                rowSet->SetProperty("HID", HValue());
            if (headRecord) {
                HArgs args;
                args.Add(HValue().SetObject(headRecord));
                args.Add(HValue().SetObject(FindCompositeIndex(inner, SortDefinitionID(sort))->GetObject("FIDs")));
                rowSet->Call("SetHead", args);
            }
        } else if (head.number == 0 && head.seekKey) {
            rowSet->SetProperty("Seek", HValue().SetInt(1));
            rowSet->SetProperty("Head", *head.seekKey);
            rowSet->SetProperty("HID", HValue());
        }
        HDBValueGetter* getter = source.info != 0 ? static_cast<HDBValueGetter*>(factory.CreateRecordInfoGetter(source.info))
                                                  : factory.CreateFieldGetter(FindField(inner, source.fid));
        try {
            for (HIterator* walk = InterfaceOf<HCollection>(rowSet)->GetIterator(); more && walk->HasNext();) {
                HObject* record = walk->GetNext();
                more = visit(record, getter->GetValue(record));
            }
        } catch (const std::bad_alloc&) {
            factory.Release(getter);
            HTHROW(HToolsException, kNoMemory);
        } catch (...) {
            factory.Release(getter);
            throw;
        }
        factory.Release(getter);
        const HValue next(*rowSet->GetProperty("Next"));
        head = {next.GetInt(), rowSet->GetProperty("NID")->GetDWord(), nullptr};
        CommitAndCloseDatabase(did);
        if (next.IsEmpty())
            more = false;
    }
}

// A sort definition's part against the date field: a field id, or a
// record property name such as "CTime".
bool IsSamePart(const HValue& part, const HValue& dateFID)
{
    if (part.GetTag() == HValue::kString || dateFID.GetTag() == HValue::kString) {
        const char* a = part.GetString();
        const char* b = dateFID.GetString();
        return part.GetTag() == dateFID.GetTag() && a && b && StrICmp(a, b) == 0;
    }
    return part.GetTag() == HValue::kInteger && dateFID.GetTag() == HValue::kInteger &&
           part.GetDWord() == dateFID.GetDWord();
}

} // namespace

int PrepareCalendarSort(std::string& sortText, uint32_t did, const HValue& dateFID)
{
    const uint32_t id = SortDefinitionID(sortText);
    HObject* definition = id != 0 && std::to_string(id) == sortText ? FindCompositeIndex(GetDatabaseInner(did, 0), id)
                                                                    : nullptr;
    HVector* parts = ListOf(definition, "FIDs");
    if (parts && parts->GetCount() > 0 && IsSamePart(*parts->GetAt(0), dateFID))
        return 0;
    if (dateFID.GetTag() == HValue::kString)
        sortText = StrICmp(dateFID.GetString(), "MTime") == 0 ? "m" : "c";
    else
        sortText = std::to_string(dateFID.GetDWord());
    return 1;
}

bool IsCalendarSortForward(uint32_t did, const std::string& sortText)
{
    HVector* reverse = ListOf(FindCompositeIndex(GetDatabaseInner(did, 0), SortDefinitionID(sortText)), "Revs");
    return !reverse || reverse->GetCount() == 0 || reverse->GetAt(0)->GetInt() == 0;
}

int32_t HDBCalendarRecordScan::FindFirstCalendarRecord(uint32_t did, const std::string& sort, bool composite,
                                                       bool forward, HObject* query, uint32_t& id)
{
    DateSource source;
    HDBView* view = FindViewByDID(did, m_viewID);
    id = 0;
    if (!view || !ReadDateSource(GetDatabaseInner(did, 0), *view, FirstDay(), source))
        return 0;
    QueryRef queryRef = QueryRefOf(did, query);
    CalendarHead head;
    // Without a sort definition the date field's own index is sought at the
    // first day; a sort definition is read from its start.
    if (!composite)
        head.seekKey = &source.startKey;
    int32_t found = 0;
    WalkCalendarRecords(did, sort, composite, head, queryRef, source, [&](HObject* record, const HValue& value) {
        if (value.IsEmpty())
            return true;
        const HDate& date = *value.GetDate();
        if (forward ? date.Compare(FirstDay()) < 0 : date.Compare(EndDay()) >= 0)
            return true;
        found = record->GetProperty("RNumber")->GetInt();
        id = record->GetID();
        return false;
    });
    return found;
}

void HDBCalendarRecordScan::Fill(uint32_t did, HObject* query, uint32_t viewID, const char* sortText)
{
    HDBViews* views = FindViewsByDID(did);
    HDBView* view = views ? views->GetView(viewID) : nullptr;
    if (!view)
        HTHROW(HServerException, kNotFound);
    m_viewID = viewID;
    DateSource source;
    if (m_periods.empty() || !ReadDateSource(GetDatabaseInner(did, 0), *view, FirstDay(), source))
        return;
    // A query that reads a field the user may not read would tell by its
    // choice of records what the field holds.
    if (auto* stored = dynamic_cast<HDBQuery*>(query); stored && stored->IsDenied(nullptr))
        return;
    std::string sort = sortText ? sortText : "";
    HValue dateFID;
    if (source.info == HDBRecordInfoGetter::kModifyTime)
        dateFID.SetString("MTime");
    else if (source.info != 0)
        dateFID.SetString("CTime");
    else
        dateFID.SetInt(static_cast<int32_t>(source.fid));
    const bool composite = PrepareCalendarSort(sort, did, dateFID) == 0;
    // A sort definition whose date part runs backwards is read from the
    // last period towards the first, so each period keeps the sort's order.
    const bool forward = !composite || IsCalendarSortForward(did, sort);
    uint32_t firstID = 0;
    const int32_t first = FindFirstCalendarRecord(did, sort, composite, forward, query, firstID);
    if (first == 0)
        return;
    QueryRef queryRef = QueryRefOf(did, query);
    WalkCalendarRecords(did, sort, composite, {first, firstID, nullptr}, queryRef, source,
                        [&](HObject* record, const HValue& value) {
                            const int32_t period = value.IsEmpty() ? -1 : PeriodOf(*value.GetDate());
                            if (period < 0)
                                return false;
                            m_periods[period].push_back(record->GetProperty("RNumber")->GetDWord());
                            return true;
                        });
}

const HValue* HDBCalendarRecordScan::Call(const char* method, HArgs& args)
{
    if (IsMethod(method, "GetRecordCount"))
        return CallWith(true, args);
    if (IsMethod(method, "GetRecordID"))
        return CallWith(false, args);
    return NoResult();
}

HDBCalendarRecordIDArray::HDBCalendarRecordIDArray(uint32_t did, HObject* query, uint32_t viewID, const HDate& date,
                                                   const char* sortText)
{
    HDate first = date;
    first.day = 1;
    HDate last = date;
    last.day = static_cast<uint8_t>(date.GetDaysInMonth());
    const int firstWeekday = first.GetDayOfWeek();
    const int lastWeekday = last.GetDayOfWeek();
    if (first.IsValid() && firstWeekday >= 0 && lastWeekday >= 0) {
        m_first = first;
        m_last = last;
        if (firstWeekday != 0)
            m_first.PrevWeekday(0);
        if (lastWeekday != 6)
            m_last.NextWeekday(6);
        try {
            m_periods.resize(static_cast<size_t>(m_last.GetDayNumber() - m_first.GetDayNumber() + 1));
        } catch (const std::bad_alloc&) {
            HTHROW(HToolsException, kNoMemory);
        }
    }
    Fill(did, query, viewID, sortText);
}

int32_t HDBCalendarRecordIDArray::PeriodOf(const HDate& date) const
{
    if (m_periods.empty() || !date.IsValid() || date.Compare(m_first) < 0 || date.Compare(m_last) > 0)
        return -1;
    return date.GetDayNumber() - m_first.GetDayNumber();
}

int32_t HDBCalendarRecordIDArray::GetRecordCount(const HDate& date)
{
    const int32_t day = PeriodOf(date);
    return day < 0 ? 0 : static_cast<int32_t>(m_periods[day].size());
}

uint32_t HDBCalendarRecordIDArray::GetRecordID(const HDate& date, int32_t position)
{
    const int32_t day = PeriodOf(date);
    if (day < 0 || position < 0 || static_cast<size_t>(position) >= m_periods[day].size())
        return 0;
    return m_periods[day][position];
}

const HValue* HDBCalendarRecordIDArray::CallWith(bool count, HArgs& args)
{
    const HDate day = *Argument(args, 0).GetDate();
    if (count)
        return ResultInt(GetRecordCount(day));
    return ResultInt(static_cast<int32_t>(GetRecordID(day, ArgumentInt(args, 1))));
}

HDBCalendarListRecordIDArray::HDBCalendarListRecordIDArray(uint32_t did, HObject* query, uint32_t viewID,
                                                           const HDate& date, const char* sortText,
                                                           int32_t monthCount)
{
    if (monthCount == 0) {
        HDBView* view = FindViewByDID(did, viewID);
        if (!view)
            HTHROW(HServerException, kNotFound);
        monthCount = view->GetDateUnit();
    }
    m_first = date;
    m_first.day = 1;
    m_end = m_first;
    if (m_first.IsValid() && monthCount > 0) {
        for (int32_t i = 0; i < monthCount; ++i)
            m_end.NextMonth(1);
        try {
            m_periods.resize(static_cast<size_t>(monthCount));
        } catch (const std::bad_alloc&) {
            HTHROW(HToolsException, kNoMemory);
        }
    }
    Fill(did, query, viewID, sortText);
}

// Counted from the first month across years, which for a list of up to
// twelve months is the month difference modulo twelve.
int32_t HDBCalendarListRecordIDArray::PeriodOf(const HDate& date) const
{
    if (m_periods.empty() || !date.IsValid() || date.Compare(m_first) < 0 || date.Compare(m_end) >= 0)
        return -1;
    return (date.year - m_first.year) * 12 + (date.month - m_first.month);
}

int32_t HDBCalendarListRecordIDArray::GetPeriodCount()
{
    return static_cast<int32_t>(m_periods.size());
}

int32_t HDBCalendarListRecordIDArray::GetRecordCount(int32_t month)
{
    if (month < 0 || month >= GetPeriodCount())
        return 0;
    return static_cast<int32_t>(m_periods[month].size());
}

uint32_t HDBCalendarListRecordIDArray::GetRecordID(int32_t month, int32_t position)
{
    if (month < 0 || month >= GetPeriodCount())
        return 0;
    if (position < 0 || static_cast<size_t>(position) >= m_periods[month].size())
        HTHROW(HInvalidArgumentException);
    return m_periods[month][position];
}

const HValue* HDBCalendarListRecordIDArray::CallWith(bool count, HArgs& args)
{
    const int32_t month = ArgumentInt(args, 0);
    if (count)
        return ResultInt(GetRecordCount(month));
    return ResultInt(static_cast<int32_t>(GetRecordID(month, ArgumentInt(args, 1))));
}
