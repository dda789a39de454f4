// External notifications: what other products tell a user by notification
// mail, kept in the signed-in user's "Personal"/"ExternalNotify". Each
// notification is in "Notifys", under its key in "NamedNotifys" and by its
// receive time in "NewNotifys" and in its application's "AppNewNotifys";
// one taken out of use moves to the pool "OldNotifys" and is reused first
// in, first out. The system switch and the allowed link prefixes live in
// Config/"Notify"; the user's own switch and retention in Personal/"Config".
// Everything personal needs a login (HServerException 10102); the allowed
// prefixes change only for the administrator (10104) in a posted form
// (HQVException 14011).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HCollection;
class HContainerList;
class HMap;
class HObject;
class HTarget;

namespace HNotifyLogic {

// What a notification mail carries.
struct HExternalNotification {
    std::string appName;
    std::string appVersion;
    std::string uniqueID;
    std::string url;
    std::string name;
    std::string subject;
    std::string abstract;
    int32_t notifyTime = 0;
    int32_t receiveTime = 0;
    std::string iconURL;
    int32_t delay = 0;
};

// False only when Config/"Notify" exists with a non-zero "DenyUse".
bool IsUsable();
// The signed-in user's "NoUseNotify" is 0.
bool IsUsedByUser();
// Non-zero flag: the user wants notifications ("NoUseNotify" false).
void SetUseNotify(int flag);
// "NotifySaveDays", or 5 when it is 0 or less.
int32_t GetNotifySaveDays();
// Config/"Notify", made when missing.
HTarget* GetNotifyConfig();

// The new entry's id. HServerException 10204 for an empty domain,
// HQVException 15201 when an entry has the same protocol and domain (ASCII
// case ignored).
uint32_t AddAllowDomain(const char* protocol, const char* domain);
// HServerException 10204 for an empty domain, 501 for no such entry,
// HQVException 15201 when another entry has the same protocol and domain.
bool ModifyAllowDomain(uint32_t id, const char* protocol, const char* domain);
// Whether an entry was removed; true when there is no list.
bool DeleteAllowDomain(uint32_t id);
// No entry other than exceptId (0: none) has this protocol and this domain
// (each compared ignoring ASCII case).
bool IsAllowDomainUnique(const char* protocol, const char* domain, uint32_t exceptId);
// "Protocol" followed by "Domain".
std::string GetAllowDomainText(HObject* entry);
// GetAllowDomainText of every entry; empty without the list.
std::vector<std::string> GetAllowDomainTexts();

// "<AppName>-<AppUniqueID>", or the URL before its first "#" in place of an
// empty unique id; empty without application name or without both.
std::string MakeNotifyKey(const std::string& appName, const std::string& uniqueID, const std::string& url);
// Posts or refreshes the notification of the key; its id. A notification
// whose "CTime" is not older than the new one is left as it is.
// HServerException 502 for an empty key, before anything changes.
uint32_t PostExternalNotification(const HExternalNotification& notification);
// Once in 300 seconds, with more than 999 notifications: recycles up to
// ten of the oldest received before the retention days; the number taken.
int32_t CleanUpExternalNotifications();
// Unlinks the notification and moves it to the pool; HServerException 101
// when that fails.
void RecycleExternalNotification(HTarget* notification);

HTarget* GetExternalNotify();
HContainerList* GetNotifys();
HContainerList* GetOldNotifys();
HObject* GetNamedNotifys();
HObject* GetNewNotifys();
HObject* GetNotifyApplications();
// The application object of that name, or null.
HTarget* FindNotifyApplication(const char* name);
HObject* GetAppNewNotifys(HTarget* application);
// The notification of that id in "Notifys", or null.
HObject* FindNotify(uint32_t id);

} // namespace HNotifyLogic
