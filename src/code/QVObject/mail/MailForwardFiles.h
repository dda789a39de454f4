// Forwarding a received mail: the quoted header block of the original, its
// attachments turned into draft files that a new mail can carry, and the
// writing of file data into draft-file slots (the user's scratch files in
// Personal/"Draft"/"Files") or into the file list of a stored mail. A file
// lies below the file folder at "Personal" / user id / entry id; the user
// is always the acting one, whose store holds the entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HMail;
class HObject;
class HUploadedFile;

// The "----- Original Message -----" block of a received mail element
// (Subject, Date, From, To, and CC when there is one; a missing Date is
// the time stamp in the server's local time with that moment's offset),
// followed by the mail's text. When the mail has HTML that the sanitizer
// accepts, html is 1 and text is the block escaped, "<br>" before each line
// end, followed by the sanitized HTML; else html is 0.
void MakeOriginalMessageQuote(HObject* mail, HBasicString<>& text, int32_t& html);

// The transfer-decoded body of the n-th leaf part (from 0, depth first) of
// the acting user's received mail as base64 (no line breaks); the mail
// reads its raw message from the user's folder. False, out unchanged, past
// the last part or when the body cannot be read.
bool GetMailPartContentBase64(HMail* mail, int32_t n, HBasicString<>& out);

// The acting user's list "ForwardFileIDs" (class "Items", in the mail
// settings), filled with the draft files of the received mail's
// attachments; null when the id names no received mail of the user's
// element map. HServerException 10102 for a guest.
HObject* GetMailForwardFiles(uint32_t elementID, bool skipInline);

class HMailLogic {
public:
    // Empties list (a value vector) and appends, for each attachment part
    // of mail with a non-empty body (inline ones too unless skipInline), the
    // id of a draft file holding its transfer-decoded bytes. A part whose
    // file cannot be written is left out; its slot stays free.
    static void GetForwardFiles(HMail* mail, bool skipInline, HObject* list);
};

// The entry to fill from the acting user's draft files
// (HPersonalLogic::GetDraftFileSlot). HServerException 10102 for a guest.
HObject* GetDraftFileSlot();

// A draft file of the acting user ("FileName", "Size", "TimeStamp") with
// the bytes; its id, or 0 for no data or a file that cannot be written.
// userID names the actor (0 too); anybody else: HServerException 10103.
uint32_t AddDraftFileFromData(uint32_t userID, const char* bytes, int64_t length, const char* fileName);
// A new entry ("TimeStamp", "FileName", "Size") of the file list of a
// stored mail of the acting user, with its file written; true only when
// the entry was added and the file written. userID as above.
bool AddFileEntryFromData(uint32_t userID, HObject* list, const char* bytes, int64_t length,
                          const char* fileName);

// The request's list of uploaded files as the mail logic hands a file to
// it: the list owns the file until the request ends, so that a queued save
// can still move it after the commit.
class HMailUploadList {
public:
    // The installation's folder for temporary files.
    virtual const char* GetTemporaryFolder() = 0;
    // Takes the temporary file at path as the list's entry "File" with the
    // content type and the file name as its value; null when it cannot.
    virtual HUploadedFile* AddFile(const char* contentType, const char* path, const char* fileName) = 0;

protected:
    ~HMailUploadList() = default;
};

// A draft file of the acting user for an upload: "FileName", "Size",
// "TimeStamp" and "ExifOrientation" from the upload, whose temporary file
// is saved to the draft file's place after the commit. The draft file.
HObject* AddDraftFileFromUpload(HUploadedFile& upload, uint32_t userID);
// The Base64 text decoded into a temporary file, handed to uploads and
// made a draft file with AddDraftFileFromUpload. Null, nothing written,
// for a text that is not Base64 (RFC 4648 alphabet with padding; line
// breaks and blanks between characters allowed). HFileException when the
// temporary file cannot be made; userID as above.
HObject* AddDraftFileFromBase64(const char* text, const char* fileName, const char* contentType,
                                HMailUploadList& uploads, uint32_t userID);
// Whether text is Base64 as AddDraftFileFromBase64 takes it.
bool IsBase64Text(const char* text, size_t length);
