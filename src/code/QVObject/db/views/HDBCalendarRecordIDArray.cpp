// Calendar record-id arrays (see HDBCalendarRecordIDArray.h).
#include "QVObject/db/views/HDBCalendarRecordIDArray.h"

#include <new>
#include <string>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/DBRecordSelection.h"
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

} // namespace

void HDBCalendarRecordScan::Fill(uint32_t did, HObject* query, uint32_t viewID, const char* sortText)
{
    (void)sortText;  // Sorting by a sort definition is not offered: the date field alone orders the scan.
    HDBViews* views = FindViewsByDID(did);
    HDBView* view = views ? views->GetView(viewID) : nullptr;
    if (!view)
        HTHROW(HServerException, kNotFound);
    DateSource source;
    if (m_periods.empty() || !ReadDateSource(GetDatabaseInner(did, 0), *view, FirstDay(), source))
        return;
    QueryRef queryRef{query, 0};
    if (auto* stored = dynamic_cast<HDBQuery*>(query)) {
        // A query that reads a field the user may not read would tell by
        // its choice of records what the field holds.
        if (stored->IsDenied(nullptr))
            return;
        if (GetDatabaseIDOf(stored) == did)
            queryRef.storedID = stored->GetID();
    }

    HDBValueGetterFactory& factory = GetDBValueGetterFactory();
    bool found = false;
    int32_t headNumber = 0;
    uint32_t headID = 0;
    for (bool more = true; more;) {
        HObject* inner = GetDatabaseInner(did, 0);
        HObject* filter = queryRef.Find(did);
        if (queryRef.storedID != 0 && !filter)
            return;
        HObject* rowSet = MakeRecordRowSet(did, source.sort.c_str(), true, headNumber, headID, filter, nullptr,
                                           kListRead, false, false);
        if (!rowSet)
            return;
        rowSet->SetProperty("Rows", HValue().SetInt(kPageRecords));
        if (headNumber == 0) {
            rowSet->SetProperty("Seek", HValue().SetInt(1));
            rowSet->SetProperty("Head", source.startKey);
        }
        HDBValueGetter* getter = source.info != 0 ? static_cast<HDBValueGetter*>(factory.CreateRecordInfoGetter(source.info))
                                                  : factory.CreateFieldGetter(FindField(inner, source.fid));
        try {
            for (HIterator* walk = InterfaceOf<HCollection>(rowSet)->GetIterator(); more && walk->HasNext();) {
                HObject* record = walk->GetNext();
                const HValue& value = getter->GetValue(record);
                const int32_t period = value.IsEmpty() ? -1 : PeriodOf(*value.GetDate());
                if (!found) {
                    // Up to the first record of the first period, earlier
                    // dates and empty values are passed over.
                    if (period < 0 && (value.IsEmpty() || value.GetDate()->Compare(FirstDay()) < 0))
                        continue;
                    found = true;
                }
                if (period < 0) {
                    more = false;
                    break;
                }
                m_periods[period].push_back(record->GetProperty("RNumber")->GetDWord());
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
        headID = rowSet->GetProperty("NID")->GetDWord();
        CommitAndCloseDatabase(did);
        if (next.IsEmpty())
            more = false;
        headNumber = next.GetInt();
    }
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
