// Tree steps shared by the personal folders and the mail folders: both keep
// the same folder class, linked by "Parent" and "Folders", in their own list
// and with their own subscribe set.
#pragma once

#include <cstdint>
#include <vector>

class HContainerList;
class HFolder;
class HObject;
class HValues;

HFolder* ParentFolder(HFolder* folder);
std::vector<uint32_t> ChildFolderIDs(HObject* folder);
// HServerException 101 when the link cannot be made.
void LinkToParent(HFolder* folder, HFolder* parent);
// Whether id is the folder itself or lies below it; a cycle in damaged data
// ends the walk.
bool IsFolderInSubtree(HFolder* folder, uint32_t id);
// A new folder of the personal folder class at the end of folders, linked
// under parent (HServerException 101 when it cannot be made).
HFolder* CreateChildFolder(HContainerList* folders, HFolder* parent);
// The owner's "Subscribe" set, made with "inbox" and "sent" on first use
// (HServerException 501 when it cannot be made).
HValues* GetSubscribeSetOf(HObject* owner);
