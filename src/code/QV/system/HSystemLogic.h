// HSystemLogic: the installation's settings as the administration pages
// read and change them. The password constraint as the login asks it and
// the administrator sets it (the stored "PasswordConstraint" below
// "Config": who may change a password, its minimum length, how long it is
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

#include "TXTools/HBasicString.h"

class HObject;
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
};
