// The events of a database that users are told of: each entry operation
// matches the event against the database's notification conditions, queues
// the notification-list entries of every matched condition, and for the
// conditions that send mail resolves the recipients and sends the mails.
// What a mail shows is decided per recipient (DBRecipientRights.h): a user
// who may not read the record gets no mail of a record event, and each mail
// lists only the fields its recipients may read; recipients never see each
// other's addresses (one address: To; several: Bcc). Sending never fails
// the event: a refused address is reported and the others still get the
// mail. Nothing of a mail's body or the SMTP credentials reaches a log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HDBNotificationCondition;
class HObject;
class HValue;

// Event numbers, as the conditions match them and the mails name them.
enum HDBNotifyEvent : int32_t {
    kNotifyAdded = 0,
    kNotifyEdited = 1,
    kNotifyDeleted = 2,
    kNotifyBulkDeleted = 3,
    kNotifyBulkEdited = 4,
    kNotifyReLookup = 5,
    kNotifyCSVImported = 6,
    kNotifyCopied = 7,
    kNotifyMailImported = 8,
    kNotifyCommented = 9,
    kNotifyWorkerAssigned = 10,
};

// Each commits and closes the database's store first; a record that is
// gone by then makes the event end quietly. HServerException 501 for an
// unknown database; a mail server on the deny list passes its exception.
void NotifyRecordAdded(uint32_t did, int32_t number, bool workerAssigned, uint32_t commentID);
void NotifyRecordEdited(uint32_t did, int32_t number, const std::vector<uint32_t>& changedFieldIDs,
                        bool workerAssigned, uint32_t commentID);
void NotifyRecordDeleted(uint32_t did, int32_t number, uint32_t creatorID, const std::string& creatorName,
                         const HValue& creationTime, const std::vector<uint32_t>& workerIDs);
// A comment added (commentID) or comments deleted (deleted: entries only,
// no mail); mentioned users not already told get a comment entry.
void NotifyCommentAdded(uint32_t did, int32_t number, uint32_t commentID, bool deleted,
                        const std::vector<uint32_t>& mentionedUserIDs);
void NotifyRecordsDeleted(uint32_t did);
// fid 0: every field; change: the field was set rather than text replaced.
void NotifyBulkEdited(uint32_t did, uint32_t fid, const std::string& replacedText,
                      const std::string& replacementText, uint32_t count, bool change);
// The re-lookup's own NotifyReLookup (HDBReLookupLogWriter.h) reaches this
// through its hook.
void NotifyReLookupEvent(uint32_t did, uint32_t relationID);
void NotifyCSVImported(uint32_t did, uint32_t count);
void NotifyRecordCopied(uint32_t did, uint32_t sourceDID, uint32_t count);
// Nothing for an empty list.
void NotifyMailImported(uint32_t did, const std::vector<int32_t>& recordNumbers);

// A failed mail (codes: 0 no network, 1 sending failed, 2 server settings,
// 4 sender, 5 a recipient, 6 subject, 7 body, 8 message too large, 9 server
// unreachable, 10 POP before SMTP) goes to the system log as one
// "MailNotifyError" line of "CustomApp"; a bound hook takes it instead.
struct HDBNotifyMailHooks {
    void (*logMailNotifyError)(uint32_t did, int32_t code, const std::string& detail) = nullptr;
};
HDBNotifyMailHooks& GetDBNotifyMailHooks();
// Writes that line (level notify, when the logger's settings want it):
// "(DID)<id>(CustomAppName)<name>(Detail)<message>", then "(<detail>)"
// when a detail is given; the labels and messages are the installation's
// resource texts, else ours.
void LogMailNotifyError(uint32_t did, int32_t code, const std::string& detail);

// The record editor's, the replacer's and the re-lookup's notification
// hooks, and the "Library" handlers of the notification queue.
void BindNotificationMailHooks();

// The unique id of a notification mail: the product id, then database,
// record (only when number is not 0), condition and event number.
std::string MakeNotifyUniqueID(uint32_t did, int32_t number, uint32_t conditionID, int32_t event);
// Seconds since 1970 of a time stamp or a valid date-time value; else 0.
int32_t NotifyTimeOf(const HValue& value);
// True without a "Query" on the condition, else when the record matches it.
bool RecordMatchesConditionQuery(uint32_t did, HDBNotificationCondition& condition, HObject* record);
// "Config"'s "ProductID"; all zeros before the installation has one.
std::string GetNotifyProductID();
