// Follow numbers: every follow of a message (or of a schedule event's
// comment thread) carries a number "No", unique within its owner, 1 for the
// oldest; the owner's "MaxFollowNum" is the highest handed out and
// "FollowNumbers" maps number -> follow. Follows of older releases have no
// numbers; they are numbered on first use, oldest first, before a new
// follow takes the next number. Numbers are never reused after a deletion.
#pragma once

#include <cstdint>

class HObject;

// The owner's "FollowNumbers" map (key "Messages" for a message,
// "EventFollow" for an event thread), made when missing.
HObject* GetFollowNumbersRelation(HObject* owner, bool isMessage);
// Numbers every follow of "Follows" by its age (newest = count) and sets
// "MaxFollowNum" to the count; a number already mapped keeps its follow.
void RenumberFollows(HObject* owner, bool isMessage);
// Numbers the follows first when "MaxFollowNum" is empty.
void EnsureFollowNumbers(HObject* owner, bool isMessage);
// Gives a new follow of the owner the next number: "No" = "MaxFollowNum"
// + 1, mapped in "FollowNumbers", and the owner's "MaxFollowNum" raised.
int32_t NumberNewFollow(HObject* owner, HObject* follow, bool isMessage);
// The id of the owner's follow of that number; 0 when no follow has it
// (also for follows of older releases not numbered yet). Reads only.
uint32_t FindFollowIdByNumber(HObject* owner, int32_t number);
// A new follow (class "Object") in the owner's "Follows", numbered as
// above; HServerException 101 when the tree takes no member.
HObject* AddNumberedFollow(HObject* owner, bool isMessage);
