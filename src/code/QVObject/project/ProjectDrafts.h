// The signed-in user's document draft and the files of documents and
// comments. One draft per user ("Personal"/"Project"/"Draft") serves every
// project: the editing pages fill it, saving a document turns it into the
// document and removes it. The draft lives in the acting user's own
// personal store and its file in his own folder, so no request can reach
// another user's draft. File bytes lie below the file folder ("Personal"/
// <user>/<draft file id>, "Project"/<document id>, "Project"/<attachment
// id>) and are copied, moved, saved and removed only through the request's
// file actions, after the stores have committed.
#pragma once

#include <cstdint>
#include <vector>

class HObject;
class HProperties;
class HUploadedFile;

namespace HProjectLogic {

// The draft, made when missing; HServerException 10102 for a guest.
HObject* GetDraft();
// A new document's draft: no name, text or file, and the acting user on
// its notify list when he is a member of the project.
void InitDraft(uint32_t pid);
// The document (read right; 501 when missing) into the draft: its texts,
// reaction settings, a copy of its file and the members of its notify list.
void CopyDraft(uint32_t pid, uint32_t docID);
// The form into the draft: name, text, reaction settings (those of a new
// document while "pBID" is below 1), the file (the old one goes with
// removeFile or a new upload) and the notify list from every "Members".
void SetDraft(const char* name, const char* contents, bool removeFile, HUploadedFile* upload,
              const HProperties& request);
void SetDraftNotifyMembers(const HProperties& request);
// The draft and its file go; nothing without a draft.
void ClearDraft();

// The draft that saving a document would take, after every check that can
// refuse it: HServerException 501 without a draft, 10204 for an empty name,
// HQVException 14906 for a file above the attachment limit (checked when the
// document or the file is new), 101 when the user's folder cannot be made.
HObject* RequireApplicableDraft(bool isNew);
// The draft becomes the document's contents, file and notify list (users
// of the system, each once), then goes.
void ApplyDraft(HObject* document, bool isNew);
// The comment's "AttachFiles" from the acting user's upload drafts of the
// ids, in order; 501 for an id that is none of his drafts and 14906 for one
// above the attachment limit, both before anything is made.
void AttachDraftFiles(HObject* comment, const std::vector<uint32_t>& draftIDs);
// Checks the upload drafts as AttachDraftFiles does, changing nothing.
void CheckDraftFiles(const std::vector<uint32_t>& draftIDs);
// Queues the removal of the object's attached files.
void RemoveAttachFiles(HObject* object);
// Queues the removal of the document's own file, when it has one.
void RemoveDocumentFile(HObject* document);

// The upgrade of older comments whose single "FileName" file becomes the
// one entry of an "AttachFiles" list; a file that is missing is logged on
// channel 200 and the walk goes on.
void ConvertFollowAttachFiles();

} // namespace HProjectLogic
