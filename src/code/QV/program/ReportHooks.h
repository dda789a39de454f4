// The reports' late-bound parts, bound once at program start: who may
// read an object of the "Report" store, what the schedule tells them
// about events that go away, and how a reading opens their store to clean.
#pragma once

#include <cstdint>

class HObject;

// Binds the "Report" store's read rule, the schedule's report hook and
// the store opener of the read state; call after the schedule's own hooks.
void InstallReportHooks();

// A report by its "Readable"; the form, its items and its fixed items for
// every logged-in user; anything else for the administrator.
bool MayReadReportObject(HObject* object, uint32_t storeId);
// Sets the "Report" store to be opened for writing in this request; false
// when it is open already (its mode can no longer change) or the system has
// no such store.
bool OpenReportStoreForWriting();
