// The stored classes of the schedule application, registered by the program
// at start-up before any store loads an object.
#pragma once

// Registers "CalendarEvent", "SharedCalendarMap", "AnniversaryMap" and
// "CalendarNotifyList", and installs the member index of the schedule's
// store (CalendarMemberIndex.h); calling it again changes nothing.
void RegisterScheduleClasses();
