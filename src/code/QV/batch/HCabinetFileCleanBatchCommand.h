// HCabinetFileCleanBatchCommand: the job "clncab". The cabinet keeps each
// stored file's contents in <file folder>/Cabinet/<object id>; the job lists
// the content files whose object is not in the cabinet's file collection,
// or with "-R" deletes them. A cabinet without its file collection stops
// the job before anything is listed or deleted (an empty list would name
// every file), and content files written in the last minute, whose request
// may still be committing, are left for a later run.
#pragma once

#include <string>
#include <vector>

#include "QV/batch/HBatchCommandBase.h"

class HCabinetFileCleanBatchCommand : public HBatchCommandBase {
public:
    HCabinetFileCleanBatchCommand(const char* name, int openWaitSeconds);

    int ParseOptions(HCGIArgs& args) override;
    bool Execute(HServer& server, HCGIArgs& args) override;

private:
    bool m_remove = false;
};
