// The Schedule service's free-time search: free periods of a length for
// members and facilities within the client's candidate periods, found by
// the schedule's search over the days the candidates cover (at most one
// month) and the hours they span.
#pragma once

class HPApiCommand;
class HValue;

// Answers at most 10 periods {"Start", "End"}, candidate by candidate; a
// period inside two candidates is answered for each.
const HValue* ScheduleSearchFreeTimes(HPApiCommand& command);
