// Attached files of requests and drafts: file objects in their owner's
// "Files" list, each naming a stored file by its object id. A sent request
// (an owner in the "WorkFlow" store) keeps its files at WorkFlow/<file id>;
// the editing draft and the saved drafts, in the logged-in user's personal
// store, at Personal/<user id>/<file id>. Every change of a stored file is
// queued in the request's file actions and runs after the commit.
#pragma once

#include <cstdint>
#include <span>

class HObject;
class HProperties;
class HUploadedFile;

// The files uploaded with the request.
using HWorkFlowUploads = std::span<HUploadedFile* const>;

// The upload sent under the field name (ASCII case ignored), or null.
HUploadedFile* FindWorkFlowUpload(HWorkFlowUploads uploads, const char* fieldName);

// A new file object for the upload in the owner's "Files" (made when
// missing), its save to the owner's path queued. A request's file object
// carries the request's id as "WID". HServerException 10102, before
// anything is made, for an owner outside the "WorkFlow" store while nobody
// is logged in (as for every operation below).
HObject* AddAttachedFile(HObject* owner, HUploadedFile& upload);
// AddAttachedFile of every upload in order; nothing without uploads.
void AddUploadedFiles(HObject* owner, HWorkFlowUploads uploads);
// A new file object in the target's "Files" like the source's file object
// of that id, its "Size" that of the stored file (-1 when it cannot be
// read), and the copy of the stored file queued. HServerException 501 when
// the source holds no such file object.
HObject* CopyFileObject(HObject* target, HObject* source, uint32_t fileID);
// The same as a move: "Size" is the source object's, the stored file's move
// is queued, and the source's file object is removed.
HObject* MoveFileObject(HObject* target, HObject* source, uint32_t fileID);
// When the owner's "Files" holds the id: its stored file's removal queued
// and the file object removed. HServerException 101 for an owner that is
// not a stored object.
void RemoveFileObject(HObject* owner, uint32_t fileID);
// The removal of the stored file of every file object queued; the objects
// stay (the caller removes the owner or empties the list). 101 as above.
void RemoveAllFiles(HObject* owner);

// On the editing draft's request: the item values taken without checks,
// "Subject" and "TimeStamp" set; then the first "File" item whose clear
// parameter ("FC" and its id) is not empty loses its value and file.
void FileClear(const HProperties& params, HWorkFlowUploads uploads);
// Unless the draft's "FileItem" is set: the item values taken, every stored
// file's removal queued and "Files" emptied, "Subject" (empty when absent)
// and "TimeStamp" set.
void FilesClear(const HProperties& params, HWorkFlowUploads uploads);
