// HSystemLogic: the installation's settings as the administration pages
// read and change them. The password constraint as the login asks it and
// the administrator sets it (the stored "PasswordConstraint" below
// "Config": who may change a password, its minimum length, how long it is
// valid and when the alert starts). Without the constraint, "Config"'s older "PasswordLength" gives
// the minimum and nothing expires. Also the system start menu, the shared
// links and library mode, which the administrator keeps.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/common/CsvRowImport.h"
// valid and when the alert starts; without it, "Config"'s older
// "PasswordLength" gives the minimum and nothing expires); the company,
// support and customization settings; the hosted edition's module switches.
// Every change is the administrator's, from a posted form of the session
// (HServerException 10102 for a guest, 10104 for anybody else, HQVException
// 14011 without the form), checked before anything is stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HObject;
class HPersist;
class HProperties;
class HUploadedFile;
class HValue;

// The mail application's filler of the system account's fields, bound at
// start-up.
using SystemMailAccountFiller = void (*)(HObject* mailConfig, const HProperties& values);
void SetSystemMailAccountFiller(SystemMailAccountFiller filler);

class HSystemLogic {
public:
    // The constraint object; null when there is none, unless create makes
    // a missing one (with "CTime" and "MTime" the request time).
    static HObject* GetPasswordConstraint(bool create = false);
    static bool IsPasswordModifyDenied();
    static bool HasPasswordExpiration();
    // Long enough for the minimum. An empty password passes only where a
    // minimum of 0 is stored, so a missing setting never allows it.
    static bool IsPasswordLengthOK(const char* password);
    // setTime 0 stands for the constraint's "MTime". With honourDeny a
    // user who may not change the password is never asked to.
    // HServerException 101 when no set time can be found.
    static bool IsPasswordExpired(int32_t setTime, bool honourDeny);
    static bool IsPasswordAlertDue(int32_t setTime, bool honourDeny);
    // -1 without constraint or set time, 0 when expired, else the days
    // left, a part of a day counting as a whole one.
    static int32_t GetPasswordDaysLeft(int32_t setTime);
    // The administrator's new constraint, from a posted form (a guest
    // HServerException 10102, anybody else 10104, HQVException 14011),
    // checked whole before anything is stored: HQVException 14150 for a
    // minimum length above 8, 14148 for more than 999 days of validity,
    // 14149 for more than 999 alert days or more than the validity. What
    // changed goes to the operation log (not in cloud mode). Answers 1.
    static int SetPasswordConstraint(bool denyModify, int32_t minLength, int32_t expirationDays, int32_t alertDays);

    // A new installation id "%08lx-%08lx-%08lx-%08lx": the request time, the
    // milliseconds of the clock, the free space of the current folder's file
    // system (its two 32-bit halves combined by exclusive or) and the number
    // two characters after the last "/" of X_TARVEX_QUADEN_USER_DIR.
    static void MakeSystemID(HBasicString<>& out);
    // The database application's root "DB" has a "Version" that is a number
    // below 9.0 (data of the older separate product).
    static bool IsOldDBStore();

    // --- The start menu ("Config" "StartMenus"), the shared links (the
    // root's "Bookmark" "Links") and library mode. Every change is the
    // administrator's, from a posted form (a guest HServerException
    // 10102, anybody else 10104, HQVException 14011), refused before
    // anything is written.

