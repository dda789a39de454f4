// HConvertDatabaseBatchCommand: the jobs "convertdb" and "convertdbx". The
// first converts every block-format store (".odb", ".dbm") into an SQLite
// store of the same name with "x" appended; the second rebuilds every
// SQLite store (".odbx", ".dbmx") into a fresh file and swaps it in. Every
// source is checked first (corrupt or empty stores stop the job before
// anything is converted); a failed conversion is rolled back; afterwards the
// old files are backed up ("-b") or deleted (unless "-nc"). "-install" adds
// a status file and a heartbeat file in the user directory.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "QV/batch/HBatchCommandBase.h"
#include "QV/batch/HDatabaseLoader.h"

class HPersist;

class HConvertDatabaseBatchCommand : public HBatchCommandBase, public HDatabaseLoaderEventHandler {
public:
    struct HConvertEntry {
        std::string path;
        bool useMirror = false;
        int64_t size = -1;
        bool isCorrupt = false;
        bool checkEmpty = false;
        bool isEmpty = false;
    };

    HConvertDatabaseBatchCommand(const char* name, int openWaitSeconds);
    ~HConvertDatabaseBatchCommand() override;

    int ParseOptions(HCGIArgs& args) override;
    bool OpenLog() override;
    bool Execute(HServer& server, HCGIArgs& args) override;
    void Finish() override;
    void GetLogFolder(HBasicString<>& out) override;
    int OnLoaderEvent(HDatabaseLoader& loader, int eventId, HDatabase* store, uint32_t objectId,
                      const HDatabaseLoaderEvent& event) override;

    // -1 when the status call fails or the path is a directory.
    static int64_t GetFileSize(const char* path);
    // A source of the job's kind: ".odb"/".dbm" (case-sensitive), with "x"
    // appended for SQLite sources.
    static bool IsOldStoreFile(const std::string& path, bool sqliteSource);

private:
    bool RunConversion();
    void CollectFiles();
    bool CheckCorruption();
    bool CheckStore(HConvertEntry& entry);
    bool LoaderCheck(const std::string& path);
    bool CheckEmpty();
    bool IsStoreNonEmpty(const std::string& path);
    bool ConvertAll();
    bool ConvertOne(const std::string& source, const std::string& target);
    bool RenameConverted();
    bool BackupFiles();
    bool CleanUpFiles();
    bool RollbackConversion();
    // An SQLite rebuild that a killed run left between its two renames is
    // completed, so that every store has its name again.
    void RecoverInterruptedSwap();

    bool MoveFileLogged(const std::string& from, const std::string& to);
    bool CopyStoreFile(const std::string& from, const std::string& to);
    bool DeleteFileLogged(const std::string& path);
    bool MoveWithCompanions(const std::string& from, const std::string& to);
    bool DeleteWithCompanions(const std::string& path);

    // The block-format targets this job put in place; only those may be
    // removed by a rollback, also by a later "-rollback" run.
    std::string MadeListPath() const;
    std::vector<std::string> ReadMadeList() const;
    bool AppendMadeList(const std::string& target);

    void WriteStatus(const char* text);
    void WriteProgress(const char* step, time_t start, int64_t doneBytes);
    void Heartbeat();
    // Each object the conversion copies: a heartbeat, then the per-object
    // upgrade. job is this job.
    static void ConvertObjectCallback(HPersist* object, void* job);
    void LogLoaderFailure(const char* name, const char* text);

    bool m_checkOnly = false;
    bool m_cleanUp = true;
    std::string m_databasePath;
    std::string m_backupDirectory;
    std::string m_logDirectory;
    bool m_installMode = false;
    bool m_rollbackMode = false;
    bool m_sqliteSource = false;
    bool m_upgradeMode = false;
    bool m_loaderFailed = false;
    std::vector<HConvertEntry> m_files;
    HFile m_statusFile;
    HFile m_heartbeatFile;
    int m_statusLine = 0;
    int64_t m_totalSize = 0;
    time_t m_lastHeartbeat = 0;
};
