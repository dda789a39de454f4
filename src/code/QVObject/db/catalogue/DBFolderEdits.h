// Folders of the database catalogue: adding, renaming, moving and deleting
// them, the open-folder lists of the folder tree, and their access settings,
// which a folder hands down to every folder below it. A change needs full
// rights on the folder (HQVException 13790) and the right to create
// folders (13793); access changes also a posted form.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"

class HDBBaseAccess;
class HDBFolder;
class HObject;
class HProperties;
class HVector;

// The new folder under the parent (0: the root). HServerException 10204
// for a name that is not UTF-8, the code 13701 when a folder or database
// under the parent has it.
HDBFolder* AddDBFolder(uint32_t parentID, const char* name, const char* memo, const char* memoHtml);
// Name and place of a folder other than the root, then the memo of the
// folder (no id or the root's: the root's).
void ModifyDBFolder(uint32_t folderID, uint32_t newParentID, const char* name, const char* memo,
                  const char* memoHtml);
// Whether it moved: not for the root, the same parent, or a parent that
// is the folder or lies below it. HQVException 13791 when the new parent's
// access does not grant the user everything.
bool MoveDBFolder(HDBFolder* folder, uint32_t newParentID);
// HServerException 10103 while it holds a folder or a database that is not
// deleted.
void DeleteDBFolder(uint32_t folderID);
bool IsInFolderTree(uint32_t id, HDBFolder* folder);
// The folder's access setting exists and leaves the acting user out of any
// right (an invalid setting leaves out everybody).
bool FolderRefusesActingUser(HDBFolder* folder);

// The logged-in user's "OpenFolders", made when missing; null for a guest,
// whose list is his cookie's.
HVector* GetOpenFolderList();
void AddOpenFolder(HVector* list, uint32_t folderID);
// The folder's parent and every folder above it.
void OpenAncestors(HVector* list, HDBFolder* folder);
// A null list stands for the guest's list of his cookie in these.
void ClearOpenFolders(HVector* list);
// Every folder above it but the root is open; false for an object that is
// no stored folder.
bool IsFolderVisible(HVector* list, HObject* folder);
// Closes the folder; the answer is the folder the page shows next: next
// when it is the text "t" or names a visible folder, else the closed one.
HValue CloseFolder(HVector* list, uint32_t folderID, const HValue& next);
// Opens every folder the user may fully use and that holds folders, the
// list emptied first; each such folder counts as open for the request.
void OpenAllFolders(HVector* list);

void SetDBFolderAccess(HDBFolder* folder, const HProperties& parameters);
// The folder and every folder below it: their "Access" becomes the
// source's grants but "Creator", and its entries while it is current.
void CopyAccessTree(HDBFolder* folder, HDBBaseAccess* source);
void RemoveAccessTree(HDBFolder* folder);

// Three or six hexadecimal digits.
bool IsValidColor(const char* text);
