// The writing actions of the Schedule service. Each opens the "Calendar"
// store for writing first; the schedule logic checks the entry rights of
// every member and facility before anything is made.
#pragma once

class HPApiCommand;
class HValue;

// Normal and banner events; repeating ones are refused as not acceptable
// ("event_type", 19106) until the repeat conditions are read.
const HValue* ScheduleAddEvents(HPApiCommand& command);
