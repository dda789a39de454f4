// HFileActions: the request's list of file actions, which the program shell
// carries out after every store has been committed, so that a stored file
// moves only when the objects that name it are safely written.
#pragma once

class HUploadedFile;

class HFileActions {
public:
    // Queues moving source to destination. Unless forced or the source is the
    // destination of an action already queued, the source must exist
    // (HServerException 10302) and open for reading (202); an existing
    // destination must open for writing (203).
    virtual void QueueFileMove(const char* source, const char* destination, bool force) = 0;
    // Queues copying source to destination, with the checks of a move but
    // 202 for the destination. False, nothing queued, for an empty path.
    virtual bool QueueFileCopy(const char* source, const char* destination) = 0;
    // Queues saving the upload's file at destination; an existing destination
    // must open for writing (201). False, nothing queued, for an empty path.
    virtual bool QueueUploadSave(HUploadedFile* upload, const char* destination) = 0;
    // Queues deleting the file; a failure when it runs is ignored.
    virtual void QueueFileRemove(const char* path) = 0;

protected:
    ~HFileActions() = default;
};
