// Notes on this folder (QV/system):
//
// What this folder holds: the root object of the page scripts ("System") and
// its children, sessions, logins and login cookies, the administrator, the
// module commands, the page runner, the system start menu with its icons, the
// shared links (a CSV import keeps whole rows) and library mode
// (`HSystemLogic`), the upgrades of older stored data (scheme, hosted scheme
// and configuration counters, each user's part marked in his personal store;
// the older database product's per-user stores moved into the personal
// stores) with the applications' steps bound at start (`UpgradeSteps.h`), the
// users and groups (`HUserLogic`: adding, changing and deleting them with
// every application's data, memberships kept on both sides, top groups,
// photos, mobile settings, group links, the group import row, the lookups by
// name).
//
// The system object ("System" in templates) knows the request, the data
// folders, the debug settings of debug.ini's [System] section and the
// installation's stores: it opens the main and application stores when a page
// reaches them, commits them at the end of the request and only then carries
// out the file actions the request queued. A browser's session (its store in
// tx5/session, found through the QVSESSID cookie), the "Cookie", "Session",
// "Errors", "x" (layout helpers) and "Command" children exist. Users log in
// through the Login page ("_System=Login"), stay logged in by the session, by
// the signed login cookie or by the site's shared-login cookie, log out, are
// led through the password-age pages, and the administrator logs in with the
// password of tx5/data/admin; passwords are stored as salted PBKDF2 digests
// (older MD5 digests are replaced at the next login; failed logins slow the
// next attempts at the account and from the address, see
// src/code/QV/system/login/LoginThrottle.h). A session's form key (and the redirect
// key beside it) is made on demand and checked for a logged-in POST; qv.ini's
// FormKeySalt and RedirectKeySalt salt them. Password changes and the
// system-wide changes need a POST with the form key, password logins a POST
// with the login form's token, and every login starts a new session id.
// Stored files and objects named by id reach only whom their application's
// read rule lets read them (personal files and objects their owner, message
// files and messages their participants, events by the schedule's rights, the
// address book's, the reports' and the workflow's by their own rules); every
// other file area (event attachments, facility images, the older attachment
// folders of messages) and store (those of the file cabinet, the bulletin
// board and projects among them) is the administrator's until its application
// binds a rule. Before a login the system object sets up a first-run
// installation and refuses stored data older than the program can read (error
// 14012); deleting a user's data is the administrator's, from a posted form,
// and each application's part of it is a hook that the application binds at
// start (src/code/QV/system/settings/AdministrationHooks.h). Pages can keep request
// parameters in the session for a later request, buffer and read back their
// own output, and debug.ini's [MIME] section overrides content types.
// Resource texts (`String.GetResource`, the operation log's texts) come from
// tx5/res of the data root, then from SharedFileDir's tx5/res. Pages and the
// program fetch over HTTP through `$System.HttpService`, whose proxy is
// qv.ini's `[Server] HttpProxy`. Without qv.ini or debug.ini `qv` runs on its
// defaults; a qv.ini that is there but cannot be read is an error (501). A
// request is refused as unreadable (400, error 10600) only when its body is
// shorter than CONTENT_LENGTH, its length is negative or a multipart body
// ends inside a part; otherwise a broken escape stays as sent, a pair that
// does not convert from the request's charset or holds a zero byte is dropped
// alone, and dates and times sent as `name.Year`/`name.Hour` parts are
// composed before any page runs. A template's "view" statement shows plain
// text as HTML (line breaks, visible blanks, links for addresses and program
// names, reply anchors). The root object answers the holiday methods
// (tx5/data/holidays.txt; only an administrator saves it), parameter editing,
// list reordering, stored-file and image downloads (PNG thumbnails at nine
// sizes, made once by ImageMagick), the record iterator, the user's and the
// administrator's password age, the signed notification-summary key of the
// shared login, and the seventeen application modules ("Modules": switched on
// by their files in tx5/module, which hold their settings; only the
// administrator switches them). The administrator's password has its own age
// pages and is changed through the "System" command. Still to come: the time
// and date span writers. The SOAP exchange log is written by no request until
// SOAP requests are served.
//
// A logged-in page updates the user's "LastAccessTime" (once the user's own
// store exists and the page has written nothing elsewhere first; otherwise a
// later page does), and the first page after a login stamps the time card's
// arrival; the status files in tx5/file/TimeCard and tx5/file/Where are
// written after the stores commit.
//
// HQVSystem: the product's root object of the page scripts, "System". The
// generic layers below give it the request, the stores and the login; this
// layer adds the product's named root objects (the module table, the layout
// helpers, the MIME file object, the page error list), the page-kind and
// installation properties that templates test, and the debug setting
// "CSRF". The session's form key guards posted forms; where an answer
// depends on the login state kept in the session, it asks a hook that
// answers "none" until the login fills it, so no check passes for want of one.
#pragma once

