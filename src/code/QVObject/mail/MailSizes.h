// The running size counters of a user's mail (received mails, sent mails,
// drafts) on the personal mail object, so the total is known without walking
// the mails, and the limits they are tested against. Each counter is a 64-bit
// byte count stored as two unsigned 32-bit parts beside the older 32-bit
// value, which older readers still use. Also the folder index of mails by
// size, which exists only once it was built.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "QVObject/common/CsvRowImport.h"

class HFolder;
class HPersist;
class HTimeStampMap;
class HObject;
class HProperties;
class HTarget;
class HValue;

// A counter still in the older 32-bit form moves to the 64-bit form when
// read.
uint64_t GetReceptSize();
uint64_t GetSentSize();
uint64_t GetNoteSize();
// Both parts and the older value (0x7FFFFFFF once the count passes it).
void SetReceptSize(uint64_t value);
void SetSentSize(uint64_t value);
void SetNoteSize(uint64_t value);
// The sum of the three; 0xFFFFFFFFFFFFFFFF when it does not fit.
uint64_t GetTotalMailSize();
// Adds size to, or subtracts it from, the first counter whose flag is set; a
// subtraction below 0 gives 0. Every change of a counter goes through here.
void AdjustMailSize(bool isReceived, bool isSent, bool isNote, bool subtract, uint64_t size);
// Recounts the counters from the login user's stored mails and marks the
// recount done; each element loaded only for the walk is unloaded again.
// false (nothing done) when the element map is missing or of another class.
bool NormalizeMailSizes();
// A counter looks like an older form that overflowed, and no recount was
// made yet.
bool NeedsMailSizeNormalize();
// "1023byte", "2KB", "1MB" (rounded up below 1 GiB), "1.00GB".
std::string FormatTotalMailSize(uint64_t bytes);

// The server's cap in KB (qv.ini "MailSendAndReceiveMaxSize" when it lies in
// 1 to 2097150 MB), else 0.
int64_t GetServerMailSizeLimit();
// The effective limits in KB (0: none); either output may be null.
void GetMailSizeLimits(int64_t* sendLimit, int64_t* receiveLimit);
// "SendLimit" and "ReceiveLimit" of params become the limits' display texts.
void SetMailLimitTexts(HProperties& params);
// Administrator with a form post. kind "recv", "send" or "all" (ASCII case
// ignored; other kinds store nothing); a negative value is 0. A send or
// receive limit above the server's cap is HQVException 14711.
void SetMailLimit(const char* kind, int32_t value);
// The user's "MailLimit" in MB when set, else the system's "UserLimit" (0:
// none). The user's own or the administrator.
int32_t GetUserMailLimit(uint32_t userID);
// Administrator with a form post. A negative limit removes the user's own;
// an unknown user is ignored.
void SetUserMailLimit(uint32_t userID, int32_t limitMB);
// The quota test on these counters: limit 0 is none; otherwise false when a
// counter alone, or the total with addingBytes, passes limitMB MiB.
bool IsWithinMailLimit(uint32_t limitMB, uint64_t received, uint64_t sent, uint64_t note, uint64_t addingBytes);
// The same on the login user's counters, with the bytes about to be added,
// so that the mail that would pass the limit is refused before it is stored.
bool IsUserWithinMailLimit(uint32_t limitMB, uint64_t addingBytes);
// A row of the CSV import of per-user limits: user id, (skipped), limit in
// MB; a missing or unreadable limit leaves the user as he is. Administrator
// with a form post (the row fails with the refusal's code otherwise).
int ImportMailLimitRow(const HCsvRow& row);

// Every entry of an element map or folder relation, oldest first, its
// object null for a lost one. With letGo, an object the walk loaded from
// the store is unloaded after the visit, so a walk over a large mailbox
// holds few objects.
void WalkMailsAscending(HTimeStampMap* map, bool letGo, const std::function<void(HPersist*)>& visit);

// The folder's "SizeIndex" relation exists.
bool HasMailSizeIndex(HObject* folder);
// Builds the size index of the folder the value names (strictly resolved)
// from its elements; an index already built is kept, as the mail operations
// keep it current. HServerException 101 when the element list is of another
// class or an element is lost or refused.
HObject* BuildMailSizeIndex(const HValue& folderValue);
HObject* GetMailSizeIndex(HFolder* folder);
// Each does nothing for a folder without a size index; HServerException 101
// when the index refuses the change.
void AddToMailSizeIndex(HObject* folder, HTarget* element, uint32_t size);
void RemoveFromMailSizeIndex(HObject* folder, HTarget* element);
void RekeyMailSizeIndex(HObject* folder, HTarget* element, uint32_t oldSize, uint32_t newSize);
