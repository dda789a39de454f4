// HPersonalInitBatchCommand: the job "init". It gives the users named after
// "-uid" new personal data: their personal store emptied, their personal,
// time card and presence files and their hidden cabinet folder removed,
// their message folders rebuilt from the message stores and their read
// marks of the cabinet, bulletin board, reports and projects set afresh.
// Without "-exec" it only reports what it would do. The run fails when a
// user's steps did not all complete (an unknown user among them), after
// every other user was handled. A user's store is rebuilt inside the
// store's own write transaction, emptied in place rather than deleted, so a
// request that holds or waits for it sees either the old store or the new
// one whole; a run that dies leaves the old one. The user's files go only
// after the store has committed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QV/batch/HBatchCommandBase.h"

class HFolder;
class HObject;
class HQVSystem;
class HTarget;

class HPersonalInitBatchCommand : public HBatchCommandBase {
public:
    HPersonalInitBatchCommand(const char* name, int openWaitSeconds);
    ~HPersonalInitBatchCommand() override;

    int ParseOptions(HCGIArgs& args) override;
    bool Execute(HServer& server, HCGIArgs& args) override;
    void GetLogFolder(HBasicString<>& out) override;

    // For a run inside a request, whose standard output is the response:
    // everything goes to the job log only, never to the console.
    void SetLogOnly(bool on) { m_log.SetConsoleEnabled(!on); }

private:
    struct Counters {
        int32_t sent = 0;
        int32_t received = 0;
        int32_t trash = 0;
    };

    // One user's steps; false when one that ends them failed.
    bool InitializeUser(HQVSystem& system, uint32_t uid);
    // The store opened for the user (made with "-exec" when missing) and,
    // with "-exec", emptied with a new root; null (logged) when it cannot be.
    HObject* PrepareUserStore(HQVSystem& system, uint32_t uid, bool exists);
    // With "-v": a line for a file (or the files of a folder and the
    // folder) that goes or would go; nothing for what does not exist.
    void ListUserFile(const std::string& path);
    void ListUserDirectory(const std::string& path);
    // With "-exec": the folder and all below it, links removed as links;
    // false (logged) when it cannot be removed.
    bool RemoveUserDirectory(const std::string& path);
    std::string ShortPath(const std::string& path) const;

    // The message folders (HPersonalInitMessages.cpp).
    void ExtractUserMessages(HObject* personal, uint32_t uid);
    bool ExtractFromStore(HObject* tree, HObject* personal, uint32_t uid, int32_t dbid);
    void AddSentElement(HObject* message, uint32_t uid, bool isReceiver);
    void AddReceivedElement(HObject* message, uint32_t uid);
    HTarget* NewElement(HObject* message);
    void MoveToTrash(HFolder* source, HTarget* element, HObject* message, uint32_t uid, bool withUnread);

    // The read marks (HPersonalInitReadMarks.cpp): the number set, -1 when
    // the step failed.
    int32_t CreateCabinetReadMarks(HObject* personal, uint32_t uid);
    int32_t CreateForumReadMarks(HObject* personal, uint32_t uid);
    int32_t CreateReportReadMarks(HObject* personal, uint32_t uid);
    int32_t CreateProjectReadMarks(HObject* personal, uint32_t uid);

    const char* RemovalLabel() const { return m_dryRun ? "Removal" : "Removed"; }
    const char* CreationLabel() const { return m_dryRun ? "Creatable" : "Created"; }
    const char* RecoveryLabel() const { return m_dryRun ? "Recoverable" : "Recovered"; }

    std::vector<uint32_t> m_userIDs;
    bool m_dryRun = true;
    bool m_verbose = false;
    Counters m_total;
    Counters m_store;
    std::string m_programDirectory;
};
