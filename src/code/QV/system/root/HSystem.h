// HSystem: the generic layer of the process's system object, the root of the
// page scripts' object tree ("System"). It keeps what belongs to the request
// as a whole: its time, the data folders, the free-space floor, the debug
// flags of debug.ini's [System], the queue of file actions, the outgoing
// HTTP service, and the end-of-request Commit and Close that the store
// layers above extend. It implements the object model's system interfaces
// (whose layers are filled in by the classes derived from it), so that one
// object is both.
#pragma once

#include <cstdint>
#include <memory>

#include "QV/server/HMimeTypeTable.h"
#include "QV/server/HServerFileActions.h"
#include "QV/system/root/HCookie.h"
#include "QV/system/root/HEnv.h"
#include "QV/system/root/HPages.h"
#include "QV/system/calendar/HSystemMonth.h"
#include "QV/system/calendar/HSystemWeek.h"
#include "QV/system/calendar/HSystemYear.h"
#include "TXTools/values/HDateTime.h"
#include "objects/shell/HQVDataSystem.h"
#include "objects/shell/HStoreServices.h"
#include "script/HHttpService.h"

class HArgs;
class HBuiltInObjects;
class HDatabase;
class HServer;
class HSession;
class HStringArray;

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
    // The script methods of the generic layer; unknown names give null.
    const HValue* Call(const char* method, HArgs& args) override;

    // The store of that name; null here, the store layers know theirs.
    virtual HDatabase* GetStore(const char*) { return nullptr; }
    // The object of that id in the named store (opened on demand, for the
    // owner's id where the store is one per user); null when there is none
    // or the request may not read it.
    virtual HObject* GetStoredObject(uint32_t id, const char* storeName, uint32_t ownerId) = 0;

    // --- End of request.
    // HServerException 103 when the data folder's file system has less free
    // space than the minimum; passes when the space cannot be determined.
    virtual void CheckDiskFreeSpace();
    // The minimum as a 32-bit count; -1 when it does not fit.
    int32_t GetMinimumDiskFreeSpace() const;
    // The minimum in bytes, whatever its size.
    uint64_t GetMinimumDiskFreeBytes() const { return m_minimumDiskFreeSpace; }
    // Saves the session, then runs the queued file actions.
    virtual void Commit();
    // Closes the session, then now and then sweeps day-old temporary files.
    virtual void Close();

    // --- debug.ini [System]: 1 when the key was a time setting or the
    // free-space minimum, 0 for every other key (the flags included, which
    // are set all the same), so that a derived layer may try its own keys.
    virtual int SetSetting(const char* key, const HValue& value);

    // --- Outgoing HTTP, through the one service that pages reach as
    // "HttpService".
    HHttpService& GetHttpService() { return m_httpService; }
    // A GET that no cache on the way may answer ("Cache-Control" and
    // "Pragma" no-cache, "Expires" -1, beside the lines set for this
    // request); HServerException 101 when no request can be made.
    HHttpResponse& HttpGetNoCache(const char* url);
    // The failed response becomes the page's error ("ErrorCode"):
    // "HTTP_CLIENT_<code>" for a client failure, else "HTTP_STATUS_<status>".
    void SetHttpError(const HHttpResponse& response);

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
    // Content types by extension, with debug.ini's [MIME] overrides.
    HMimeTypeTable& GetMimeTypes() { return m_mimeTypes; }

    // --- The request's session (at most one). The current session is the
    // one the session cookie names, looked for once per request; null when
    // there is none.
    HSession* GetSession();
    // The current session, else a new one; with writeCookie a new session's
    // cookie goes out. Null when none can be made. A new session's file is
    // kept only when something was stored in it by the end of the request.
    HSession* GetOrCreateSession(bool writeCookie);
    // The session of the fixed id first + "-" + second, opened or created;
    // HServerException 101 when neither works.
    HSession* OpenNamedSession(const char* first, const char* second);
    // Closes and removes the current session; with deleteCookie the
    // browser is told to forget the cookie.
    void DeleteSession(bool deleteCookie);
    // A login: the current session, contents and all, goes on under a new
    // id with its cookie (a fresh session when the move fails), so an id
    // somebody else planted or saw before the login is worth nothing.
    // Nothing without a session.
    void RenewSession();
    // The session saved and closed in the middle of the request, so that
    // the browser's other requests need not wait for its file; the next use
    // opens it again. Nothing without a session.
    void ReleaseSession();
    // The name of the session cookie; empty here (no sessions).
    virtual const char* GetSessionCookieName() { return ""; }

    // --- Files sent as the whole response (headers included).
    // HServerException 10302 when the headers are out already; a file that
    // cannot be opened gets an empty body. A type that a browser would run
    // (HMimeTypeTable::IsActiveContentType) always goes as an attachment
    // with "Content-Security-Policy: sandbox", whatever the disposition;
    // any type but the display-only media of
    // HMimeTypeTable::IsInlineContentType goes as an attachment too.
    void SendFile(const char* fileName, const char* path, const char* contentType, const char* disposition);
    // The file below the file folder named by parts; nothing for parts that
    // would leave the folder, 10302 when there is no file. Desktop Safari
    // gets a download type (with checkType only a few image and script
    // types keep theirs), and so does a type no response may carry.
    void SendStoredFile(const char* type, const char* subtype, const HStringArray& parts, const char* fileName,
                        const char* disposition, int checkType);
    // The path parts of a stored file from three script arguments, first
    // on, as texts; an empty one ends the path.
    static void StoredFileParts(HArgs& args, int first, HStringArray& parts);
    void SendStoredFileChecked(const char* type, const char* subtype, const HStringArray& parts,
                               const char* fileName, const char* disposition)
    {
        SendStoredFile(type, subtype, parts, fileName, disposition, 1);
    }
    // "Content-Disposition: <disposition>;" (attachment when empty), with
    // the encoded file name when withName and a name is given.
    void WriteContentDisposition(const char* fileName, const char* disposition, bool withName);
    // Deletes the regular files of the temporary folder that are older than
    // a day (not recursive).
    void DeleteStaleTempFiles();

