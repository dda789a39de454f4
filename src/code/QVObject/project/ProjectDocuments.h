// The documents of a project: each hangs below the project, a theme or a
// task (the owner's "Documents", reverse "Parent") and sits in the
// project's "DocSet". Saving takes the acting user's draft; the document's
// notify list is marked on every save. Members of the project (and its
// creator) write, lock and release documents; a document is deleted by its
// writer while he takes part in the project, by the project's leader or
// creator, or by the administrator. Every check comes before the first
// write, so a refusal leaves the project as it was.
#pragma once

#include <cstdint>

class HObject;

namespace HProjectLogic {

// HServerException 10102 for a guest, 10103 for a user who neither takes
// part in nor manages the project; the administrator passes.
void RequireProjectParticipant(uint32_t pid);
// The same, and a participant who does not manage the project passes only
// for what he wrote himself (authorID). What another user wrote needs the
// posted form (RequireFormPost).
void RequireAuthorOrManager(uint32_t pid, uint32_t authorID);

// The new document's id. The owner is the project (its object id), one of
// its themes or tasks (501 otherwise); the draft's errors as
// RequireApplicableDraft.
uint32_t AddDocument(uint32_t pid, uint32_t ownerID, const char* group);
// The draft into the document (501 when missing); a differing ownerID
// moves it there. Ends an edit lock.
void ModifyDocument(uint32_t pid, uint32_t docID, uint32_t ownerID, const char* group);
// Nothing for a document the project does not hold.
void DeleteDocument(uint32_t pid, uint32_t docID);
// "EID"/"ETime" set to the acting user and now, or cleared; never refused
// for a lock another user holds.
void LockDocument(uint32_t pid, uint32_t docID);
void ReleaseDocument(uint32_t pid, uint32_t docID);

// What a deleted document leaves behind goes: the marks of its notify
// list, its file and its comments' files.
void DiscardDocument(HObject* project, HObject* document);

// ids (a value vector) gets the id of every member of items, then is
// sorted by their "SubID", largest first; subIDs (a value vector) gets the
// distinct non-zero "SubID"s, largest first. Nothing unless all three are
// given.
void SortItems(HObject* ids, HObject* items, HObject* subIDs);

} // namespace HProjectLogic
