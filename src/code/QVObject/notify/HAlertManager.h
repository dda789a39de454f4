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
#include "objects/HObject.h"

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
