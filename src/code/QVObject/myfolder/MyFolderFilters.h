// The filters that route new message elements into personal folders (the
// first matching filter decides; without one the element goes to the Inbox)
// and the subscribe set that says which folders feed the what's-new lists:
// "inbox", "sent", "unsent" for those special folders, the id of a user
// folder; the Trash and Root never take part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HFolder;
class HObject;
class HTarget;

// The filter form: "Name", "OR", "ConditionCount" and the conditions. A
// refused form (name not UTF-8: HServerException 10204; more conditions than
// max(1000, stored count): HQVException 14608; target the Trash: HQVException
// 14606; unknown folder: 501) changes nothing. folderID 0 makes a new folder
// below Root named after the filter.
uint32_t AddMyFolderFilter(HObject* request, uint32_t folderID);
int ModifyMyFolderFilter(uint32_t filterID, HObject* request, uint32_t folderID);
int DeleteMyFolderFilter(uint32_t filterID);
uint32_t SetMyFolderFilterFields(HTarget* filter, HObject* request, uint32_t folderID);

HFolder* FindFilterFolder(HTarget* element);
void PlaceElementByFilters(HTarget* element);
bool MatchFilterConditions(const char* subject, const char* creator, uint32_t dbid, uint32_t eid, HObject* filter);
bool MatchLegacyFilter(const char* subject, const char* creator, uint32_t dbid, uint32_t eid, HObject* filter);

void SetMyFolderSubscribe(HFolder* folder, bool add, bool withSubFolders);
void SetMyFolderSubscribeSet(const std::vector<std::string>& keys, const std::vector<uint32_t>& folderIDs);
int IsMyFolderSubscribed(uint32_t folderID);
int IsMyFolderElementSubscribed(uint32_t elementID, bool strict);
// HQVException 14818 when the user has left the message.
void MarkMyFolderElementUnsubscribed(uint32_t elementID);
void UnsubscribeMyFolderElement(uint32_t elementID);
