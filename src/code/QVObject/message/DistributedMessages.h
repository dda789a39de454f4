// The distributed message store: private messages kept in numbered store
// files 1 to DatabaseMax of the system's message store manager, each with a
// root object "Message" holding the set "PrivateMessages". A message carries
// its file number as "DBID". Here: the lookups by number, the number of
// files, the open modes and the end-of-request commit and close, the choice
// of file for a new message, the cap on the number of messages, creation
// with receivers, and who the first receiver is. Without a manager the
// lookups answer null (GetMessageDatabaseRoot throws 501) and the mode,
// commit and close calls do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/message/DistributedFollows.h"
#include "TXTools/strings/HBasicString.h"

class HDistDatabaseManager;
class HObject;
class HValue;

HDistDatabaseManager* GetMessageStoreManager();

// The file's root "Message", opening the file when needed;
// HServerException 501 without a manager, 401 for an unknown number or a
// root that is not an object with properties.
HObject* GetMessageDatabaseRoot(int32_t dbid);
HObject* FindMessageDatabase(int32_t dbid);
// The root's "PrivateMessages", made when missing.
HObject* GetDistributedPrivateMessages(int32_t dbid);
HObject* FindDistributedMessage(int32_t dbid, uint32_t id);
// HServerException 501 when absent.
HObject* GetDistributedMessage(int32_t dbid, uint32_t id);

int GetMessageDatabaseMax();
// DatabaseMax only grows: HServerException 101 for a smaller or negative
// number; the same number changes nothing. A setting of the whole system:
// HServerException 10102 for a guest, 10104 for anybody but the
// administrator; only from a posted form (RequireFormPost).
int SetMessageDatabaseMax(int n);
// The open mode (1 read, 2 write) of the file of that number, or of every
// file for an empty key.
void SetMessageDatabaseOpenMode(const HValue& key, int mode);
// Commits every file open for writing, then the catalogue; a failure is
// logged and throws HServerException 403.
void CommitOpenMessageDatabases();
// Closes the file of that number, or with 0 every file and the catalogue.
void CommitMessageDatabases(int32_t dbid);

// The user's element of a message filed under its creation time: for DBID
// 0 the ordinary lookup, else the distributed element of that file.
HObject* FindMessageElementInFolder(HObject* elementMap, int32_t dbid, uint32_t messageID, const HValue& created,
                                    bool sent);

// 1 when the login user's received element of the message was found and
// marked read, else 0.
int ReadDistributedMessageElement(int32_t dbid, uint32_t messageID, const HValue& created);

// The root of a file that no other process holds, opened for writing, and
// its number. HServerException 102 when every file stayed busy, 401 when
// none could be opened.
HObject* SelectNewMessageDatabase(int32_t& dbid);
HObject* GetNewMessageTree(int32_t& dbid);
// The messages in the manager's files 1 to databaseMax, each file opened
// for reading by its name as a store of its own (not through the manager,
// whose files stay as they are) and closed again.
int32_t CountDistributedMessages(HDistDatabaseManager& manager, int32_t databaseMax);
// HQVException 14834 when the files hold "MessageCount" messages or more.
// The files are counted on the first check of the process (of its
// manager).
void CheckDistributedMessageLimit();

struct NewMessageText {
    const char* subject = "";
    const char* data = "";
    const char* htmlData = "";
    const char* group = "";
    // Empty: no "URL".
    const char* url = "";
    bool useConfirm = false;
    bool editableByReceivers = false;
    // Its attachments: the uploads, or without uploads the login user's
    // draft files of these ids.
    std::vector<uint32_t> draftFileIDs;
    std::vector<FollowUpload> uploads;
};

// A new message from the login user (HServerException 10102 for a guest) to
// the users of ids; its id, with its file number in dbid. HQVException 14801
// when no receiver is an existing user, 14834 at the cap; the draft lookup's
// 501 and HQVException 14906 for the draft files, checked before anything
// is made.
uint32_t CreateMessage(const NewMessageText& text, int32_t time, const uint32_t* ids, int32_t count, int32_t& dbid);
// Takes existing users in as receivers ("UIDs" in the given order, their
// "Name" in "Names"); ids of users that no longer exist stay only when they
// were receivers already. The number of users taken in; HQVException 14801
// when the list would be empty.
int32_t SetDistributedMessageReceivers(HObject* message, const uint32_t* ids, int32_t count, bool add);
struct ReceiverIntake {
    // Taken back in after leaving or deleting, and taken in anew.
    std::vector<uint32_t> revived;
    std::vector<uint32_t> added;
    // Those taken in other than the login user, who now read its files.
    std::vector<uint32_t> fileReaders;
};
// SetDistributedMessageReceivers without the notices: who was taken in goes
// to intake. Shared with the receivers of the ordinary store.
int32_t TakeInReceivers(HObject* message, const uint32_t* ids, int32_t count, bool add, ReceiverIntake& intake);
// The folder of the login user's element (elementID) of the message (dbid 0:
// the "Message" store): HQVException 14806 when the element is none of the
// user's copies of the message or lies in no folder, trashCode when it lies
// in the Trash.
HObject* GetReceiverElementFolder(uint32_t elementID, int32_t dbid, uint32_t messageID, int trashCode);
// Adds receivers to a message that the login user takes part in (its
// creator or a receiver), working from the user's element of that message:
// 1 when receivers were taken in, else 0. HServerException 501 for an
// unknown message; HQVException 14806 when the element is none of the user's
// copies of the message or lies in no folder, 14816 when it lies in the
// Trash; HServerException 10102 for a guest, 10103 for a user who takes no
// part in it.
int AddDistributedMessageReceivers(uint32_t elementID, int32_t dbid, uint32_t messageID, const uint32_t* ids,
                                   int32_t count);
// "Receivers": the name of the first receiver other than the creator, or of
// the creator when it is the only one left. HServerException 101 without
// "UIDs" and "Names".
void SetReceiversText(HObject* message);

// The first receiver other than the login user that still exists: its name
// or id. Only the message's creator, its receivers and the administrator are
// answered; for anybody else, a guest or an unknown message: false.
bool GetDistributedFirstReceiver(int32_t dbid, uint32_t id, HBasicString<>& name);
bool GetDistributedFirstReceiverID(int32_t dbid, uint32_t id, uint32_t& userID);
// The same for a message object (null: false).
bool GetMessageFirstReceiver(HObject* message, HBasicString<>& name);
bool GetMessageFirstReceiverID(HObject* message, uint32_t& userID);
