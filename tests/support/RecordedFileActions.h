// Test double of the request's file-action queue: it runs nothing and keeps
// every queued action as one line of text, in queueing order, so a test can
// compare what would happen after the commit. Set to check sources, a move
// of a file that is not there is refused as the request's queue refuses it.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "TXTools/process/HException.h"

#include "objects/shell/HFileActions.h"
#include "objects/shell/HUploadedFile.h"

class RecordedFileActions : public HFileActions {
public:
    void QueueFileMove(const char* source, const char* destination, bool force) override
    {
        if (checkSources && access(source, F_OK) != 0)
            HTHROW(HServerException, 10302);
        actions.push_back("move " + std::string(source) + " -> " + destination + (force ? " (forced)" : ""));
    }
    bool QueueFileCopy(const char* source, const char* destination) override
    {
        actions.push_back("copy " + std::string(source) + " -> " + destination);
        return true;
    }
    // The upload is named by its part name.
    bool QueueUploadSave(HUploadedFile* upload, const char* destination) override
    {
        actions.push_back("save " + std::string(upload ? upload->GetPartName() : "(none)") + " -> " + destination);
        return true;
    }
    void QueueFileRemove(const char* path) override { actions.push_back("remove " + std::string(path)); }

    std::vector<std::string> actions;
    bool checkSources = false;
};
