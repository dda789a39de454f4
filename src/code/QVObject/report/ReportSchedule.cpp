// The reports' side of the schedule link (see ReportSchedule.h).
#include "QVObject/report/ReportSchedule.h"

#include <utility>
#include <vector>

#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "TXTools/DecimalDWord.h"
#include "TXTools/HDate.h"
#include "TXTools/HException.h"
#include "TXTools/HValue.h"
#include "objects/HDateMap.h"
#include "objects/HPersist.h"
#include "objects/HProperties.h"
#include "objects/HTarget.h"
#include "objects/InputParsing.h"
#include "objects/ObjectLookup.h"

namespace {

constexpr int kNotAdded = 101;
constexpr int kNotFound = 501;
constexpr int kKeptDays = 14;

HDateMap* Exceptions()
{
    auto* dates =
        dynamic_cast<HDateMap*>(GetChildObject(GetPersonalReport(), "Exceptions", IFACE_MAP, HDateMap::kClassName));
    if (!dates)
        HTHROW(HServerException, kNotFound);
    return dates;
}

// The argument as a date: a date value, or a text the forms type.
bool ArgumentDate(const HValue& value, HDate& date)
{
    if (value.GetDate()->IsValid()) {
        date = *value.GetDate();
        return true;
    }
    const char* text = value.GetText();
    return text && ParseDate(text, date);
}

// Every exception of the map, oldest first. The walk leaves the map read
// oldest first.
std::vector<std::pair<HDate, HObject*>> OldestFirst(HDateMap* dates)
{
    std::vector<std::pair<HDate, HObject*>> entries;
    dates->SetProperty("Reverse", HValue().SetInt(0));
    dates->SetCanIterate(1);
    dates->StartIteration();
    while (dates->HasNextEntry()) {
        HDateItem* item = dates->NextEntry();
        HValue key;
        item->GetKeyValue(key);
        entries.emplace_back(*key.GetDate(), item->GetObject(dates->GetStore()));
    }
    return entries;
}

// Drops the exceptions older than the kept days, oldest first, then reads
// the map newest first again.
void DropOldExceptions(HDateMap* dates)
{
    HDate oldest = GetRequestDate();
    for (int day = 0; day < kKeptDays; ++day)
        oldest.PrevDay();
    for (const auto& [date, entry] : OldestFirst(dates)) {
        if (date.Compare(oldest) >= 0 || !entry)
            break;
        HValue key;
        key.SetDate(date);
        if (!dates->Remove(key, entry->GetID()))
            break;
    }
    dates->SetProperty("Reverse", HValue().SetInt(1));
}

}  // namespace

void SetNoEvent(uint32_t reportID)
{
    if (HReport* report = FindReport(reportID))
        report->SetProperty("NoEvent", 1);
}

void SetException(const HProperties& arguments)
{
    HDateMap* exceptions = Exceptions();
    for (auto position = arguments.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* argument = HProperties::ItemAt(position);
        uint32_t eventID = 0;
        HDate date = HDate::None();
        if (!ParseDecimalDWord(argument->GetName().GetText(), eventID) || eventID == 0 ||
            !ArgumentDate(argument->GetValue(), date))
            continue;
        HPersist* entry = CreateObjectByClassName("Object", exceptions);
        HValue key;
        key.SetDate(date);
        entry->SetProperty("Date", key);
        entry->SetProperty("SID", eventID);
        if (!exceptions->Add(key, entry))
            HTHROW(HServerException, kNotAdded);
    }
    DropOldExceptions(exceptions);
}

bool IsException(const HDate& date, uint32_t eventID)
{
    // The map holds at most the kept days' exceptions, so a walk is short.
    HDateMap* exceptions = Exceptions();
    bool found = false;
    for (const auto& [entryDate, entry] : OldestFirst(exceptions))
        found = found || (entryDate == date && entry && entry->GetProperty("SID")->GetDWord() == eventID);
    exceptions->SetProperty("Reverse", HValue().SetInt(1));
    return found;
}