    // A text without ':' passes; otherwise its scheme (after leading
    // blanks) must be http, https or mailto, or with useExtra
    // one named in "Config" "ExtraWhiteList" (IsAllowedLinkURL).
    static bool IsAllowedURLScheme(const char* url, bool useExtra);
    // A database entry: 10204 for id 0, 501 for an unknown database. An
    // empty name is not stored. Answers the entry's id.
    static uint32_t AddStartMenuDatabase(const char* name, uint32_t dbid);
    // A URL entry: HQVException 14005 for a URL whose scheme is not
    // allowed, 10204 for image type "URL" without image URL or "File"
    // without upload, 14002 for an upload that is no image. The upload is
    // saved to the entry's icon once the stores have committed.
    static uint32_t AddStartMenuURL(const char* name, const char* url, const char* imageType, const char* imageURL,
                                    HUploadedFile* upload);
    // A module entry in the list given (a list the caller has already
    // found to be the acting user's own), or in "StartMenus".
    static uint32_t AddStartMenuModule(HObject* list, const char* name, const char* module);
    static uint32_t AddStartMenuModuleToSystem(const char* name, const char* module);
    // The mail entry after the personal folders' entry, for the upgrade.
    static void AddSystemMailStartMenu();
    // The database application's index entry at the end of the system
    // start menu, for library mode and the upgrade.
    static void AddDatabaseStartMenu();
    // The changes of an entry (501 when there is none of that id, or a
    // database or module change of a URL entry). A URL entry keeps its
    // icon unless an upload replaces it or deleteFile drops it (deleteFile
    // with image type "File" and no upload: 10204); the thumbnails of a
    // replaced or dropped icon go at once (HToolsException 3 when they
    // cannot). Each answers 1.
    static int ModifyStartMenuDatabase(uint32_t id, const char* name, uint32_t dbid);
    static int ModifyStartMenuModule(uint32_t id, const char* name, const char* module);
    static int ModifyStartMenuURL(uint32_t id, const char* name, const char* url, const char* imageType,
                                  const char* imageURL, HUploadedFile* upload, bool deleteFile);
    // An entry (501 when none) or all of them, their icon files removed
    // once the stores have committed.
    static void DeleteStartMenu(uint32_t id);
    static void InitStartMenu();
    static void UpdateToolMenuTimestamp();

    // The shared links' object, null when there is none (any logged-in
    // user may read it).
    static HObject* GetBookmark();
    // A new, empty link at the end of "Links" ("Bookmark" made when
    // missing).
    static HObject* AddBookmarkLink();
    // A link from the form values "LinkType", "Name", "URL", "Memo"
    // (SetLinkValues: a separator, or a name and a URL of an allowed
    // scheme); ModifyLink 501 for an unknown link. Nothing is written
    // when a value is refused.
    static uint32_t AddLink(const HProperties& values);
    static void ModifyLink(uint32_t id, const HProperties& values);
    static void SetLinkValues(HObject* link, const HProperties& values);
    // One CSV row's link: 10204 for an empty or blank name or URL, 14005
    // for a URL whose scheme is not allowed, else 0 once the link of that
    // name and (trimmed) URL is updated or a new one added.
    static int ImportLinkRow(const char* name, const char* url, const char* memo);
    // The same for a row of fields: name, URL, memo.
    static int ImportLinkFields(const HCsvRow& row);
    // The rows (name, URL, memo) of a CSV file in the encoding (empty:
    // UTF-8), the header passed over when asked; whole rows only, the
    // failed ones with their codes.
    static std::vector<HCsvRowFailure> ImportLinkCSV(const char* path, const char* encoding, bool skipHeader);
    // The ids of the links that are no separators, in the order that fills
    // a table of that many columns column by column (logged-in users; a
    // column count below 1 is HServerException 10204).
    static HObject* GetSortBookmark(int32_t columns);