protected:
    // The names of the eight data folders, relative to the user folder;
    // set by the layer that knows the installation's layout.
    void SetDataFolderNames(const char* const (&names)[kDataFolderCount]);
    // End of request: the session is saved (which renews it), then closed;
    // about one request in a thousand then sweeps expired sessions.
    virtual void SaveSession();
    virtual void CloseSession();
    // The process's server object (it outlives the system object).
    static HServer& Server();
    // The one value that script properties and methods answer through;
    // the next answer overwrites it.
    HValue& Result() { return m_result; }

private:
    using Method = const HValue* (HSystem::*)(HArgs&);
    struct MethodEntry {
        const char* name;
        Method method;
    };
    static const MethodEntry kMethods[];

    const HValue* CallRedirect(HArgs& args);
    const HValue* CallFileLink(HArgs& args);
    const HValue* CallExistFile(HArgs& args);
    const HValue* CallGetFileSize(HArgs& args);
    const HValue* CallGetFileSizeKB(HArgs& args);
    const HValue* CallContentType(HArgs& args);
    const HValue* CallGetContentType(HArgs& args);
    const HValue* CallCacheControl(HArgs& args);
    const HValue* CallNoSendCacheControl(HArgs& args);
    const HValue* CallCreateObject(HArgs& args);
    const HValue* CallGetObject(HArgs& args);
    const HValue* CallGetParameterType(HArgs& args);
    const HValue* CallGetParameter(HArgs& args);
    const HValue* CallSetParameter(HArgs& args);
    const HValue* CallTimeColor(HArgs& args);
    const HValue* CallTimeSpan(HArgs& args);
    const HValue* CallContentDisposition(HArgs& args);
    const HValue* CallDateTimeAdjust(HArgs& args);
    const HValue* CallSetOutputEncoding(HArgs& args);
    const HValue* CallSetPreOutputEncoding(HArgs& args);
    const HValue* CallThrowError(HArgs& args);
    const HValue* CallReportError(HArgs& args);
    const HValue* CallGetReportParam(HArgs& args);
    const HValue* CallCreateRegex(HArgs& args);
    // Saving request parameters in the session (HSystemSession.cpp).
    const HValue* CallSaveCgiArgs(HArgs& args);
    const HValue* CallRestoreCgiArgs(HArgs& args);
    // The page output (HSystemOutput.cpp).
    const HValue* CallSetOutputBuffering(HArgs& args);
    const HValue* CallIsEnabledOutputBuffering(HArgs& args);
    const HValue* CallSetOutputUTF8(HArgs& args);
    const HValue* CallFlushOutputBuffer(HArgs& args);
    const HValue* CallClearOutputBuffer(HArgs& args);
    const HValue* CallGetOutputContents(HArgs& args);
    const HValue* CallHideCopyright(HArgs& args);
    // The built-in script objects, made when a page first reaches one.
    HBuiltInObjects& BuiltInObjects();
    // The size of the stored file named by the first three arguments; -1
    // when the path is unsafe or names no file, and when the file's area
    // does not let the acting user read it (MayReadStoredFile), so that
    // "ExistFile" and the sizes tell nobody else that it exists.
    int64_t StoredFileSize(HArgs& args);

    void WriteSessionCookie(const char* id);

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
    HEnv m_env;
    HSystemYear m_year{this};
    HSystemMonth m_month{this};
    HSystemWeek m_week{this};
    HServerFileActions m_fileActions;
    HMimeTypeTable m_mimeTypes;
    uint64_t m_minimumDiskFreeSpace = kDefaultMinimumDiskFreeSpace;
    int32_t m_debugFlags[kDebugFlagCount] = {};
    const char* m_folderNames[kDataFolderCount] = {};
    HValue m_result;
    std::unique_ptr<HBuiltInObjects> m_builtIns;
    std::unique_ptr<HSession> m_session;
    bool m_sessionLookedUp = false;
    // The session released in this request, whose cookie the browser may
    // not have yet.
    HBasicString<> m_releasedSessionID;
    // The session was made in this request and nothing has been saved in
    // it; its store's change count when it was made.
    bool m_sessionUnsaved = false;
    uint64_t m_newSessionChanges = 0;
    HCookie m_cookie;
    HHttpService m_httpService;
    HBasicString<> m_pageError;
};
