// HSystem: the generic layer of the process's system object, the root of the
// page scripts' object tree ("System"). It keeps what belongs to the request
// as a whole: its time, the data folders, the free-space floor, the debug
// flags of debug.ini's [System], the queue of file actions, and the
// end-of-request Commit and Close that the store layers above extend. It
// implements the object model's system interfaces (whose layers are
// filled in by the classes derived from it), so that one object is both.
#pragma once

#include <cstdint>

#include "QV/HPages.h"
#include "QV/HServerFileActions.h"
#include "TXTools/HDateTime.h"
#include "objects/HQVDataSystem.h"
#include "objects/HStoreServices.h"

class HDatabase;
class HServer;

class HSystem : public HQVDataSystem, public HStoreServices {
public:
    enum DataFolder {
        kDataFolder,
        kFileFolder,
        kSessionFolder,
        kTempFolder,
        kLogFolder,
        kThumbnailFolder,
        kTokenFolder,
        kDustFolder,
        kDataFolderCount
    };
    enum DebugFlag { kYUIDebug, kJQueryDebug, kTinymceDebug, kTouchDebug, kDebugFlagCount };
    static constexpr uint64_t kDefaultMinimumDiskFreeSpace = 10485760;

    // Takes the request time from the program clock and registers itself as
    // the process's system object.
    HSystem();
    ~HSystem() override;
    HSystem(const HSystem&) = delete;
    HSystem& operator=(const HSystem&) = delete;

    // The registered system object; HServerException 501 when none exists.
    static HSystem& GetInstance();

    void SetVersionTexts(const char* version, const char* build, const char* buildTimestamp);
    // Set for a request that only reads (a backup): no store is opened for
    // writing, and Commit only saves the session and runs the file actions.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsReadOnly() const { return m_readOnly; }

    int32_t GetRequestTime() override { return m_requestTime; }
    const HDateTime& GetRequestDateTime() const { return m_requestDateTime; }
    // Zero while a template turned holiday colouring off.
    bool IsHolidayColouring() const { return m_holiday != 0; }
    bool IsDebugFlag(DebugFlag flag) const { return m_debugFlags[flag] != 0; }
    // "PerformanceCount" of debug.ini: the run ends with its timing line.
    static bool IsPerformanceCount();

    // --- Script view.
    const HValue* GetProperty(const char* name) override;
    int SetProperty(const char* name, const HValue& value) override;
    using HObject::SetProperty;
    HObject* GetObject(const char* name) override;

    // --- End of request.
    // HServerException 103 when the data folder's file system has less free
    // space than the minimum; passes when the space cannot be determined.
    virtual void CheckDiskFreeSpace();
    // The minimum as a 32-bit count; -1 when it does not fit.
    int32_t GetMinimumDiskFreeSpace() const;
    // Saves the session, then runs the queued file actions.
    virtual void Commit();
    // Closes the session, then now and then sweeps day-old temporary files.
    virtual void Close();

    // --- debug.ini [System]: 1 when the key was a time setting or the
    // free-space minimum, 0 for every other key (the flags included, which
    // are set all the same), so that a derived layer may try its own keys.
    virtual int SetSetting(const char* key, const HValue& value);

    // --- Errors for the error page: "ODBName", "IErrCode" and "IErrMsg" of
    // the request parameters, each set only when given.
    void SetErrorInfo(int code, const char* message, const char* name);
    void ReportDatabaseError(HDatabase* store, const char* fileName) override;

    // --- Data folders below the user folder, cached per process and rebuilt
    // when the user folder changes. Null for an index out of range.
    const char* GetDataSubdirectory(int index);
    const char* GetDataDirectory() { return GetDataSubdirectory(kDataFolder); }
    const char* GetFileDirectory() override { return GetDataSubdirectory(kFileFolder); }
    const char* GetSessionDirectory() { return GetDataSubdirectory(kSessionFolder); }
    const char* GetTempDirectory() { return GetDataSubdirectory(kTempFolder); }
    const char* GetLogDirectory() { return GetDataSubdirectory(kLogFolder); }
    const char* GetThumbnailDirectory() { return GetDataSubdirectory(kThumbnailFolder); }
    const char* GetTokenDirectory() { return GetDataSubdirectory(kTokenFolder); }
    const char* GetDustDirectory() { return GetDataSubdirectory(kDustFolder); }

    HServerFileActions& GetFileActions() override { return m_fileActions; }
    // Deletes the regular files of the temporary folder that are older than
    // a day (not recursive).
    void DeleteStaleTempFiles();

protected:
    // The names of the eight data folders, relative to the user folder;
    // set by the layer that knows the installation's layout.
    void SetDataFolderNames(const char* const (&names)[kDataFolderCount]);
    // Hooks of the session layer.
    virtual void SaveSession() {}
    virtual void CloseSession() {}
    // The process's server object (it outlives the system object).
    static HServer& Server();

private:
    void SetRequestTime(int32_t timeStamp);
    void SetRequestDateTime(const HDateTime& dateTime);
    int SetTimeSetting(const HValue& value);
    void SetMinimumDiskFreeSpace(const char* text);
    const HValue* GetDiskFreeSpaceValue();

    const char* m_version = "";
    const char* m_build = "";
    const char* m_buildTimestamp = "";
    int32_t m_readOnly = 0;
    int32_t m_requestTime = 0;
    HDateTime m_requestDateTime = HDateTime::None();
    int32_t m_holiday = 1;
    HPages m_pages;
    HServerFileActions m_fileActions;
    uint64_t m_minimumDiskFreeSpace = kDefaultMinimumDiskFreeSpace;
    int32_t m_debugFlags[kDebugFlagCount] = {};
    const char* m_folderNames[kDataFolderCount] = {};
    HValue m_result;
};
