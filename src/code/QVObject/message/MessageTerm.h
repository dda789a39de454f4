// The publishing term of a bulletin thread: whether it waits for its publish
// time, is publishing, or has finished, measured against the request time.
// A date given without a time of day starts at its first second and ends at
// its last, so a term "until today" lasts the whole day.
#pragma once

#include <cstdint>

class HObject;

// "EnableTerm" set, "PublishDateTime" set and later than the request time;
// with creatorOnly, additionally the message's "UID" is the login user.
bool IsMessageWaiting(HObject* message, bool creatorOnly);
// "EnableTerm" set and "FinishDateTime" earlier than the request time.
bool IsMessageFinished(HObject* message);
// Neither waiting nor finished.
bool IsMessagePublishing(HObject* message);
// The stored "PublishDateTime" in seconds since 1970 (a date only counts
// from 00:00:00); false when it is empty or no valid date.
bool GetPublishTime(HObject* message, int32_t& seconds);
