// Bulletin threads: messages of the Forum store's "PublicMessages", each
// filed in one box (BulletinBoxes.h). A changed thread goes back to the top
// of three lists by removing and re-adding its back relation: the box's
// "WhatsNew" ("BoxWhatsNew"), the store's "PublicWhatsNew" ("TopWhatsNew")
// and the store's update index "Update" ("Top"). Threads waiting for their
// publish time also sit in "Waiting" ("TopWaiting").
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HObject;
class HProperties;

// The services a thread's creation and change take from their neighbours,
// bound late by the code that owns them. Without applyTerm a request that
// asks for a publishing term ("SetPublish" or "SetFinish" non-zero) is
// refused with HServerException 101 before anything is written; without
// attachFiles so is one that carries draft files ("File").
struct BulletinThreadHooks {
    // Reads, checks (throwing the term's codes) and stores the request's
    // publishing term; newTerm for a new thread.
    void (*applyTerm)(HObject* thread, const HProperties& args, bool newTerm) = nullptr;
    // Files the request's draft files in the box's file folder and lists
    // them in the thread's "FileIDs"; removes the files the request names.
    void (*attachFiles)(HObject* thread, HObject* box, const HProperties& args) = nullptr;
    // Moves a cabinet file into the box's file folder; HServerException
    // 10103 when, without skipCheck, the folder denies the user full access.
    void (*moveFileToBox)(uint32_t fileID, HObject* box, bool skipCheck) = nullptr;
};
BulletinThreadHooks& GetBulletinThreadHooks();

// A new thread from the login user in the box of (groupID, categoryID);
// its id. HServerException 10102 for a guest, 10103 when the box denies
// creating; HQVException 14835 when "PublicMessages" holds the configured
// "BulletinCount" already. Every check runs before anything is made.
uint32_t CreateBulletinThread(const HProperties& args, uint32_t groupID, uint32_t categoryID);
// Subject, texts, term and files of a thread; its id. HQVException 14824
// when the store's "CanModify" is 0, HServerException 10102 for a guest,
// 501 for an unknown thread, 14814 for a thread without box, 14823 unless
// the user is its creator and may create in its box (or is the
// administrator).
uint32_t ModifyBulletinThread(const HProperties& args, uint32_t threadID);
// Refiles threads in the box of (groupID, categoryID) under their "MTime".
// The administrator's (10102, 10104); HServerException 501 for an unknown
// thread, checked for every id before the first is moved.
int MoveBulletinThread(uint32_t threadID, uint32_t groupID, uint32_t categoryID, bool skipCheck);
int MoveBulletinThreads(uint32_t groupID, uint32_t categoryID, const uint32_t* ids, int32_t count);

// "MTime", "TimeStamp", "Version" and the what's-new lists at the time (at
// the publish time instead while the thread waits for it).
void TouchBulletinThread(HObject* thread, int32_t time);
// The next update index; HServerException 101 once the index is exhausted.
void BumpUpdateIndex(HObject* thread);
// HServerException 101 when a list refuses the thread.
void UpdateThreadWhatsNew(HObject* thread, int32_t time, bool boxOnly);
// Out of "Waiting", and back in when it still waits.
void ClearTopWaiting(HObject* thread);
// The label of the reaction button: the system's "Config" "SimpleReplyName",
// else "いいね！".
HBasicString<> GetBulletinSimpleReplyName();
// The store's "Update" list (thread -> update index).
HObject* GetBulletinUpdateList();
