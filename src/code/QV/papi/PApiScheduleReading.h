// The reading actions of the Schedule service: the login user's events of
// a period and their versions, events by id, another user's, group's or
// facility's events (only where the schedule's access rights let the
// login user read that calendar), and the profile. They change nothing.
#pragma once

class HPApiCommand;
class HValue;

const HValue* ScheduleGetEventVersions(HPApiCommand& command);
const HValue* ScheduleGetEvents(HPApiCommand& command);
const HValue* ScheduleGetEventsById(HPApiCommand& command);
const HValue* ScheduleGetEventsByTarget(HPApiCommand& command);
const HValue* ScheduleGetProfiles(HPApiCommand& command);
