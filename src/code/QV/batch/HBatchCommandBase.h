// HBatchCommandBase: the frame of every batch job that qv runs for "-x name":
// the common options ("-E", "-kill", "-e", "-s", "-nomaint", "-nomail"),
// the job log and result log (held open exclusively, so one job runs once
// at a time), maintenance mode for the run, stop requests (the stop file
// "<name>.end" or the "-e" deadline), copies that honour them, and one
// exception policy. A job supplies Execute and, as it needs, its options.
// The run's outcome is the process's exit status: 0 only when the job
// completed or an option action succeeded.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <memory>

#include "QV/batch/HCommandLog.h"
#include "QV/server/HCGIArgs.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/HObject.h"

class HConfigFile;
class HException;
class HFileException;
class HQVSystem;
class HServer;
struct SmtpAuthSettings;
struct SmtpClient;

class HBatchCommandBase : public HObject {
public:
    enum State { kError = 0, kTerminated = 1, kLimit = 2, kComplete = 3 };

    HBatchCommandBase(const char* name, int openWaitSeconds);
    ~HBatchCommandBase() override;

    // The whole run; true when the job completed (or an option action
    // succeeded). Any other end sets the server's exit code to 1.
    virtual bool Run(HServer& server, HCGIArgs& args);
    // Asks a running instance in another process to stop and waits.
    virtual bool StopRunningInstance(int seconds);
    virtual bool IsRunning();
    // -1 invalid option or failed action, 0 an action completed, 1 go on.
    virtual int ParseOptions(HCGIArgs& args);
    virtual bool OpenLog();
    virtual bool Execute(HServer& server, HCGIArgs& args) = 0;
    virtual void Finish();
    virtual void LogMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void LogError(int withSystemError, const char* format, ...) __attribute__((format(printf, 3, 4)));
    virtual void LogException(const HException& e, const char* format, ...) __attribute__((format(printf, 3, 4)));
    virtual bool IsStopRequested();
    virtual bool OpenFileRetrying(HFile& file, const char* path, uint32_t flags, HFileException* error, int seconds);
    // Copies src to dst (put in place only when complete), checking for a
    // stop request at the start and every 4 MiB; up to 100 attempts.
    virtual bool CopyFile(const char* src, const char* dst, bool failIfExists);
    // CopyFile after checking that the target's file system keeps twice the
    // configured minimum free space beside the copy.
    virtual bool CopyFileChecked(const char* src, const char* dst, bool failIfExists);
    // The same for a source that its owner may remove meanwhile: a source
    // that is gone fails the copy without an error line.
    bool CopyFileCheckedIfThere(const char* src, const char* dst, bool failIfExists);
    virtual void EnableResultMail(bool on) { m_resultMailEnabled = on; }
    virtual void GetLogFolder(HBasicString<>& out);
    virtual void GetLogPath(HBasicString<>& out, bool create);
    virtual void GetResultLogPath(HBasicString<>& out, bool create);
    virtual void GetEndMarkerPath(HBasicString<>& out);
    // A key of the entry file's section "resource"; false when missing.
    virtual bool GetResourceSetting(const char* key, HBasicString<>& out);
    // A key of the entry file's section "event:<name>".
    virtual bool GetScheduleSetting(const char* key, HBasicString<>& out);
    virtual bool SetMaintenance();
    virtual void ExitMaintenance();
    // 0 no maintenance in force, 1 this job's, -1 another owner's.
    virtual int CheckMaintenanceOwner();

    int GetState() const { return m_state; }
    // For a job run inside another that holds the maintenance window.
    void SetUseMaintenance(bool on) { m_useMaintenance = on; }
    const HBasicString<>& GetName() const { return m_name; }
    HCommandLog& GetLog() { return m_log; }
    // "systemtask:" and the job log's path.
    void MakeOwnerName(HBasicString<>& out);

protected:
    // One of the options every job and tool knows ("-E", "-e" with its
    // number, "-s", "-nomaint") at position, which moves past what it used:
    // -1 refused or failed, 0 an action completed, 1 taken, 2 not one of them.
    int ParseCommonOption(HCGIArgs::Position& position);
    // The first line of an opened log.
    virtual void LogStart();
    bool LoadScheduleEntry();
    // Terminates the process the pid file names, but only when it is a
    // process of this program started at the time the file records.
    bool KillRunningProcess();
    bool WritePidFile();
    void GetPidFilePath(HBasicString<>& out) const;
    // Whether the copy should go on after bytesCopied bytes (or at a start).
    bool OnCopyProgress(int64_t bytesCopied, bool streamStart);
    void SetState(int state) { m_state = state; }
    // The result mail of the run ("resultMail." keys of the entry file's
    // "resource" section) through the system's mail account, the result log
    // attached; false when none is to go or it failed (logged).
    bool SendResultMail();
    // One text mail; each failing step logs its own line and gives false.
    bool SendMail(const char* host, uint16_t port, int32_t encryption, const SmtpAuthSettings& authentication,
                  const char* from, const char* to, const char* subject, const char* body,
                  const char* attachmentPath);
    // A file that cannot be opened attaches nothing and gives true.
    static bool AttachFile(SmtpClient& client, const char* path);

    int m_state = kError;
    bool m_useMaintenance = true;
    bool m_alwaysExitMaintenance = false;
    bool m_noResultLog = false;
    bool m_noLog = false;
    bool m_writePidFile = false;
    bool m_forceMaintenance = false;
    // The generations of the job log that rotation keeps, the live one counted.
    int m_logGenerations = 10;
    // How long SetMaintenance waits for the requests that began before the
    // window.
    int m_gatedRequestSeconds = 60;
    HCommandLog m_log;
    HBasicString<> m_name;
    int m_openWaitSeconds;
    bool m_resultMailEnabled = false;
    time_t m_startTime = 0;
    time_t m_deadline = 0;
    std::unique_ptr<HConfigFile> m_scheduleEntry;
    bool m_noMail = false;
    int64_t m_nextProgressMark = 0;
    bool m_copyStopped = false;

private:
    bool CopyFileChecked(const char* src, const char* dst, bool failIfExists, bool quietWhenGone);

    // One attempt: 1 copied, 0 failed, -1 stopped.
    int CopyOnce(const char* src, const char* dst, bool failIfExists);
    void RunGuarded(HServer& server, HCGIArgs& args);
};

// The program's system object, for jobs that need the groupware's own
// calls; HServerException 501 when another program runs the job.
HQVSystem& RunningQVSystem();
