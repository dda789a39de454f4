// DBRecordFiles: the stored files of a record's File and Image fields. The
// record's child "FileItems_<field id>" (class "List") holds one "Object"
// per file ("FileName", "Size", "ExifOrientation"); the file itself lies
// below the file folder at "DB/<database id>/<field id>/<record
// number>-<item id>". Every part of that path is a number, so no file name
// a user gives reaches the file system. Files move only through the
// request's file actions, after the stores are committed.
#pragma once

#include <cstdint>
#include <functional>

#include "TXTools/strings/HBasicString.h"

class HCollection;
class HObject;
class HProperties;
class HUploadedFile;

// The file's path below the file folder (the folders are not made); false,
// out empty, when an id is 0.
bool MakeRecordFilePath(HBasicString<>& out, uint32_t did, uint32_t recordNumber, uint32_t fieldID, uint32_t itemID);
// The path of file itemID of the field of the database's record of that
// number, when the record lists that file and the logged-in user may read
// the record; false, out empty, otherwise (also for an unknown database
// or record), so that ids alone reach no other record's file.
bool FindReadableRecordFile(HBasicString<>& out, uint32_t did, uint32_t recordNumber, uint32_t fieldID,
                            uint32_t itemID);
// The record's file list of the field; with create it is made when
// missing, else null.
HCollection* GetFileItems(HObject* record, uint32_t fieldID, bool create);
// 1 when the list exists and holds a file.
int HasFileItems(HObject* record, HObject* field);
// Queues the removal of every file of the list and empties it.
void RemoveRecordFieldFiles(HObject* record, uint32_t fieldID);
// Appends a copy of each of the source's files of the field to the
// target's list, each file queued to be copied when it exists. Needs the
// read right on the source record (13722).
void CopyRecordFieldFiles(HObject* target, HObject* source, HObject* field);
// The same from the source's field sourceFieldID to the target's field
// targetFieldID, which may lie in another database; copied is told of each
// new item whose file is queued (its "Size" copied), not of an item whose
// file is missing. The caller checks the read right.
void CopyRecordFilesBetween(HObject* target, uint32_t targetFieldID, HObject* source, uint32_t sourceFieldID,
                            const std::function<void(HObject* item)>& copied);
// Queues saving the upload at the destination; for a batch entry (a
// non-zero "BatchEntry") its temporary file is copied instead.
void SaveUploadedFile(HUploadedFile* upload, const char* destination, const HProperties& parameters);

// File names and contents a user may upload. The image name checks want
// gif, png, jpg, jpeg, jpe or pjpeg (HQVException 13716 here; the 14002
// form is CheckImageFileName of ImageFiles.h), the content checks a JPEG,
// PNG or GIF signature (14002), the script check js (14006).
void CheckUploadImageFileName(const char* name);
void CheckImageFileContent(const char* path);
void CheckUploadImageFileContent(const char* path);
void CheckScriptFileName(const char* name);
