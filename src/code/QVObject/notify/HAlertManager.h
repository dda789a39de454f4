// Notes on this folder (QVObject/notify):
//
// What this folder holds: notifications: the queue files
// (`HAlertLogic::QueueAlertEvent`, `HAlertManager`: one file per event and
// recipient under `tx5/data/notify/<user>/`, written under a temporary name
// and renamed at the flush after the commit; no text field keeps a line
// break) and their processing (`HAlertLogic::ProcessAlertQueue`: one listing
// a call, at most 100 files, each claimed by a rename so one request handles
// it, handed to its group's handler; damaged, unreadable and failing files
// moved to `tx5/data/notify/damaged/<user>/` and logged; claims of ended
// processes given back); the personal alert store (`AlertStore`: entries by
// application and unique key, deleted ones parked for reuse, the processing's
// default step), simple-reply notifications and the reaction list
// (`SimpleReplies`: a withdrawn or trimmed entry leaves with its key),
// external notifications with the system and personal switches and the
// allowed link prefixes (`ExternalNotify`, `HNotifyLogic`; prefixes changed
// by the administrator in a posted form only), the pages' lists of alerts and
// unread external notifications (`HPrivateAlerts`, `HPrivateExternalAlerts`:
// gathered again for another user); the notification list of mentions
// (`MentionStore`: entries by item and comment key, emptied entries pooled
// for reuse, per-application and per-database relations; `MentionEvents`:
// mention events and the input history; `MentionList`: the "Mention" handlers
// and the item lookups; `MentionCount`: the count that cleans the list
// against the user's rights and cuts it to 1000); the message read status
// (`HMessageStatusFileManager`: confirmations kept as status files below
// tx5/file/Message, merged into "ReadTimes" when the message is written, the
// pages' reader list loaded per message); notification mails from other
// products (`HNotifyMailPersonal`: read while receiving, trusted by a valid
// digest (key: qv.ini "NotifyMailDigestKey") or a web link under an allowed
// prefix on a host boundary, posted as external notifications); message
// events (`MessageEvents`: `HAlertLogic::QueueMessageEvent` for the
// receivers, leavers and sender, the "Message" handlers that keep each user's
// own received and sent elements); the update-notice history
// (`HNoticeHistoryList`, `HNoticeHistory`, `HHistoryLogic`: one entry per
// source, recycled at the limit after its save days, a strict sort order; the
// entries of each application built only from what the user may read
// (`NoticeHistoryBuilders`), and the mention history that every read
// notification adds to (`ReadHistoryBuilders`); custom-database records get
// none yet); the top page's what's-new lists (`WhatsNewMerge`: newest first,
// the earlier source on a tie, gathered again for each signed-in user) of
// mail (`HPersonalNotifiedMail`), messages (`HPersonalPrivateMessages`) and
// news (`HPersonalPublicNews`), and the schedule's follow notifications with
// their unread count (`HCalendarFollowNotifyList`); the bulletin board's
// what's-new list (`HPersonalPublicMessages`: threads at their latest post,
// follow-up or contents change, from the boxes the user may read and the
// bulletin notifications outside them; the user's own, read, muted, old and
// unpublished threads left out); the start page's notified projects and
// reports (`NotifiedItems`: the notification list merged by time with the
// user's own pending marks, only what he may read).
//
// HAlertManager: the process-wide collector of the notification queue's file
// operations. A request queues what it writes and removes; Flush carries it
// out once the stores are committed, so a request that fails earlier leaves
// every queue folder as it was. A file is written to a hidden temporary name
// and renamed into place, so a reader never meets half a queue file.
//
// Files that a reader takes for processing are claimed first: renamed to a
// hidden name that carries the reader's process id, so that of several
// readers only one handles a file, and a writer that replaces the file
// meanwhile makes a new one instead of losing its event. A claim leaves with
// the flush; one that never got there (a failed request, a killed process)
// is given back under its queue name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/notify/HUniversalFileItem.h"
#include "objects/model/HObject.h"

class HAlertManager : public HObject {
public:
    HAlertManager() = default;
    // Gives back the claims that no flush removed.
    ~HAlertManager() override;

    // Appends a copy and makes each recipient's folder at once; a folder
    // that cannot be made sets the request parameter "FailedToCreateName"
    // and throws HQVException 14004.
    void AddWriteFile(const HUniversalFileItem& item);
    void AddRemoveFile(const HUniversalFileItem& item);
    void AddRemoveFolder(const HUniversalFileItem& item);

    // Writes, then removes files, then folders, each in the order added;
    // with clear the lists are emptied afterwards. A file or folder that
    // cannot be written or removed is logged and the flush goes on.
    virtual void Flush(bool clear);

    // Renames the queue file name in folder (ending in "/") to its claim
    // name, which it answers; empty when another reader took it first or it
    // is gone. The pending write of that name for the user is dropped, so a
    // later flush of this process cannot bring back the event just taken.
    std::string Claim(const std::string& folder, uint32_t userId, const std::string& name);
    // The claim is no longer this process's to give back (it was moved aside).
    void ReleaseClaim(const std::string& claimedPath);
    // Gives the claimed file back under its queue name now (nobody took it).
    void ReturnClaim(const std::string& claimedPath);
    // Gives back the claims among names, a listing of folder in name order,
    // left by processes that no longer run; names then holds their queue
    // names instead, still in name order, so the caller needs no second
    // listing.
    void RecoverStaleClaims(const std::string& folder, std::vector<std::string>& names);
    // Gives back every claim of this process still pending.
    void RestoreClaims();

    static bool IsClaimName(const std::string& name);
    // The queue name inside a claim name (the name itself when it is none).
    static std::string QueueNameOf(const std::string& name);

    const std::vector<HUniversalFileItem>& GetWrites() const { return m_writes; }
    const std::vector<HUniversalFileItem>& GetRemovals() const { return m_removals; }
    const std::vector<HUniversalFileItem>& GetFolderRemovals() const { return m_folderRemovals; }

private:
    struct ClaimedFile {
        std::string claimedPath;
        std::string queuePath;
    };

    void ForgetWrite(uint32_t userId, const std::string& name);
    static void WriteQueueFile(const HUniversalFileItem& item, uint32_t recipient);
    static void GiveBack(const std::string& claimedPath, const std::string& queuePath);

    std::vector<HUniversalFileItem> m_writes;
    std::vector<HUniversalFileItem> m_removals;
    std::vector<HUniversalFileItem> m_folderRemovals;
    std::vector<ClaimedFile> m_claims;
};

// The process's manager, made on first use and kept until exit.
HAlertManager& GetAlertManager();
