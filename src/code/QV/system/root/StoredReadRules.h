// StoredReadRules: who may read a stored file (named by its path below the
// file folder) or a stored object named by its id. Each file area (the
// first folder of the path: "Personal", "Message", ...) and each store has
// the read rule of the application that keeps it, bound at program start;
// an area or a store without a rule is the administrator's only. Rules know
// the acting user from the session alone, never from request values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;
class HStringArray;

// The path's folders and file name below the file folder, first the area.
using StoredFileReadRule = bool (*)(const std::vector<std::string>& path);
// The object as loaded from the store; storeId names the store of a store
// kept once per user (its user's id), else 0.
using StoredObjectReadRule = bool (*)(HObject* object, uint32_t storeId);

// A null rule removes the area's or store's rule. Areas compare exactly
// (they are folder names), store names without regard to ASCII case.
void SetStoredFileReadRule(const char* area, StoredFileReadRule rule);
void SetStoredObjectReadRule(const char* store, StoredObjectReadRule rule);

// Whether the logged-in user may read the file of the parts: never for a
// guest, an empty path or one with a ".." component; by the area's rule, else for the administrator.
// The rule sees the parts as the file system reads them joined: split at
// every '/' (a backslash is part of a name), empty and "." components left
// out.
bool MayReadStoredFile(const HStringArray& parts);
// Whether the logged-in user may read the object of the store: never for a
// guest; by the store's rule, else for the administrator.
bool MayReadStoredObject(const char* store, HObject* object, uint32_t storeId);
// The entry id of a file path "<area>/<id>" when the id is written as the
// file folders write it ("%lu"), else 0.
uint32_t StoredFileEntryID(const std::vector<std::string>& path);