#include "QV/system/calendar/HHolidays.h"
#include "QV/system/root/HMIMEFile.h"
#include "QV/system/settings/HQVAdmin.h"
#include "QV/system/root/HQVDataSystemLayer.h"
#include "QV/system/root/HQVErrorList.h"
#include "QV/system/root/HSystemArgs.h"
#include "QV/system/root/HQVLayout.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/HDraftCSVFile.h"
#include "QVObject/common/HQVModules.h"
#include "objects/model/HRecordIterator.h"

#include <memory>

class HQVSystem : public HQVDataSystemLayer {
public:
    // The product's version as the property "BuildVersion" begins it.
    static constexpr int32_t kProductVersion = 10851;

    // "x", "Command", "MIME", "Errors", "Args", "CSVFile" (the reader of uploaded
    // CSV files, its column map from the request), "Modules" and "QVAdmin"
    // (any case) are the members themselves; "MessageMgr" the message stores' catalogue object
    // (HServerException 401 when the catalogue does not open); other names
    // go to the data layer.
    HObject* GetObject(const char* name) override;

    // The maker of the module table "Command": the command objects sit above
    // the system object, so the program binds their table at start. Without
    // a maker "Command" answers nothing.
    using CommandTableMaker = std::unique_ptr<HObject> (*)();
    static void SetCommandTableMaker(CommandTableMaker maker);
    // The module table of this system object, made on first use; null when
    // no maker is bound.
    HObject* GetCommandTable();
    // The product's properties (see the file), then the generic ones.
    // "IsPost" of a logged-in user's POST throws HQVException 14011 unless
    // the request's "csrf_ticket" equals the session's form key.
    const HValue* GetProperty(const char* name) override;
    // "CSRF" (any case), when the generic layer does not know the key: a
    // non-zero integer turns the ticket check of "IsPost" off; answers 1.
    int SetSetting(const char* key, const HValue& value) override;
    // The product's script methods (see HQVSystemCall.cpp), then the data
    // layer's.
    const HValue* Call(const char* method, HArgs& args) override;
    // Config's "SystemID".
    const char* GetInstallationID() override;

    // The link to the mail composer for an address in page text, when the
    // logged-in user writes mail here; false to leave the address as it is.
    // Whether links are made is decided once per process.
    bool MakeMailLink(const char* address, HBasicString<>& link);
    // Whether mail links lead to the system's own mail page: a logged-in
    // user, the "Mail" module on, and the user's "BrowserMail" off.
    bool DecideMailLinks();
    // A line feed inside a CSV value, written as the line break itself;
    // false when the request asks for "&#010;" instead (parameter "csv").
    bool PutRawLineBreak();

    // --- Login (HQVSystemLogin.cpp). The session's login, then, with the
    // login cookie switched on in the shared-login settings, the cookie's.
    bool InitLogin() override;
    // Also the "QVLOGINID" cookie unless the form's "LoginMethod" is 2.
    void StoreLoginInSession(uint32_t userID, const char* loginText, bool keepSession) override;
    // The post-login work is marked for the next page that asks for a
    // login; a login from the index page goes on to "QVRedirect".
    void OnLogin(bool done) override;
    void HandleLogout() override;
    void Logout() override;
    // The credential of a user-sync request: with the shared login enabled
    // for this request and in its cookie mode, a valid, unexpired login
    // value of the user-sync account signed with the shared secret for the
    // configured domain.
    bool IsUserSyncCredential(const char* auth);
    // A guest goes to the login page; the first page after a login checks
    // the password's age and does the post-login work.
    void RequireLogin() override;
    // Both password changes: only from a posted form (RequireFormPost), and
    // with the current password except on the password-age page that the
    // login showed. The logged-in user's password change of the page: on
    // "UserPasswordExpired" it must succeed (HQVException 14203); on
    // "UserPasswordAlert" "Cancel" postpones it for the session; elsewhere
    // it may change nothing (false). HQVException 14202 when users may not
    // change passwords, 14201 for a new password too short.
    bool ChangePassword(const char* page) override;
    // The session's administrator login (see HQVAdmin).
    bool IsAdmin() override { return m_admin.IsAdmin(); }
    // "_System=Admin": the administrator login of the request's "Password"
    // from the login form (RequirePasswordForm); the next administration
    // page is marked as the first after it.
    void HandleAdminLogin() override;
    // An administration page: HServerException 10104 for a visitor the
    // access list denies; the administrator's login page ("LoginAdmin")
    // until the administrator has logged in.
    void RequireAdmin() override;
    // A new password must also be long enough (HQVException 14201).
    bool SetPassword(HObject* user, const char* password, const char* retype, const char* current) override;
    // The password-age check of the logged-in user: HServerException 10101
    // without one, 101 without a session. Expired or in its alert period:
    // quiet gives false, else the age page is shown. Otherwise true.
    bool CheckUserPasswordAge(bool quiet);
    // The same for the administrator's password (10104 without the
    // administrator), whose age pages are "SystemPasswordExpired" and
    // "SystemPasswordAlert".
    bool CheckAdminPasswordAge(bool quiet);
    // The administrator's password change of the page: on
    // "AdminPasswordExpired" it must succeed (HQVException 14145, also for
    // the same password); on "AdminPasswordAlert" "Cancel" postpones it for
    // the session; but on the age page that the login showed, the request's
    // "Current" must be the stored password (HServerException 10202).
    // 14144 for a new password too short. True when changed.
    bool ChangeAdminPassword(const char* page);