    // On: "Config" "LibraryMode" 1, only the database modules on, the start
    // menu the database index alone. Off: "LibraryMode" removed.
    static void SetLibraryMode(bool on);
    // --- Upgrades of stored data written by older versions. Each reads
    // its counter in "Config" (501 without "Config"), runs the steps
    // between it and the current value and stores the current value last,
    // so that a run that throws leaves the old value to run again.
    // "SchemeVer" (missing: 1) up to 12.
    static void ExecSchemeUp();
    // The logged-in user's part; a user whose repair fails in cloud mode
    // is skipped with a log line, any other HToolsException is thrown on
    // as its bare code, every other exception as HServerException 101.
    static void ExecSchemeUpPersonal(int32_t oldScheme);
    // "CloudSchemeVer" up to 3.
    static void ExecCloudSchemeUp();
    // "Ver" up to the build number, stamped in "VersionUpTimeStamp".
    static void UpgradeConfig();
    // Applied to each object a store conversion copies, before it is
    // written: a text key map or address index of the older format, and a
    // field or composite index of the legacy order, is rebuilt in the
    // current one; other objects are left as they are. The rebuild makes
    // new nodes and deletes the old ones in the source store, which the
    // conversion then copies or leaves out; nothing of it is committed
    // there. The context is not used.
    static void UpgradeConvertedObject(HPersist* object, void* context);
    // The older versions' modules on, "Mail" as told, and the mobile
    // client's switches to match; HServerException 403 when a switch file
    // cannot be written.
    static void SetDefaultModules(bool mail);
    // The default event kinds that are missing go first in Calendar's
    // "Events", in their fixed order.
    static void SetDefaultEventKinds();
    // "Config"/"Performance", made when missing.
    static HObject* GetPerformanceConfig();

    // --- The older separate database product's per-user stores
    // ("users/<old id>.odbx" of the data folder) moved into the users'
    // personal stores, once, after the database application's converters.
    // 1; nothing to do without old data. HServerException 501 when the
    // program has no converter (nothing is changed), HQVException 14004
    // when the work folder cannot be made.
    static int ConvertOldStores();
    // Users of "Users" in order, from resumeID on (0: all); the id of the
    // user at which more than limit seconds (0: no limit) had passed since
    // startTime, else 0 once all are handled. A user's failure is his
    // alone: his old store stays and the others go on.
    static uint32_t ConvertUserStores(uint32_t resumeID, int64_t startTime, int32_t limit);
    // "DB"/"Convert"/"Result" property name set true.
    static void MarkConvertResult(const char* name);
    // "DB"'s "Version" as a number, 0 when missing.
    static double GetDBVersion();
    // "Config"'s "Ver", 0 without "Config".
    static int32_t GetConfigVer();
    static int32_t GetBuildNumber();
    // "<data folder>/convert".
    static const HBasicString<>& GetConvertDir();
    // --- Company, support and customization. Texts are read by name from
    // the submitted values.
    // "Name", "URL" (trimmed; an allowed link without the extra schemes, else
    // HQVException 14005) and "Memo" of the company ("Quaden"), then its
    // icon as SetCompanyIcon. Answers 1.
    static int SetCompanyInformation(const HProperties& values, HUploadedFile* icon, bool deleteIcon);
    // An upload (an image, else HQVException 14002) replaces the icon of the
    // object, the delete flag removes it; both drop the icon's thumbnails
    // (HToolsException 3 when they cannot be removed). The file itself
    // changes after the commit.
    static void SetCompanyIcon(HObject* company, HUploadedFile* icon, bool deleteIcon);
    static HObject* GetSupportConfig();
    // "Name" (well-formed UTF-8, else HServerException 10204) and "Yomi";
    // the technical facts into "Hidden" ("Version" from "Ver"). Answers 1.
    static int SetSupportInformation(const HProperties& values);
    // The support contacts become the ids given, in order. Answers 1.
    static int SetSupportUsers(const uint32_t* ids, int32_t count);
    // enable must be "all", "admin" or "nobody" (HServerException 10201);
    // an upload must be named "*.js" (HQVException 14006) and gets a new
    // "Key"; without one the delete flag removes the file and its settings.
    // Answers 1.
    static int SetCustomizeJS(HUploadedFile* upload, bool deleteFile, const char* enable);
    // Accepted for the pages' sake and ignored; 1.
    static int SetInternetConnection(const HValue& value);
    // --- The default top page and the login page, below the company object
    // ("Quaden"); each object is made as class "Object" when missing.
    static HObject* GetTopPage();
    // "Layout" of the top page: one list ("List") of portlets per column,
    // "Left", "Middle" and "Right".
    static HObject* GetTopPageLayout();
    static HObject* GetLoginPage();
    // An older text property of the same name on the company object is
    // dropped first.
    static HObject* GetTopPageInfo();
    static HObject* GetLoginPageInfo();
    static bool HasTopPageLayout();
    // The next GetTopPageLayout makes an empty layout.
    static void ClearTopPageLayout();
    // A new portlet of the kind (as the personal top page makes them) at the
    // end of the column; null for an unknown column or kind, which leaves
    // the layout as it was (not even made).
    static HObject* AddSystemPortlet(const char* column, const char* kind, bool hidden);
    // The column's portlet of that id is deleted; false for an unknown
    // column (null included) or portlet.
    static bool RemoveSystemPortlet(const char* column, uint32_t portletID);
    // The portlet goes to the end of the other column; 1 at once for the
    // same column (ASCII case ignored), 0 when a column or the portlet is
    // missing.
    static int MoveSystemPortlet(const char* fromColumn, uint32_t portletID, const char* toColumn);
    // Each column ends with the listed portlets in the listed order (taken
    // from whichever column holds them), after those it keeps unlisted; an
    // id listed twice ends in the later column, an unknown id is ignored.
    static void ResetSystemPortletLayout(const std::vector<uint32_t>& left, const std::vector<uint32_t>& middle,
                                         const std::vector<uint32_t>& right);

