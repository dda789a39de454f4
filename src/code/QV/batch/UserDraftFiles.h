// Where the applications keep a user's draft files inside his personal
// store, for the jobs that clear them. The drafts of one browser window
// (reports, workflow requests) live in numbered slots below "Draft"; a
// saved mail draft may still list a file of "Draft"/"Files", which must then
// stay. Every draft file's bytes lie in <file folder>/Personal/<user>/<id>.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

class HObject;
class HRecord;

// The object at the end of the chain of child names; null when a link is
// missing. Nothing is made.
HObject* FindChildPath(HObject* root, std::initializer_list<const char*> names);
// The window draft objects of the personal root: every key object below a
// slot of "Draft" and every child of such a key (the drafts kept per record).
std::vector<HObject*> FindWindowDrafts(HObject* personal);
// The same for one slot object.
std::vector<HObject*> FindSlotDrafts(HObject* slot);
// Ids of the draft files that saved mail drafts still list.
std::unordered_set<uint32_t> FindListedDraftFileIds(HObject* personal);
// <file folder>/Personal/<user>/<file id>.
std::string MakeDraftFilePath(const char* fileFolder, int64_t userID, uint32_t fileID);
// For every item of the list whose "Type" is "File" (any ASCII case unless
// exactCase) and whose value in the record names one of the ids: the value
// is removed and the id taken out of ids. The removed ids are returned.
std::vector<uint32_t> ClearFileItemValues(HRecord* record, HObject* itemList, std::unordered_set<uint32_t>& ids,
                                          bool exactCase);
