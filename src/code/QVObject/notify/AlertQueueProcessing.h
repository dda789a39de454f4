// The reading side of the notification queue: a request of a user drains
// that user's queue folder group by group. Each file is claimed, loaded and
// handed to the handler its application group registered for the kind (see
// AlertQueue.h), or to the default step that files it in the user's alert
// list; its removal is queued for the flush after the commit. At most 100
// files are handled per call. A file that cannot be read, is damaged, or
// whose handler throws is moved to the user's damaged folder and logged, so
// one bad file never stops the user's later reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HInternalAlertData;

constexpr int kMaxAlertFilesPerCall = 100;

// What the queue's draining needs from the applications around it. Where
// an operation is not bound, the draining leaves what it would have done:
// an event that no handler took stays queued without the default step.
struct HAlertProcessingHooks {
    // The default step: files the event in the user's alert list, or takes
    // the matching entry out of it (deletions); 1 when done.
    int (*storeAlert)(const HInternalAlertData& alert) = nullptr;
    int (*removeAlertForEvent)(const HInternalAlertData& alert) = nullptr;
    // With the close flag, after the "Calendar" group and after each custom
    // database of the "Library" group.
    void (*closeScheduleStore)() = nullptr;
    void (*closeDatabaseStore)(uint32_t databaseKey) = nullptr;
};

HAlertProcessingHooks& GetAlertProcessingHooks();

namespace HAlertLogic {

// Processes the logged-in user's queue for one group (ASCII case ignored)
// or, for null, every group; the key narrows a named "Library" group to one
// custom database. HServerException 10102 for a guest.
void ProcessAlertQueue(const char* group, bool close, uint32_t databaseKey);
// The names of the folder's files of the kind, in name order; false when
// the folder cannot be listed or the kind is unknown.
bool ScanQueueFiles(const std::string& folder, int kind, std::vector<std::string>& names);

} // namespace HAlertLogic

// ProcessAlertQueue for a given user, the logged-in one or a batch job's.
void ProcessUserAlertQueue(uint32_t userId, const char* group, bool close, uint32_t databaseKey);
// The database key of a queue file name: its third "-" part as a number.
uint32_t GetQueueFileDatabaseKey(const std::string& name);
