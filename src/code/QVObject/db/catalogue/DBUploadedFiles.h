// Database files uploaded for import: a packed database (".dbmz", a ZIP
// archive holding the store "data.dbmx" and its record files), a store
// file of this format (".dbmx") or of the older block format (".dbm"). An
// upload is first prepared in its draft (unpacked, checked, converted to a
// store of this program's format) and imported as a new database by a
// later request.
#pragma once

#include <cstdint>
#include <string>

enum class HDBUploadKind { kArchive, kStore, kBlockStore };

// The store of an unpacked archive, inside the draft's folder.
inline constexpr const char* kUnpackedStoreName = "data.dbmx";
// The archive as saved inside the draft's folder.
inline constexpr const char* kSavedArchiveName = "data.dbmz";

// By the extension of the file name (ASCII case ignored): "dbmz", "dbmx",
// "dbm"; HQVException 13760 for none or another.
HDBUploadKind UploadKindOf(const char* fileName);
// The archive saved in the folder passes the header check (HQVException
// 13980) and is unpacked there (13981); answers the path of its store.
std::string UnpackUploadedArchive(const std::string& folder);
// The store is checked (HQVException 13987 unless it opens as a store and
// holds only classes of a database's store, DBStoreClasses.h),
// converted in place to a new store of this format (HServerException 101
// when it cannot be moved aside, 401 when the conversion fails) and opened
// read-only (401; 501 without a root "Database"). Answers whether it came
// from an archive and carries this installation's "SystemID".
bool PrepareUploadedStore(const std::string& storePath, HDBUploadKind kind);
// The prepared upload of the draft path (a folder: an unpacked archive) as
// a new database in the folder of that id: checked again (13987, the
// classes too), then
// DBLifecycle.h's ImportDatabaseFile, which keeps this installation's
// settings only for the administrator. Answers the new database's id.
uint32_t ImportPreparedDatabase(const std::string& draftPath, uint32_t folderID);
// Removes what an upload left under the draft path (the unpacked folder or
// the saved store and the file set aside), for a refused upload.
void DiscardUploadedDraft(const std::string& draftPath);
