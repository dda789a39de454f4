// The Schedule service's follows (comments on events) and its temporary
// events (events offered on several candidate dates). Every item is read
// and its event looked up before the first change; the schedule logic asks
// the login user's right on each event before it writes.
#pragma once

class HPApiCommand;
class HValue;

// Follows on one-off events ("follow" with "event_id" and "content"); a
// series is refused ("id", 19106). Answers the event ids.
const HValue* ScheduleAddFollows(HPApiCommand& command);
// Follows on one date of a series: the date becomes an event of its own,
// which takes the follow; answers the pairs of the series' id and that
// event's id. A one-off event is refused ("id", 19106).
const HValue* ScheduleAddFollowsToRepeatEvent(HPApiCommand& command);
// "follow_id" items "<event id>-<follow id>". Answers true.
const HValue* ScheduleRemoveFollows(HPApiCommand& command);
// Each "candidate" (the temporary event's id, the candidate's start and
// end, optionally its facility) names one candidate of the set, which
// becomes an ordinary event; the others go. Answers the candidates' ids.
const HValue* ScheduleDetermineTemporaryEvents(HPApiCommand& command);
// Each named candidate is withdrawn from its set; answers the id that
// still stands for the set (0 when none is left).
const HValue* ScheduleRemoveTemporaryEventCandidates(HPApiCommand& command);
