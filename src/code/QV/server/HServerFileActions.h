// HServerFileActions: the request's queue of file actions. Stored files are
// only touched after every store has committed, so a request that fails
// leaves them as they were. Queueing checks what can be checked now (a
// source that exists and opens, a destination that opens for writing);
// running checks again, since another request may have changed the files.
#pragma once

#include "QV/server/HServerFileAction.h"
#include "objects/shell/HFileActions.h"
#include "objects/model/HItems.h"

class HServerFileActions : public HFileActions {
public:
    // Queues saving the upload at destination; an existing destination must
    // open for writing (HServerException 201). False for an empty path.
    bool QueueUploadSave(HUploadedFile* upload, const char* destination) override;
    // Queues a copy. Unless the source is the target of an action already
    // queued, it must exist (10302) and open for reading (202); an existing
    // destination must open for writing (202). False for an empty path.
    bool QueueFileCopy(const char* source, const char* destination) override;
    // The same checks for a move, 203 for the destination. With force the
    // source must exist even when a queued action would make it.
    void QueueFileMove(const char* source, const char* destination, bool force) override;
    void QueueFileRemove(const char* path) override;

    // True when a queued upload, copy or move makes this path (compared
    // without regard to ASCII case).
    bool IsPendingFileTarget(const char* path) const;
    // Runs every action in queueing order and empties the queue. The first
    // failure is thrown and the actions after it are dropped unrun.
    void RunFileActions();
    bool IsEmpty() const { return m_actions.GetCount() == 0; }
    // Empties the queue without running anything.
    void DropFileActions() { m_actions.DeleteAll(); }

private:
    bool Append(HServerFileAction::Kind kind, const char* first, const char* second, HUploadedFile* upload);
    void CheckSource(const char* source, bool exemptPending, int unreadableCode) const;

    HItems<HServerFileAction> m_actions;
};
