// HMailsaveBatchCommand: the job "mailsave". Every received mail created up
// to a cut-off date ("-date y/m/d", default today) is copied from its
// source file into <save root>/<user id>/<y>/<m>/<d>/<folder>_<id>.eml and
// then removed from the user's mail, committed at least every 100 mails, so
// a stopped or failed run is completed by the next. "-uid" limits the run
// to one user, "-path" (absolute) names the save root, by default
// <user directory>tx5/maildata. What it writes is readable by its owner
// only (folders 0700, files 0600).
#pragma once

#include <ctime>
#include <string>

#include "QV/batch/HBatchCommandBase.h"

class HMyFolderMap;
class HSystem;

class HMailsaveBatchCommand : public HBatchCommandBase {
public:
    HMailsaveBatchCommand(const char* name, int openWaitSeconds);

    int ParseOptions(HCGIArgs& args) override;
    bool Execute(HServer& server, HCGIArgs& args) override;

    bool EnsureDirectory(const std::string& path);

private:
    // Saves one user's mails; false ends the run.
    bool SaveUser(HSystem& system, HObject* user, long& lastElement);

    std::string m_dateText;
    std::string m_savePath;
    uint32_t m_onlyUser = 0;
    time_t m_cutoff = 0;
};
