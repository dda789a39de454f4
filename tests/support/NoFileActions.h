// A file-action queue that queues nothing, for benchmarks (what is timed is
// the object work, never a file operation after a commit) and fuzz targets
// (no input may touch a file).
#pragma once

#include "objects/shell/HFileActions.h"

class NoFileActions : public HFileActions {
public:
    void QueueFileMove(const char*, const char*, bool) override {}
    bool QueueFileCopy(const char*, const char*) override { return true; }
    bool QueueUploadSave(HUploadedFile*, const char*) override { return true; }
    void QueueFileRemove(const char*) override {}
};
