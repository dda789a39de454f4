// ReportNotify: who follows a report and what each user has pending. The
// report keeps "Notify" (named by the writer) and "Subscribes" (who
// follows it); each user's report data keeps "Notified" (newest first),
// "NTS" (report id to the latest notification) and the "Received" list
// (most recently active first); the personal report object keeps "Read"
// (report id to the latest reading) and "Check" (readings since the last
// clean-up). A notification is pending until a clean-up finds it read.
#pragma once

#include <cstdint>

class HProperties;
class HReport;

// The report first in the user's "Notified" and "NTS" at the request time;
// nothing for the acting user, who never has his own report pending.
void MarkNotified(uint32_t userID, uint32_t reportID);
// The report out of the user's "Notified" and "NTS".
void ClearNotified(uint32_t userID, uint32_t reportID);
// The report out of the user's "Received" list, when he has one.
void RemoveReceived(uint32_t userID, uint32_t reportID);
// The report at the front of the user's "Received" list (made), taken
// from where it was.
void PutFirstInReceived(uint32_t userID, HReport* report);
// Every existing subscriber but the one left out (0: none) is told of the
// report, which goes first in his received list.
void NotifySubscribers(HReport* report, uint32_t leftOut);
// The user no longer follows the report: out of "Subscribes", his pending
// notification and his "Received" list.
void DropSubscriber(HReport* report, uint32_t userID);

// Adds the existing user to "Notify" and "Subscribes", notifies him and
// puts the report first in his "Received" list; false, doing nothing, for
// an unknown or an already notified user.
bool AddNotifyUser(HReport* report, uint32_t userID);
// Takes the user out of "Notify"; from a private report he can no longer
// read he is dropped as a subscriber too. An unknown user or one not
// notified changes nothing. 501 for a missing report.
void RemoveNotifyUser(uint32_t reportID, uint32_t userID);

// The notify list changes below need a report the acting user may read:
// 501 when missing, 16702 when not readable (10102 for a guest).
// Every argument "Notify" names a user to add.
void AddNotify(uint32_t reportID, const HProperties& arguments);
// Every argument "Notify" names a user to take out.
void RemoveNotify(uint32_t reportID, const HProperties& arguments);
// The notify list becomes the arguments "Notify" that name users; "Version"
// is the request time. True when the acting user may still read the report.
bool SetNotify(uint32_t reportID, const HProperties& arguments);
// The acting user follows the report or stops following it, then his read
// notifications are cleaned. A pending one stays until it is read.
void Subscribe(uint32_t reportID);
void Unsubscribe(uint32_t reportID);
// The user follows the report; false for a report the acting user may not
// read.
bool IsSubscriber(uint32_t reportID, uint32_t userID);

// Records the acting user's reading of a report he may read (16702
// otherwise); the first reading after more than 99 counted ones cleans his
// read notifications when this request has not opened the report store.
void MarkRead(uint32_t reportID);
// Drops from the acting user's "Notified" and "NTS" every report read at
// or after its notification; "Check" becomes 0.
void CleanNotifiedData();
// A notification came after the acting user's last reading while the report
// itself has no later activity by someone else.
bool IsNoUpdateNotify(uint32_t reportID);

// Sets the "Report" store to be opened for writing in this request; false
// when the store is open already or there is none. Bound at start-up;
// unbound, a reading never cleans.
using ReportStoreOpener = bool (*)();
void SetReportStoreOpener(ReportStoreOpener opener);
