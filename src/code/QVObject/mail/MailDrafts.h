// MailDrafts: the mail being written, kept as a draft element (kind "Note")
// in a mail folder, with its attachments moved from the user's uploaded
// draft files into the hidden cabinet folder; the draft's size; where a
// reply's signature goes; the history of recently used recipients; and the
// small text helpers of the compose pages. Everything acts on the login
// user's own mail: ids from the request only pick among the user's things.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HMail;
class MailVCalendar;
class HObject;
class HProperties;
class HTarget;
struct MimeEntity;
struct VCalendarEvent;

// A new draft in the folder from the compose fields and the files "File";
// its id. HServerException 10102 for a guest, 501 for an unknown folder,
// 101 for the root; the file checks of SaveDraftFiles run before anything
// is made.
uint32_t AddMailDraft(const HProperties& args, uint32_t folderID);
// The draft rewritten from the arguments and filed in the folder.
// HServerException 501 when the element is no draft of the user, 101 for
// the root; the file checks run before anything changes.
void ModifyMailDraft(uint32_t elementID, const HProperties& args, uint32_t folderID);

// The compose fields of a draft; the quote is kept once the draft has one.
void SetDraftFromArgs(HObject* draft, const HProperties& args);
// Moves the uploaded draft files the arguments name ("File") into the
// hidden cabinet folder and lists the new cabinet files in the draft's
// "FileIDs", after RemoveDraftFiles. HToolsException 2 without the hidden
// folder; HQVException 14706 (request parameter "UserLimit" set) when the
// mail totals and the files would pass the user's mail limit, 14906 when a
// file passes the folder's file size limit; these are checked before any
// file moves.
void SaveDraftFiles(HObject* draft, const HProperties& args);
// The checks of SaveDraftFiles alone, so that a caller can refuse before it
// makes or changes anything.
void CheckDraftFiles(const HProperties& args);
// Removes from the cabinet and from the draft's "FileIDs" the files of the
// hidden folder that the compose state lists in "DeleteFileIDs".
void RemoveDraftFiles(HObject* draft);
// True when one of the user's uploaded draft files among fileIDs is larger
// than limit bytes; false for a limit of 0 or less.
bool AnyDraftFileTooLarge(const std::vector<uint32_t>& fileIDs, int64_t limit);
// "Size" = bytes of "Data" plus the sizes of the cabinet files of
// "FileIDs" that are not removed; stored and returned.
uint32_t ComputeDraftSize(HObject* draft);

// The byte index where the quoted text starts a line at the end of the
// body (HTML reduced to text for the check of what follows), when the user
// puts signatures above quotes; -1 otherwise.
int FindQuotedMessagePosition(HObject* settings, const HBasicString<>& body, bool isHtml,
                              const HBasicString<>& quoted);
// The body with the signature put in at position (0: on top; inside the
// body: before the quote; else at the end); an HTML body gets the
// signature as HTML inside "<div>".
HBasicString<> ComposeBodyWithSignature(const HBasicString<>& body, bool isHtml, const HBasicString<>& signature,
                                        int position);
// The draft's composed text with its signature ("GetDataWithSignature").
HBasicString<> GetDraftDataWithSignature(HObject* draft);

// Records the recipients of the user's sent mail at the front of the
// address history (at most 50, each once); nothing for other elements.
void AddToInputHistory(uint32_t elementID);
// An address list for display: entries trimmed, "<" and ">" as references,
// joined with ",<br>". HServerException 10102 for a guest.
HBasicString<> AddressListToHtml(const HBasicString<>& text);
// The same without the login check (white space is bytes 9-13 and 32).
HBasicString<> AddressListHtml(const HBasicString<>& text);

// out = the mail's raw message, base64 (no line breaks); false, out
// empty, when the mail has no message or it cannot be written out.
bool EncodeMailSourceBase64(HMail* mail, HBasicString<>& out);

// Mails forwarded as attachments: stored mails in the list "IncludedMails"
// of the user's draft area, their raw text under Personal/<user>/<id>.
// The new mail, with "Date", "TimeStamp", "To", "CC", "From", "Subject",
// "MessageId" and "CT" from its headers; null when the entity cannot be
// written out. HServerException 502 when the mail or its file cannot be
// made, 10102 for a guest.
HMail* AddIncludedMail(MimeEntity& entity);
// The "message/rfc822" part at partSpec of the user's received mail, as an
// included mail; null for any other part. HServerException 501 when the
// element is no received mail of the user's.
HMail* AddIncludedMailFromPart(uint32_t elementID, const char* partSpec);
// Queues the removal of every included mail's file and empties the list.
void ClearIncludedMails();

// A vCalendar text as the acting user's draft file "schedule.vcs"; its id,
// 0 for an empty text or a file that cannot be written. userID names the
// actor (0 too); anybody else: HServerException 10103.
uint32_t AddScheduleFile(const std::string& text, uint32_t userID);

// The calendar attachment at partSpec of the user's received mail read by
// reader into out; false when it does not parse. HServerException 10102 for
// a guest, 501 when the element is no stored mail of the user's or the part
// is no text/calendar.
bool OpenMailVCalendar(uint32_t elementID, const char* partSpec, MailVCalendar& reader, VCalendarEvent& out);
