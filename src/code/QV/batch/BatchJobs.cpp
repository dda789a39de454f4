// The table of the jobs built on the batch job base.
#include "QV/batch/BatchJobs.h"

#include "QV/batch/HBackupBatchCommand.h"
#include "QV/batch/HCabinetFileCleanBatchCommand.h"
#include "QV/batch/HCleanupBatchCommand.h"
#include "QV/batch/HConvertDatabaseBatchCommand.h"
#include "QV/batch/HDBCSVBatchCommand.h"
#include "QV/batch/HDatabaseBatchCommand.h"
#include "QV/batch/HInfoBatchCommand.h"
#include "QV/batch/HMailsaveBatchCommand.h"
#include "QV/batch/HMigrateBatchCommand.h"
#include "QV/batch/HOptimizeBatchCommand.h"
#include "QV/batch/HPersonalInitBatchCommand.h"
#include "QV/batch/HRemoveDraftBatchCommand.h"
#include "QV/batch/HScheduleBatchCommand.h"
#include "QV/batch/HSchedulerJob.h"
#include "QV/batch/HSupportBatchCommand.h"
#include "QV/batch/HTaskBatchCommand.h"
#include "QV/batch/HUpgradeBatchCommand.h"
#include "QV/server/BatchDispatch.h"

void RegisterBatchJobs()
{
    RegisterBatchJob("scheduler", &RunBatchJob<HSchedulerJob>);
    RegisterBatchJob("backup", &RunBatchJob<HBackupBatchCommand>);
    RegisterBatchJob("database", &RunBatchJob<HDatabaseBatchCommand>);
    RegisterBatchJob("optimize", &RunBatchJob<HOptimizeBatchCommand>);
    RegisterBatchJob("info", &RunBatchJob<HInfoBatchCommand>);
    RegisterBatchJob("mailsave", &RunBatchJob<HMailsaveBatchCommand>);
    RegisterBatchJob("clncab", &RunBatchJob<HCabinetFileCleanBatchCommand>);
    RegisterBatchJob("upgrade", &RunBatchJob<HUpgradeBatchCommand>);
    RegisterBatchJob("support", &RunBatchJob<HSupportBatchCommand>);
    RegisterBatchJob("schedule", &RunBatchJob<HScheduleBatchCommand>);
    RegisterBatchJob("migrate", &RunBatchJob<HMigrateBatchCommand>);
    RegisterBatchJob("init", &RunBatchJob<HPersonalInitBatchCommand>);
    RegisterBatchJob("cleanup", &RunBatchJob<HCleanupBatchCommand>);
    RegisterBatchJob("rmd", &RunBatchJob<HRemoveDraftBatchCommand>);
    RegisterBatchJob("convertdb", &RunBatchJob<HConvertDatabaseBatchCommand>);
    RegisterBatchJob("task", &RunBatchJob<HTaskBatchCommand>);
    RegisterBatchJob("convertdbx", &RunBatchJob<HConvertDatabaseBatchCommand>);
    // Started by "-csv" rather than "-x csv".
    RegisterBatchJob("csv", [](HServer& server, HCGIArgs& args, const char* jobName) {
        HDBCSVBatchCommand job(jobName, 1);
        return job.Run(server, args);
    });
}
