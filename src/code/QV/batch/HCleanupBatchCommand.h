// HCleanupBatchCommand: the job "cleanup". It looks for data nothing refers
// to any more: expired draft files of every user, what deleted users left on
// disk, confirmation folders of messages that are gone, day-old session and
// temporary files, index entries of the shared schedule whose events are
// gone. Without "-exec" it removes nothing and commits nothing,
// but walks and counts the same, so the log of a dry run tells what a real
// run would remove. A draft file goes only after the commit of the personal
// store that stops referring to it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_set>

#include "QV/batch/HBatchCommandBase.h"

class HCollection;
class HSystem;

class HCleanupBatchCommand : public HBatchCommandBase {
public:
    HCleanupBatchCommand(const char* name, int openWaitSeconds);

    int ParseOptions(HCGIArgs& args) override;
    // False at once when the process already acts as a user.
    bool Execute(HServer& server, HCGIArgs& args) override;
    // The working directory: the log is <working directory>/cleanup.log.
    void GetLogFolder(HBasicString<>& out) override;

    // "%6.2f GB (%12lld)" above 1 GiB, MB above 1 MiB, the plain count up
    // to 1024, KB between.
    static std::string FormatSize(uint64_t bytes);

private:
    struct Totals {
        uint64_t bytes = 0, files = 0, directories = 0;
    };

    const char* GetRemovalLabel() const { return m_dryRun ? "Removal" : "Removed"; }
    void BeginStep(const char* title, Totals& start);
    void EndStep(const Totals& start);
    void LogTotals(uint64_t bytes, uint64_t files, uint64_t directories);
    // The path as the log shows it: without the leading installation folder.
    const char* Shorten(const std::string& path) const;

    void CleanupDrafts(HSystem& system);
    bool CleanupUserDrafts(HSystem& system, uint32_t uid);
    bool TestDraftFile(const char* kind, uint32_t uid, uint32_t fileID);
    void CleanupDeletedUserFolders(HSystem& system, const char* title, const std::string& folder);
    void CleanupDeletedUserConfirmed(HSystem& system);
    void CleanupConfirmed(HSystem& system);
    void CleanupOldFiles(const char* title, const std::string& folder);
    void RemoveDeletedUserData(HSystem& system, int64_t id);
    // The user's hidden cabinet folder and private address cards.
    void RemoveDeletedUserShared(int64_t id);
    // Deleted users that still own a hidden cabinet folder.
    void CleanupCabinet(HSystem& system);
    // Entries of the shared schedule's indexes whose events are gone.
    void CleanupScheduleKeys();
    bool IsDeletedUser(HSystem& system, int64_t id);
    // With afterCommit the file or folder is counted now and removed once
    // the stores have committed (RunRemovalsAfterCommit).
    bool CountAndRemoveFile(const std::string& path, bool keep, bool afterCommit = false);
    bool CountAndRemoveDirectory(const std::string& path, bool withFiles, bool afterCommit = false);
    bool IsRemovedAfterCommit(const std::string& path) const;
    void RunRemovalsAfterCommit();

    time_t m_draftThreshold;
    bool m_dryRun = true;
    bool m_verbose = false;
    bool m_doDrafts = true;
    bool m_doDeletedUsers = true;
    bool m_doConfirmations = true;
    bool m_doSessions = true;
    bool m_doEventKeys = true;
    Totals m_removed;
    std::unordered_set<int64_t> m_handledUsers;
    std::string m_fileFolder;
    std::string m_installFolder;
    // Draft files of the user being walked, removed once his store is
    // committed.
    std::vector<std::string> m_queuedRemovals;
    // A deleted user's status folders and confirmation files lead the next
    // run to his cards and cabinet files: they go only once the stores no
    // longer hold those, so a run cut short leaves them for the next one.
    std::vector<std::string> m_removalsAfterCommit;
};
