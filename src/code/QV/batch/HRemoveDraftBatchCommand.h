// HRemoveDraftBatchCommand: the job "rmd". For every user with a personal
// store it removes the draft files that have expired (personal, report and
// workflow drafts, by their time stamps) and every file of the address and
// project drafts, with the draft objects that name them; with "-t" it only
// reports and opens the stores read-only. A file's bytes go only after the
// commit of the store that stopped naming it. Its messages go to standard
// output by level, not to the job log.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "QV/batch/HBatchCommandBase.h"

class HCollection;
class HSystem;

class HRemoveDraftBatchCommand : public HBatchCommandBase {
public:
    HRemoveDraftBatchCommand(const char* name, int openWaitSeconds);

    int ParseOptions(HCGIArgs& args) override;
    // False when the personal folder is missing, a user's store cannot be
    // opened or committed, or the walk ends on an exception.
    bool Execute(HServer& server, HCGIArgs& args) override;
    void Finish() override;
    // Printed when level is at least the notify level, with its level
    // prefix and a CR LF line end.
    void PrintMessage(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    bool CleanupUser(HSystem& system, uint32_t uid);
    bool IsExpired(HObject* file) const;
    // Counts the file as removed: its bytes are queued for after the commit.
    void RemoveFile(HObject* file, std::unordered_set<uint32_t>& collected);
    // Expired (or, with all, every) files of the collection with a name.
    std::unordered_set<uint32_t> CollectFiles(HCollection* files, bool all, bool needName, const char* listed);
    void CleanupPersonalDrafts(HObject* personal);
    void CleanupAddressDraft(HSystem& system, HObject* personal, bool person);
    void CleanupProjectDraft(HObject* personal);
    void CleanupCustomAppFolders(HObject* personal);
    void CleanupReportDraft(HSystem& system, HObject* window);
    void CleanupWorkflowDraft(HObject* window);
    void CleanupSessionFolder(HSystem& system);

    uint32_t m_uid = 0;
    int m_expire = 86400;
    int m_notifyLevel = 2;
    bool m_test = false;
    bool m_skipCustomData = false;
    bool m_skipSessionFolder = false;
    int32_t m_now;
    bool m_finished = false;
    std::string m_fileFolder;
    std::vector<std::string> m_queuedFiles;
    std::vector<int> m_customFolders;
    std::unordered_set<uint32_t> m_listedMailFiles;
};
