// The Japanese calendar days of the six-day cycle: the document
// "rokuyo.xml" stored as day messages of one category per year below the
// calendar-day root; the calendars of years before the document's first
// year are emptied, the years themselves kept.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/portal/PortalCalendar.h"
#include "TXTools/strings/HBasicString.h"

class HObject;

namespace HBizLogic {

// Fetches and stores the calendar days; HQVException 18001 for a failed
// fetch or a document that is no calendar-day document.
void ReceiveRokuyo();
// HQVException 18001, nothing changed, for text that is no calendar-day
// document; 18001 for an invalid day, with what came before stored.
void StoreRokuyo(const HBasicString<>& text);
HObject* GetRokuyoRoot(const HPortalCalendar& calendar);
// The year's category, made when missing; its id, parent and name set.
HObject* GetRokuyoYear(const HPortalCalendar& calendar, HObject* root, const std::string& year);
void PutRokuyoDay(const HPortalCalendar& calendar, HObject* year, const std::string& name, const std::string& day);
// Empties the calendars of the years up to lastYear (by their "Name").
void ClearRokuyoYears(HObject* years, int64_t lastYear);

} // namespace HBizLogic
