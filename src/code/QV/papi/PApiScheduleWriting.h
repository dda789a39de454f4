// The writing actions of the Schedule service. Each opens the "Calendar"
// store for writing first; the schedule logic checks the entry rights of
// every member and facility before anything is made.
#pragma once

class HPApiCommand;
class HValue;

// Normal, banner and repeating events; a series' condition is checked
// before anything is made (10401, 10404, 10409, 10410).
const HValue* ScheduleAddEvents(HPApiCommand& command);
// Normal and banner events by their "id"; a series is refused
// ("event_type", 19106).
const HValue* ScheduleModifyEvents(HPApiCommand& command);
// One-off events only; a series is refused ("event_id", 19106). Answers true.
const HValue* ScheduleRemoveEvents(HPApiCommand& command);
// The login user joins one-off events that are not temporary.
const HValue* ScheduleParticipateEvents(HPApiCommand& command);
// The login user leaves one-off events; one that would be left without a
// member or facility is refused (14309).
const HValue* ScheduleLeaveEvents(HPApiCommand& command);
// Operations "this" (the date), "after" (the date and later ones) and "all"
// on series; answers the ids of the series that keep dates.
const HValue* ScheduleRemoveEventsFromRepeatEvent(HPApiCommand& command);
// The login user joins or leaves a series for one date ("this"), the
// dates from one on ("after") or all of it; each operation answers the
// request's id (marked original) and the id of the event that now holds
// those dates.
const HValue* ScheduleParticipateEventsToRepeatEvent(HPApiCommand& command);
const HValue* ScheduleLeaveEventsFromRepeatEvent(HPApiCommand& command);
// Changes a series from an operation's date on ("this": that date alone,
// "after": it and later dates, "all": the whole series) to the operation's
// event element, which must be of kind "repeat"; answers the pairs of the
// series' id and the id of the event that holds the changed dates.
const HValue* ScheduleModifyRepeatEvents(HPApiCommand& command);
