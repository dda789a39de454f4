// HSmartLogic: the settings of the maker's mobile client. The system's
// "Smart" object (offered modules, the client program's address, who may
// not use it, how long an automatic login lasts, the app's own menu), each
// user's "Smart" (the phone's mail address, the app's login name), the
// settings file and auto-login link mailed to the phone.
//
// The auto-login link carries a secret from the system's random
// source; only its SHA-256 digest and its issue time are stored in the
// user's "Smart", so a copy of the store grants no login, and a link is
// good for "AutoLoginExpirationDays" days (none while that is 0). A new
// link replaces the user's previous one.
//
// Settings changes are the administrator's, from a posted form of the
// session (HServerException 10102 for a guest, 10104 for anybody else,
// HQVException 14011 without the form), checked before anything is stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/mailclient/SystemMail.h"
#include "TXTools/strings/HBasicString.h"

class HObject;
class HValue;

class HSmartLogic {
public:
    // The system's "Smart"; null when missing and not to be created (made in
    // the main store with every module offered; 501 when that fails).
    static HObject* GetSmartConfig(bool create);
    static int32_t IsMobileModuleEnabled(const char* module);
    static void SetMobileModule(const char* module, int32_t value);
    // The same switch without the administrator's form, for the data
    // upgrade, which runs with none; no page reaches it.
    static void SetMobileModuleForUpgrade(const char* module, bool on);
    // Flags of "Schedule", "Where", "MyFolder", "Mail", "ToDo", "Bulletin",
    // "Address", "UserList", "WorkFlow", "Report", "Project", "Library".
    static void SetMobileModules(const int32_t (&flags)[12]);
    // "ZerikAvailApp", made with each application on when missing.
    static HObject* GetAvailAppConfig();
    // 1 for "Notification", else the stored switch.
    static int32_t IsAvailApp(const char* name);
    // Flags of "Schedule", "Message", "Mail", "Bulletin", "WorkFlow",
    // "Library", "Address".
    static void SetAvailApps(const int32_t (&flags)[7]);

    // The user's "Smart" (made when create is set); null when missing.
    static HObject* GetUserSmart(HObject* user, bool create);
    // HServerException 501 for an unknown id or without "Users".
    static HObject* GetUserSmartById(uint32_t userID, bool create);
    // "Mail" of the object's "Smart", or the shared null value.
    static const HValue* GetMailSetting(HObject* object);
    // The user whose app login name is exactly name; null when none, 501
    // for an empty name or without "Users".
    static HObject* FindUserBySmartName(const char* name);
    // No "Smart" of the user, its "Forbid" set, or listed in the system's
    // "Smart" "Users".
    static bool IsMobileForbidden(uint32_t userID);

    // The phone's address of a user: the user's own, or anybody's for the
    // administrator (10103 otherwise), from a posted form; 501 for an
    // unknown user, HSmartException 16503 when the confirmation differs.
    static void SetAccount(uint32_t userID, const char* mail, const char* confirmation);
    static void SetAutoLogin(uint32_t days);
    static void SetConnect(const char* basicAuthID);
    // Cut at the first "?" or "&"; a rest that is not empty must begin with
    // "http" and end in "z.exe" (HSmartException 16504).
    static void SetClientURL(const char* url);
    // The users who may not use the client become the given ids that are
    // users; the change goes to the operation log.
    static void SetForbid(const std::vector<uint32_t>& userIDs);

    // The settings file with "%s" for the account; false when the server's
    // base URL is not known.
    static bool BuildSettingsXML(HBasicString<>& out);
    // The settings file of the account (escaped as an XML attribute) and
    // its attachment name "<account>.zeriksetting"; false as BuildSettingsXML.
    static bool BuildSettingsFile(const char* account, HBasicString<>& fileName, HBasicString<>& content);
    // The client program's address. Strict: HSmartException 16506 when none
    // is set, HServerException 501 without the system's "Smart".
    static bool GetClientURL(HBasicString<>& out, bool strict);
    // A new auto-login token for the user (false without an app login name);
    // HSmartException 16502 when no random secret can be had.
    static bool MakeAutoLoginToken(HObject* user, HBasicString<>& out);
    // The client address with "sa" and a new token. Strict: 16506 without
    // an address, 16502 without a token.
    static bool BuildAutoLoginURL(HObject* user, HBasicString<>& out, bool strict);
    // The user whose current, unexpired token this is and who may use the
    // client; null otherwise.
    static HObject* FindUserByAutoLoginToken(const char* token);

    // Mail each user the settings file, or the auto-login link, at the
    // phone's address, in id order; a run stops at the first failure, the
    // users before it have their mail. Through the system's mail account
    // when its switch ("AvailableZERIKConfig", "AvailableZURL") is on and
    // the account is ready, else through the user's own account (without
    // the mail module HQVException 14707). A user may send to himself, the
    // administrator to anybody (10103 otherwise), from a posted form;
    // HServerException 501 for an unknown user or one without settings,
    // HSmartException 16505 without a phone address, HMailException 11111
    // without an SMTP host.
    static void SendSettingsMail(const std::vector<uint32_t>& userIDs);
    static void SendURLMail(const std::vector<uint32_t>& userIDs);
};

// How a user's own mail account sends: the mail application binds its
// lookup at start-up. False when the user has no account that can send.
struct HSmartAccountSender {
    HSmtpServer server;
    SmtpAuthSettings auth;
    std::string from;
};
using SmartAccountSenderLookup = bool (*)(HObject* user, HSmartAccountSender& sender);
void SetSmartAccountSenderLookup(SmartAccountSenderLookup lookup);
