// The lookups every message operation starts with: the ordinary stores
// ("Message" for private messages, "Forum" for bulletin threads) and their
// trees, a message by id, the per-user objects and id lists of a store, and
// a user's personal-folder element of a message. A message is named by a
// database number (0: the ordinary stores, else a numbered file of the
// distributed store, see DistributedMessages.h), its object id and a private
// flag. Find* answer null when something is missing, Get* throw.
#pragma once

#include <cstdint>
#include <functional>

#include "TXTools/strings/HBasicString.h"

class HObject;
class HValue;

// The system object's child "Message" (private) or "Forum"; null when the
// store has no file.
HObject* GetMessageStore(bool isPrivate);
// The store's "PrivateMessages" or "PublicMessages" set, made when missing.
HObject* GetMessageTreeOf(HObject* store, bool isPrivate);
HObject* GetMessageTree(bool isPrivate);
// The distributed file's root or its set for a given DBID of a private
// message, else the ordinary store or tree.
HObject* GetMessageStoreByDB(int32_t dbid, bool isPrivate);
HObject* GetMessageTreeByDB(int32_t dbid, bool isPrivate);

HObject* FindStoreMessage(uint32_t id, bool isPrivate);
// Whether the message lives in one of the numbered message files.
bool IsDistributedMessage(HObject* message);
HObject* FindMessage(int32_t dbid, uint32_t id, bool isPrivate);
// HServerException 501 for an unknown id.
HObject* GetStoreMessage(uint32_t id, bool isPrivate);
HObject* GetMessageByDB(int32_t dbid, uint32_t id, bool isPrivate);

// The store's "Users" map (user id -> the user's object in that store).
HObject* GetStoreUsers(bool isPrivate);
// The user's object of "Users", made when missing; HServerException 101
// when it cannot be found even then.
HObject* GetStoreUserObject(uint32_t userID, bool isPrivate);
// The object's named id list (class "Items"), made when missing.
HObject* GetIdList(HObject* object, const char* name);
// GetIdList on the user's object of the private store.
HObject* GetUserIdList(uint32_t userID, const char* name);
// The user's object of the store's "Users" map (storeUsers) while the user
// still exists in the system's "Users" (systemUsers; without that list every
// user counts as existing), made when missing; for
// a user who no longer exists, the entry that is left is dropped and null is
// answered, so that lists of vanished users do not pile up.
HObject* GetLiveStoreUserObject(HObject* systemUsers, HObject* storeUsers, uint32_t userID);
// Moves the message id to the front of the user's named id list (adding it
// when missing), as GetLiveStoreUserObject finds the user's object; that
// object, or null for a vanished user.
HObject* PushIdToUserList(HObject* systemUsers, HObject* storeUsers, uint32_t userID, uint32_t messageID,
                          const char* listName);
// PushIdToUserList on the users of the system and the private store.
HObject* PushIdToUserList(uint32_t userID, uint32_t messageID, const char* listName);
// The store object's record "DIDs" of deleted messages.
HObject* GetDeletedIdRecord(HObject* storeObject);

// A personal-folder element of type "Message" for that message id, the
// sender's copy when sent is set, else the received one.
bool IsMessageElementFor(HObject* element, uint32_t messageID, bool sent);
// The first element filed under the time that accept takes;
// HServerException 101 when the entries under the time are not a collection.
HObject* FindElementByTime(HObject* elementMap, const HValue& created, const std::function<bool(HObject*)>& accept);
// The element of a message of the ordinary store filed under its creation
// time (elements of distributed messages, whose ids may repeat across the
// files, are passed over). HServerException 101 when the entries under the
// time are not a collection.
HObject* FindMessageElementByTime(HObject* elementMap, uint32_t messageID, const HValue& created, bool sent);
HObject* FindMessageElement(HObject* elementMap, HObject* message, bool sent);

// The login user's element of the message to show for a notice: the given
// element when it is the user's received or sent copy of the message, else
// the received copy, unless only the sent copy lies outside the Trash; 0
// when the message or both copies are missing.
uint32_t GetElementID(uint32_t elementID, int32_t dbid, uint32_t messageID);

struct MessageElements {
    int32_t dbid = 0;
    uint32_t messageID = 0;
    HObject* message = nullptr;
    int32_t created = 0;
    uint32_t receivedID = 0;
    uint32_t sentID = 0;
};
// The login user's received and (unless firstOnly and a received one was
// found) sent element of a private message; false, with result left empty,
// when the user has neither. HServerException 501 for an unknown message.
bool CollectMessageElements(int32_t dbid, uint32_t messageID, bool firstOnly, MessageElements& result);
// Marks the login user's received element of a message of the "Message"
// store read; false when message or element is missing.
bool ReadMessageElement(uint32_t messageID);

// How many messages one deletion pass handles: 100 private, 10000 bulletin.
int32_t GetDeleteMax(bool bulletin);
// The part of a notice URL after "?page=MyFolderMessageView"; the text
// itself when the marker is absent.
HBasicString<> GetAlertURL(const char* text);
