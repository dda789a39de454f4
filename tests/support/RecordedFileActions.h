// Test double of the request's file-action queue: it runs nothing and keeps
// every queued action as one line of text, in queueing order, so a test can
// compare what would happen after the commit.
#pragma once

#include <string>
#include <vector>

#include "objects/HFileActions.h"

class RecordedFileActions : public HFileActions {
public:
    void QueueFileMove(const char* source, const char* destination, bool force) override
    {
        actions.push_back("move " + std::string(source) + " -> " + destination + (force ? " (forced)" : ""));
    }
    void QueueFileRemove(const char* path) override { actions.push_back("remove " + std::string(path)); }

    std::vector<std::string> actions;
};