    // A stored image as the whole response: at one of the thumbnail sizes
    // (width and height above 0) its PNG thumbnail, made on first use
    // (fit: the canvas is the scaled image's size, else exactly the size);
    // otherwise the file itself, sent as SendStoredFile sends an image.
    // HServerException 10302 for a missing file or another size, 101 for
    // a file that is no image or a thumbnail that cannot be made.
    void SendImage(const char* type, const char* subtype, const HStringArray& parts, const char* fileName,
                   const char* disposition, int width, int height, int fit);

    // --- Administration (HQVSystemFirstRun.cpp, HQVSystemUserData.cpp).
    // Before a login. On the first run after installation ("Config"'s
    // "Uninitialized"): the main store is opened for writing, the flag
    // goes, a missing "SystemID" is made and the first-run hooks bring the
    // data to this version. Otherwise data older than "Ver" 9100 or
    // "SchemeVer" 12 are refused with HQVException 14012. Then the database
    // application's root "DB" is stamped "Version" "10.8" when it has
    // none, and refused (14012) when it is older than 9.0.
    void PrepareLogin() override;
    // "Config"'s "Ver" is below this version (with hundreds, only in the
    // hundreds: 10850 is not below 10851 then).
    bool IsBelowVersion(bool hundreds);
    // "Config"'s "SchemeVer" is missing, empty or below 12.
    bool IsSchemeBelow12();
    // The store of that name, when it is open read-only, closed and set to
    // open for writing next; a logged-in user stays.
    void ReopenForWriting(const char* storeName);
    // The same, and an application store that is not open yet opens for
    // writing when it is first reached.
    void OpenForWriting(const char* storeName);
    // A deleted user's data, once the user is gone from "Users": the
    // personal store and personal files after the commit, the user's
    // stored file and thumbnails, then each application's part (see
    // AdministrationHooks.h). Only the administrator, from a posted form
    // (HServerException 10102 for a guest, 10104 for anybody else,
    // HQVException 14011); the current user
    // becomes none when it was that user.
    void DeleteUserData(HObject* user);
    // The same for every user at once: all personal stores and every
    // user's thumbnails, and the applications' parts for each user still
    // listed.
    void DeleteAllUserData();

    // True when the administration-page flag is set (it never clears).
    bool IsAdminPage() const { return m_adminPage != 0; }
    void SetAdminPage() { m_adminPage = 1; }
    // Set for a request that carries "_RestoreMode" (a restore of stored
    // data is running); it never clears.
    bool IsRestoreMode() const { return m_restoreMode != 0; }
    void SetRestoreMode() { m_restoreMode = 1; }

    // Writes the holiday list that the pages read anew from the holiday map
    // (no rights checked: the caller is the system's own job); false when
    // the file cannot be written.
    bool RebuildHolidayList(bool show, HMap* holidays);

protected:
    // A session value; false when the request has no session.
    virtual bool GetSessionValue(const char* name, HBasicString<>& value);
    // The time card's arrival stamp of the first page after a login.
    virtual void StampTimeCardAtLogin();
    // The post-login mail count through the bound count
    // (CountNewMailForLogin); ignoreMailErrors on the first page after a
    // login.
    virtual void CountNewMailAtLogin(bool ignoreMailErrors);
    // Whether the application module is switched on.
    virtual bool IsModuleAvailable(const char* module) { return m_modules.IsAvailable(module); }

private:
    // Shows the due password-age page (null: none is due) as the password
    // checks above do.
    bool ShowPasswordAgePage(const char* page, bool quiet);
    bool IsPasswordChangeCancelled(HObject* root, const char* resultName, bool alert, bool final);
    static void EndPasswordAgePage(HObject* root, const char* resultName, const char* result);

