// The reports' late-bound parts, bound once at program start: who may
// read an object or a file of the reports, what the schedule tells them
// about events that go away, and how a reading opens their store to clean.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

// Binds the "Report" store's and file area's read rules, the schedule's
// report hook and the store opener of the read state; call after the
// schedule's own hooks.
void InstallReportHooks();

// A report by its "Readable"; the form, its items and its fixed items for
// every logged-in user; anything else for the administrator.
bool MayReadReportObject(HObject* object, uint32_t storeId);
// A file of the "Report" area ("Report/<file entry id>") by the "Readable"
// of the report that holds the entry in its files or its comments' files;
// any other file for the administrator.
bool MayReadReportFile(const std::vector<std::string>& path);
// Sets the "Report" store to be opened for writing in this request; false
// when it is open already (its mode can no longer change) or the system has
// no such store.
bool OpenReportStoreForWriting();