    // --- The system's mail settings ("Config" "MailConfig").
    static HObject* GetMailConfig();
    static void GetMailURL(HBasicString<>& out);
    static void GetMailRemoteURL(HBasicString<>& out);
    static void SetLoginURL(const char* url, const char* remoteURL);
    // The system's mail account from the submitted form, through the mail
    // application's account filler (HServerException 501 when none is
    // bound).
    static void SetSystemMailAccount(const HProperties& values);
    // "AvailableTelmemoForward", "AvailableScheduleMail", "AvailableZURL",
    // "AvailableZERIKConfig", "AvailableLibraryMail", "AvailableWorkFlowMail".
    static void SetSystemMailAvailable(const bool (&flags)[6]);
    // The placeholder a form shows for the stored account password; 1.
    static int GetSystemMailAccountCode(HBasicString<>& out);
    static HBasicString<> GetPosvelarURL();
    // Cut at the first "?" or "&"; a rest that is not empty must begin with
    // "http" and end in "pv.exe" or "pv.cgi" (HQVException 18101). The
    // empty text clears the setting.
    static void SetPosvelarURL(const char* url);

    // --- The administrator's working lists between requests, "CSVItems" and
    // "IDs" of the administrator's draft of the request's "SSID"
    // (HServerException 501 outside the administrator mode or without a
    // draft key). Each is made as class "Items" when missing.
    static HObject* GetAdminCSVItems();
    static HObject* GetAdminIDItems();
    // Texts of ASCII digits only are stored as integers, others as texts.
    static void SetAdminCSVItems(const std::vector<std::string>& texts);
    // The number of ids stored.
    static int32_t SetAdminIDItems(const uint32_t* ids, int32_t count);

    // Hosted edition only, with a resource base URL: the module switches of
    // the resource server's application-init document for this domain
    // (HServerException 101 when it cannot be fetched or read).
    static void ApplyAppInit();

    // --- Stores within a request.
    // "Library" with a database id closes that database's store (its
    // answer); otherwise the store of that name ("Quaden", an application
    // store, "MessageMgr"; any case) is closed without writing what the
    // request has not committed: 1, or 0 for an empty or unknown name and
    // in a POST, whose stores commit together at its end. "Message" commits the message stores first. "Quaden" stays closed
    // for the rest of the request and nobody is logged in any more.
    static int CloseStore(const char* name, uint32_t dbid);
    // Hosted edition only: the main store, open read-only with a user
    // logged in (else HServerException 101), reads on from a copy in
    // memory whose changes never reach the file (101 when the copy or the
    // user cannot be had). A store file over 10 MiB, a folder or one that
    // cannot be examined is left as it is.
    static void ReopenMainStoreInMemory();
};