    using Method = const HValue* (HQVSystem::*)(HArgs&);
    struct MethodEntry {
        const char* name;
        Method method;
    };
    static const MethodEntry kMethods[];

    // A guest gets HServerException 10102, a user whom the file's area does
    // not let read it 10103; then the stores close and the user is dropped.
    void PrepareDownload(const HStringArray& parts);
    const HValue* CallFileDownload(HArgs& args);
    const HValue* CallImageDownload(HArgs& args);
    const HValue* CallInitFileDownloadHeader(HArgs& args);
    const HValue* CallAddParameter(HArgs& args);
    const HValue* CallRemoveParameter(HArgs& args);
    const HValue* CallChangeOrder(HArgs& args);
    const HValue* CallChangeOrderAll(HArgs& args);
    const HValue* CallSaveHolidays(HArgs& args);
    const HValue* CallGetHolidays(HArgs& args);
    const HValue* CallHasHolidaysFile(HArgs& args);
    const HValue* CallQueryShowHoliday(HArgs& args);
    const HValue* CallQueryHoliday(HArgs& args);
    const HValue* CallGetRecordIterator(HArgs& args);
    const HValue* CallGetPasswordPeriod(HArgs& args);
    const HValue* CallGetPasswordStatus(HArgs& args);
    const HValue* CallGetPVConnectJsonpKey(HArgs& args);

    // A method that changes a stored list: HServerException 10102 for a
    // guest, 10103 when the user may not read the list.
    void RequireListAccess(HObject* list);
    // The holiday file's path; false when it cannot be formed.
    bool GetHolidayFilePath(HBasicString<>& path);
    bool LoadHolidays();
    int CurrentYear() const { return GetRequestDateTime().date.year; }

    using Property = const HValue* (HQVSystem::*)();
    struct PropertyEntry {
        const char* name;
        Property property;
    };
    static const PropertyEntry kProperties[];

    const HValue* GetIsAdminPage();
    const HValue* GetHasAdminPagePrefix();
    const HValue* GetIsPersonalAdminPage();
    const HValue* GetIsManagePage();
    const HValue* GetIsBizPage();
    const HValue* GetIsDBPage();
    const HValue* GetServerProgram();
    const HValue* GetSystemID();
    const HValue* GetLocationPath();
    const HValue* GetHomeURL();
    const HValue* GetRootURL();
    const HValue* GetExternalFilePath();
    const HValue* GetResourceBaseURL();
    const HValue* GetODBVersion();
    const HValue* GetBuildVersion();
    const HValue* GetFalse();
    const HValue* GetNull();
    const HValue* GetSmartURL();
    const HValue* GetFormKeyValue();
    const HValue* GetLoginTokenValue();
    const HValue* GetPApiVersion();
    const HValue* GetCheckedIsPost();
    const HValue* GetUncheckedIsPost();
    const HValue* GetLoginStatus();
    const HValue* GetIsRemoteAccess();
    const HValue* GetServerOS();

    // The home URL: the program folder's URL and the program's name; false
    // when the URL cannot be formed.
    bool MakeHomeURL(HBasicString<>& url);

    void RequireUserDataDeletion();
    // The applications' parts of a deleted user's data.
    static void RemoveApplicationData(uint32_t userID);
    // The session already holds this login (same user and digest).
    bool IsSessionLogin(const char* loginText);
    // The shared-login settings ("Config"'s "CommonAuth"); null without.
    HObject* GetCommonAuthConfig();
    bool IsCommonAuthEnabled();
    // The login by the signed login cookie for a guest, its renewal for a
    // logged-in user.
    void LoginFromLoginCookie(HObject* settings);
    // The same with the shared-login cookie of the site's applications.
    void LoginFromOpenAuthCookie(HObject* settings);

    int32_t m_mailLinks = -1;  // -1 not yet decided, then 0 or 1
    int32_t m_adminPage = 0;
    int32_t m_restoreMode = 0;
    int32_t m_csrfSetting = 0;
    HQVLayout m_layout;
    // The module table "Command", made on its first lookup.
    std::unique_ptr<HObject> m_command;
    HMIMEFile m_mime{GetMimeTypes()};
    HQVErrorList m_errors;
    HSystemArgs m_args;
    HDraftCSVFile m_csvFile{&GetRequestArgs()};
    HHolidays m_holidays;
    HRecordIterator m_recordIterator;
    HQVAdmin m_admin{*this};
    HQVModules m_modules;
};
