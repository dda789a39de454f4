// Edits of the database application's access settings: a whole setting
// replaced from an edit page, single grants set on the record access, the
// advanced operations, the creation right and the settings of fields,
// settings copied with the objects they guard, and every setting of a
// database reset. A grant target is "All", "User", "Guest" (and "Creator"
// on the record access), naming the setting's property, or the decimal id
// of a user or group, naming an entry; a grant of 0 removes it.
//
// Each edit checks first: the database's design right (DBDesignRight.h) for
// a database's settings, the administrator for the catalogue's, and a
// posted form with the session's key (FormPost.h), so that a refusal writes
// nothing.
#pragma once

#include <cstdint>

class HDBBaseAccess;
class HObject;
class HProperties;

// Nothing when the source has no "Access"; else the target's becomes a copy
// of it: the four grants, every stored entry (also of a stale source) and
// its "MTime".
void CopyAccess(HObject* target, HObject* source);
// Entries removed; "All", "User" and "Guest" from the parameters of those
// names; each parameter named by digits only above 0 with a value sets that
// entry. "Creator" stays. The setting is touched.
void SetAccessFromParameters(HDBBaseAccess* setting, const HProperties& parameters);
// The same for a caller that made the check its object asks for itself (a
// folder's rights are its own, not a database's).
void ReplaceCheckedAccess(HDBBaseAccess* setting, const HProperties& parameters);
// The record access "Access" of the database (made granting everybody 15).
// A stale setting first loses its entries, "Creator" and the creator index;
// a "Creator" grant builds the creator index when there is none, a 0 one
// removes it.
void SetRecordAccessEntry(uint32_t did, const char* target, bool read, bool write, bool create, bool remove);
// The advanced operations (the setting made or converted first, then open
// to everybody for all seven).
void SetAdvancedAccessEntry(uint32_t did, const char* target, bool csvExport, bool replace, bool deleteAll,
                            bool reLookup, bool xmlExport, bool recordCopy, bool downloadAttachments);
// The catalogue's creation right (1 folder, 2 database): the system
// administrator only. A first edit starts from the older "CreateAccess".
void SetCreateAccessEntry(const char* target, bool folder, bool database);
// The field's "Access", made when missing; HServerException 501 for no
// such field.
HDBBaseAccess* GetFieldAccessSetting(HObject* inner, uint32_t fid);
// Grant 3 with write, 1 with read, else 0, on the setting of the owner;
// both are touched.
// "All", "User", "Guest" (any case) or the decimal id of a user or group
// above 0: the targets an entry edit acts on; any other changes nothing.
bool IsAccessTarget(const char* target);
void SetObjectAccessEntry(HObject* owner, HDBBaseAccess* setting, const char* target, bool read, bool write);
// When the object's child of that name is a "DBAccess" setting, everybody
// gets the mask and it is touched.
void ResetAccessChild(HObject* object, const char* name, uint32_t mask);
// Every setting of the database back to its open form: records 15 (and no
// creator index), the advanced operations to their defaults, fields 3,
// queries, views, form views, feeds and record comments 15.
void ResetDatabaseAccess(HObject* inner);
