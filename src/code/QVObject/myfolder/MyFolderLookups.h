// The lookups every personal-folder operation starts from. Everything lives
// below the login user's personal object P: P/"Cabinet" is the folder root R
// with the folder list, the element map (keyed by creation time), the filter
// list, the subscribe set and the special folders as named links. Objects come
// into being on first use; a missing folder or element id is
// HServerException 501, and without a login user every lookup refuses with
// HServerException 10102 before anything is made.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"

class HContainerList;
class HFolder;
class HMap;
class HObject;
class HTarget;
class HTimeStampMap;
class HValues;


HTarget* GetMyFolderObject();
HContainerList* GetMyFolderList();
HTimeStampMap* GetMyFolderElementMap();
HContainerList* GetMyFolderFilterList();

HFolder* GetMyFolder(uint32_t id);
HFolder* FindMyFolder(uint32_t id);
HTarget* GetMyFolderElement(uint32_t id);
HTarget* FindMyFolderElement(uint32_t id);
// The same in the store of the given object.
HTarget* GetMyFolderElementFrom(HObject* object, uint32_t id);
HTarget* LoadMyFolderElement(HObject* object, uint32_t id);

// R's link of that name ("Inbox", "Sent", "Unsent", "Trash", "Root"); a new
// nameless folder without parent is made, listed and linked when missing.
HFolder* GetSpecialMyFolder(const char* name);
HFolder* GetMyFolderInbox();
HFolder* GetMyFolderSent();
HFolder* GetMyFolderUnsent();
HFolder* GetMyFolderTrash();
HFolder* GetMyFolderRoot();
// The special folder of that link when it exists; null otherwise, without
// making it.
HFolder* FindSpecialMyFolder(const char* name);

HFolder* GetElementFolder(HObject* element);
bool IsMyFolderElementInTrash(HObject* element);
// The id 0 also counts as Root.
bool IsMyFolderTrash(uint32_t id);
bool IsRootMyFolder(HObject* folder);
bool IsRootMyFolderID(uint32_t id);
// A folder without "Name"; the id form is also true for 0.
bool IsSpecialMyFolder(HObject* folder);
bool IsSpecialMyFolderID(uint32_t id);

bool IsMessageElement(HObject* element);
bool IsMemoElement(HObject* element);
// 0 for the ordinary message store, 1 for the distributed one; 0 for memos.
int GetElementStoreKind(HObject* element);
int GetElementDatabaseType(uint32_t id);

// A non-zero integer is an id; empty or 0 the Inbox; the special names (ASCII
// case ignored) those folders; any other text 501 when strict, else 0.
uint32_t ResolveMyFolder(const HValue& value, bool strict);

HTimeStampMap* GetFolderElementRelation(HObject* folder);
HTimeStampMap* GetFolderWhatsNewRelation(HObject* folder);
HTimeStampMap* GetTrashDeletesRelation();
HContainerList* GetMemoRelation();
HTimeStampMap* GetUnconfirmedRelation();

HObject* GetSenderMap();
// HServerException 101 when the object cannot be made.
HTarget* GetSenderObject(uint32_t userID);
// Made holding "inbox" and "sent" when missing.
HValues* GetSubscribeSet();
// The system's "Config"/"MyFolder", made when missing.
HTarget* GetMyFolderConfig();

// A new element of the class (default "MyFolderElement") in the map's store
// with "ElementType", "CTime" and "MTime", entered under CTime.
HTarget* CreateMyFolderElement(HTimeStampMap* map, const char* elementType, int32_t ctime, int32_t mtime,
                               const char* className = nullptr);

// The element's creation and change time; an empty "MTime" counts as CTime.
int32_t GetElementCTime(HObject* element);
int32_t GetElementMTime(HObject* element);
// The request time of the system object, which every stamp written here takes.
int32_t GetMyFolderNow();
// A time-stamp value.
HValue MyFolderStamp(int32_t seconds);
// "Version" of a folder (when there is one) becomes the request time.
void StampMyFolderVersion(HObject* folder);
