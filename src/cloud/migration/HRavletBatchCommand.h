// HRavletBatchCommand: the mail deletion of the tool Ravlet. It removes every
// stored mail of every user, user by user, in batches of 100 whose removal
// is committed before the next batch is read, so memory stays bounded by one
// batch, a stop request takes effect within one batch, and a run that ends
// early (stopped, failed or killed) is completed by the next run.
#pragma once

#include "cloud/migration/HBatchCommandBase.h"

class HRavletBatchCommand : public migration::HBatchCommandBase {
public:
    static constexpr int kBatchSize = 100;

    HRavletBatchCommand(const char* name, int openWaitSeconds) : migration::HBatchCommandBase(name, openWaitSeconds) {}

    bool Execute(HCGIArgs& args) override;
    void GetVersion(HBasicString<>& out) override { out = "Ravlet command for Tarvex Quaden"; }

    bool DeleteMails();

private:
    // The console text of key in the resource node "ravlet" with the three
    // numbers; nothing when the installation has no such text.
    void PrintMessage(const char* key, long position, long total, long userID);
};
