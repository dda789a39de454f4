// Entering the publishing term of a bulletin thread (or of a draft or memo
// that becomes one) from the request arguments: each end is a date with an
// optional time of day; a date without a time is kept as a date only (time
// bytes 255) and counts from the start of that day.
#pragma once

#include "TXTools/values/HDateTime.h"

class HObject;
class HProperties;

// One end of the term from "<Kind>Date.Year/Month/Day" and
// "<Kind>Time.Hour/Minute" (kind "Publish" or "Finish"). No date at all
// gives the empty date-time. With check, an invalid entry throws
// HQVException 14825 (publish) or 14826 (finish), a date before today
// 14827 / 14829 and a date and time before the request time 14828 / 14830.
// A number that no date-time field can hold counts as invalid, also without
// check.
void ParsePublishDateTime(HDateTime& result, const HProperties& args, bool check);
void ParseFinishDateTime(HDateTime& result, const HProperties& args);

// Reads "SetPublish" and "SetFinish" and the ends they ask for, checks the
// order (HQVException 14831 when publish lies after finish) and stores
// "EnableTerm", "PublishDateTime" and "FinishDateTime" on the target. The
// publish end is checked for a new term or a target still waiting; the
// finish end always. Nothing is stored when a check fails.
void ApplyTerm(HObject* target, const HProperties& args, bool newTerm);
// The checks of ApplyTerm for a new term, storing nothing: a request is
// refused before the object it would change is touched.
void CheckNewTerm(const HProperties& args);
