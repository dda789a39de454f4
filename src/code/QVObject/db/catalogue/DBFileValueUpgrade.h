// DBFileValueUpgrade: stores written before release 10.8 kept the one file
// of a File field as the record's value (its file name) and the file at
// "DB/<database id>/<field id>/<record number>" below the file folder.
// The upgrade gives each such record a file list of one item and moves the
// file to the item's path (DBRecordFiles.h); what it finds converted
// already (a record whose list is not empty) it leaves alone.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class HObject;

// The records of the map, walked from its start, for each of the File
// fields: an old file name becomes the one item "FileName" of the field's
// file list; when the old file is there, the item gets its "Size" (-1 for
// one that cannot be examined or is a folder) and the file's move is queued.
void UpgradeRecordFiles(uint32_t did, const std::vector<uint32_t>& fieldIDs, HObject* records);
// The same for every File field of one database's inner object; nothing
// when the database has no records.
void UpgradeDatabaseFileValues(uint32_t did, HObject* inner);
// Every database of the catalogue whose store file exists: its file values
// upgraded, its store committed and closed, and then runFileActions runs
// the queued moves at once, so that each database's files are in place
// before the next one is opened.
void UpgradeDatabaseFiles(const std::function<void()>& runFileActions);
